/*
 * Drives CTarvoView against a FakeImageDevice that ScopedDevice installs for each test, so image
 * fetches, failures and object counts (live, maxLive, clearErrors) come from scripted entries.
 * Images are 24-bit pattern images unless a test builds its own. The fixture shows the view and
 * renders it synchronously, then compares ClientPixels either pixel by pixel against a model of
 * magnification, scroll and grid, or at chosen points. Tests call handlers such as ZoomAt,
 * OnHScroll and OnMouseMove directly and also send real Qt events, then read the view's members
 * and status pane texts to check geometry, zoom mode and cursors.
 */
#include "FakeImageDevice.h"

#include "app/CTarvoApp.h"
#include "platform/MessageBox.h"
#include "platform/gdi/DeviceContext.h"
#include "signal/TaskSignalMessage.h"
#include "view/CDibBitmap.h"
#include "view/CTarvoView.h"
#include "view/ZoomCursors.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using gdi::Pixel;
using view::ScrollCode;

// The board image number used by most tests; some also add entries 8, 9 and 10.
constexpr int32_t kImage = 7;

// Red is 2x, always even and so never 255, which means a pattern pixel can never equal white. Blue
// is forced odd and is never zero, so pixels that were skipped or left over show up as mismatches.
Pixel PatternPixel(int32_t x, int32_t y)
{
    return gdi::MakePixel(uint8_t(x * 2), uint8_t(y * 3), uint8_t((x + y) | 1));
}

// The same colour without the top byte, as the fake device's 24-bit images take it; the readout
// test splits it into R, G and B.
uint32_t PatternRgb(int32_t x, int32_t y)
{
    return PatternPixel(x, y) & 0xFFFFFFu;
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored size is 512x512; a new view reads it unless a test sets its own before
        // MakeView.
        m_app.m_hDevice = 3;
        m_app.m_nXLng = 512;
        m_app.m_nYLng = 512;
    }

    CTarvoView& MakeView(int width, int height)
    {
        m_view = std::make_unique<CTarvoView>();
        m_view->resize(width, height);
        // Showing the view and processing events lets it take its size and set up its bars before
        // a test reads ClientRect.
        m_view->show();
        QCoreApplication::processEvents();
        return *m_view;
    }

    void AddImage(int32_t number, int32_t width, int32_t height)
    {
        // Replaces any earlier entry of that number with a pattern image of the given size.
        m_device.images[number] = FakeImageDevice::Make24(width, height, PatternRgb);
    }

    const gdi::Bitmap& Render()
    {
        // repaint paints at once, unlike update, so ClientPixels holds the finished frame on
        // return.
        m_view->repaint();
        return m_view->ClientPixels();
    }

    void ZoomTo(int32_t mag)
    {
        // ZoomAt(1, ...) steps in and ZoomAt(2, ...) steps out; mag must be a value these steps
        // reach, or a loop never ends.
        while (m_view->m_nMag < mag)
            m_view->ZoomAt(1, 0, 0);
        while (m_view->m_nMag > mag)
            m_view->ZoomAt(2, 0, 0);
    }

    // The client area as it must look: each client pixel shows the image
    // pixel (scroll + client) / M, white beyond the image, and where the
    // grid is on, lines on every cell boundary inverted by XOR.
    void ExpectPaintMatchesModel(const char* what)
    {
        CTarvoView& v = *m_view;
        const gdi::Bitmap& screen = Render();
        const view::Rect client = v.ClientRect();
        ASSERT_EQ(screen.Width(), client.Width());
        const int32_t m = v.m_nMag;
        const int32_t hs = v.m_nHScrollPos;
        const int32_t vs = v.m_nVScrollPos;
        const bool grid = v.m_bGrid == 1 && m >= 10;
        // At M 1 the drawable area is the canvas size, which can differ from the image size; above
        // 1 it is the image size times M.
        const int32_t limitW = m == 1 ? v.m_nBmpWidth : v.m_nImgWidth * m;
        const int32_t limitH = m == 1 ? v.m_nBmpHeight : v.m_nImgHeight * m;
        for (int32_t cy = 0; cy < client.Height(); ++cy)
            for (int32_t cx = 0; cx < client.Width(); ++cx) {
                // Device coordinates are the client pixel plus the scroll. For example, at M 10
                // with horizontal scroll 25, client column 5 is device 30 and image column 3.
                const int32_t dx = hs + cx;
                const int32_t dy = vs + cy;
                Pixel expected = gdi::kWhite;
                if (dx < limitW && dy < limitH) {
                    const int32_t ix = dx / m;
                    const int32_t iy = dy / m;
                    if (ix < v.m_nImgWidth && iy < v.m_nImgHeight)
                        expected = PatternPixel(ix, iy);
                }
                if (grid) {
                    // Grid lines lie on cell boundaries up to the image's far edge but skip the
                    // first client row and column.
                    const bool onV = dx % m == 0 && cx >= 1 && dx <= v.m_nImgWidth * m && cy >= 1;
                    const bool onH = dy % m == 0 && cy >= 1 && dy <= v.m_nImgHeight * m && cx >= 1;
                    // Where a vertical and a horizontal line cross, the pixel is inverted twice
                    // and keeps its colour, hence the inequality.
                    if (onV != onH)
                        expected ^= 0x00FFFFFFu;
                }
                ASSERT_EQ(screen.At(cx, cy), expected) << what << ": M " << m << " scroll " << hs
                                                       << "," << vs << " at " << cx << "," << cy;
            }
    }

    FakeImageDevice m_device;
    // Members are destroyed in reverse order, so the view goes first and the fake device is still
    // installed while the view releases its image object.
    ScopedDevice m_guard { m_device };
    CTarvoApp m_app;
    std::unique_ptr<CTarvoView> m_view;
};

TEST_F(ViewTest, ConstructionTakesTheStoredViewSizeAndWhiteBitmaps)
{
    // The view takes its bitmap size from the stored size, not from its widget size.
    m_app.m_nXLng = 300;
    m_app.m_nYLng = 200;
    CTarvoView& v = MakeView(300, 200);
    EXPECT_EQ(m_app.m_pView, &v);
    EXPECT_EQ(v.m_nBmpWidth, 300);
    EXPECT_EQ(v.m_nImgHeight, 200);
    EXPECT_EQ(v.m_bImageShown, 1);
    EXPECT_EQ(v.m_pImgInfo, nullptr);
    ASSERT_NE(v.m_pCanvasBmp->GetBitmap(), nullptr);
    // The far corner of the 300x200 white canvas.
    EXPECT_EQ(v.m_pCanvasBmp->GetBitmap()->At(299, 199), gdi::kWhite);
    const gdi::Bitmap& screen = Render();
    EXPECT_EQ(screen.At(10, 10), gdi::kWhite);
}

TEST_F(ViewTest, ImageAtOneInALargerClientHasWhiteStripsAndNoBars)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(700, 500);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    EXPECT_EQ(v.m_nShownImage, kImage);
    // 640x480 fits in 700x500, so neither scroll range is needed.
    EXPECT_EQ(v.m_nHScrollMax, 0);
    EXPECT_EQ(v.m_nVScrollMax, 0);
    EXPECT_EQ(v.PaneText(CTarvoView::kSizePane), "640x480");
    ExpectPaintMatchesModel("640x480 in 700x500");
    // Columns from 640 on and rows from 480 on are past the image and stay white.
    EXPECT_EQ(v.ClientPixels().At(640, 0), gdi::kWhite);
    EXPECT_EQ(v.ClientPixels().At(0, 480), gdi::kWhite);
}

TEST_F(ViewTest, ImageAtTwoInATallClientHasOnlyTheHorizontalBar)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(1000, 1100);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    ZoomTo(2);
    // At M 2 the image is 1280 wide, and 1280 - 1000 = 280. It is 960 tall, which fits in 1100
    // less the horizontal bar, so there is no vertical range.
    EXPECT_EQ(v.m_nHScrollMax, 280);
    EXPECT_EQ(v.m_nVScrollMax, 0);
    // The horizontal bar takes m_nHBarArrow pixels off the client height.
    EXPECT_EQ(v.ClientRect(), (view::Rect { 0, 0, 1000, 1100 - v.m_nHBarArrow }));
    ExpectPaintMatchesModel("640x480 at 2");
    // Row 960 is just past the magnified image.
    EXPECT_EQ(v.ClientPixels().At(999, 960), gdi::kWhite);
}

// Showing an image redraws the client area only: the scroll bars over the
// view, unchanged, are not painted again for each image.
TEST_F(ViewTest, ShownImageLeavesUnchangedScrollBarsUnpainted)
{
    // Counts paint events on every object it filters, without consuming them.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    AddImage(kImage, 400, 300);
    // Both images are the same size, so showing either one leaves both scroll ranges unchanged.
    AddImage(8, 400, 300);
    CTarvoView& v = MakeView(200, 150);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    QCoreApplication::processEvents();
    ASSERT_GT(v.m_nHScrollMax, 0);
    ASSERT_GT(v.m_nVScrollMax, 0);
    for (QScrollBar* bar : v.findChildren<QScrollBar*>())
        bar->installEventFilter(&counter);
    v.installEventFilter(&counter);
    ASSERT_EQ(v.ShowBoardImage(8), 0);
    // The counter sees the bars' paints when the whole widget is repainted.
    v.repaint(v.rect());
    EXPECT_GE(counter.paints, 3) << "the view and both bars";
    counter.paints = 0;
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    QCoreApplication::processEvents();
    // Only the view's own paint, and none for either bar.
    EXPECT_EQ(counter.paints, 1) << "the view alone";
    EXPECT_EQ(v.ClientPixels().At(0, 0), PatternPixel(0, 0));
}

// The whole paint against the per-pixel model, at every magnification and
// a few scroll positions, grid on and off.
TEST_F(ViewTest, PaintMatchesThePerPixelModel)
{
    AddImage(kImage, 37, 29);
    CTarvoView& v = MakeView(230, 170);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    // Grid on first, then off.
    for (const int32_t grid : { 1, 0 }) {
        v.m_bGrid = grid;
        for (const int32_t mag : view::kZoomTable) {
            ZoomTo(mag);
            // 1000000 is clamped to each range's maximum, which scrolls to the far end. The
            // vertical position adds mag/2 so it falls inside a cell.
            for (const int32_t step : { 0, 1, 7, 1000000 }) {
                v.OnHScroll(ScrollCode::ThumbTrack, std::min(step * 3, v.m_nHScrollMax));
                v.OnVScroll(ScrollCode::ThumbTrack, std::min(step * 2 + mag / 2, v.m_nVScrollMax));
                ExpectPaintMatchesModel(grid ? "grid" : "no grid");
                // An ASSERT inside the helper returns only from the helper; stopping here keeps
                // one mismatch from flooding the log.
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST_F(ViewTest, ZoomStepsThroughTheTableAndHoldsAtTheEnds)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(400, 300);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    std::vector<std::pair<int, QString>> panes;
    QObject::connect(&v, &CTarvoView::paneTextChanged,
        [&](int pane, const QString& text) { panes.emplace_back(pane, text); });
    // Code 2 zooms out.
    v.ZoomAt(2, 10, 10);
    EXPECT_EQ(v.m_nMag, 1) << "zooming out at 1 keeps 1";
    // Six zoom-ins from 1 reach the top of the table, 50.
    for (int i = 0; i < 6; ++i)
        v.ZoomAt(1, 200, 150);
    EXPECT_EQ(v.m_nMag, 50);
    EXPECT_EQ(v.PaneText(CTarvoView::kMagnificationPane), QString::fromUtf8("倍率:50"));
    const int32_t h = v.m_nHScrollPos;
    // At M 50, a point 50 client pixels right of the middle is one image cell over, so re-centring
    // moves the scroll by 50.
    v.ZoomAt(1, v.ClientRect().Width() / 2 + 50, 0); // one cell to the right of the middle
    EXPECT_EQ(v.m_nMag, 50);
    EXPECT_EQ(v.m_nHScrollPos, h + 50) << "a seventh zoom-in only re-centres";
    ASSERT_FALSE(panes.empty());
    // The last pane text sent is the magnification pane, with the text checked above.
    EXPECT_EQ(panes.back().first, CTarvoView::kMagnificationPane);
    EXPECT_EQ(panes.back().second, QString::fromUtf8("倍率:50"));
    // A code other than 1 and 2 leaves M unchanged.
    v.ZoomAt(3, 0, 0);
    EXPECT_EQ(v.m_nMag, 50);
}

// Zooming in re-centres on the image point that was clicked.
TEST_F(ViewTest, ZoomCentresTheClickedPoint)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(400, 300);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    v.ZoomAt(1, 100, 200); // image point (100, 200) at M 1
    ASSERT_EQ(v.m_nMag, 2);
    const view::Rect client = v.ClientRect();
    // The clicked image point lands mid-client: at M 2, half the client width is right / 4 image
    // pixels. The scroll position is in magnified units, hence the factor of 2.
    EXPECT_EQ(v.m_nHScrollPos, (100 - client.right / 4) * 2);
    EXPECT_EQ(v.m_nVScrollPos, (200 - client.bottom / 4) * 2);
}

TEST_F(ViewTest, LineAndPageStepsAtEveryMagnification)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    // Scroll steps are the same at every M: a line is 1 and a page is 10.
    for (const int32_t mag : view::kZoomTable) {
        ZoomTo(mag);
        v.OnHScroll(ScrollCode::Top, 0);
        v.OnVScroll(ScrollCode::Top, 0);
        v.OnHScroll(ScrollCode::LineDown, 0);
        EXPECT_EQ(v.m_nHScrollPos, 1) << mag;
        v.OnHScroll(ScrollCode::PageDown, 0);
        EXPECT_EQ(v.m_nHScrollPos, 11) << mag;
        v.OnVScroll(ScrollCode::PageDown, 0);
        v.OnVScroll(ScrollCode::LineDown, 0);
        EXPECT_EQ(v.m_nVScrollPos, 11) << mag;
        v.OnHScroll(ScrollCode::PageUp, 0);
        v.OnHScroll(ScrollCode::LineUp, 0);
        v.OnHScroll(ScrollCode::LineUp, 0);
        // 11 - 10 - 1 - 1 would go below zero, so the position clamps at 0.
        EXPECT_EQ(v.m_nHScrollPos, 0) << mag;
        v.OnVScroll(ScrollCode::Bottom, 0);
        EXPECT_EQ(v.m_nVScrollPos, v.m_nVScrollMax);
        v.OnVScroll(ScrollCode::LineDown, 0);
        // LineDown at the maximum stays at the maximum.
        EXPECT_EQ(v.m_nVScrollPos, v.m_nVScrollMax);
    }
}

// Bars driven as a user drives them go through the same table.
TEST_F(ViewTest, ScrollBarActionsReachTheView)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    // Takes whichever bar comes first among the children and checks the position on the matching
    // axis.
    auto* bar = v.findChildren<QScrollBar*>().front();
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A page step of 10 plus a single step of 1, the same as through OnHScroll and OnVScroll.
    EXPECT_EQ(horizontal ? v.m_nHScrollPos : v.m_nVScrollPos, 11);
    EXPECT_EQ(bar->value(), 11);
}

TEST_F(ViewTest, StoredSizeAddsBothBarAllowances)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    ASSERT_GT(v.m_nHScrollMax, 0);
    ASSERT_GT(v.m_nVScrollMax, 0);
    // With both bars shown, the vertical bar takes its width off the client.
    EXPECT_EQ(v.ClientRect().Width(), 300 - v.m_nVBarWidth);
    m_view.reset();
    // On destruction the view stores its full widget size, bars included, not the smaller client
    // size.
    EXPECT_EQ(m_app.m_nXLng, 300);
    EXPECT_EQ(m_app.m_nYLng, 200);
    EXPECT_EQ(m_app.m_pView, nullptr);
    EXPECT_EQ(m_device.live, 0) << "the image object goes with the view";
}

TEST_F(ViewTest, ReadoutAtFourScrolledHundredReadsImagePoint27)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    ZoomTo(4);
    v.OnVScroll(ScrollCode::Top, 0);
    // At M 4, scroll 100 and mouse x 10 give image column (100 + 10) / 4 = 27, rounded down.
    v.OnHScroll(ScrollCode::ThumbPosition, 100);
    v.OnMouseMove(0, 10, 0);
    const uint32_t rgb = PatternRgb(27, 0);
    EXPECT_EQ(v.PaneText(CTarvoView::kReadoutPane),
        QString::asprintf(
            "( 27,  0)-(R:%3u,G:%3u,B:%3u)", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    // Outside the image: coordinates, zero colours.
    ZoomTo(1);
    v.OnMouseMove(0, 5, 5);
    // Only the coordinate part of the readout is compared.
    EXPECT_EQ(v.PaneText(CTarvoView::kReadoutPane).left(9), "(  5,  5)");
}

TEST_F(ViewTest, ReadoutOutsideTheImageShowsZeros)
{
    AddImage(kImage, 20, 10);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    // Column 25 is past the 20-pixel image, so the colours read zero.
    v.OnMouseMove(0, 25, 3);
    EXPECT_EQ(v.PaneText(CTarvoView::kReadoutPane), "( 25,  3)-(R:  0,G:  0,B:  0)");
}

TEST_F(ViewTest, FailedFetchAfterAShownImageLeavesNoImage)
{
    AddImage(kImage, 64, 48);
    AddImage(8, 100, 90);
    // The entry's table is read, but the create call fails.
    m_device.images[8].failCreate = true;
    CTarvoView& v = MakeView(200, 150);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    const int clears = m_device.clearErrors;
    EXPECT_EQ(v.ShowBoardImage(8), -1);
    // The failure clears the device error exactly once.
    EXPECT_EQ(m_device.clearErrors, clears + 1);
    EXPECT_EQ(v.m_pImgInfo, nullptr);
    EXPECT_EQ(m_device.live, 0);
    EXPECT_EQ(v.m_nShownImage, kImage);
    EXPECT_EQ(v.PaneText(CTarvoView::kSizePane), "64x48") << "the old size text stays";
    EXPECT_EQ(v.m_nBmpWidth, 100) << "white bitmaps of the new entry's size";
    EXPECT_EQ(v.m_nImgWidth, 64) << "geometry keeps its earlier values";
    v.update();
    const gdi::Bitmap& screen = Render();
    // Sampled every 7 pixels, since both bitmaps were whitened.
    for (int32_t y = 0; y < screen.Height(); y += 7)
        for (int32_t x = 0; x < screen.Width(); x += 7)
            ASSERT_EQ(screen.At(x, y), gdi::kWhite) << x << "," << y;
    v.OnMouseMove(0, 3, 3);
    EXPECT_EQ(v.PaneText(CTarvoView::kReadoutPane), "(  3,  3)-(R:  0,G:  0,B:  0)");
}

TEST_F(ViewTest, FailedCreateThatWroteAHandleIsDeletedLater)
{
    AddImage(kImage, 64, 48);
    m_device.images[kImage].failCreateWithHandle = true;
    CTarvoView& v = MakeView(200, 150);
    // The fake writes a handle despite failing, so one object stays live.
    EXPECT_EQ(v.FetchImage(kImage, false), -1);
    EXPECT_EQ(m_device.live, 1);
    m_device.images[kImage].failCreateWithHandle = false;
    // The next fetch deletes that handle before creating its own, so the count never reaches 2.
    EXPECT_EQ(v.FetchImage(kImage, false), 0);
    EXPECT_EQ(m_device.live, 1);
    EXPECT_EQ(m_device.maxLive, 1);
}

// A table entry the library did not fill never sizes the bitmaps.
TEST_F(ViewTest, FailedTableReadIsAFailedFetch)
{
    AddImage(kImage, 64, 48);
    CTarvoView& v = MakeView(200, 150);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    m_device.images[kImage].failTable = true;
    // The table read fails before any bitmap is resized, so the width stays at the last image's
    // 64.
    EXPECT_EQ(v.FetchImage(kImage, false), -1);
    EXPECT_EQ(v.m_pImgInfo, nullptr);
    EXPECT_EQ(v.m_nBmpWidth, 64);
    EXPECT_EQ(m_device.live, 0);
    // Garbage sizes are refused the same way.
    AddImage(9, 64, 48);
    m_device.images[9].tableWidth = -5;
    EXPECT_EQ(v.FetchImage(9, false), -1);
    // 1 << 30 is far too wide for a bitmap and is refused like a negative width.
    m_device.images[9].tableWidth = 1 << 30;
    EXPECT_EQ(v.FetchImage(9, false), -1);
    EXPECT_EQ(v.m_nBmpWidth, 64);
}

TEST_F(ViewTest, TwoFetchesNeverHoldTwoObjects)
{
    AddImage(kImage, 64, 48);
    CTarvoView& v = MakeView(200, 150);
    // A second fetch releases the first object before taking the next one.
    ASSERT_EQ(v.FetchImage(kImage, false), 0);
    ASSERT_EQ(v.FetchImage(kImage, false), 0);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    EXPECT_EQ(m_device.live, 1);
    EXPECT_EQ(m_device.maxLive, 1);
}

// Table larger than the image: the image sits top left in white; smaller:
// the canvas holds the part that fits.
TEST_F(ViewTest, CanvasKeepsTheTableSize)
{
    AddImage(kImage, 30, 20);
    // A 50x40 table around a 30x20 image.
    m_device.images[kImage].tableWidth = 50;
    m_device.images[kImage].tableHeight = 40;
    CTarvoView& v = MakeView(200, 150);
    ASSERT_EQ(v.FetchImage(kImage, false), 0);
    const gdi::Bitmap* canvas = v.m_pCanvasBmp->GetBitmap();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Width(), 50);
    EXPECT_EQ(canvas->At(29, 19), PatternPixel(29, 19));
    EXPECT_EQ(canvas->At(30, 0), gdi::kWhite);
    EXPECT_EQ(canvas->At(0, 20), gdi::kWhite);

    // A table smaller than the image crops it to 10x5 from the top left.
    m_device.images[kImage].tableWidth = 10;
    m_device.images[kImage].tableHeight = 5;
    ASSERT_EQ(v.FetchImage(kImage, false), 0);
    EXPECT_EQ(v.m_pCanvasBmp->GetBitmap()->Width(), 10);
    EXPECT_EQ(v.m_pCanvasBmp->GetBitmap()->At(9, 4), PatternPixel(9, 4));
}

// The bitmaps keep their memory from image to image; whatever an earlier
// image left there must never show: each fetch sets every canvas pixel, a
// failed one whitens both bitmaps, and the canvas, which starts as the image
// bitmap's own pixels, can be drawn on without touching the image.
TEST_F(ViewTest, ImagesInARowNeverShowWhatAnEarlierOneLeft)
{
    const uint32_t solid = 0x123456;
    // The solid colour combined with the black pixel's top byte, in the form the bitmap holds it.
    const Pixel solidPixel = gdi::kBlack | solid;
    AddImage(kImage, 40, 30);
    // Entry 8 is a single colour, so any pattern pixel left over from the first image would stand
    // out.
    m_device.images[8] = FakeImageDevice::Make24(40, 30, [=](int32_t, int32_t) { return solid; });
    AddImage(9, 40, 30);
    m_device.images[9].tableWidth = 60;
    m_device.images[9].tableHeight = 50;
    AddImage(10, 40, 30);
    // Entry 10 fails to create, which checks that a failure whitens both bitmaps.
    m_device.images[10].failCreate = true;
    CTarvoView& v = MakeView(200, 150);

    // Compares every pixel of a bitmap with a function of (x, y); the auto parameter lets each
    // lambda type pass.
    const auto expectBitmap = [](const gdi::Bitmap* bitmap, int32_t width, int32_t height,
                                  auto expected, const char* what) {
        ASSERT_NE(bitmap, nullptr) << what;
        ASSERT_EQ(bitmap->Width(), width) << what;
        ASSERT_EQ(bitmap->Height(), height) << what;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(bitmap->At(x, y), expected(x, y)) << what << " at " << x << "," << y;
    };
    const auto pattern = [](int32_t x, int32_t y) { return PatternPixel(x, y); };
    const auto allSolid = [=](int32_t, int32_t) { return solidPixel; };
    const auto solidInWhite
        = [=](int32_t x, int32_t y) { return x < 40 && y < 30 ? solidPixel : gdi::kWhite; };
    const auto white = [](int32_t, int32_t) { return gdi::kWhite; };

    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    expectBitmap(v.m_pCanvasBmp->GetBitmap(), 40, 30, pattern, "first canvas");
    ASSERT_EQ(v.ShowBoardImage(8), 0);
    expectBitmap(v.m_pCanvasBmp->GetBitmap(), 40, 30, allSolid, "second canvas");
    expectBitmap(v.m_pImageBmp->GetBitmap(), 40, 30, allSolid, "second image");

    // Drawing on the canvas leaves the image bitmap as it is, and a canvas
    // refresh brings the image back.
    gdi::DeviceContext(*v.m_pCanvasBmp->GetBitmap())
        .PatBlt(0, 0, 40, 30, gdi::PatternOp::Whiteness);
    expectBitmap(v.m_pImageBmp->GetBitmap(), 40, 30, allSolid, "image after canvas drawing");
    // DrawImage draws onto the client pixels; with true, the check below expects it to refresh the
    // canvas from the image bitmap.
    gdi::DeviceContext screen(const_cast<gdi::Bitmap&>(v.ClientPixels()));
    v.DrawImage(screen, true);
    expectBitmap(v.m_pCanvasBmp->GetBitmap(), 40, 30, allSolid, "refreshed canvas");

    // A larger table: white around the image, also where the last image was.
    ASSERT_EQ(v.ShowBoardImage(8), 0);
    m_device.images[8].tableWidth = 60;
    m_device.images[8].tableHeight = 50;
    ASSERT_EQ(v.ShowBoardImage(8), 0);
    expectBitmap(v.m_pCanvasBmp->GetBitmap(), 60, 50, solidInWhite, "canvas of a larger table");
    ASSERT_EQ(v.ShowBoardImage(9), 0);
    expectBitmap(
        v.m_pCanvasBmp->GetBitmap(), 60, 50,
        [&](int32_t x, int32_t y) { return x < 40 && y < 30 ? pattern(x, y) : gdi::kWhite; },
        "next canvas of that table size");

    // Entry 10's table is 40x30, so both bitmaps shrink to that size and turn white.
    EXPECT_EQ(v.ShowBoardImage(10), -1);
    expectBitmap(v.m_pCanvasBmp->GetBitmap(), 40, 30, white, "canvas after a failure");
    expectBitmap(v.m_pImageBmp->GetBitmap(), 40, 30, white, "image after a failure");
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    expectBitmap(v.m_pCanvasBmp->GetBitmap(), 40, 30, pattern, "canvas after recovery");
    // Checks the screen as well as the bitmaps.
    ExpectPaintMatchesModel("after recovery");
}

TEST_F(ViewTest, DrawNowShowsOneToOneUntilTheNextPaint)
{
    AddImage(kImage, 60, 40);
    CTarvoView& v = MakeView(200, 150);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    ZoomTo(4);
    Render();
    // true draws at once, 1:1 at the client origin, whatever M is.
    ASSERT_EQ(v.FetchImage(kImage, true), 0);
    EXPECT_EQ(v.ClientPixels().At(5, 5), PatternPixel(5, 5)) << "1:1 at the client origin";
    v.repaint();
    EXPECT_EQ(v.ClientPixels().At(5, 5), PatternPixel(5, 5)) << "a presenting paint keeps it";
    // update marks the view for a normal paint, which draws at M 4 again when Render repaints.
    v.update();
    ExpectPaintMatchesModel("next paint at the magnification");
}

TEST_F(ViewTest, EightBitImageReadsItsColourTable)
{
    FakeImageDevice::Image image;
    image.tableWidth = 3;
    image.tableHeight = 2;
    DibInfoHeader header {};
    header.biSize = sizeof header;
    header.biWidth = 3;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 8;
    // Header plus 256 four-byte entries: blue i, red 255 - i, green 0.
    image.info.assign(sizeof header + 1024, 0);
    std::memcpy(image.info.data(), &header, sizeof header);
    for (int i = 0; i < 256; ++i) {
        image.info[sizeof header + 4 * size_t(i)] = uint8_t(i); // blue
        image.info[sizeof header + 4 * size_t(i) + 2] = uint8_t(255 - i); // red
    }
    // Rows of 3 indices padded to 4 bytes, stored bottom-up, so index 9 is the top-left pixel.
    image.bits = { 0, 0, 0, 0, 9, 0, 0, 0 }; // top row starts at byte 4
    m_device.images[kImage] = image;
    CTarvoView& v = MakeView(200, 150);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    v.OnMouseMove(0, 0, 0);
    // Index 9 gives red 255 - 9 = 246, green 0, blue 9.
    EXPECT_EQ(v.PaneText(CTarvoView::kReadoutPane), "(  0,  0)-(R:246,G:  0,B:  9)");
    EXPECT_EQ(Render().At(0, 0), gdi::MakePixel(246, 0, 9));
}

TEST_F(ViewTest, CtrlRightZoomsOutAndReleaseSwitchesToZoomIn)
{
    using namespace mouse_keys;
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    ZoomTo(8);
    struct Case {
        uint32_t keys;
        bool zooms;
    };
    // Only right with Ctrl alone zooms. Adding Shift or a held left button stops it, and Ctrl
    // without the right button does nothing.
    const Case presses[] = {
        { kRight, false },
        { kRight | kControl | kShift, false },
        { kRight | kControl | kLeft, false },
        { kControl, false },
        { kRight | kControl, true },
    };
    for (const Case& c : presses) {
        const int32_t before = v.m_nMag;
        v.OnRButtonDown(c.keys, 50, 50);
        EXPECT_EQ(v.m_nMag < before, c.zooms) << c.keys;
        // Each press sets the flag afresh, so it reads 0 after a press that does not zoom.
        EXPECT_EQ(v.m_bRightZoom, c.zooms ? 1 : 0) << c.keys;
    }
    // Zoom mode 2 is zoom-out, with its own cursor.
    EXPECT_EQ(v.m_nZoomMode, 2);
    EXPECT_EQ(v.CurrentCursor(), &view::ZoomCursor(view::kZoomOutCursorId));
    v.OnRButtonUp(0, 50, 50); // Ctrl already let go
    EXPECT_EQ(v.m_nZoomMode, 1);
    // The arrow shows until the next cursor query; OnSetCursor then picks the zoom-in cursor for
    // mode 1.
    EXPECT_EQ(v.CurrentCursor(), &view::ZoomCursor(0)) << "the arrow";
    EXPECT_TRUE(v.OnSetCursor(true));
    EXPECT_EQ(v.CurrentCursor(), &view::ZoomCursor(view::kZoomInCursorId));
    // With Ctrl still held the release shows the zoom-in cursor at once.
    v.OnRButtonDown(kRight | kControl, 50, 50);
    v.OnRButtonUp(kControl, 50, 50);
    EXPECT_EQ(v.CurrentCursor(), &view::ZoomCursor(view::kZoomInCursorId));
    // A release without a zoom before it changes nothing.
    v.m_nZoomMode = 0;
    v.OnRButtonUp(kControl, 50, 50);
    EXPECT_EQ(v.m_nZoomMode, 0);
    // In mode 0, OnSetCursor declines and no cursor is set.
    EXPECT_FALSE(v.OnSetCursor(true));
    EXPECT_EQ(v.CurrentCursor(), nullptr);
}

// Qt's mouse events reach the handlers with the key flags of the message:
// the buttons held after the press, Shift and Ctrl.
TEST_F(ViewTest, QtMouseEventsCarryTheKeyFlags)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    ZoomTo(4);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers modifiers) {
        const QPointF at(40, 30);
        // held is the button state after the event: the pressed button on a press, and none on a
        // release.
        QMouseEvent event(type, at, v.mapToGlobal(at), button, held, modifiers);
        QCoreApplication::sendEvent(&v, &event);
    };
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
        Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v.m_nMag, 4) << "Ctrl+Shift+right does not zoom";
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(v.m_nMag, 2);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(v.m_nZoomMode, 1);
    EXPECT_EQ(v.CurrentCursor(), &view::ZoomCursor(view::kZoomInCursorId));
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The mode is 1 after the release, so a plain left click zooms in from 2 to 4.
    EXPECT_EQ(v.m_nMag, 4);
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(v.PaneText(CTarvoView::kReadoutPane).startsWith("("));
}

TEST_F(ViewTest, LeftClickZoomsInTheModeInForce)
{
    AddImage(kImage, 640, 480);
    CTarvoView& v = MakeView(300, 200);
    ASSERT_EQ(v.ShowBoardImage(kImage), 0);
    v.OnLButtonDown(mouse_keys::kLeft, 10, 10);
    // Mode 0 is off, mode 1 zooms in and mode 2 zooms out; the click leaves the mode as it is.
    EXPECT_EQ(v.m_nMag, 1) << "mode 0: nothing";
    v.m_nZoomMode = 1;
    v.OnLButtonDown(mouse_keys::kLeft, 10, 10);
    EXPECT_EQ(v.m_nMag, 2);
    v.m_nZoomMode = 2;
    v.OnLButtonDown(mouse_keys::kLeft, 10, 10);
    EXPECT_EQ(v.m_nMag, 1);
    EXPECT_EQ(v.m_nZoomMode, 2);
}

TEST_F(ViewTest, ZoomCursorsHaveTheirHotSpotTopLeft)
{
    for (const int id : { view::kZoomOutCursorId, view::kZoomInCursorId }) {
        const QCursor& cursor = view::ZoomCursor(id);
        EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
        EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32));
    }
}

TEST_F(ViewTest, FitFrameGivesTheViewTheWantedClientSize)
{
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    // Uneven margins, so the frame must add exactly these to reach the wanted client size.
    layout->setContentsMargins(7, 11, 5, 3);
    auto* view = new CTarvoView(&frame);
    layout->addWidget(view);
    // The last two arguments are the client size wanted; the call also shows the frame.
    view->FitFrameToView(10, 20, 300, 200);
    EXPECT_EQ(view->ClientRect().Width(), 300);
    EXPECT_EQ(view->ClientRect().Height(), 200);
    EXPECT_TRUE(frame.isVisible());
}

// The receiver's message reaches the dispatch through the view's event
// handling: a show-image signal shows the image it names.
TEST_F(ViewTest, TaskSignalMessageShowsTheNamedImage)
{
    AddImage(kImage, 16, 8);
    CTarvoView& v = MakeView(200, 150);
    TaskSignalRecord record {};
    record.nCount = 1;
    record.nCommand = 0;
    // Command 0, with the image number as its parameter.
    record.nParam = kImage;
    TaskSignalMessage message(record, TASKSIGNAL_RECEIVED);
    // sendEvent returns true, meaning the view handled the message.
    EXPECT_TRUE(QCoreApplication::sendEvent(&v, &message));
    EXPECT_EQ(v.m_nShownImage, kImage);
    EXPECT_EQ(v.PaneText(CTarvoView::kSizePane), "16x8");
}

TEST_F(ViewTest, FitFrameInAMainWindowWithBars)
{
    QMainWindow frame;
    // A toolbar and a status bar take room from the frame, which must grow to keep the client at
    // 512x384.
    frame.addToolBar(new QToolBar(&frame));
    frame.statusBar()->showMessage("ready");
    auto* view = new CTarvoView();
    frame.setCentralWidget(view);
    view->FitFrameToView(30, 40, 512, 384);
    EXPECT_EQ(view->ClientRect().Width(), 512);
    EXPECT_EQ(view->ClientRect().Height(), 384);
}

TEST_F(ViewTest, FailedThreadStartShowsMessage131)
{
    std::vector<platform::MessageRecord> boxes;
    // Captures every message box instead of showing it, and answers Ok.
    platform::ScopedMessageResponder responder([&](const platform::MessageRecord& box) {
        boxes.push_back(box);
        return platform::MessageAnswer::Ok;
    });
    m_app.m_nBoardNo = 0;
    CTarvoView& v = MakeView(200, 150);
    v.OnInitialUpdate(); // the fake board refuses the receiver's handle
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ツールの初期化に失敗しました！");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
}

} // namespace
