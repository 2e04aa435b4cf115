#pragma once

#include "board/Board.h"
#include "board/ImagePixels.h"
#include "board/Operation.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kmsim {

// The outcome of a raised signal as the board's program sees it.
struct RaiseResult {
    enum class Outcome {
        Answered, // the PC answered: result and code hold its answer
        BoardDown, // the board went down before an answer came
        TimedOut, // no answer within the time given (the signal stays raised)
        Lost, // the connection to the unit ended
        Refused, // the unit refused a quiet raise (error holds its code)
    };
    Outcome outcome = Outcome::Lost;
    uint32_t error = 0;
    int32_t signalNo = 0;
    int32_t result = 0;
    int32_t code = 0;
};

// The board side of the simulated unit, for the board tool, the demo, the
// benchmark and tests: raise signals and wait for their answers, take boards
// down and up, inject faults, put images into board memory and list them.
// Every call returns 0 or a KMERR_ code; KMERR_NO_DRIVER when the unit is
// not running or the connection was lost.
//
// Threading: every member may be called from any thread. One reader thread
// takes the daemon's messages and hands replies and answers out.
class BoardControl {
public:
    // Connects to the daemon in the socket directory (KMSIM_SOCKET_DIR or the
    // default). Null when none runs.
    static std::unique_ptr<BoardControl> Connect();
    ~BoardControl();
    BoardControl(const BoardControl&) = delete;
    BoardControl& operator=(const BoardControl&) = delete;

    struct Pending {
        int32_t signalNo = 0;
        std::shared_future<RaiseResult> answer;
    };
    // Raises (command, param) on the board and returns at once.
    uint32_t RaiseAsync(int32_t board, int32_t command, int32_t param, Pending& pending);
    // Raises without waiting for the unit to number the signal: the fastest
    // way to keep many signals in flight. A refusal comes as Outcome::Refused.
    std::shared_future<RaiseResult> RaiseQuietly(int32_t board, int32_t command, int32_t param);
    // Raises and waits up to `timeout` for the answer.
    uint32_t Raise(int32_t board, int32_t command, int32_t param, std::chrono::milliseconds timeout,
        RaiseResult& result);

    uint32_t SetDown(int32_t board, bool down);
    // The next `count` calls of `op` on the board fail with `code`.
    uint32_t InjectFault(int32_t board, Op op, uint32_t code, int32_t count = 1);

    // Puts pixels into a new image of board memory; `image` gets its number.
    uint32_t AddImage(
        int32_t board, const ImagePixels& pixels, int32_t& image, int32_t saveFlag = 0);
    // Reads a BMP file here and puts it into a new colour image (or a mono
    // one when `mono`).
    uint32_t LoadBmpFile(int32_t board, const std::string& path, int32_t& image, bool mono = false);
    uint32_t RemoveImage(int32_t board, int32_t image);
    uint32_t ListImages(int32_t board, std::vector<ImageInfo>& images);
    uint32_t Status(std::vector<BoardStatus>& boards);
    // Waits until at least `count` ReciveTaskSignal calls wait on the board,
    // as the unit reports it; false when the time is up or the unit is gone.
    // Lets a test act on a wait that is really pending instead of guessing
    // how long the receiver takes to get there.
    bool WaitForReceivers(int32_t board, int32_t count, std::chrono::milliseconds timeout);

private:
    explicit BoardControl(int fd);
    void ReadLoop();
    // Sends a request and waits for the reply's payload (and descriptor).
    uint32_t Request(
        uint16_t type, const void* payload, size_t length, std::vector<uint8_t>& reply, int* fd);
    template <typename Q, typename R>
    uint32_t Call(uint16_t type, const Q& request, R& reply, int* fd = nullptr);

    const int m_fd;
    std::mutex m_requestMutex; // one request at a time
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_replied;
    bool m_connected = true;
    std::optional<std::vector<uint8_t>> m_reply;
    int m_replyFd = -1;
    uint32_t m_nextTag = 1;
    std::map<uint32_t, std::promise<RaiseResult>> m_answers;
    std::thread m_reader;
};

} // namespace kmsim
