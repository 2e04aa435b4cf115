#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kmsim {

// A real kmsimd for an end-to-end test: started in a fresh private socket
// directory with the given boards, ready once the constructor returns, and
// killed (with its directory removed) on destruction. While it lives,
// KMSIM_SOCKET_DIR points the test process's client library and board
// control at it; the previous value comes back afterwards.
//
//     kmsim::DaemonProcess unit({ 0, 2 });
//     ASSERT_TRUE(unit.Running()) << unit.Error();
//     int32_t handle = OpenIPDev(0, KM_OPEN_MAIN);
class DaemonProcess {
public:
    explicit DaemonProcess(
        const std::vector<int32_t>& boards = { 0 }, const std::vector<std::string>& extraArgs = {});
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    bool Running() const { return m_pid > 0; }
    // Why the start failed.
    const std::string& Error() const { return m_error; }
    const std::string& SocketDir() const { return m_dir; }
    pid_t Pid() const { return m_pid; }
    // Stops the daemon now (as if the unit went away); the directory stays
    // set until destruction.
    void Stop();

    // Where kmsimd and kmboard were built.
    static std::string DaemonPath();
    static std::string ToolPath();

private:
    std::string m_dir;
    std::string m_error;
    pid_t m_pid = -1;
    bool m_hadPrevious = false;
    std::string m_previous;
};

} // namespace kmsim
