/*
 * Finds and secures the daemon's socket directory, connects to the daemon, and moves framed
 * messages over a SOCK_SEQPACKET socket. SendMessage writes a header and a payload as one datagram
 * and can carry one descriptor with it. ReceiveMessage reads one datagram, checks its header and
 * length, and gives any descriptor to the Message. Message is move-only, and TakeFd hands its
 * descriptor on, so only one owner closes it.
 */
#include "Socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kmsim {

std::string SocketDirectory()
{
    if (const char* dir = std::getenv("KMSIM_SOCKET_DIR"); dir && *dir)
        return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/kmsim";
    return "/tmp/kmsim-" + std::to_string(geteuid());
}

std::string SocketPath()
{
    return SocketDirectory() + "/kmsimd.sock";
}

bool EnsurePrivateDirectory(const std::string& dir, std::string& why)
{
    // EEXIST is not an error here, because an existing path is checked below in the same way as a
    // new one.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st { };
    // lstat rather than stat, so a symbolic link is not followed and then fails S_ISDIR below.
    if (lstat(dir.c_str(), &st) != 0) {
        why = "cannot inspect " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Any group or other permission bit rejects the directory; for example, mode 0750 gives 0750 &
    // 077 = 050.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        why = dir + " is not a private directory of this user (mode 0700 expected)";
        return false;
    }
    return true;
}

bool PeerIsSameUser(int fd)
{
    struct ucred peer { };
    socklen_t length = sizeof peer;
    // SO_PEERCRED gives the peer's credentials; a failed call or a short result counts as another
    // user.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer
        && peer.uid == geteuid();
}

int ConnectToDaemon()
{
    const std::string path = SocketPath();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating NUL, so a path that fills it exactly is
    // refused.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A listener run by another user has its connection closed, and the caller gets -1, as if no
    // daemon listened.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

Message::Message(Message&& other) noexcept
    : type(other.type)
    , payload(std::move(other.payload))
    , fd(other.TakeFd())
{
}

Message& Message::operator=(Message&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            close(fd);
        type = other.type;
        payload = std::move(other.payload);
        fd = other.TakeFd();
    }
    return *this;
}

Message::~Message()
{
    if (fd >= 0)
        close(fd);
}

int Message::TakeFd()
{
    const int taken = fd;
    fd = -1;
    return taken;
}

bool SendMessage(
    int socket, wire::Type type, const void* payload, size_t length, int fd, bool dontWait)
{
    wire::Header header { wire::kMagic, static_cast<uint16_t>(type), 0,
        static_cast<uint32_t>(length) };
    iovec parts[2] = { { &header, sizeof header }, { const_cast<void*>(payload), length } };
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = length > 0 ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* cmsg = CMSG_FIRSTHDR(&message);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(cmsg), &fd, sizeof fd);
    }
    for (;;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t sent
            = sendmsg(socket, &message, MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0));
        if (sent >= 0)
            return static_cast<size_t>(sent) == sizeof header + length;
        if (errno != EINTR)
            return false;
    }
}

ReceiveStatus ReceiveMessage(int socket, Message& out)
{
    // One byte more than the largest message shows a datagram that is too long.
    alignas(8) uint8_t buffer[wire::kMaxMessage + 1];
    // Has room for four descriptors, so a message carrying two to four is still read whole, its
    // extra descriptors are closed, and it is rejected as Malformed.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] {};
    iovec part { buffer, sizeof buffer };
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    do {
        received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
        return errno == ECONNRESET ? ReceiveStatus::Closed : ReceiveStatus::Failed;

    // Reset before descriptors are collected, so a received descriptor is owned by out and closed
    // by its destructor even when the status below is Closed or Malformed.
    out = Message();
    int fds = 0;
    for (cmsghdr* cmsg = CMSG_FIRSTHDR(&message); cmsg; cmsg = CMSG_NXTHDR(&message, cmsg)) {
        if (cmsg->cmsg_level != SOL_SOCKET || cmsg->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (cmsg->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(cmsg) + i * sizeof(int), sizeof fd);
            if (out.fd < 0)
                out.fd = fd;
            else
                close(fd);
            ++fds;
        }
    }
    if (received == 0)
        return ReceiveStatus::Closed;
    wire::Header header {};
    // fds counts every descriptor received, whether kept or closed. A 16385-byte datagram fills
    // the whole buffer and fails the kMaxMessage test.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || fds > 1
        || static_cast<size_t>(received) < sizeof header
        || static_cast<size_t>(received) > wire::kMaxMessage)
        return ReceiveStatus::Malformed;
    std::memcpy(&header, buffer, sizeof header);
    if (header.magic != wire::kMagic || header.reserved != 0
        || header.length != static_cast<size_t>(received) - sizeof header)
        return ReceiveStatus::Malformed;
    out.type = static_cast<wire::Type>(header.type);
    out.payload.assign(buffer + sizeof header, buffer + received);
    return ReceiveStatus::Ok;
}

} // namespace kmsim
