// DrawImage into a 1024 x 768 client area for a 1600 x 1024 colour image,
// scrolled to the middle, at each magnification with and without the grid,
// and one pixel readout; then ShowBoardImage (fetch, canvas, draw into the
// client area) for the board's usual image sizes, alternating two images of
// each size as a board does. Figures are the best of several rounds: the
// machine is shared, and the best round is the one least disturbed.

#include "FakeImageDevice.h"

#include "app/CTarvoApp.h"
#include "platform/gdi/DeviceContext.h"
#include "view/CTarvoView.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An 8-bit grey DIB as the board gives it: a full table of 256 greys.
FakeImageDevice::Image MakeGrey(int32_t width, int32_t height, int32_t seed)
{
    // The table sets blue, green and red of entry i to i, and the fourth byte stays 0 from resize.
    // The pixel bytes form a ramp of step 7 offset by seed, sized from padded rows.
    FakeImageDevice::Image image;
    image.tableWidth = width;
    image.tableHeight = height;
    DibInfoHeader header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 8;
    image.info.resize(sizeof header + 256 * 4);
    std::memcpy(image.info.data(), &header, sizeof header);
    for (size_t i = 0; i < 256; ++i)
        for (size_t c = 0; c < 3; ++c)
            image.info[sizeof header + 4 * i + c] = uint8_t(i);
    // For a width that is a multiple of 4, such as 2048, the rows carry no padding.
    const size_t rowBytes = DibRowBytes(width, 8);
    image.bits.resize(rowBytes * size_t(height));
    for (size_t i = 0; i < image.bits.size(); ++i)
        image.bits[i] = uint8_t(i * 7 + size_t(seed));
    return image;
}

using Clock = std::chrono::steady_clock;

// Runs perRound calls per round and returns the smallest per-call average of all rounds, in
// microseconds. step receives the call's index within its round.
template <typename Step> double BestMicroseconds(int rounds, int perRound, Step step)
{
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < perRound; ++i)
            step(i);
        const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
        samples.push_back(spent.count() / perRound);
    }
    std::sort(samples.begin(), samples.end());
    return samples.front();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    FakeImageDevice device;
    ScopedDevice guard(device);
    CTarvoApp app;
    app.m_hDevice = 1;
    // ShowBoardImage(1) below fetches this 1600x1024 colour image into the view before the drawing
    // tests.
    device.images[1] = FakeImageDevice::Make24(1600, 1024, [](int32_t x, int32_t y) {
        return uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | uint32_t(x ^ y);
    });

    CTarvoView view;
    // Adding the scrollbar sizes leaves a client area of 1024x768, the same size as the bitmap
    // that is drawn into.
    view.resize(1024 + view.m_nVBarWidth, 768 + view.m_nHBarArrow);
    if (view.ShowBoardImage(1) != 0) {
        std::fprintf(stderr, "fetch failed\n");
        return 1;
    }

    // DrawImage draws into this offscreen bitmap, so only the drawing code is timed, not widget
    // painting.
    gdi::Bitmap client;
    client.Create(1024, 768);
    gdi::DeviceContext dc(client);

    std::printf("DrawImage, client %dx%d, image 1600x1024, scrolled to the middle\n",
        view.ClientRect().Width(), view.ClientRect().Height());
    std::printf("%6s %14s %14s\n", "mag", "no grid (us)", "grid (us)");
    double fastest = 1e30;
    double slowest = 0;
    // For each table entry the view is zoomed until m_nMag reaches it. Both scrollbars are then
    // set to half their range, so the drawn part comes from the image's middle.
    for (const int32_t mag : view::kZoomTable) {
        while (view.m_nMag < mag)
            view.ZoomAt(1, 0, 0);
        view.OnHScroll(view::ScrollCode::ThumbTrack, view.m_nHScrollMax / 2);
        view.OnVScroll(view::ScrollCode::ThumbTrack, view.m_nVScrollMax / 2);
        double figures[2];
        // The same position is timed with the grid off (0) and on (1); the value also indexes
        // figures.
        for (const int32_t grid : { 0, 1 }) {
            view.m_bGrid = grid;
            figures[grid] = BestMicroseconds(40, 10, [&](int) { view.DrawImage(dc, false); });
            fastest = std::min(fastest, figures[grid]);
            slowest = std::max(slowest, figures[grid]);
        }
        std::printf("%6d %14.1f %14.1f\n", mag, figures[0], figures[1]);
    }
    // The spread across all magnifications and both grid settings.
    std::printf("slowest / fastest: %.2f\n", slowest / fastest);

    // Moves over a 256 x 128 patch of positions starting at (100, 200), so consecutive steps read
    // different pixels.
    const double readout = BestMicroseconds(
        15, 1000, [&](int i) { view.OnMouseMove(0, 100 + (i & 255), 200 + (i & 127)); });
    std::printf("readout step: %.2f us\n", readout);

    // Zooms back out to magnification 1, so ShowBoardImage is timed at 1:1.
    while (view.m_nMag > 1)
        view.ZoomAt(2, 0, 0);
    struct Size {
        const char* name;
        int32_t width, height;
        bool grey;
    };
    const Size sizes[] = {
        { "640x480 colour", 640, 480, false },
        { "1600x1024 colour", 1600, 1024, false },
        { "2048x2048 grey", 2048, 2048, true },
    };
    std::printf("\nShowBoardImage at 1:1, client %dx%d\n", view.ClientRect().Width(),
        view.ClientRect().Height());
    std::printf("%18s %12s\n", "image", "ms");
    for (const Size& size : sizes) {
        // Images 10 and 11 are replaced for each size. The step alternates between them, so no two
        // consecutive fetches use the same image.
        for (int32_t k = 0; k < 2; ++k)
            device.images[10 + k] = size.grey
                ? MakeGrey(size.width, size.height, k)
                : FakeImageDevice::Make24(size.width, size.height,
                    [k](int32_t x, int32_t y) { return uint32_t(x * 3 + y * 5 + k * 40); });
        const double us
            = BestMicroseconds(8, 10, [&](int i) { view.ShowBoardImage(10 + (i & 1)); });
        // BestMicroseconds returns microseconds; dividing by 1000 prints milliseconds.
        std::printf("%18s %12.2f\n", size.name, us / 1000);
    }
    return 0;
}
