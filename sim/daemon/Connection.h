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
    // What other threads share with this connection: answers to signals its
    // client raised and the end of its client's wait. They send straight to
    // the socket when they can do so without blocking, and otherwise leave
    // the message here and wake the connection's thread through the eventfd.
    struct Inbox {
        std::mutex mutex; // guards answers and open
        std::deque<wire::AnswerEvent> answers;
        bool open = true;
        int eventFd = -1;
        int socket = -1;
        std::mutex writeMutex; // one writer on the socket at a time
        // Set, under writeMutex, when a wake sent the reply of the pending
        // wait itself. Read under writeMutex too, so the connection never
        // sees a send that is still under way or that failed.
        std::atomic<bool> waitDelivered { false };

        void Notify() const;
        template <typename T> bool TrySend(wire::Type type, const T& payload)
        {
            std::unique_lock write(writeMutex, std::try_to_lock);
            return write.owns_lock() && Send(socket, type, payload, -1, true);
        }
        // The client may answer the moment it reads the reply, so the flag is
        // set before the write mutex is released.
        bool TrySendWaitReply(const wire::RecordReply& reply)
        {
            std::unique_lock write(writeMutex, std::try_to_lock);
            if (!write.owns_lock() || !Send(socket, wire::Type::Reply, reply, -1, true))
                return false;
            waitDelivered = true;
            return true;
        }
    };

    // False ends the connection (malformed or unexpected request).
    bool Handle(const Message& message);
    void FinishWaitIfReady();
    // Gives the handle back to the board; no more events reach this connection.
    void Release();
    void SendAnswers();
    bool Reply(const wire::BasicReply& reply);
    // Sends from this connection's thread, blocking while the buffer is full.
    template <typename T>
    bool Out(const T& payload, wire::Type type = wire::Type::Reply, int fd = -1)
    {
        std::lock_guard write(m_inbox->writeMutex);
        return Send(m_socket, type, payload, fd);
    }
    // Notices a wait whose reply a wake has already sent.
    void NoteDeliveredWait();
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
