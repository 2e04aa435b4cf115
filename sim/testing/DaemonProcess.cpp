/*
 * Starts the daemon as a child process for a test, in a new private socket directory that
 * KMSIM_SOCKET_DIR then names, so clients in this process reach that daemon. The constructor waits
 * for the daemon's ready byte; on failure it sets m_error and stops any child it started. The
 * destructor stops the child, removes the directory and restores the variable.
 */
#include "DaemonProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kmsim {

namespace {

constexpr int kReadyTimeoutMs = 10000;

} // namespace

std::string DaemonProcess::DaemonPath()
{
    return KMSIM_DAEMON_PATH;
}
std::string DaemonProcess::ToolPath()
{
    return KMSIM_TOOL_PATH;
}

DaemonProcess::DaemonProcess(
    const std::vector<int32_t>& boards, const std::vector<std::string>& extraArgs)
{
    // Saved so that the destructor can put the variable back, or unset it if it was absent.
    if (const char* previous = std::getenv("KMSIM_SOCKET_DIR")) {
        m_hadPrevious = true;
        m_previous = previous;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kmsim-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory with mode 0700.
    if (!mkdtemp(pattern.data())) {
        m_error = std::string("cannot make a socket directory: ") + std::strerror(errno);
        return;
    }
    m_dir = pattern;
    setenv("KMSIM_SOCKET_DIR", m_dir.c_str(), 1);

    int ready[2] = { -1, -1 };
    if (pipe2(ready, O_CLOEXEC) != 0) {
        m_error = "cannot make a pipe";
        return;
    }
    std::string boardList;
    for (const int32_t board : boards)
        boardList += (boardList.empty() ? "" : ",") + std::to_string(board);
    std::vector<std::string> args = { DaemonPath(), "--boards", boardList, "--ready-fd", "3" };
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as descriptor 3, matching --ready-fd 3. dup2 clears
    // close-on-exec on that copy, while the O_CLOEXEC originals close at exec.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end means a daemon that exits without writing shows as end of
    // file, so read returns 0 and the start fails at once.
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        m_error = "cannot start " + DaemonPath() + ": " + std::strerror(spawned);
        return;
    }
    m_pid = pid;

    pollfd wait { ready[0], POLLIN, 0 };
    char byte = 0;
    int polled = 0;
    do {
        polled = poll(&wait, 1, kReadyTimeoutMs);
    } while (polled < 0 && errno == EINTR);
    const bool isReady = polled == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!isReady) {
        m_error = "kmsimd did not start listening";
        Stop();
    }
}

void DaemonProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // A daemon that does not stop within a few seconds is killed outright,
    // so a broken daemon cannot hang the test.
    int status = 0;
    // 500 waits of 10 ms give about five seconds before SIGKILL; the loop then continues until the
    // child is reaped.
    for (int waited = 0; waitpid(m_pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 500)
            kill(m_pid, SIGKILL);
        usleep(10000);
    }
    m_pid = -1;
}

DaemonProcess::~DaemonProcess()
{
    Stop();
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    if (m_hadPrevious)
        setenv("KMSIM_SOCKET_DIR", m_previous.c_str(), 1);
    else
        unsetenv("KMSIM_SOCKET_DIR");
}

} // namespace kmsim
