#pragma once

#include "board/Board.h"
#include "board/BoardSet.h"
#include "board/ImagePixels.h"
#include "board/Operation.h"
#include "device/DeviceLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The simulated board unit inside the calling process: the same board model
// as the daemon's, reached without a socket. Tests install it with
// `ScopedDevice guard(board);` and then script it, raise signals from the
// board side and read back every call the program made.
//
// Threading: every member may be called from any thread. ReciveTaskSignal
// blocks its caller until a signal, a cancel or a system-down.
class InProcessBoard final : public DeviceLibrary {
public:
    // One recorded call: the operation and its arguments in order (pointers
    // to records are replaced by the values the board takes from them).
    struct Call {
        kmsim::Op op;
        std::vector<int64_t> args;
        std::string path; // SaveBMPFileEX, LoadBMPFile
        // "SetConfigType(3,2,0,0,0)"; a path is shown last, in quotes.
        std::string Text() const;
    };

    explicit InProcessBoard(const std::vector<int32_t>& boards = { 0 });
    ~InProcessBoard() override;

    // --- Scripting ------------------------------------------------------------
    // The next `count` calls of `op` fail with `code` (the operation's failure
    // result: 0 for EnumAttachIPDev, OpenIPDev, AllocCYUVImg; -1 or null otherwise).
    void FailNext(kmsim::Op op, uint32_t code, int32_t count = 1);
    // The next `count` calls of `op` return `value` without reaching the
    // board; `error`, when not 0, becomes the thread's last error.
    void ReturnNext(kmsim::Op op, int32_t value, int32_t count = 1, uint32_t error = 0);

    // --- Call log ---------------------------------------------------------------
    std::vector<Call> Calls() const;
    std::vector<Call> CallsOf(kmsim::Op op) const;
    int CountOf(kmsim::Op op) const;
    // Position of the first call of `op` in the log at or after `from`; -1 if none.
    int IndexOf(kmsim::Op op, int from = 0) const;
    void ClearCalls();

    // --- Board side -------------------------------------------------------------
    // Raises (command, param) on the board's signal channel; returns the signal
    // number, 0 when the board is down or not attached.
    int32_t Raise(int32_t command, int32_t param, int32_t board = 0);
    // The answer to a raised signal, waiting up to `timeout` for it.
    std::optional<kmsim::SignalAnswer> WaitAnswer(
        int32_t signalNo, std::chrono::milliseconds timeout, int32_t board = 0);
    // Blocks until `count` ReciveTaskSignal calls wait on the board (or the time is up).
    bool WaitForReceivers(int32_t count, std::chrono::milliseconds timeout, int32_t board = 0);
    void SetDown(bool down, int32_t board = 0);
    // Puts the pixels into a new image of board memory; returns its number, 0 on failure.
    int32_t AddImage(const kmsim::ImagePixels& pixels, int32_t board = 0, int32_t saveFlag = 0);
    kmsim::Board& BoardAt(int32_t board);
    kmsim::BoardSet& Boards() { return m_boards; }

    // --- DeviceLibrary ----------------------------------------------------------
    int32_t DisableIPErrorMessage() override;
    int32_t DisableIPErrorSkip() override;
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
    const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* object) override;
    void* GetBMPImgBitsEntry(KmBmpImgObject* object) override;
    int32_t DeleteBMPImgObject(KmBmpImgObject* object) override;
    int32_t SaveBMPFileEX(
        int32_t handle, int32_t image, const char* path, const KmRect* rect, int32_t flag) override;
    int32_t AllocCYUVImg(int32_t handle, uint32_t kind) override;
    int32_t IP_ClearImg(int32_t handle, int32_t image) override;
    int32_t LoadBMPFile(int32_t handle, int32_t image, const char* path) override;
    int32_t FreeImg(int32_t handle, int32_t image) override;

private:
    struct Script {
        bool fail = false;
        int32_t value = 0;
        uint32_t code = 0;
        int32_t count = 0;
    };

    void Log(kmsim::Op op, std::vector<int64_t> args, const char* path = nullptr);
    // Takes the next script entry of `op`, if any.
    std::optional<Script> TakeScript(kmsim::Op op);
    // The scripted result of `op`, if a script entry applies.
    std::optional<int32_t> Scripted(kmsim::Op op, int32_t failure);
    void SetError(uint32_t code);
    // Result of a failed call: sets the error, returns `failure`.
    int32_t Fail(uint32_t code, int32_t failure);
    kmsim::Board* BoardOf(int32_t handle, uint32_t& error);

    kmsim::BoardSet m_boards;

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
    std::map<kmsim::Op, std::deque<Script>> m_scripts;
    std::map<std::thread::id, uint32_t> m_lastError;
    std::map<std::pair<int32_t, int32_t>, kmsim::SignalAnswer> m_answers; // (board, signal)
    std::map<int32_t, int32_t> m_receivers; // board -> waits in progress
};
