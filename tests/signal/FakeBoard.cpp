/*
 * Implements FakeBoard, a scripted board for tests. Methods that touch shared state take m_mutex,
 * so the signal thread blocked in ReciveTaskSignal and the test thread share state through it. The
 * test thread queues deliveries, cancels handles and reads answers. m_changed wakes waiters when a
 * delivery is queued, a handle is cancelled or a receive begins waiting. Opens follow optional
 * success scripts and hand out increasing handles per kind. Open, close, config, reset and cancel
 * calls append a line to m_calls, and each SignalRespons appends an Answer. ReadImgTable and
 * CreateBMPImgObject always fail.
 */
#include "FakeBoard.h"

#include <algorithm>
#include <chrono>

// OpenIPDev consumes the script from the front, one entry per main open; an empty script means
// success.
void FakeBoard::ScriptMainOpens(std::vector<bool> succeed)
{
    std::lock_guard lock(m_mutex);
    m_mainOpens.assign(succeed.begin(), succeed.end());
}

void FakeBoard::ScriptSignalOpens(std::vector<bool> succeed)
{
    std::lock_guard lock(m_mutex);
    m_signalOpens.assign(succeed.begin(), succeed.end());
}

void FakeBoard::SetLastError(uint32_t code)
{
    std::lock_guard lock(m_mutex);
    m_lastError = code;
}

void FakeBoard::QueueRecord(const TaskSignalRecord& record)
{
    {
        std::lock_guard lock(m_mutex);
        m_deliveries.push_back({ false, record });
    }
    // The notify comes after the lock is released, so a woken receiver does not block on it at
    // once.
    m_changed.notify_all();
}

void FakeBoard::QueueWaitFailure()
{
    {
        std::lock_guard lock(m_mutex);
        // A failure entry makes the receive that takes it return -1, in order with the queued
        // records.
        m_deliveries.push_back({ true, {} });
    }
    m_changed.notify_all();
}

TaskSignalRecord FakeBoard::Signal(int32_t signalNo, int32_t command, int32_t param)
{
    // Every other field stays zeroed.
    TaskSignalRecord record {};
    record.nCount = 1;
    record.nSignalNo = signalNo;
    record.nCommand = command;
    record.nParam = param;
    return record;
}

TaskSignalRecord FakeBoard::Down()
{
    TaskSignalRecord record {};
    record.nDown = 1;
    return record;
}

// Returns a copy, so the caller can read it while the other thread keeps logging.
std::vector<std::string> FakeBoard::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<FakeBoard::Answer> FakeBoard::Answers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers;
}

size_t FakeBoard::AnswerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

int FakeBoard::OpenHandleCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

// True once a receive is blocked and at least the given number of waits have begun; false on
// timeout.
bool FakeBoard::WaitForWaits(int waits, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return m_waiting && m_waitCount >= waits; });
}

int FakeBoard::WaitCount() const
{
    std::lock_guard lock(m_mutex);
    return m_waitCount;
}

size_t FakeBoard::QueuedDeliveries() const
{
    std::lock_guard lock(m_mutex);
    return m_deliveries.size();
}

// Takes no lock itself, so callers must already hold m_mutex.
void FakeBoard::Log(std::string call)
{
    m_calls.push_back(std::move(call));
}

int32_t FakeBoard::EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS])
{
    // Reports one board, numbered 0; the return value is the count.
    boards[0] = 0;
    return 1;
}

int32_t FakeBoard::OpenIPDev(int32_t board, uint32_t flags)
{
    std::lock_guard lock(m_mutex);
    // Only flags exactly equal to KM_OPEN_SIGNAL count as a signal open.
    const bool signal = flags == KM_OPEN_SIGNAL;
    auto& script = signal ? m_signalOpens : m_mainOpens;
    bool succeed = true;
    if (!script.empty()) {
        succeed = script.front();
        script.pop_front();
    }
    // A failed open returns 0 and is not added to m_open; main and signal handles come from
    // separate counters.
    const int32_t handle = succeed ? (signal ? m_nextSignal++ : m_nextMain++) : 0;
    Log("OpenIPDev " + std::to_string(board) + (signal ? " signal" : " main") + " -> "
        + std::to_string(handle));
    if (handle > 0)
        m_open.push_back(handle);
    return handle;
}

int32_t FakeBoard::CloseIPDev(int32_t handle)
{
    std::lock_guard lock(m_mutex);
    Log("CloseIPDev " + std::to_string(handle));
    std::erase(m_open, handle);
    // Also drops any pending cancel for the handle.
    std::erase(m_cancelled, handle);
    return 0;
}

uint32_t FakeBoard::GetIPLastError()
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

int32_t FakeBoard::ClearIPError()
{
    return 0;
}

int32_t FakeBoard::SetConfigType(
    int32_t handle, int32_t kind, int32_t value, int32_t arg1, int32_t arg2, int32_t* out)
{
    std::lock_guard lock(m_mutex);
    Log("SetConfigType " + std::to_string(handle) + " " + std::to_string(kind) + " "
        + std::to_string(value) + " " + std::to_string(arg1) + " " + std::to_string(arg2));
    if (out)
        *out = 0;
    return 0;
}

int32_t FakeBoard::ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags, int32_t* out)
{
    std::lock_guard lock(m_mutex);
    Log("ResetTaskSignal " + std::to_string(handle) + " " + std::to_string(channel) + " "
        + std::to_string(flags));
    if (out)
        *out = 0;
    return 0;
}

int32_t FakeBoard::ReciveTaskSignal(
    int32_t handle, const TaskSignalRequest* request, TaskSignalRecord* record)
{
    std::unique_lock lock(m_mutex);
    // A request with another wait mode or channel fails at once, without counting a wait.
    if (!request || request->nWaitMode != 1 || request->nChannel != KM_SIGNAL_CHANNEL)
        return -1;
    m_waiting = true;
    ++m_waitCount;
    // The notify lets WaitForWaits see that a receive is now blocked.
    m_changed.notify_all();
    const auto cancelled = [this, handle] {
        return std::find(m_cancelled.begin(), m_cancelled.end(), handle) != m_cancelled.end();
    };
    // When a cancel and a delivery are both pending, the cancel wins and the delivery stays
    // queued.
    m_changed.wait(lock, [&] { return cancelled() || !m_deliveries.empty(); });
    m_waiting = false;
    if (cancelled()) {
        std::erase(m_cancelled, handle);
        *record = TaskSignalRecord {};
        record->nCancel = 1;
        return 0;
    }
    // Deliveries are taken first in, first out.
    const Delivery delivery = m_deliveries.front();
    m_deliveries.pop_front();
    if (delivery.fails)
        return -1;
    *record = delivery.record;
    return 0;
}

int32_t FakeBoard::CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags)
{
    {
        std::lock_guard lock(m_mutex);
        Log("CancelTaskSignal " + std::to_string(handle) + " " + std::to_string(channel) + " "
            + std::to_string(flags));
        // The cancel is stored even when no receive is waiting, so the next receive on that handle
        // returns a cancel at once.
        m_cancelled.push_back(handle);
    }
    m_changed.notify_all();
    return 0;
}

int32_t FakeBoard::SignalRespons(
    int32_t handle, int32_t signalNo, int32_t result, const int32_t* values, int32_t count)
{
    std::lock_guard lock(m_mutex);
    // The code is the first value, or 0 when values is null.
    m_answers.push_back({ handle, signalNo, result, values ? values[0] : 0, count });
    return 0;
}

int32_t FakeBoard::ReadImgTable(int32_t, int32_t, ImgTableEntry* entry)
{
    if (entry)
        *entry = ImgTableEntry {};
    // Always fails, leaving a zeroed entry when one is given.
    return -1;
}

int32_t FakeBoard::CreateBMPImgObject(
    int32_t, KmBmpImgObject** object, int32_t, const KmRect*, int32_t)
{
    if (object)
        *object = nullptr;
    // Always fails, leaving a null object when a pointer is given.
    return -1;
}
