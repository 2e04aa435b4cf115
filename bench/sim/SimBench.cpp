// Figures of the simulated unit through the real daemon and client library:
// task-signal round trips per second (raise, receive, answer, answer
// delivered to the raiser) and the time to read a 1600 x 1024 colour image
// through CreateBMPImgObject and GetBMPImgBitsEntry.

#include "board/ImagePixels.h"
#include "control/BoardControl.h"
#include "testing/DaemonProcess.h"

#include <kmimglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Answers every signal on the board until its wait is cancelled.
void Receiver(int32_t main, int32_t thread)
{
    const TaskSignalRequest request { 0, 1, 0, 0, KM_SIGNAL_CHANNEL };
    TaskSignalRecord record {};
    while (ReciveTaskSignal(thread, &request, &record) == 0 && record.nCancel == 0
        && record.nDown == 0) {
        const int32_t code = 0;
        if (record.nCount > 0)
            SignalRespons(main, record.nSignalNo, 0, &code, 1);
    }
}

// Raises `count` signals keeping up to `window` of them unanswered at once.
bool RaiseAll(kmsim::BoardControl& control, int count, size_t window)
{
    std::deque<kmsim::BoardControl::Pending> inFlight;
    for (int i = 0; i < count; ++i) {
        if (inFlight.size() == window) {
            inFlight.front().answer.wait();
            inFlight.pop_front();
        }
        kmsim::BoardControl::Pending pending;
        if (control.RaiseAsync(0, 2, i, pending) != 0)
            return false;
        inFlight.push_back(pending);
    }
    for (auto& pending : inFlight)
        pending.answer.wait();
    return true;
}

// Round trips per second with `raisers` board-side connections raising at once.
double RoundTripsPerSecond(int raisers, int count, size_t window)
{
    std::vector<std::unique_ptr<kmsim::BoardControl>> controls;
    for (int i = 0; i < raisers; ++i) {
        controls.push_back(kmsim::BoardControl::Connect());
        if (!controls.back())
            return 0;
    }
    std::vector<std::thread> threads;
    bool ok = true;
    const Clock::time_point start = Clock::now();
    for (auto& control : controls)
        threads.emplace_back([&ok, &control, count, raisers, window] {
            if (!RaiseAll(*control, count / raisers, window))
                ok = false;
        });
    for (std::thread& thread : threads)
        thread.join();
    if (!ok)
        std::fprintf(stderr, "raise failed\n");
    return ok ? count / Seconds(Clock::now() - start) : 0;
}

} // namespace

int main()
{
    kmsim::DaemonProcess unit;
    if (!unit.Running()) {
        std::fprintf(stderr, "cannot start kmsimd: %s\n", unit.Error().c_str());
        return 1;
    }
    const auto control = kmsim::BoardControl::Connect();
    const int32_t main = OpenIPDev(0, KM_OPEN_MAIN);
    const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
    if (!control || main <= 0 || thread <= 0) {
        std::fprintf(stderr, "cannot reach kmsimd\n");
        return 1;
    }

    std::thread receiver(Receiver, main, thread);
    RoundTripsPerSecond(1, 2000, 16); // warm-up
    const double serial = RoundTripsPerSecond(1, 5000, 1);
    const double pipelined = RoundTripsPerSecond(4, 60000, 16);
    CancelTaskSignal(thread, KM_SIGNAL_CHANNEL, 0);
    receiver.join();
    std::printf("task-signal round trips: %.0f/s one at a time (%.1f us each), "
                "%.0f/s from 4 raisers with up to 16 in flight each\n",
        serial, 1e6 / serial, pipelined);

    int32_t image = 0;
    kmsim::ImagePixels pixels = kmsim::DemoPatterns().back().pixels;
    if (control->AddImage(0, pixels, image) != 0) {
        std::fprintf(stderr, "cannot add the image\n");
        return 1;
    }
    const KmRect rect { 0, 0, 1600, 1024 };
    std::vector<double> times;
    for (int i = 0; i < 300; ++i) {
        const Clock::time_point start = Clock::now();
        KmBmpImgObject* object = nullptr;
        if (CreateBMPImgObject(main, &object, image, &rect, 1) != 0 || !object) {
            std::fprintf(stderr, "CreateBMPImgObject failed: 0x%X\n", GetIPLastError());
            return 1;
        }
        const DibInfo* info = GetBMPImgInfoEntry(object);
        const void* bits = GetBMPImgBitsEntry(object);
        times.push_back(Seconds(Clock::now() - start) * 1e3);
        if (!info || !bits)
            return 1;
        DeleteBMPImgObject(object);
    }
    std::sort(times.begin(), times.end());
    double total = 0;
    for (const double t : times)
        total += t;
    std::printf("1600x1024 colour image read (CreateBMPImgObject + GetBMPImgBitsEntry): "
                "median %.3f ms, mean %.3f ms, best %.3f ms\n",
        times[times.size() / 2], total / double(times.size()), times.front());
    CloseIPDev(thread);
    CloseIPDev(main);
    return 0;
}
