#pragma once

#include "RgbImage.h"

#include <cstdint>
#include <vector>

namespace e2e {

// What the image view should show, worked out from its rules alone, apart
// from the program: the magnification steps, the scroll bars and their
// ranges, the centring of a zoom click, white beyond the image and the
// XOR grid. Client pixels count from the view's client origin.
class ViewModel {
public:
    static constexpr int kMagnifications[7] = { 1, 2, 4, 8, 15, 30, 50 };

    // A view widget of viewWidth x viewHeight whose scroll bars are
    // barExtent thick, showing an image of imageWidth x imageHeight at 1.
    ViewModel(int viewWidth, int viewHeight, int barExtent, int imageWidth, int imageHeight);

    // A left click at a client point in zoom-in mode.
    void ZoomInAt(int x, int y);
    // Line steps right on the horizontal scroll bar.
    void ScrollRight(int steps);

    int Magnification() const { return kMagnifications[m_zoomIndex]; }
    int ClientWidth() const { return m_viewWidth - (m_vMax > 0 ? m_barExtent : 0); }
    int ClientHeight() const { return m_viewHeight - (m_hMax > 0 ? m_barExtent : 0); }
    int HScroll() const { return m_hs; }
    int VScroll() const { return m_vs; }

    // The client area's pixels with `image` shown and the grid wanted.
    RgbImage Render(const RgbImage& image) const;

private:
    void UpdateScrollBars(int clientWidth, int clientHeight);

    int m_viewWidth;
    int m_viewHeight;
    int m_barExtent;
    int m_imageWidth;
    int m_imageHeight;
    int m_zoomIndex = 0;
    int m_hs = 0;
    int m_vs = 0;
    int m_hMax = 0;
    int m_vMax = 0;
};

} // namespace e2e
