#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace e2e {

// A virtual X display (Xvfb) of its own for one test: 24-bit colour, on a
// display number the server picks itself among the free ones, stopped on
// destruction.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height, const std::string& logFile);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Running() const { return !m_name.empty(); }
    const std::string& Error() const { return m_error; }
    // ":N", for DISPLAY.
    const std::string& Name() const { return m_name; }

    static bool Available();

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_name;
    std::string m_error;
};

} // namespace e2e
