/*
 * Starts an Xvfb server for one test and learns which display number it took. The constructor
 * opens a pipe and hands its write end to ChildProcess together with "-displayfd 3".
 * ReadDisplayNumber then waits on the read end for a line holding the number. On success m_name
 * holds ":N". On any failure m_name stays empty, m_error says why, and the server is stopped if it
 * had started.
 */
#include "VirtualDisplay.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace e2e {

namespace {

constexpr const char* kServer = "Xvfb";
constexpr auto kStartTimeout = std::chrono::seconds(15);

// Reads the display number the server writes on -displayfd once it accepts
// connections; empty on time-out or when the server ended first.
std::string ReadDisplayNumber(int fd)
{
    std::string text;
    // The deadline is fixed once, so data arriving in pieces and EINTR retries all share one
    // 15-second budget instead of each restarting it.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd pfd { fd, POLLIN, 0 };
        // The remaining time is recomputed on each pass, so a retry after EINTR waits only for
        // what is left.
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the wait timed out; any error other than EINTR also ends the wait with an
        // empty result.
        if (ready <= 0)
            return {};
        char buffer[32];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read of zero is end of file: every write end is closed, for example because the server
        // exited before reporting.
        if (got <= 0)
            return {};
        text.append(buffer, static_cast<size_t>(got));
        // The number may arrive split over several reads, for example "1" and then "7\n", which
        // accumulate to "17" before the newline is found.
        if (const size_t end = text.find('\n'); end != std::string::npos)
            return text.substr(0, end);
    }
}

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height, const std::string& logFile)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe failed: ") + std::strerror(errno);
        return;
    }
    // For example, 640 by 480 gives "640x480x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -dpi keeps the toolkit at one device pixel per logical pixel.
    m_server = std::make_unique<ChildProcess>(
        ChildProcess::Options { { kServer, "-displayfd", "3", "-screen", "0", screen, "-dpi", "96",
                                    "-nolisten", "tcp", "-noreset" },
            {}, logFile, fds[1] });
    ::close(fds[1]);
    // The parent's copy of the write end is already closed here, so the pipe reaches end of file
    // once the server's copy closes. ReadDisplayNumber can then return empty without waiting out
    // the time-out.
    if (!m_server->Started()) {
        m_error = "Xvfb did not start: " + m_server->Error();
        ::close(fds[0]);
        return;
    }
    const std::string number = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
    // Only a non-empty run of digits is accepted, so m_name is always ":" followed by digits; text
    // such as "1a" is refused.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        m_error = "Xvfb gave no display number (see " + logFile + ")";
        m_server->Stop();
        return;
    }
    // A non-empty m_name is exactly what Running() reports as true.
    m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() = default;

bool VirtualDisplay::Available()
{
    return ProgramAvailable(kServer);
}

} // namespace e2e
