#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace e2e {

// Environment changes for a child: each pair sets a variable; an empty value
// removes it.
using EnvChanges = std::vector<std::pair<std::string, std::string>>;

// A program started for a test, ended on destruction (SIGTERM, then SIGKILL
// after a grace period) if it still runs. The child's output goes to
// `logFile` (or /dev/null), so a failing test can show it.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;
        EnvChanges env;
        std::string logFile;
        // A descriptor the child keeps, as descriptor 3 (for -displayfd).
        int passFd = -1;
    };

    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    const std::string& Error() const { return m_error; }

    // The wait status once the child ended within `timeout`; nullopt while it
    // still runs.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);
    // Ends the child (if still running) and reaps it.
    void Stop();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_error;
};

// The result of a short-lived tool run to its end.
struct RunResult {
    bool finished = false; // false: not started, or killed at the timeout
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a tool to its end and collects its output, killing it after `timeout`.
RunResult RunTool(const std::vector<std::string>& argv, const EnvChanges& env,
    std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Whether `program` is found on PATH (or is an executable path).
bool ProgramAvailable(const std::string& program);

} // namespace e2e
