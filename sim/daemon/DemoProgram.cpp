/*
 * Runs one background thread per board that cycles through the demo patterns without end. Each
 * round makes sure the pattern is in board memory, raises a signal asking for it to be shown, then
 * blocks until the answer callback fires or the destructor stops the loop. It then logs the
 * outcome and pauses about a second. The answer callback, Pause and the destructor all meet on
 * m_mutex and m_changed, and m_stop is the only way out of the loop. m_images caches each
 * pattern's board image number, which is zero until the pattern is first loaded.
 */
#include "DemoProgram.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace kmsim {

DemoProgram::DemoProgram(Board& board)
    : m_board(board)
    , m_patterns(DemoPatterns())
    , m_images(m_patterns.size(), 0)
{
    // The thread starts in the body, after m_patterns and m_images are built, because Run reads
    // both at once.
    m_thread = std::thread([this] { Run(); });
}

DemoProgram::~DemoProgram()
{
    {
        // Setting m_stop under the mutex means a Run waiting in Pause or on an answer cannot miss
        // it between checking its predicate and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int32_t DemoProgram::EnsureImage(size_t index)
{
    // A cached number is reused only while the board still has memory for it; otherwise the
    // picture is added again.
    if (m_images[index] > 0 && m_board.ImageMemory(m_images[index]))
        return m_images[index];
    const ImagePixels& pixels = m_patterns[index].pixels;
    std::shared_ptr<SharedImage> memory;
    int32_t image = 0;
    // Zero here means failure, which Run turns into KMERR_MEMORY instead of raising.
    if (m_board.AddImage(pixels.width, pixels.height, pixels.bitCount, 1, image, memory) != 0)
        return 0;
    std::memcpy(memory->bits(), pixels.bits.data(), memory->size());
    m_images[index] = image;
    return image;
}

bool DemoProgram::Pause(int seconds)
{
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value, so true means stopping and Pause reports false; a
    // plain timeout gives true.
    return !m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop; });
}

void DemoProgram::Run()
{
    const int32_t board = m_board.number();
    for (size_t next = 0;; next = (next + 1) % m_patterns.size()) {
        const int32_t image = EnsureImage(next);
        int32_t signalNo = 0;
        {
            std::lock_guard lock(m_mutex);
            // Cleared before raising, because the answer callback may run on another thread before
            // Raise even returns.
            m_answered = false;
        }
        const uint32_t error = image > 0 ? m_board.Raise(
                                   0, image,
                                   [this](const SignalAnswer& answer) {
                                       std::lock_guard lock(m_mutex);
                                       m_answer = answer;
                                       m_answered = true;
                                       m_changed.notify_all();
                                   },
                                   signalNo)
                                         : KMERR_MEMORY;
        // On a failed raise it pauses a second and then moves on, because continue still advances
        // next to the following pattern.
        if (error != 0) {
            std::printf("demo board %d: cannot raise (0x%X)%s\n", board, error,
                error == KMERR_SYSTEM_START ? ", board is down" : "");
            std::fflush(stdout);
            if (!Pause(1))
                return;
            continue;
        }
        std::printf("demo board %d: signal %d show image %d (%s)\n", board, signalNo, image,
            m_patterns[next].caption.c_str());
        std::fflush(stdout);
        SignalAnswer answer;
        {
            std::unique_lock lock(m_mutex);
            // There is no timeout here: only the callback or the destructor ends this wait, so a
            // board that never answers holds the loop until stop.
            m_changed.wait(lock, [this] { return m_stop || m_answered; });
            if (m_stop)
                return;
            answer = m_answer;
        }
        if (answer.boardDown)
            std::printf(
                "demo board %d: signal %d not answered: board went down\n", board, signalNo);
        else
            std::printf("demo board %d: answer signal=%d result=%d code=0x%X\n", board,
                answer.signalNo, answer.result, static_cast<unsigned>(answer.code));
        std::fflush(stdout);
        if (!Pause(1))
            return;
    }
}

} // namespace kmsim
