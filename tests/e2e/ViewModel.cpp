#include "ViewModel.h"

#include <algorithm>

namespace e2e {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kOtherBarMargin = 20;
constexpr int kGridFrom = 10;

// Grid line positions along one axis: the boundaries between image pixels
// inside the painted destination, which starts `offset` display pixels
// before the client edge and spans the client extent rounded up to whole
// cells (one more when the scrolled-off part would leave a gap), held to
// the scaled image.
std::vector<int> GridPositions(int clientExtent, int offset, int mag, int scaledExtent)
{
    int span = (clientExtent + mag - 1) / mag * mag;
    if (span - offset < clientExtent)
        span += mag;
    const int left = -offset;
    int right = left + span;
    if (span > scaledExtent)
        right = scaledExtent;
    std::vector<int> positions;
    const int count = (right - left) / mag + 1;
    for (int k = 1; k < count; ++k)
        positions.push_back(left + k * mag);
    return positions;
}

} // namespace

ViewModel::ViewModel(int viewWidth, int viewHeight, int barExtent, int imageWidth, int imageHeight)
    : m_viewWidth(viewWidth)
    , m_viewHeight(viewHeight)
    , m_barExtent(barExtent)
    , m_imageWidth(imageWidth)
    , m_imageHeight(imageHeight)
{
    UpdateScrollBars(viewWidth, viewHeight);
}

void ViewModel::UpdateScrollBars(int clientWidth, int clientHeight)
{
    const int totalWidth = m_imageWidth * Magnification();
    const int totalHeight = m_imageHeight * Magnification();
    const int vIn = m_vMax > 0 ? m_barExtent : 0;
    const int hIn = m_hMax > 0 ? m_barExtent : 0;
    const int vOut = m_barExtent - vIn;
    const int hOut = m_barExtent - hIn;
    const int dx = clientWidth + vIn - totalWidth;
    const int dy = clientHeight + hIn - totalHeight;
    if (dx >= 0 && dy >= 0) {
        m_hMax = m_vMax = 0;
    } else if (dx >= kOtherBarMargin && dy < 0) {
        m_hMax = 0;
        m_vMax = std::max(0, totalHeight - clientHeight - hIn);
    } else if (dx < 0 && dy >= kOtherBarMargin) {
        m_hMax = std::max(0, totalWidth - clientWidth - vIn);
        m_vMax = 0;
    } else {
        m_hMax = std::max(0, totalWidth - clientWidth + vOut);
        m_vMax = std::max(0, totalHeight - clientHeight + hOut);
    }
    m_hs = std::min(m_hs, m_hMax);
    m_vs = std::min(m_vs, m_vMax);
}

void ViewModel::ZoomInAt(int x, int y)
{
    const int before = Magnification();
    const int ix = (m_hs + x) / before;
    const int iy = (m_vs + y) / before;
    m_zoomIndex = std::min(m_zoomIndex + 1, 6);
    const int mag = Magnification();

    UpdateScrollBars(ClientWidth(), ClientHeight());
    // Bars that came or went resize the client, which asks again; the
    // centring then goes by the client as it is with the new bars.
    UpdateScrollBars(ClientWidth(), ClientHeight());
    const int clientWidth = ClientWidth();
    const int clientHeight = ClientHeight();
    if (clientWidth < m_imageWidth * mag)
        m_hs = std::min(std::max(0, ix - clientWidth / (2 * mag)) * mag, m_hMax);
    if (clientHeight < m_imageHeight * mag)
        m_vs = std::min(std::max(0, iy - clientHeight / (2 * mag)) * mag, m_vMax);
}

void ViewModel::ScrollRight(int steps)
{
    m_hs = std::min(m_hs + steps, m_hMax);
}

RgbImage ViewModel::Render(const RgbImage& image) const
{
    const int mag = Magnification();
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    RgbImage client(cw, ch, kWhite);
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            const int dx = m_hs + x;
            const int dy = m_vs + y;
            if (dx < image.width * mag && dy < image.height * mag)
                client.Set(x, y, image.At(dx / mag, dy / mag));
        }
    }
    if (mag < kGridFrom)
        return client;

    // Each line inverts what lies under it; a pixel two lines cross is
    // inverted twice. A line stops short of the client's top (vertical) or
    // left (horizontal) edge, where it is drawn towards.
    std::vector<uint8_t> crossings(client.pixels.size(), 0);
    for (const int x : GridPositions(cw, m_hs % mag, mag, image.width * mag))
        if (x >= 0 && x < cw)
            for (int y = 1; y < ch; ++y)
                crossings[client.Index(x, y)] ^= 1;
    for (const int y : GridPositions(ch, m_vs % mag, mag, image.height * mag))
        if (y >= 0 && y < ch)
            for (int x = 1; x < cw; ++x)
                crossings[client.Index(x, y)] ^= 1;
    for (size_t i = 0; i < crossings.size(); ++i)
        if (crossings[i])
            client.pixels[i] ^= kWhite;
    return client;
}

} // namespace e2e
