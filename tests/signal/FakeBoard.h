#pragma once

#include "device/DeviceLibrary.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// A board that the tests script: opens succeed or fail in a given order,
// task signals wait on a queue that the test fills, and every call worth
// checking is logged. Safe to call from the GUI and the receiver thread.
//
// A cancel that arrives while no wait is pending on its handle is kept and
// ends the next wait on that handle.
class FakeBoard final : public DeviceLibrary {
public:
    struct Answer {
        int32_t handle;
        int32_t signalNo;
        int32_t result;
        int32_t code;
        int32_t count;
    };

    static constexpr int32_t kFirstMainHandle = 100;
    static constexpr int32_t kFirstSignalHandle = 500;

    // Results of the next OpenIPDev calls, in order; once used up, opens succeed.
    void ScriptMainOpens(std::vector<bool> succeed);
    void ScriptSignalOpens(std::vector<bool> succeed);
    void SetLastError(uint32_t code);

    // What the next waits deliver: a record, or a failing wait.
    void QueueRecord(const TaskSignalRecord& record);
    void QueueWaitFailure();
    static TaskSignalRecord Signal(int32_t signalNo, int32_t command, int32_t param);
    static TaskSignalRecord Down();

    std::vector<std::string> Calls() const;
    std::vector<Answer> Answers() const;
    size_t AnswerCount() const;
    int OpenHandleCount() const; // opened and not yet closed
    // Waits until the receiver has entered ReciveTaskSignal `waits` times in
    // all and sits in it now. False on time-out.
    bool WaitForWaits(int waits, int timeoutMs = 5000);
    int WaitCount() const;
    size_t QueuedDeliveries() const;

    int32_t DisableIPErrorMessage() override { return 0; }
    int32_t DisableIPErrorSkip() override { return 0; }
    int32_t EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS]) override;
    int32_t OpenIPDev(int32_t board, uint32_t flags) override;
    int32_t CloseIPDev(int32_t handle) override;
    uint32_t GetIPLastError() override;
    int32_t ClearIPError() override;
    int32_t SetConfigType(int32_t handle, int32_t kind, int32_t value, int32_t arg1, int32_t arg2,
        int32_t* out) override;
    int32_t ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags, int32_t* out) override;
    int32_t ReciveTaskSignal(
        int32_t handle, const TaskSignalRequest* request, TaskSignalRecord* record) override;
    int32_t CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags) override;
    int32_t SignalRespons(int32_t handle, int32_t signalNo, int32_t result, const int32_t* values,
        int32_t count) override;
    int32_t ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry) override;
    int32_t CreateBMPImgObject(int32_t handle, KmBmpImgObject** object, int32_t image,
        const KmRect* rect, int32_t mode) override;
    const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject*) override { return nullptr; }
    void* GetBMPImgBitsEntry(KmBmpImgObject*) override { return nullptr; }
    int32_t DeleteBMPImgObject(KmBmpImgObject*) override { return 0; }
    int32_t SaveBMPFileEX(int32_t, int32_t, const char*, const KmRect*, int32_t) override
    {
        return -1;
    }
    int32_t AllocCYUVImg(int32_t, uint32_t) override { return 0; }
    int32_t IP_ClearImg(int32_t, int32_t) override { return -1; }
    int32_t LoadBMPFile(int32_t, int32_t, const char*) override { return -1; }
    int32_t FreeImg(int32_t, int32_t) override { return 0; }

private:
    struct Delivery {
        bool fails;
        TaskSignalRecord record;
    };

    void Log(std::string call);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<bool> m_mainOpens;
    std::deque<bool> m_signalOpens;
    std::deque<Delivery> m_deliveries;
    std::vector<std::string> m_calls;
    std::vector<Answer> m_answers;
    std::vector<int32_t> m_open;
    int32_t m_nextMain = kFirstMainHandle;
    int32_t m_nextSignal = kFirstSignalHandle;
    uint32_t m_lastError = 0;
    std::vector<int32_t> m_cancelled; // handles with a cancel not yet taken by a wait
    bool m_waiting = false;
    int m_waitCount = 0;
};
