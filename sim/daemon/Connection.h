#pragma once

#include "board/BoardSet.h"
#include "ipc/Socket.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace kmsim {

// Serves one client connection on its own thread: the C operations of the
// one handle it may open, and the board-side requests of the control
// library. Answers to signals the client raised, and the end of its pending
// ReciveTaskSignal, arrive from other threads through an eventfd; this
// thread is the only one that writes to the socket, so a client that stops
// reading stalls nobody but itself.
class Connection {
public:
    Connection(int socket, BoardSet& boards);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs until the client leaves, breaks the protocol or Stop is called.
    void Serve();
    // From another thread: makes Serve return soon.
    void Stop();

private:
    // Things other threads hand to this connection.
    struct Inbox {
        std::mutex mutex;
        std::deque<wire::AnswerEvent> answers;
        int eventFd = -1;
        void Notify() const;
    };

    // False ends the connection (malformed or unexpected request).
    bool Handle(const Message& message);
    void FinishWaitIfReady();
    // Gives the handle back to the board; no more events reach this connection.
    void Release();
    void SendAnswers();
    bool Reply(const wire::BasicReply& reply);
    Board* HandleBoard() const;

    int m_socket;
    BoardSet& m_boards;
    std::shared_ptr<Inbox> m_inbox;
    int32_t m_handle = 0;
    Board* m_board = nullptr;
    bool m_waiting = false;
    bool m_alive = true;
    std::atomic<bool> m_stop { false };
};

} // namespace kmsim
