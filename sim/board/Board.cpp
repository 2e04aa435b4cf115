/*
 * Simulates one board: open handles, a task-signal queue with waiters, faults injected per
 * operation, and a table of numbered image memories, all guarded by m_mutex; methods ending in
 * Locked expect that mutex to be held. A raised signal gets a number and an answer sink in
 * m_unanswered, joins the queue, and DeliverLocked hands queued signals to waiting handles in the
 * order they began waiting. A wait either ends at once through BeginWait's ready outcome or stores
 * a wake callback; Finish records the outcome and calls that callback, and an outcome the callback
 * does not take stays for CollectWait. Answers from Respond and the notice from SetDown reach
 * their sinks after the mutex is released.
 */
#include "Board.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kmsim {

Board::Board(int32_t number)
    : m_number(number)
{
}

// Checks in a fixed order: unknown handle, then an injected fault, then a down board. A fault is
// therefore consumed only by calls on open handles, and closing or cancelling still works while
// the board is down.
uint32_t Board::EnterLocked(Op op, int32_t handle)
{
    if (m_handles.find(handle) == m_handles.end())
        return KMERR_PARAMETER;
    if (const uint32_t fault = TakeFaultLocked(op); fault != 0)
        return fault;
    if (m_down && op != Op::CloseIPDev && op != Op::CancelTaskSignal)
        return KMERR_SYSTEM_START;
    return KMERR_NONE;
}

uint32_t Board::TakeFault(Op op)
{
    std::lock_guard lock(m_mutex);
    return TakeFaultLocked(op);
}

// Each matching call uses up one count: a fault injected with count 3 fails the next three calls
// of that operation with its code, and later calls run normally.
uint32_t Board::TakeFaultLocked(Op op)
{
    Fault& fault = m_faults[static_cast<size_t>(op)];
    if (fault.count <= 0)
        return 0;
    --fault.count;
    return fault.code;
}

void Board::InjectFault(Op op, uint32_t code, int32_t count)
{
    std::lock_guard lock(m_mutex);
    // A negative count is stored as 0, which disables the fault.
    m_faults[static_cast<size_t>(op)] = Fault { code, std::max(count, 0) };
}

uint32_t Board::Open(int32_t handle, uint32_t flags)
{
    std::lock_guard lock(m_mutex);
    // The fault is taken before any argument check, so even a call that would fail anyway uses it
    // up.
    if (const uint32_t fault = TakeFaultLocked(Op::OpenIPDev); fault != 0)
        return fault;
    if (flags != KM_OPEN_MAIN && flags != KM_OPEN_SIGNAL)
        return KMERR_PARAMETER;
    if (m_down)
        return KMERR_SYSTEM_START;
    // Handle numbers must be positive and not already open; a duplicate gives KMERR_LIBRARY.
    if (handle <= 0 || m_handles.count(handle) != 0)
        return KMERR_LIBRARY;
    m_handles[handle].flags = flags;
    return KMERR_NONE;
}

uint32_t Board::Close(int32_t handle)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::CloseIPDev, handle); error != 0)
        return error;
    HandleState& state = m_handles[handle];
    // A pending wait ends as Cancelled first; if its wake callback does not take that outcome, it
    // stays in state.outcome until the erase below.
    if (state.waiting)
        Finish(state, WaitOutcome { WaitOutcome::Kind::Cancelled });
    // An outcome nobody will collect: a signal in it goes back to the queue.
    RequeueLocked(state.outcome);
    m_handles.erase(handle);
    std::erase(m_waitOrder, handle);
    // A signal put back above may go at once to the next waiting handle.
    DeliverLocked();
    return KMERR_NONE;
}

bool Board::HasHandle(int32_t handle) const
{
    std::lock_guard lock(m_mutex);
    return m_handles.count(handle) != 0;
}

uint32_t Board::SetConfig(int32_t handle, int32_t kind, int32_t value)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::SetConfigType, handle); error != 0)
        return error;
    if (kind != KM_CONFIG_TOOL || (value != KM_TOOL_ON && value != KM_TOOL_OFF))
        return KMERR_PARAMETER;
    m_tool = value;
    return KMERR_NONE;
}

uint32_t Board::ResetSignal(int32_t handle, int32_t channel)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::ResetTaskSignal, handle); error != 0)
        return error;
    // Queued signals stay: dropping them would leave their raisers without an answer.
    return channel == KM_SIGNAL_CHANNEL ? KMERR_NONE : KMERR_PARAMETER;
}

// Runs with m_mutex held, since each caller holds it, so the wake callback runs under the lock.
// When wake returns true the outcome counts as delivered and is cleared; otherwise CollectWait can
// still fetch it.
void Board::Finish(HandleState& state, WaitOutcome outcome)
{
    state.outcome = outcome;
    state.waiting = false;
    if (state.wake) {
        Wake wake = std::move(state.wake);
        // The callback is moved out and cleared before it is called, so it runs at most once per
        // wait.
        state.wake = nullptr;
        if (wake(outcome))
            state.outcome.reset();
    }
}

void Board::DeliverLocked()
{
    // Each pass pairs the oldest queued signal with the earliest waiter; handles that were closed
    // or are no longer waiting are skipped without taking a signal.
    while (!m_queue.empty() && !m_waitOrder.empty()) {
        const int32_t handle = m_waitOrder.front();
        m_waitOrder.pop_front();
        auto it = m_handles.find(handle);
        if (it == m_handles.end() || !it->second.waiting)
            continue;
        const Signal signal = m_queue.front();
        m_queue.pop_front();
        Finish(it->second,
            WaitOutcome {
                WaitOutcome::Kind::Signal, signal.signalNo, signal.command, signal.param });
    }
}

uint32_t Board::BeginWait(
    int32_t handle, int32_t channel, Wake wake, std::optional<WaitOutcome>& ready)
{
    // ready is cleared first, so a return with an error or with a stored wait leaves it empty.
    ready.reset();
    std::lock_guard lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end())
        return KMERR_PARAMETER;
    if (const uint32_t fault = TakeFaultLocked(Op::ReciveTaskSignal); fault != 0)
        return fault;
    HandleState& state = it->second;
    // Only handles opened with KM_OPEN_SIGNAL can wait, on KM_SIGNAL_CHANNEL only, and a second
    // wait on a handle that is already waiting is refused.
    if (state.flags != KM_OPEN_SIGNAL || channel != KM_SIGNAL_CHANNEL || state.waiting)
        return KMERR_PARAMETER;
    // A leftover uncollected outcome from an earlier wait is discarded, not returned now.
    state.outcome.reset();
    // Priority: a pending cancel, then a down board, then the oldest queued signal; only when none
    // applies does the handle wait, with its wake stored and its place taken in m_waitOrder.
    if (state.cancelPending) {
        state.cancelPending = false;
        ready = WaitOutcome { WaitOutcome::Kind::Cancelled };
    } else if (m_down) {
        ready = WaitOutcome { WaitOutcome::Kind::Down };
    } else if (!m_queue.empty()) {
        const Signal signal = m_queue.front();
        m_queue.pop_front();
        ready = WaitOutcome { WaitOutcome::Kind::Signal, signal.signalNo, signal.command,
            signal.param };
    } else {
        state.waiting = true;
        state.wake = std::move(wake);
        m_waitOrder.push_back(handle);
    }
    return KMERR_NONE;
}

std::optional<WaitOutcome> Board::CollectWait(int32_t handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_handles.find(handle);
    // A handle closed while waiting reports Cancelled, so a caller blocked on it still gets an
    // ending.
    if (it == m_handles.end())
        return WaitOutcome { WaitOutcome::Kind::Cancelled };
    // The outcome is taken out, so each one is returned at most once.
    std::optional<WaitOutcome> outcome = std::exchange(it->second.outcome, std::nullopt);
    return outcome;
}

void Board::AbandonWait(int32_t handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_handles.find(handle);
    if (it == m_handles.end())
        return;
    HandleState& state = it->second;
    state.waiting = false;
    state.wake = nullptr;
    std::erase(m_waitOrder, handle);
    // A signal already handed to this handle but not collected goes back to the front of the queue
    // and may pass to another waiter.
    RequeueLocked(state.outcome);
    state.outcome.reset();
    DeliverLocked();
}

// Gives back a signal outcome that reached the caller but was not delivered, so another waiter can
// receive it.
void Board::ReturnUndelivered(const WaitOutcome& outcome)
{
    std::lock_guard lock(m_mutex);
    RequeueLocked(outcome);
    DeliverLocked();
}

void Board::RequeueLocked(const std::optional<WaitOutcome>& outcome)
{
    if (!outcome || outcome->kind != WaitOutcome::Kind::Signal)
        return;
    // A board that went down has emptied its queue and told the raisers the
    // signal was not answered; it must not come back after that.
    if (m_unanswered.count(outcome->signalNo) == 0)
        return;
    m_queue.push_front(Signal { outcome->signalNo, outcome->command, outcome->param });
}

uint32_t Board::CancelWait(int32_t handle, int32_t channel)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::CancelTaskSignal, handle); error != 0)
        return error;
    if (channel != KM_SIGNAL_CHANNEL)
        return KMERR_PARAMETER;
    HandleState& state = m_handles[handle];
    if (state.waiting) {
        // The handle leaves the wait order before Finish, so DeliverLocked cannot hand it a signal
        // afterwards.
        std::erase(m_waitOrder, handle);
        Finish(state, WaitOutcome { WaitOutcome::Kind::Cancelled });
    } else {
        // A cancel that comes just before the wait still ends it, so a stop
        // that races the receiver's first wait cannot hang.
        state.cancelPending = true;
    }
    return KMERR_NONE;
}

uint32_t Board::Respond(int32_t handle, int32_t signalNo, int32_t result, int32_t code)
{
    AnswerSink sink;
    {
        std::lock_guard lock(m_mutex);
        if (const uint32_t error = EnterLocked(Op::SignalRespons, handle); error != 0)
            return error;
        auto it = m_unanswered.find(signalNo);
        if (it == m_unanswered.end())
            return KMERR_PARAMETER;
        // A queued signal has not been received yet and cannot be answered.
        for (const Signal& queued : m_queue) {
            if (queued.signalNo == signalNo)
                return KMERR_PARAMETER;
        }
        // The sink is removed under the lock and called after it is released, so it runs without
        // the board's mutex held and each number is answered once.
        sink = std::move(it->second);
        m_unanswered.erase(it);
    }
    if (sink)
        sink(SignalAnswer { signalNo, result, code, false });
    return KMERR_NONE;
}

uint32_t Board::Raise(int32_t command, int32_t param, AnswerSink sink, int32_t& signalNo)
{
    std::lock_guard lock(m_mutex);
    if (m_down)
        return KMERR_SYSTEM_START;
    signalNo = m_nextSignalNo;
    // Numbers run from m_nextSignalNo up to INT32_MAX and then wrap to 1, so 0 and negative
    // numbers are never issued.
    m_nextSignalNo = m_nextSignalNo == INT32_MAX ? 1 : m_nextSignalNo + 1;
    m_unanswered[signalNo] = std::move(sink);
    m_queue.push_back(Signal { signalNo, command, param });
    // The new signal goes straight to a waiting handle if there is one.
    DeliverLocked();
    return KMERR_NONE;
}

void Board::SetDown(bool down)
{
    std::map<int32_t, AnswerSink> dropped;
    {
        std::lock_guard lock(m_mutex);
        // Setting the same state again does nothing; bringing the board up only clears the flag.
        if (m_down == down)
            return;
        m_down = down;
        if (!down)
            return;
        // Every waiter ends with Down, every queued signal is dropped, and every unanswered sink
        // is moved out to be told after the lock is released.
        for (auto& [handle, state] : m_handles) {
            if (state.waiting)
                Finish(state, WaitOutcome { WaitOutcome::Kind::Down });
        }
        m_waitOrder.clear();
        m_queue.clear();
        dropped.swap(m_unanswered);
    }
    for (auto& [signalNo, sink] : dropped) {
        // Each dropped signal is answered with result and code 0 and its down flag set.
        if (sink)
            sink(SignalAnswer { signalNo, 0, 0, true });
    }
}

bool Board::IsDown() const
{
    std::lock_guard lock(m_mutex);
    return m_down;
}

// Sums the byte sizes of all image memories currently on the board.
size_t Board::MemoryInUseLocked() const
{
    size_t total = 0;
    for (const auto& [number, image] : m_images)
        total += image.memory->size();
    return total;
}

// The format is checked before its byte count is computed; the image count and the total memory
// are both capped per board.
uint32_t Board::AddImageLocked(int32_t width, int32_t height, int32_t bitCount, int32_t saveFlag,
    int32_t& image, std::shared_ptr<SharedImage>& memory)
{
    if (!SharedImage::ValidFormat(width, height, bitCount))
        return KMERR_PARAMETER;
    const size_t bytes = static_cast<size_t>(DibRowBytes(width, bitCount)) * size_t(height);
    if (m_images.size() >= kMaxImagesPerBoard || MemoryInUseLocked() + bytes > kMaxBoardMemory)
        return KMERR_MEMORY;
    uint32_t error = 0;
    memory = SharedImage::Create(width, height, bitCount, error);
    if (!memory)
        return error;
    // Numbers in use are skipped, wrapping from INT32_MAX to 1: with m_nextImage 3 and images 3
    // and 4 present, the new image is 5 and the next try starts at 6.
    while (m_images.count(m_nextImage) != 0)
        m_nextImage = m_nextImage == INT32_MAX ? 1 : m_nextImage + 1;
    image = m_nextImage;
    m_nextImage = m_nextImage == INT32_MAX ? 1 : m_nextImage + 1;
    m_images[image] = Image { memory, saveFlag };
    return KMERR_NONE;
}

uint32_t Board::AddImage(int32_t width, int32_t height, int32_t bitCount, int32_t saveFlag,
    int32_t& image, std::shared_ptr<SharedImage>& memory)
{
    std::lock_guard lock(m_mutex);
    return AddImageLocked(width, height, bitCount, saveFlag, image, memory);
}

uint32_t Board::RemoveImage(int32_t image)
{
    std::lock_guard lock(m_mutex);
    return m_images.erase(image) != 0 ? KMERR_NONE : KMERR_PARAMETER;
}

std::shared_ptr<SharedImage> Board::ImageMemory(int32_t image) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_images.find(image);
    return it == m_images.end() ? nullptr : it->second.memory;
}

uint32_t Board::AllocColourImage(int32_t handle, uint32_t kind, int32_t& image)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::AllocCYUVImg, handle); error != 0)
        return error;
    // The kind packs the frame size: bits 0-15 the width, bits 24-31 the
    // height in units of 256 lines, bits 16-23 zero (0x04000640: 1600 x 1024).
    const auto width = static_cast<int32_t>(kind & 0xFFFFu);
    // For another example, kind 0x01000280 asks for 640 x 256; AddImageLocked validates the result
    // as for any image.
    const auto height = static_cast<int32_t>((kind >> 24) * 256u);
    if (((kind >> 16) & 0xFFu) != 0)
        return KMERR_PARAMETER;
    std::shared_ptr<SharedImage> memory;
    return AddImageLocked(width, height, 24, 0, image, memory);
}

uint32_t Board::ReadTable(int32_t handle, int32_t image, ImgTableEntry& entry)
{
    // The entry is zeroed before any check, so a failed call still leaves it all zeros.
    std::memset(&entry, 0, sizeof entry);
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::ReadImgTable, handle); error != 0)
        return error;
    auto it = m_images.find(image);
    if (it == m_images.end())
        return KMERR_PARAMETER;
    const SharedImage& memory = *it->second.memory;
    entry.nImageNo = image;
    entry.nBitCount = memory.bitCount();
    // nKind is 1 for 24-bit (colour) memory and 0 otherwise.
    entry.nKind = memory.bitCount() == 24 ? 1 : 0;
    entry.nWidth = memory.width();
    entry.nHeight = memory.height();
    entry.nSaveFlag = it->second.saveFlag;
    return KMERR_NONE;
}

// Returns the image's shared memory, so the caller can use it after the lock is released and even
// after the image is freed.
uint32_t Board::AccessImage(
    int32_t handle, Op op, int32_t image, std::shared_ptr<SharedImage>& out, int32_t& saveFlag)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(op, handle); error != 0)
        return error;
    auto it = m_images.find(image);
    if (it == m_images.end())
        return KMERR_PARAMETER;
    out = it->second.memory;
    saveFlag = it->second.saveFlag;
    return KMERR_NONE;
}

// Checks the handle and the down flag directly instead of through EnterLocked, so no injected
// fault applies here.
uint32_t Board::ReshapeImage(
    int32_t handle, int32_t image, int32_t width, int32_t height, std::shared_ptr<SharedImage>& out)
{
    std::lock_guard lock(m_mutex);
    if (m_handles.count(handle) == 0)
        return KMERR_PARAMETER;
    if (m_down)
        return KMERR_SYSTEM_START;
    auto it = m_images.find(image);
    if (it == m_images.end())
        return KMERR_PARAMETER;
    const int32_t bitCount = it->second.memory->bitCount();
    // The same size keeps the existing memory and its pixels.
    if (width == it->second.memory->width() && height == it->second.memory->height()) {
        out = it->second.memory;
        return KMERR_NONE;
    }
    if (!SharedImage::ValidFormat(width, height, bitCount))
        return KMERR_FILE_BOARD;
    const size_t bytes = static_cast<size_t>(DibRowBytes(width, bitCount)) * size_t(height);
    // The memory being replaced is subtracted first, so a reshape within the limit is never
    // refused because of its own old size.
    if (MemoryInUseLocked() - it->second.memory->size() + bytes > kMaxBoardMemory)
        return KMERR_MEMORY;
    uint32_t error = 0;
    std::shared_ptr<SharedImage> memory = SharedImage::Create(width, height, bitCount, error);
    if (!memory)
        return error;
    // The new memory starts separate from the old one; holders of the old shared_ptr keep it alive
    // until they drop it.
    it->second.memory = memory;
    out = std::move(memory);
    return KMERR_NONE;
}

uint32_t Board::ClearImage(int32_t handle, int32_t image)
{
    std::shared_ptr<SharedImage> memory;
    int32_t saveFlag = 0;
    if (const uint32_t error = AccessImage(handle, Op::IP_ClearImg, image, memory, saveFlag);
        error != 0)
        return error;
    // The zeroing runs after AccessImage has released the lock; the shared_ptr keeps the memory
    // alive while it runs.
    std::memset(memory->bits(), 0, memory->size());
    return KMERR_NONE;
}

// Unlike RemoveImage, this needs an open handle and is subject to faults and the down state.
uint32_t Board::FreeImage(int32_t handle, int32_t image)
{
    std::lock_guard lock(m_mutex);
    if (const uint32_t error = EnterLocked(Op::FreeImg, handle); error != 0)
        return error;
    return m_images.erase(image) != 0 ? KMERR_NONE : KMERR_PARAMETER;
}

std::vector<ImageInfo> Board::Images() const
{
    std::lock_guard lock(m_mutex);
    std::vector<ImageInfo> list;
    for (const auto& [number, image] : m_images)
        list.push_back(ImageInfo { number, image.memory->width(), image.memory->height(),
            image.memory->bitCount(), image.saveFlag });
    return list;
}

BoardStatus Board::Status() const
{
    std::lock_guard lock(m_mutex);
    // All fields are read under one lock, so they describe a single moment.
    BoardStatus status;
    status.number = m_number;
    status.down = m_down;
    status.tool = m_tool;
    status.handles = static_cast<int32_t>(m_handles.size());
    status.waiting = static_cast<int32_t>(std::count_if(m_handles.begin(), m_handles.end(),
        [](const auto& entry) { return entry.second.waiting; }));
    status.images = static_cast<int32_t>(m_images.size());
    status.queuedSignals = static_cast<int32_t>(m_queue.size());
    status.unanswered = static_cast<int32_t>(m_unanswered.size());
    return status;
}

} // namespace kmsim

namespace kmsim {

void FillSignalRecord(TaskSignalRecord& record, const WaitOutcome& outcome, int32_t board)
{
    // The record is zeroed first, so only the fields that match the outcome kind are nonzero;
    // nCount is 1 only for a delivered signal.
    std::memset(&record, 0, sizeof record);
    record.nChannel = KM_SIGNAL_CHANNEL;
    record.nBoardNo = board;
    switch (outcome.kind) {
    case WaitOutcome::Kind::Signal:
        record.nCount = 1;
        record.nSignalNo = outcome.signalNo;
        record.nCommand = outcome.command;
        record.nParam = outcome.param;
        break;
    case WaitOutcome::Kind::Cancelled:
        record.nCancel = 1;
        break;
    case WaitOutcome::Kind::Down:
        record.nDown = 1;
        break;
    }
}

} // namespace kmsim
