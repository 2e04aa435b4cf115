#pragma once

#include <kmimglib.h>

#include <cstdint>
#include <memory>
#include <thread>

class QObject;

// The receiver's block: one global instance. The GUI thread fills every field
// but `rec` before the thread exists and `hThread` right after creating it;
// the worker copies what it needs in its first step and from then on only the
// device library writes `rec`, on the worker. The GUI thread never reads
// `rec`: each post carries its own copy (TaskSignalMessage).
//
// Callers "zero" the block with `g_SignalThread = SignalThreadBlock{}`, and
// only while no thread runs (hThread null).
struct SignalThreadBlock {
    std::unique_ptr<std::thread> hThread; // the running (or ended, unjoined) thread; null = none
    int32_t nBoardNo = 0;
    QObject* hWnd = nullptr; // receives the posts: the image view
    uint32_t uMsg = 0;
    int32_t hDevice = 0; // the thread's own device handle, open exactly while hThread is set
    int32_t nChannel = 0;
    TaskSignalRecord rec {};
};

extern SignalThreadBlock g_SignalThread;

// Opens the thread's own device handle and starts the receiver, which posts
// a TaskSignalMessage to `hWnd` for each signal and once for a board that went
// down. 0: the thread runs; -1: it failed to start and nothing is left open
// (the caller shows message 131), or a receiver already exists. GUI thread.
int StartSignalThread(int32_t boardNo, QObject* hWnd);

// Cancels the wait, joins without a time limit, closes the thread's device
// handle and clears hThread. Does nothing when no thread exists. Always 0.
// GUI thread.
int StopSignalThread();

// The worker's routine, given the address of the block.
void SignalThreadProc(SignalThreadBlock* block);

// While one exists, StartSignalThread fails to create its thread, as a system
// out of threads would. Tests only; GUI thread.
class ScopedSignalThreadCreationFailure {
public:
    ScopedSignalThreadCreationFailure();
    ~ScopedSignalThreadCreationFailure();
    ScopedSignalThreadCreationFailure(const ScopedSignalThreadCreationFailure&) = delete;
    ScopedSignalThreadCreationFailure& operator=(const ScopedSignalThreadCreationFailure&) = delete;
};
