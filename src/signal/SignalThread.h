#pragma once

#include <kmimglib.h>

#include <cstdint>

class QObject;

// The receiver's block: one global instance. The GUI thread fills every field
// but `rec` before the thread exists; the worker copies what it needs in its
// first step and from then on only the device library writes `rec`.
struct SignalThreadBlock {
    void* hThread = nullptr; // the running thread; null = none
    int32_t nBoardNo = 0;
    QObject* hWnd = nullptr; // receives the posts: the image view
    uint32_t uMsg = 0;
    int32_t hDevice = 0; // the thread's own device handle
    int32_t nChannel = 0;
    TaskSignalRecord rec{};
};

extern SignalThreadBlock g_SignalThread;

// 0: the thread runs; -1: it failed to start (the caller shows message 131).
int StartSignalThread(int32_t boardNo, QObject* hWnd);
// Cancels the wait, joins without a time limit, closes both handles. Always 0.
int StopSignalThread();
