#pragma once

#include "board/BoardSet.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kmsim {

class Connection;

// Listens on the unit's socket and gives every accepted client a thread of
// its own. Clients that are not this user are refused at once.
//
// Threading: Run on one thread; Stop from any thread (or a signal handler's
// thread through its eventfd).
class Server {
public:
    explicit Server(BoardSet& boards);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the socket in the socket directory. False with `why` when
    // another daemon already listens there or the directory is unsafe.
    bool Listen(std::string& why);
    // Accepts clients until Stop; then ends every connection and returns.
    void Run();
    void Stop();

private:
    struct Client {
        std::shared_ptr<Connection> connection;
        std::thread thread;
        bool finished = false;
    };
    void ReapFinished();

    BoardSet& m_boards;
    std::string m_path;
    int m_listen = -1;
    int m_stopFd = -1;
    std::mutex m_mutex;
    std::list<Client> m_clients;
};

} // namespace kmsim
