#pragma once

#include "Operation.h"
#include "SharedImage.h"

#include <kmimglib.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kmsim {

// What a board-side raiser learns about its signal: the PC's answer, or that
// the board went down before one came.
struct SignalAnswer {
    int32_t signalNo = 0;
    int32_t result = 0;
    int32_t code = 0;
    bool boardDown = false;
};
using AnswerSink = std::function<void(const SignalAnswer&)>;

// How a ReciveTaskSignal ends.
struct WaitOutcome {
    enum class Kind { Signal, Cancelled, Down } kind = Kind::Signal;
    int32_t signalNo = 0;
    int32_t command = 0;
    int32_t param = 0;
};

struct ImageInfo {
    int32_t number = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    int32_t saveFlag = 0;
};

struct BoardStatus {
    int32_t number = 0;
    bool down = false;
    int32_t tool = 0;
    int32_t handles = 0;
    int32_t waiting = 0;
    int32_t images = 0;
    int32_t queuedSignals = 0;
    int32_t unanswered = 0;
};

// Limits of one board's image memory; beyond them allocation fails with KMERR_MEMORY.
inline constexpr int32_t kMaxImagesPerBoard = 256;
inline constexpr size_t kMaxBoardMemory = size_t(1) << 30;

// One simulated board: its image memory, tool setting, task-signal channel,
// open handles, down flag and injected faults. Operations return 0 or a
// KMERR_ code; each names the C operation it serves so that injected faults
// apply to it.
//
// Threading: every member is safe to call from any thread; one mutex guards
// the board. Callbacks (wake functions, answer sinks) run without the mutex
// held, except a wake function, which runs under it and must not block.
class Board {
public:
    explicit Board(int32_t number);

    int32_t number() const { return m_number; }

    // --- PC side, by handle -------------------------------------------------
    uint32_t Open(int32_t handle, uint32_t flags);
    // A wait pending on the handle ends as cancelled.
    uint32_t Close(int32_t handle);
    bool HasHandle(int32_t handle) const;
    uint32_t SetConfig(int32_t handle, int32_t kind, int32_t value);
    uint32_t ResetSignal(int32_t handle, int32_t channel);

    // Starts a ReciveTaskSignal. Sets `ready` when the wait ends at once;
    // otherwise `wake` is called with the outcome when it is known, under the
    // board lock (so it must not block or call the board). Returning true
    // means the wake delivered the outcome itself; false leaves it for
    // CollectWait.
    using Wake = std::function<bool(const WaitOutcome&)>;
    uint32_t BeginWait(
        int32_t handle, int32_t channel, Wake wake, std::optional<WaitOutcome>& ready);
    std::optional<WaitOutcome> CollectWait(int32_t handle);
    // The waiter is gone: a signal handed to it goes back to the head of the queue.
    void AbandonWait(int32_t handle);
    // An outcome taken by CollectWait could not be sent to its receiver: a
    // signal in it goes back to the head of the queue for the next one.
    void ReturnUndelivered(const WaitOutcome& outcome);
    // Ends the pending wait as cancelled, or the next one if none is pending.
    uint32_t CancelWait(int32_t handle, int32_t channel);
    uint32_t Respond(int32_t handle, int32_t signalNo, int32_t result, int32_t code);

    uint32_t ReadTable(int32_t handle, int32_t image, ImgTableEntry& entry);
    // Gives the image memory to a reader or writer acting for `op`
    // (CreateBMPImgObject, SaveBMPFileEX, LoadBMPFile).
    uint32_t AccessImage(
        int32_t handle, Op op, int32_t image, std::shared_ptr<SharedImage>& out, int32_t& saveFlag);
    // Gives the image new memory of the given size, same format (a loaded
    // file brings its own size). Follows AccessImage, which took the fault.
    uint32_t ReshapeImage(int32_t handle, int32_t image, int32_t width, int32_t height,
        std::shared_ptr<SharedImage>& out);
    uint32_t AllocColourImage(int32_t handle, uint32_t kind, int32_t& image);
    uint32_t ClearImage(int32_t handle, int32_t image);
    uint32_t FreeImage(int32_t handle, int32_t image);

    // --- Board side -----------------------------------------------------------
    // Raises (command, param) on the signal channel. The sink is called once
    // with the answer, or with boardDown when the board goes down first.
    uint32_t Raise(int32_t command, int32_t param, AnswerSink sink, int32_t& signalNo);
    void SetDown(bool down);
    bool IsDown() const;
    uint32_t AddImage(int32_t width, int32_t height, int32_t bitCount, int32_t saveFlag,
        int32_t& image, std::shared_ptr<SharedImage>& memory);
    uint32_t RemoveImage(int32_t image);
    std::shared_ptr<SharedImage> ImageMemory(int32_t image) const;
    std::vector<ImageInfo> Images() const;
    BoardStatus Status() const;

    // The next `count` calls of `op` on this board fail with `code`.
    void InjectFault(Op op, uint32_t code, int32_t count);
    // Takes one injected fault of `op`; 0 when none is set.
    uint32_t TakeFault(Op op);

private:
    struct HandleState {
        uint32_t flags = 0;
        bool waiting = false;
        bool cancelPending = false;
        std::optional<WaitOutcome> outcome;
        Wake wake;
    };
    struct Signal {
        int32_t signalNo;
        int32_t command;
        int32_t param;
    };
    struct Image {
        std::shared_ptr<SharedImage> memory;
        int32_t saveFlag = 0;
    };
    struct Fault {
        uint32_t code = 0;
        int32_t count = 0;
    };

    // Checks the handle, an injected fault and the down flag for `op`.
    uint32_t EnterLocked(Op op, int32_t handle);
    uint32_t TakeFaultLocked(Op op);
    uint32_t AddImageLocked(int32_t width, int32_t height, int32_t bitCount, int32_t saveFlag,
        int32_t& image, std::shared_ptr<SharedImage>& memory);
    size_t MemoryInUseLocked() const;
    // Hands queued signals to waiting receivers, oldest wait first.
    void DeliverLocked();
    // Puts a signal that never reached its receiver back at the head of the
    // queue, unless its raiser has already been told the board went down.
    void RequeueLocked(const std::optional<WaitOutcome>& outcome);
    void Finish(HandleState& state, WaitOutcome outcome);

    const int32_t m_number;
    mutable std::mutex m_mutex;
    bool m_down = false;
    int32_t m_tool = KM_TOOL_OFF;
    std::map<int32_t, HandleState> m_handles;
    std::deque<int32_t> m_waitOrder; // handles waiting, oldest first
    std::deque<Signal> m_queue;
    std::map<int32_t, AnswerSink> m_unanswered; // by signal number, queued or delivered
    int32_t m_nextSignalNo = 1;
    std::map<int32_t, Image> m_images;
    int32_t m_nextImage = 1;
    std::array<Fault, kOpCount> m_faults {};
};

} // namespace kmsim

namespace kmsim {

// Fills the record that ReciveTaskSignal hands back for `outcome`.
void FillSignalRecord(TaskSignalRecord& record, const WaitOutcome& outcome, int32_t board);

} // namespace kmsim
