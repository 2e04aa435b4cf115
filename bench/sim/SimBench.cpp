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
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// CPU seconds used so far by this process and by the daemon. On a busy
// machine wall-clock figures mostly measure the wait for a core; the CPU
// spent per round trip shows what the unit would do on an idle one.
double CpuSeconds(pid_t daemon)
{
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    double total = double(self.ru_utime.tv_sec + self.ru_stime.tv_sec)
        + double(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    std::ifstream stat("/proc/" + std::to_string(daemon) + "/stat");
    const std::string text(
        (std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end != std::string::npos && end + 2 < text.size()) {
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        unsigned long long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14)
                ticks += std::stoull(field);
        }
        total += double(ticks) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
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

// Raises `count` signals keeping up to `window` of them unanswered at once;
// returns round trips per second. A window of 1 is one signal at a time.
double RoundTripsPerSecond(kmsim::BoardControl& control, int count, size_t window)
{
    std::deque<std::shared_future<kmsim::RaiseResult>> inFlight;
    int answered = 0;
    const auto settle = [&] {
        if (inFlight.front().get().outcome == kmsim::RaiseResult::Outcome::Answered)
            ++answered;
        inFlight.pop_front();
    };
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (inFlight.size() == window) {
            // Refill in batches: wait for the older half, not for each answer.
            inFlight[(window - 1) / 2].wait();
            while (!inFlight.empty()
                && inFlight.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                settle();
        }
        inFlight.push_back(control.RaiseQuietly(0, 2, i));
    }
    while (!inFlight.empty())
        settle();
    const double seconds = Seconds(Clock::now() - start);
    if (answered != count)
        std::fprintf(stderr, "only %d of %d signals answered\n", answered, count);
    return answered / seconds;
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
    RoundTripsPerSecond(*control, 2000, 16); // warm-up
    const double serial = RoundTripsPerSecond(*control, 5000, 1);
    const double cpuBefore = CpuSeconds(unit.Pid());
    const int pipelinedCount = 50000;
    const double pipelined = RoundTripsPerSecond(*control, pipelinedCount, 64);
    const double cpuPerTrip = (CpuSeconds(unit.Pid()) - cpuBefore) / pipelinedCount;
    CancelTaskSignal(thread, KM_SIGNAL_CHANNEL, 0);
    receiver.join();
    std::printf("task-signal round trips: %.0f/s one at a time (%.1f us each), "
                "%.0f/s with up to 64 in flight\n",
        serial, 1e6 / serial, pipelined);
    std::printf("CPU per round trip, daemon and both sides together: %.1f us "
                "(%.0f/s if the two cores were free)\n",
        cpuPerTrip * 1e6, 2.0 / cpuPerTrip);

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
