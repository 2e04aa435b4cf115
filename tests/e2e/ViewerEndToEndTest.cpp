// The viewer as a user meets it: the real tarvo2 on a virtual X display,
// the real kmsimd behind it, an image shown on the board's request, zoomed
// by the toolbar and mouse clicks, and the X server's pixels compared with
// what the view's rules give.

#include "ChildProcess.h"
#include "RgbImage.h"
#include "ViewModel.h"
#include "VirtualDisplay.h"
#include "WindowCapture.h"

#include "board/ImagePixels.h"
#include "control/BoardControl.h"
#include "frame/CommandIds.h"
#include "frame/ToolbarImages.h"
#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"
#include "testing/DaemonProcess.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;
constexpr int kImageWidth = 64;
constexpr int kImageHeight = 48;
constexpr int kBoard = 0;
// Where the stored settings put the window; seeing it there shows that the
// registration let start-up read them.
constexpr int kStoredLeft = 17;
constexpr int kStoredTop = 9;
// Scroll-bar thickness is the style's; the comparison tries each of these.
constexpr int kMaxBarExtent = 40;
constexpr auto kWindowTimeout = 20s;
constexpr auto kPaintTimeout = 5s;

// Every pixel differs from every other (red and green give x and y), none is
// white, so a pixel out of place shows.
RgbImage PatternImage()
{
    RgbImage image(kImageWidth, kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            image.Set(x, y,
                (uint32_t(4 * x + 2) << 16) | (uint32_t(5 * y + 3) << 8)
                    | uint32_t((x * 13 + y * 29) & 0xFF));
    return image;
}

kmsim::ImagePixels BoardPixels(const RgbImage& image)
{
    kmsim::ImagePixels pixels = kmsim::ImagePixels::Colour(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.At(x, y);
            pixels.SetRgb(x, y, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
        }
    return pixels;
}

struct Point {
    int x = 0;
    int y = 0;
};

// Where `needle` lies whole inside `haystack`, found by its first pixel.
std::optional<Point> FindExact(const RgbImage& haystack, const RgbImage& needle)
{
    for (int y = 0; y + needle.height <= haystack.height; ++y)
        for (int x = 0; x + needle.width <= haystack.width; ++x) {
            if (haystack.At(x, y) != needle.At(0, 0))
                continue;
            bool all = true;
            for (int ny = 0; ny < needle.height && all; ++ny)
                for (int nx = 0; nx < needle.width && all; ++nx)
                    all = haystack.At(x + nx, y + ny) == needle.At(nx, ny);
            if (all)
                return Point { x, y };
        }
    return std::nullopt;
}

// Where a toolbar picture is drawn, matched on its opaque pixels, above `maxY`.
std::optional<Point> FindIcon(const RgbImage& capture, const QImage& icon, int maxY)
{
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y + argb.height() <= std::min(maxY, capture.height); ++y)
        for (int x = 0; x + argb.width() <= capture.width; ++x) {
            bool all = true;
            for (int iy = 0; iy < argb.height() && all; ++iy)
                for (int ix = 0; ix < argb.width() && all; ++ix) {
                    const QRgb pixel = argb.pixel(ix, iy);
                    if (qAlpha(pixel) == 255)
                        all = capture.At(x + ix, y + iy) == (pixel & 0xFFFFFFu);
                }
            if (all)
                return Point { x, y };
        }
    return std::nullopt;
}

struct Difference {
    size_t count = 0;
    Point first;
    uint32_t got = 0;
    uint32_t want = 0;
};

Difference Compare(const RgbImage& got, const RgbImage& want)
{
    Difference difference;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.At(x, y) != want.At(x, y) && difference.count++ == 0)
                difference = { 1, { x, y }, got.At(x, y), want.At(x, y) };
    return difference;
}

std::string Hex(uint32_t rgb)
{
    std::ostringstream text;
    text << "#" << std::hex << std::setw(6) << std::setfill('0') << rgb;
    return text.str();
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for the test's life, the old value restored.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class ViewerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "Xvfb", "xdotool", "xwd" })
            if (!ProgramAvailable(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup-debian.sh installs it)";

        std::string pattern = (fs::temp_directory_path() / "tarvo2-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir / "settings");
        fs::create_directories(m_dir / "runtime");
        fs::permissions(m_dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        m_settingsEnv
            = std::make_unique<ScopedEnv>("TARVO2_REGISTRY_DIR", (m_dir / "settings").string());

        m_display = std::make_unique<VirtualDisplay>(
            kScreenWidth, kScreenHeight, (m_dir / "xvfb.log").string());
        ASSERT_TRUE(m_display->Running()) << m_display->Error();
        m_unit = std::make_unique<kmsim::DaemonProcess>(std::vector<int32_t> { kBoard });
        ASSERT_TRUE(m_unit->Running()) << m_unit->Error();
    }

    void TearDown() override
    {
        m_viewer.reset();
        m_unit.reset();
        m_display.reset();
        m_settingsEnv.reset();
        if (m_dir.empty())
            return;
        if (HasFailure())
            std::cout << "Captures and logs kept in " << m_dir.string() << "\n";
        else
            fs::remove_all(m_dir);
    }

    EnvChanges ViewerEnvironment() const
    {
        return {
            { "DISPLAY", m_display->Name() },
            { "QT_QPA_PLATFORM", "xcb" },
            { "TARVO2_REGISTRY_DIR", (m_dir / "settings").string() },
            { "XDG_RUNTIME_DIR", (m_dir / "runtime").string() },
        };
    }

    RunResult Xdotool(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "xdotool");
        return RunTool(arguments, { { "DISPLAY", m_display->Name() } });
    }

    std::string ViewerLog() const { return ReadText(m_dir / "tarvo2.log"); }

    // The viewer's main window once it is mapped, as a hex id for xwd.
    std::string WaitForWindow()
    {
        const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_viewer->WaitFor(0ms))
                return {};
            const RunResult found = Xdotool({ "search", "--onlyvisible", "--pid",
                std::to_string(m_viewer->Pid()), "--name", "^Tarvo2$" });
            if (found.finished && found.exitCode == 0 && !found.out.empty()) {
                std::ostringstream id;
                id << "0x" << std::hex << std::stoul(found.out);
                return id.str();
            }
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    void ClickInWindow(int x, int y)
    {
        const RunResult click = Xdotool({ "mousemove", "--window", m_window, std::to_string(x),
            std::to_string(y), "click", "1" });
        ASSERT_TRUE(click.finished && click.exitCode == 0) << click.err;
    }

    // Off the window, so that no hover, tooltip or pointer lies on the view.
    void ParkPointer()
    {
        const RunResult move = Xdotool(
            { "mousemove", std::to_string(kScreenWidth - 1), std::to_string(kScreenHeight - 1) });
        ASSERT_TRUE(move.finished && move.exitCode == 0) << move.err;
    }

    // Captures the window until the view's client area matches the model
    // after `clicks` (and `lineSteps` right on the horizontal bar) for some
    // scroll-bar thickness, or the time runs out.
    // The matching model and capture are returned; on failure the last
    // capture and the closest expectation are kept as files.
    std::optional<std::pair<ViewModel, RgbImage>> ExpectView(
        const std::string& what, const std::vector<Point>& clicks, int lineSteps = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPaintTimeout;
        RgbImage capture;
        RgbImage closest;
        Difference best { SIZE_MAX, {}, 0, 0 };
        int bestBar = 0;
        std::string error;
        for (;;) {
            if (auto image = CaptureWindow(m_display->Name(), m_window, error)) {
                capture = std::move(*image);
                for (int bar = 1; bar <= kMaxBarExtent; ++bar) {
                    ViewModel model(kViewWidth, kViewHeight, bar, kImageWidth, kImageHeight);
                    for (const Point& click : clicks)
                        model.ZoomInAt(click.x, click.y);
                    model.ScrollRight(lineSteps);
                    const RgbImage want = model.Render(m_image);
                    if (m_origin.x + want.width > capture.width
                        || m_origin.y + want.height > capture.height)
                        continue;
                    const Difference difference = Compare(
                        capture.Crop(m_origin.x, m_origin.y, want.width, want.height), want);
                    if (difference.count == 0)
                        return std::make_pair(model, capture);
                    if (difference.count < best.count) {
                        best = difference;
                        bestBar = bar;
                        closest = want;
                    }
                }
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(100ms);
        }
        const std::string stem = (m_dir / what).string();
        WritePpm(capture, stem + "-capture.ppm");
        if (closest.width > 0)
            WritePpm(closest, stem + "-expected.ppm");
        ADD_FAILURE() << what << ": the view does not show what its rules give. " << error
                      << "\nClosest with scroll bars " << bestBar << " thick: " << best.count
                      << " pixels differ, first at client (" << best.first.x << ", " << best.first.y
                      << "): " << Hex(best.got) << " instead of " << Hex(best.want)
                      << "\nViewer log:\n"
                      << ViewerLog();
        return std::nullopt;
    }

    // How many pixels of the strips right of and below the client area (the
    // scroll bars' room) show the image as it would go on there.
    size_t ImageInBarStrips(const ViewModel& model, const RgbImage& capture) const
    {
        const int mag = model.Magnification();
        size_t count = 0;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x) {
                if (x < model.ClientWidth() && y < model.ClientHeight())
                    continue;
                const int ix = (model.HScroll() + x) / mag;
                const int iy = (model.VScroll() + y) / mag;
                if (ix < kImageWidth && iy < kImageHeight
                    && capture.At(m_origin.x + x, m_origin.y + y) == m_image.At(ix, iy))
                    ++count;
            }
        return count;
    }

    fs::path m_dir;
    std::unique_ptr<ScopedEnv> m_settingsEnv;
    std::unique_ptr<VirtualDisplay> m_display;
    std::unique_ptr<kmsim::DaemonProcess> m_unit;
    std::unique_ptr<ChildProcess> m_viewer;
    std::string m_window;
    Point m_origin;
    const RgbImage m_image = PatternImage();
};

TEST_F(ViewerEndToEnd, ShowsAnImageAtOneFourAndThirtyAndStoresItsSettings)
{
    // The installer's registration, then a stored window position for board 0.
    const RunResult registered = RunTool({ TARVO2_REGISTER_PATH, "--program", TARVO2_VIEWER_PATH },
        { { "TARVO2_REGISTRY_DIR", (m_dir / "settings").string() } });
    ASSERT_TRUE(registered.finished && registered.exitCode == 0) << registered.err;
    {
        auto board = platform::RegistryKey::Create(
            platform::RegistryRoot::LocalMachine, platform::settings::BoardKey(kBoard));
        ASSERT_TRUE(board);
        ASSERT_TRUE(board->SetDword("sx", kStoredLeft));
        ASSERT_TRUE(board->SetDword("sy", kStoredTop));
    }

    m_viewer = std::make_unique<ChildProcess>(
        ChildProcess::Options { { TARVO2_VIEWER_PATH, std::to_string(kBoard), "0",
                                    std::to_string(kViewWidth), std::to_string(kViewHeight) },
            ViewerEnvironment(), (m_dir / "tarvo2.log").string() });
    ASSERT_TRUE(m_viewer->Started()) << m_viewer->Error();
    m_window = WaitForWindow();
    ASSERT_FALSE(m_window.empty()) << "the main window did not appear\n" << ViewerLog();

    const RunResult geometry = Xdotool({ "getwindowgeometry", "--shell", m_window });
    EXPECT_NE(geometry.out.find("X=" + std::to_string(kStoredLeft) + "\n"), std::string::npos)
        << geometry.out;
    EXPECT_NE(geometry.out.find("Y=" + std::to_string(kStoredTop) + "\n"), std::string::npos)
        << geometry.out;

    // The board's program asks for the image; the answer comes once it is shown.
    auto control = kmsim::BoardControl::Connect();
    ASSERT_TRUE(control);
    int32_t imageNo = 0;
    ASSERT_EQ(control->AddImage(kBoard, BoardPixels(m_image), imageNo), 0u);
    kmsim::RaiseResult shown;
    ASSERT_EQ(control->Raise(kBoard, 0, imageNo, 10s, shown), 0u);
    ASSERT_EQ(shown.outcome, kmsim::RaiseResult::Outcome::Answered);
    EXPECT_EQ(shown.result, 0);
    ParkPointer();

    // Magnification 1: the image at the client origin, white beyond it. The
    // origin is where the pattern is found, whole.
    RgbImage capture;
    std::string error;
    const auto deadline = std::chrono::steady_clock::now() + kPaintTimeout;
    std::optional<Point> origin;
    while (!origin && std::chrono::steady_clock::now() < deadline) {
        if (auto image = CaptureWindow(m_display->Name(), m_window, error)) {
            capture = std::move(*image);
            origin = FindExact(capture, m_image);
        }
        if (!origin)
            std::this_thread::sleep_for(100ms);
    }
    if (!origin)
        WritePpm(capture, (m_dir / "mag1-capture.ppm").string());
    ASSERT_TRUE(origin) << "the image is not on screen whole " << error << "\n" << ViewerLog();
    m_origin = *origin;
    ASSERT_TRUE(ExpectView("mag1", {}));

    // Zoom in by the toolbar, then left clicks in the view: 1 -> 2 -> 4.
    const auto zoomIn = FindIcon(capture, frame::ToolbarImage(ID_ZOOM_IN).toImage(), m_origin.y);
    ASSERT_TRUE(zoomIn) << "no zoom-in button on the toolbar";
    ClickInWindow(zoomIn->x + 8, zoomIn->y + 7);
    std::vector<Point> clicks;
    for (const Point click : { Point { 40, 30 }, Point { 60, 50 } }) {
        ClickInWindow(m_origin.x + click.x, m_origin.y + click.y);
        clicks.push_back(click);
    }
    ParkPointer();
    ASSERT_TRUE(ExpectView("mag4", clicks));

    // 4 -> 8 -> 15 -> 30: scroll bars come, each click centres its pixel, and
    // the grid is drawn from 15 up.
    for (const Point click : { Point { 100, 80 }, Point { 150, 100 }, Point { 120, 90 } }) {
        ClickInWindow(m_origin.x + click.x, m_origin.y + click.y);
        clicks.push_back(click);
    }
    ParkPointer();
    const auto zoomed = ExpectView("mag30", clicks);
    ASSERT_TRUE(zoomed);
    const auto& [model, zoomedCapture] = *zoomed;
    // Both bars are shown, and there is no more image where they are.
    EXPECT_LT(model.ClientWidth(), kViewWidth);
    EXPECT_LT(model.ClientHeight(), kViewHeight);
    EXPECT_LT(ImageInBarStrips(model, zoomedCapture), size_t { kViewWidth });

    // Three line steps by the horizontal bar's right arrow: the first cell is
    // now partly scrolled off, and the grid moves with the cells.
    const int bar = kViewWidth - model.ClientWidth();
    for (int step = 0; step < 3; ++step)
        ClickInWindow(m_origin.x + kViewWidth - bar - bar / 2, m_origin.y + kViewHeight - bar / 2);
    ParkPointer();
    ASSERT_TRUE(ExpectView("mag30-scrolled", clicks, 3));

    // The board's close command ends the viewer, which stores its settings.
    kmsim::RaiseResult closed;
    ASSERT_EQ(control->Raise(kBoard, 1, 0, 10s, closed), 0u);
    EXPECT_EQ(closed.outcome, kmsim::RaiseResult::Outcome::Answered);
    const auto status = m_viewer->WaitFor(20s);
    ASSERT_TRUE(status) << "the viewer did not end after the close command";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "wait status " << *status << "\n"
        << ViewerLog();

    auto stored = platform::RegistryKey::Open(
        platform::RegistryRoot::LocalMachine, platform::settings::BoardKey(kBoard));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->QueryDword("sx"), uint32_t(kStoredLeft));
    EXPECT_EQ(stored->QueryDword("sy"), uint32_t(kStoredTop));
    // Both bars are shown at 30: the stored size adds them back.
    EXPECT_EQ(stored->QueryDword("xlng"), uint32_t(kViewWidth));
    EXPECT_EQ(stored->QueryDword("ylng"), uint32_t(kViewHeight));
}

} // namespace
} // namespace e2e
