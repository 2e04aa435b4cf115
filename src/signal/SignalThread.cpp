#include "signal/SignalThread.h"

#include "device/DeviceLibrary.h"
#include "signal/TaskSignalMessage.h"

#include <QCoreApplication>

#include <system_error>

SignalThreadBlock g_SignalThread;

namespace {

bool g_failThreadCreation = false;

std::unique_ptr<std::thread> CreateSignalThread(SignalThreadBlock* block)
{
    if (g_failThreadCreation)
        return nullptr;
    try {
        return std::make_unique<std::thread>(SignalThreadProc, block);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

// Thread-safe: Qt queues the event for the receiver's (GUI) thread.
void Post(QObject* hWnd, const TaskSignalRecord& record, intptr_t lParam)
{
    if (hWnd)
        QCoreApplication::postEvent(hWnd, new TaskSignalMessage(record, lParam));
}

} // namespace

int StartSignalThread(int32_t boardNo, QObject* hWnd)
{
    // One receiver at a time: replacing a running thread's handle would
    // abandon it (and end the process).
    if (g_SignalThread.hThread)
        return -1;
    const int32_t hDevice = Device().OpenIPDev(boardNo, KM_OPEN_SIGNAL);
    if (hDevice <= 0)
        return -1;

    g_SignalThread.nBoardNo = boardNo;
    g_SignalThread.hWnd = hWnd;
    g_SignalThread.uMsg = WM_TASKSIGNAL;
    g_SignalThread.hDevice = hDevice;
    g_SignalThread.nChannel = KM_SIGNAL_CHANNEL;

    auto thread = CreateSignalThread(&g_SignalThread);
    if (!thread) {
        Device().CloseIPDev(hDevice);
        g_SignalThread.hDevice = 0;
        return -1;
    }
    g_SignalThread.hThread = std::move(thread);
    return 0;
}

int StopSignalThread()
{
    if (!g_SignalThread.hThread)
        return 0;
    // The thread may already have ended (system down, failed wait); the cancel
    // then finds no wait and the join returns at once.
    Device().CancelTaskSignal(g_SignalThread.hDevice, g_SignalThread.nChannel, 0);
    g_SignalThread.hThread->join();
    g_SignalThread.hThread.reset();
    Device().CloseIPDev(g_SignalThread.hDevice);
    g_SignalThread.hDevice = 0;
    return 0;
}

void SignalThreadProc(SignalThreadBlock* block)
{
    QObject* const hWnd = block->hWnd;
    const int32_t hDevice = block->hDevice;
    const int32_t nChannel = block->nChannel;
    const TaskSignalRequest request { 0, 1, 0, 0, nChannel };

    int32_t unused = 0;
    Device().ResetTaskSignal(hDevice, nChannel, 0, &unused);

    // The record in the block is written only here, through the library; each
    // post takes a copy, so the next wait may refill it at once.
    TaskSignalRecord& rec = block->rec;
    for (;;) {
        if (Device().ReciveTaskSignal(hDevice, &request, &rec) != 0)
            return;
        if (rec.nCancel != 0)
            return;
        if (rec.nDown != 0) {
            Post(hWnd, rec, TASKSIGNAL_SYSTEMDOWN);
            return;
        }
        if (rec.nCount > 0)
            Post(hWnd, rec, TASKSIGNAL_RECEIVED);
    }
}

ScopedSignalThreadCreationFailure::ScopedSignalThreadCreationFailure()
{
    g_failThreadCreation = true;
}

ScopedSignalThreadCreationFailure::~ScopedSignalThreadCreationFailure()
{
    g_failThreadCreation = false;
}
