#pragma once

#include "Protocol.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace kmsim {

// Where the daemon listens: $KMSIM_SOCKET_DIR, else $XDG_RUNTIME_DIR/kmsim,
// else /tmp/kmsim-<uid>. The daemon and its clients use the same rule.
std::string SocketDirectory();
std::string SocketPath();

// Creates the directory with mode 0700, or accepts an existing one only
// when it is a real directory owned by this user and closed to others.
bool EnsurePrivateDirectory(const std::string& dir, std::string& why);

// Whether the peer of a connected Unix socket runs as this user.
bool PeerIsSameUser(int fd);

// Connects to the daemon; -1 when none listens or the listener is another user's.
int ConnectToDaemon();

// One received message: its type and payload, and a descriptor if one came
// with it (owned by the receiver).
struct Message {
    wire::Type type {};
    std::vector<uint8_t> payload;
    int fd = -1;

    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    Message(Message&& other) noexcept;
    Message& operator=(Message&& other) noexcept;
    ~Message();
    // Hands the descriptor over to the caller.
    int TakeFd();

    template <typename T> bool Is(wire::Type wanted) const
    {
        return type == wanted && payload.size() == (std::is_empty_v<T> ? 0 : sizeof(T));
    }
    template <typename T> T As() const
    {
        T value {};
        std::memcpy(&value, payload.data(), sizeof value);
        return value;
    }
};

enum class ReceiveStatus { Ok, Closed, Malformed, Failed };

// Sends one message, with `fd` beside it when not -1. With `dontWait`, a
// full socket buffer fails the send instead of blocking.
bool SendMessage(int socket, wire::Type type, const void* payload, size_t length, int fd = -1,
    bool dontWait = false);
template <typename T>
bool Send(int socket, wire::Type type, const T& payload, int fd = -1, bool dontWait = false)
{
    return SendMessage(
        socket, type, &payload, std::is_empty_v<T> ? 0 : sizeof payload, fd, dontWait);
}

// Receives one message. Malformed: a datagram too long, a bad header or a
// length that does not match; more than one descriptor also counts.
ReceiveStatus ReceiveMessage(int socket, Message& out);

} // namespace kmsim
