/*
 * Starts programs for the end-to-end tests in two ways: ChildProcess leaves one running until it
 * ends, is stopped or is destroyed, and RunTool runs one to its end and collects its output, while
 * ProgramAvailable looks a program up on PATH. Launch builds every argument and environment string
 * and pointer array before fork. The child then only rewires descriptors and calls execvpe.
 * ChildProcess caches the wait status, so WaitFor and Stop reap the child once. RunTool drains two
 * pipes with poll until both close or the deadline passes, kills the child on timeout, then reaps
 * it.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment array, copied as the base of each child's environment.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The environment of this process with `changes` applied, as NAME=VALUE.
std::vector<std::string> ChildEnvironment(const EnvChanges& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    // Each change first drops every entry with that name, so duplicates collapse; an empty value
    // leaves it removed. For example {"DISPLAY", ":5"} drops DISPLAY=:0 and appends DISPLAY=:5.
    for (const auto& [name, value] : changes) {
        const std::string prefix = name + "=";
        std::erase_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
        if (!value.empty())
            entries.push_back(prefix + value);
    }
    return entries;
}

// The pointers refer into the strings' buffers, so `texts` must outlive them and must not change;
// the trailing nullptr ends the list as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the child needs is prepared before fork: after it only
// async-signal-safe calls are made, since the test process has threads.
struct Launch {
    std::vector<std::string> argvTexts;
    std::vector<std::string> envTexts;
    std::vector<char*> argv;
    std::vector<char*> envp;

    // argvTexts and envTexts are declared, and so built, before argv and envp, which point into
    // them.
    Launch(const std::vector<std::string>& arguments, const EnvChanges& env)
        : argvTexts(arguments)
        , envTexts(ChildEnvironment(env))
        , argv(Pointers(argvTexts))
        , envp(Pointers(envTexts))
    {
    }
};

// Stdin reads /dev/null, and a stream without a given descriptor also goes there. _exit(127)
// reports a failed exec without running the parent's exit handlers in the child.
[[noreturn]] void ExecChild(Launch& launch, int outFd, int errFd, int passFd)
{
    const int nullFd = ::open("/dev/null", O_RDWR);
    if (nullFd >= 0)
        ::dup2(nullFd, STDIN_FILENO);
    ::dup2(outFd >= 0 ? outFd : nullFd, STDOUT_FILENO);
    ::dup2(errFd >= 0 ? errFd : nullFd, STDERR_FILENO);
    if (passFd >= 0) {
        // dup2 onto the same number would keep the close-on-exec flag, so the flag is cleared
        // directly; a dup2 to 3 from another number gives a copy without it.
        if (passFd == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(passFd, 3);
    }
    ::execvpe(launch.argv[0], launch.argv.data(), launch.envp.data());
    ::_exit(127);
}

} // namespace

ChildProcess::ChildProcess(const Options& options)
{
    if (options.argv.empty()) {
        m_error = "no program given";
        return;
    }
    Launch launch(options.argv, options.env);
    int logFd = -1;
    if (!options.logFile.empty()) {
        // O_CLOEXEC keeps the log descriptor out of other children; the child's dup2 copies on 1
        // and 2 survive exec.
        logFd = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (logFd < 0) {
            m_error = "cannot open " + options.logFile + ": " + std::strerror(errno);
            return;
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(launch, logFd, logFd, options.passFd);
    if (logFd >= 0)
        ::close(logFd);
    if (pid < 0) {
        m_error = std::string("fork failed: ") + std::strerror(errno);
        return;
    }
    m_pid = pid;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout)
{
    // A cached status is returned without waiting again; a process that never started returns
    // nullopt.
    if (m_status || m_pid <= 0)
        return m_status;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        // Errors other than EINTR are stored as status -1 so later calls stop polling; a zero
        // timeout gives exactly one check.
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_status = done == m_pid ? status : -1;
            return m_status;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::Stop()
{
    if (m_pid <= 0 || m_status)
        return;
    ::kill(m_pid, SIGTERM);
    // SIGTERM gets up to 5 s; only then SIGKILL, with another 5 s to reap.
    if (!WaitFor(std::chrono::seconds(5))) {
        ::kill(m_pid, SIGKILL);
        WaitFor(std::chrono::seconds(5));
    }
}

RunResult RunTool(
    const std::vector<std::string>& argv, const EnvChanges& env, std::chrono::milliseconds timeout)
{
    RunResult result;
    if (argv.empty())
        return result;
    Launch launch(argv, env);
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    // The parent closes its write ends right after fork, so read sees end of file once the child
    // side closes them.
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(launch, outPipe[1], errPipe[1], -1);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }

    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.out, &result.err };
    // Counts pipes not yet at end of file; the loop also ends on timeout or a poll error other
    // than EINTR.
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // Closed pipes carry fd -1, which poll ignores.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // End of file or a read error closes that pipe; EINTR leaves it for the next round.
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    // Only a timed-out child is killed; otherwise waitpid blocks until it exits.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A signal death gives finished false and exitCode -1.
    result.finished = !timedOut && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ProgramAvailable(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // With PATH unset, /usr/bin:/bin is searched.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // `<=` lets the segment after the last colon be checked. For "/a:/b" (size 5): start 0 gives
    // "/a", start 3 gives "/b", start 6 stops. Empty segments are skipped.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace e2e
