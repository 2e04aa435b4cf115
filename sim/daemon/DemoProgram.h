#pragma once

#include "board/Board.h"
#include "board/ImagePixels.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kmsim {

// Plays a board's program: puts the demo pictures into board memory and
// asks the PC to show them one after another, about once a second, logging
// every answer. Waits for each answer before the next request, so nothing
// piles up while no viewer runs.
class DemoProgram {
public:
    explicit DemoProgram(Board& board);
    ~DemoProgram(); // stops and joins
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

private:
    void Run();
    // Puts the picture into board memory again if it has been freed.
    int32_t EnsureImage(size_t index);
    // Waits up to `seconds`, or less when stopping; false when stopping.
    bool Pause(int seconds);

    Board& m_board;
    std::vector<TestPattern> m_patterns;
    std::vector<int32_t> m_images;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_answered = false;
    SignalAnswer m_answer;
    std::thread m_thread;
};

} // namespace kmsim
