// DrawImage into a 1024 x 768 client area for a 1600 x 1024 colour image,
// scrolled to the middle, at each magnification with and without the grid,
// and one pixel readout. Figures are the best of several rounds: the
// machine is shared, and the best round is the one least disturbed.

#include "FakeImageDevice.h"

#include "app/CTarvoApp.h"
#include "platform/gdi/DeviceContext.h"
#include "view/CTarvoView.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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
    device.images[1] = FakeImageDevice::Make24(1600, 1024, [](int32_t x, int32_t y) {
        return uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | uint32_t(x ^ y);
    });

    CTarvoView view;
    view.resize(1024 + view.m_nVBarWidth, 768 + view.m_nHBarArrow);
    if (view.ShowBoardImage(1) != 0) {
        std::fprintf(stderr, "fetch failed\n");
        return 1;
    }

    gdi::Bitmap client;
    client.Create(1024, 768);
    gdi::DeviceContext dc(client);

    std::printf("DrawImage, client %dx%d, image 1600x1024, scrolled to the middle\n",
        view.ClientRect().Width(), view.ClientRect().Height());
    std::printf("%6s %14s %14s\n", "mag", "no grid (us)", "grid (us)");
    double fastest = 1e30;
    double slowest = 0;
    for (const int32_t mag : view::kZoomTable) {
        while (view.m_nMag < mag)
            view.ZoomAt(1, 0, 0);
        view.OnHScroll(view::ScrollCode::ThumbTrack, view.m_nHScrollMax / 2);
        view.OnVScroll(view::ScrollCode::ThumbTrack, view.m_nVScrollMax / 2);
        double figures[2];
        for (const int32_t grid : { 0, 1 }) {
            view.m_bGrid = grid;
            figures[grid] = BestMicroseconds(40, 10, [&](int) { view.DrawImage(dc, false); });
            fastest = std::min(fastest, figures[grid]);
            slowest = std::max(slowest, figures[grid]);
        }
        std::printf("%6d %14.1f %14.1f\n", mag, figures[0], figures[1]);
    }
    std::printf("slowest / fastest: %.2f\n", slowest / fastest);

    const double readout = BestMicroseconds(
        15, 1000, [&](int i) { view.OnMouseMove(0, 100 + (i & 255), 200 + (i & 127)); });
    std::printf("readout step: %.2f us\n", readout);
    return 0;
}
