/*
 * Owns the listening Unix socket and the accept loop. Listen prepares a private directory, refuses
 * to start when another daemon answers on the path, removes a stale socket file and binds a
 * SOCK_SEQPACKET listener. Run polls that socket together with an eventfd, checks each peer's user
 * and starts one thread per Connection. Stop writes to the eventfd from any thread; Run then stops
 * every connection and joins all their threads. Finished clients are joined and erased on the next
 * accept, under the m_mutex that the client threads also take.
 */
#include "Server.h"

#include "Connection.h"
#include "ipc/Socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kmsim {

Server::Server(BoardSet& boards)
    : m_boards(boards)
{
    // Nonblocking, so Stop's write never waits; a counter that is already set stays readable, so
    // repeated Stops keep poll waking.
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Server::~Server()
{
    if (m_listen >= 0) {
        close(m_listen);
        unlink(m_path.c_str());
    }
    if (m_stopFd >= 0)
        close(m_stopFd);
}

bool Server::Listen(std::string& why)
{
    const std::string dir = SocketDirectory();
    if (!EnsurePrivateDirectory(dir, why))
        return false;
    m_path = SocketPath();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (m_path.size() >= sizeof address.sun_path) {
        why = "socket path too long: " + m_path;
        return false;
    }
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);

    // A socket file nobody answers on is left from a daemon that died.
    if (const int probe = ConnectToDaemon(); probe >= 0) {
        close(probe);
        why = "another kmsimd already listens on " + m_path;
        return false;
    }
    unlink(m_path.c_str());

    m_listen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listen, 64) != 0) {
        why = "cannot listen on " + m_path + ": " + std::strerror(errno);
        if (m_listen >= 0)
            close(m_listen);
        m_listen = -1;
        return false;
    }
    // Owner-only permissions on the socket file, on top of the private directory.
    chmod(m_path.c_str(), 0600);
    return true;
}

void Server::ReapFinished()
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->finished) {
            // A thread sets finished while holding m_mutex, so seeing it here means the thread has
            // already let go of the lock, and the join only waits for it to exit.
            it->thread.join();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::Run()
{
    for (;;) {
        pollfd fds[2] = { { m_listen, POLLIN, 0 }, { m_stopFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Stop wins over a pending client: a client arriving together with the stop is not
        // accepted.
        if (fds[1].revents & POLLIN)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (!PeerIsSameUser(client)) {
            std::fprintf(stderr, "kmsimd: refused a client of another user\n");
            close(client);
            continue;
        }
        ReapFinished();
        std::lock_guard lock(m_mutex);
        // std::list keeps entry's address stable while other clients are added or erased, which
        // the lambda relies on by capturing entry by reference; its final lock also waits until
        // this emplacement is done.
        m_clients.emplace_back();
        Client& entry = m_clients.back();
        entry.connection = std::make_shared<Connection>(client, m_boards);
        entry.thread = std::thread([this, &entry] {
            entry.connection->Serve();
            std::lock_guard done(m_mutex);
            entry.finished = true;
        });
    }

    std::list<Client> clients;
    {
        std::lock_guard lock(m_mutex);
        for (Client& client : m_clients)
            client.connection->Stop();
        // Swapping the list out under the lock lets the joins below run without m_mutex, which
        // each exiting thread still needs in order to set finished.
        clients.swap(m_clients);
    }
    for (Client& client : clients)
        client.thread.join();
}

void Server::Stop()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
}

} // namespace kmsim
