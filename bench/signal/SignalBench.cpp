// The viewer's main loop as the board sees it: raise a signal that asks for
// an image, wait for the answer. The real program (tarvo2) runs in its own
// process on an X display, behind the real daemon and client library; this
// program plays the board and times each raise to its answer. The same frames
// then go through OpenCV's imshow + waitKey(1) for comparison.

#include "board/ImagePixels.h"
#include "control/BoardControl.h"
#include "testing/DaemonProcess.h"

#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Rate and latency of one case: images per second over the whole timed loop, and the median and
// 99th-percentile time of a single step in milliseconds.
struct Figures {
    double perSecond = 0;
    double medianMs = 0;
    double p99Ms = 0;
};

// Takes the samples by value so that it can sort them. perSecond divides the sample count by the
// wall time of the whole loop, so time spent between steps counts too. Empty samples or a zero
// duration leave every figure at 0.
Figures Summarise(std::vector<double> ms, double totalSeconds)
{
    Figures f;
    if (ms.empty() || totalSeconds <= 0)
        return f;
    std::sort(ms.begin(), ms.end());
    f.perSecond = double(ms.size()) / totalSeconds;
    // For an even count this takes the upper middle: with 1000 samples it is index 500.
    f.medianMs = ms[ms.size() / 2];
    // The index is floor(0.99·n), clamped to the last sample. With 1000 samples it is 990; with 10
    // samples floor(9.9) = 9, which is already the last.
    f.p99Ms = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    return f;
}

// One benchmark size: its label in the table, its dimensions, whether it uses one grey byte per
// pixel instead of three colour bytes, and how many timed steps to run.
struct Case {
    const char* name;
    int32_t width, height;
    bool mono;
    int frames;
};

// A few distinct frames per size, so that no frame repeats the last one.
std::vector<kmsim::ImagePixels> MakeFrames(const Case& c, int count)
{
    std::vector<kmsim::ImagePixels> frames;
    // Each frame gets a byte ramp shifted by 40 per frame index k, so consecutive frames never
    // hold the same bytes.
    for (int k = 0; k < count; ++k) {
        auto pixels = c.mono ? kmsim::ImagePixels::Grey(c.width, c.height)
                             : kmsim::ImagePixels::Colour(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y) {
            uint8_t* row = pixels.Row(y);
            const size_t bytes = size_t(c.width) * (c.mono ? 1 : 3);
            for (size_t x = 0; x < bytes; ++x)
                row[x] = uint8_t((x + size_t(y) * 3 + size_t(k) * 40) & 0xFF);
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

// The frame as OpenCV takes it: rows top-down, BGR or grey.
cv::Mat ToMat(const kmsim::ImagePixels& pixels, bool mono)
{
    // Each destination row is reached through ptr, so the copy follows the Mat's own row stride
    // rather than assuming one contiguous block.
    cv::Mat mat(pixels.height, pixels.width, mono ? CV_8UC1 : CV_8UC3);
    const size_t bytes = size_t(pixels.width) * (mono ? 1 : 3);
    for (int32_t y = 0; y < pixels.height; ++y)
        std::copy_n(pixels.Row(y), bytes, mat.ptr<uint8_t>(y));
    return mat;
}

// The viewer, started by hand on board 0 with its settings in a folder of
// its own.
pid_t StartViewer(const fs::path& settings)
{
    // In the child, the registry variable points the viewer at the given folder and execl replaces
    // the process. If exec fails, _exit(127) leaves without running this program's exit handlers.
    // The parent gets the child's pid, or -1 when fork failed.
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TARVO2_REGISTRY_DIR", settings.c_str(), 1);
        execl(TARVO2_PATH, TARVO2_PATH, "0", "0", "1024", "768", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Polls board status every 20 ms for up to 20 s. It returns true once board 0 reports at least one
// waiting receiver. A failed Status call or an empty list counts as not yet.
bool WaitForReceiver(kmsim::BoardControl& control)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        std::vector<kmsim::BoardStatus> status;
        if (control.Status(status) == 0 && !status.empty() && status[0].waiting > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Uploads every frame to board 0 before timing, so the samples hold only raise-to-answer time. Any
// failed upload or raise returns false at once and leaves out untouched.
bool RunViewer(kmsim::BoardControl& control, const Case& c,
    const std::vector<kmsim::ImagePixels>& frames, Figures& out)
{
    std::vector<int32_t> images;
    for (const auto& frame : frames) {
        int32_t image = 0;
        if (control.AddImage(0, frame, image) != 0)
            return false;
        images.push_back(image);
    }
    // Raises command 0 on board 0 with frame i chosen round-robin from the uploaded images, and
    // waits up to 10 s. A step succeeds only if the call returns 0, the outcome is Answered and
    // the viewer's result is 0.
    const auto showOne = [&](int i, double* ms) {
        kmsim::RaiseResult result;
        const auto start = Clock::now();
        const uint32_t error = control.Raise(
            0, 0, images[size_t(i) % images.size()], std::chrono::seconds(10), result);
        if (ms)
            *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return error == 0 && result.outcome == kmsim::RaiseResult::Outcome::Answered
            && result.result == 0;
    };
    // Ten untimed steps come first, so the first displays do not enter the samples.
    for (int i = 0; i < 10; ++i) {
        if (!showOne(i, nullptr))
            return false;
    }
    std::vector<double> ms(size_t(c.frames));
    const auto start = Clock::now();
    for (int i = 0; i < c.frames; ++i) {
        if (!showOne(i, &ms[size_t(i)]))
            return false;
    }
    // The duration spans the whole timed loop: for example, 1000 frames in 2 s give 500 per
    // second.
    out = Summarise(ms, std::chrono::duration<double>(Clock::now() - start).count());
    // Removal results are ignored. Removal happens only after every step has succeeded.
    for (int32_t image : images)
        control.RemoveImage(0, image);
    return true;
}

// Follows the same pattern as RunViewer: frames are converted beforehand, ten untimed steps run,
// then each step is timed. waitKey(1) lets HighGUI process window events, which is what makes
// imshow's frame appear.
Figures RunOpenCv(const Case& c, const std::vector<kmsim::ImagePixels>& frames)
{
    std::vector<cv::Mat> mats;
    for (const auto& frame : frames)
        mats.push_back(ToMat(frame, c.mono));
    const char* window = "signal_bench";
    cv::namedWindow(window, cv::WINDOW_AUTOSIZE);
    for (int i = 0; i < 10; ++i) {
        cv::imshow(window, mats[size_t(i) % mats.size()]);
        cv::waitKey(1);
    }
    std::vector<double> ms(size_t(c.frames));
    const auto start = Clock::now();
    for (int i = 0; i < c.frames; ++i) {
        const auto t0 = Clock::now();
        cv::imshow(window, mats[size_t(i) % mats.size()]);
        cv::waitKey(1);
        ms[size_t(i)] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    const Figures f = Summarise(ms, std::chrono::duration<double>(Clock::now() - start).count());
    // The extra waitKey lets the destruction be processed before the next case creates the window
    // again.
    cv::destroyWindow(window);
    cv::waitKey(1);
    return f;
}

} // namespace

// All viewer cases run while the daemon and viewer are up. The OpenCV cases run after the viewer
// has exited, and each prints one table row beside its viewer figures.
int main(int argc, char** argv)
{
    // An optional divisor of the frame counts, for a quick look.
    const int divisor = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    // Both the viewer and HighGUI draw on X. Exit code 2 marks a missing display; 1 marks a failed
    // run.
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr,
            "signal_bench needs an X display of 24 bits, e.g.\n"
            "  xvfb-run -s \"-screen 0 2560x2200x24\" signal_bench\n");
        return 2;
    }
    Case cases[] = {
        { "640x480 colour", 640, 480, false, 1000 },
        { "1600x1024 colour", 1600, 1024, false, 300 },
        { "2048x2048 mono", 2048, 2048, true, 200 },
    };
    // The divisor never takes a case below 10 timed frames: 200 / 50 gives 4, which is raised to
    // 10.
    for (Case& c : cases)
        c.frames = std::max(10, c.frames / divisor);

    std::vector<Figures> viewer;
    {
        // The daemon object's lifetime ends with this block, after the viewer has been closed and
        // reaped.
        kmsim::DaemonProcess unit({ 0 });
        if (!unit.Running()) {
            std::fprintf(stderr, "kmsimd did not start: %s\n", unit.Error().c_str());
            return 1;
        }
        auto control = kmsim::BoardControl::Connect();
        const fs::path settings = fs::path(unit.SocketDir()) / "settings";
        fs::create_directories(settings);
        // Without a control connection no viewer is forked, and the -1 sends execution down the
        // failure path below.
        const pid_t pid = control ? StartViewer(settings) : -1;
        if (pid <= 0 || !WaitForReceiver(*control)) {
            std::fprintf(stderr, "the viewer did not start receiving\n");
            // Only a real child pid is signalled; kill with -1 would target every process the user
            // may signal.
            if (pid > 0)
                kill(pid, SIGKILL);
            return 1;
        }
        std::fprintf(stderr, "viewer receiving\n");
        for (const Case& c : cases) {
            Figures f;
            // Four distinct frames per case, which RunViewer cycles through.
            if (!RunViewer(*control, c, MakeFrames(c, 4), f)) {
                std::fprintf(stderr, "%s: a signal was not answered with success\n", c.name);
                kill(pid, SIGKILL);
                return 1;
            }
            viewer.push_back(f);
            std::fprintf(stderr, "viewer: %s done\n", c.name);
        }
        // Command 1 closes the viewer after its answer.
        kmsim::RaiseResult closed;
        // The close command's outcome is not checked. waitpid then reaps the viewer, blocking
        // until it has exited.
        control->Raise(0, 1, 0, std::chrono::seconds(10), closed);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    std::printf("%-18s | %27s | %27s | %s\n", "", "tarvo2 (raise to answer)",
        "OpenCV imshow+waitKey(1)", "rate");
    std::printf("%-18s | %9s %8s %8s | %9s %8s %8s | %s\n", "image", "images/s", "p50 ms", "p99 ms",
        "images/s", "p50 ms", "p99 ms", "ratio");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // These runs start only after the viewer has exited, so the two never share the display.
        const Figures cv = RunOpenCv(c, MakeFrames(c, 4));
        const Figures& v = viewer[i];
        std::printf("%-18s | %9.1f %8.2f %8.2f | %9.1f %8.2f %8.2f | %.2f\n", c.name, v.perSecond,
            v.medianMs, v.p99Ms, cv.perSecond, cv.medianMs, cv.p99Ms,
            cv.perSecond > 0 ? v.perSecond / cv.perSecond : 0.0);
        // Flushing makes each row visible as soon as its OpenCV case finishes.
        std::fflush(stdout);
    }
    return 0;
}
