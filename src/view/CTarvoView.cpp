#include "view/CTarvoView.h"

#include "app/CTarvoApp.h"
#include "bmp/BmpOpener.h"
#include "bmp/ShownImageSaver.h"
#include "device/DeviceLibrary.h"
#include "platform/MessageBox.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Palette.h"
#include "res/Strings.h"
#include "signal/SignalDispatch.h"
#include "signal/SignalThread.h"
#include "signal/TaskSignalMessage.h"
#include "view/CDibBitmap.h"
#include "view/PixelReadout.h"
#include "view/ZoomCursors.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cstdlib>

namespace {

constexpr int kStatusTextId = 152; // "倍率:%d"
constexpr int kToolInitFailedId = 131; // the receiver could not start
constexpr int32_t kFitProbeSize = 1000; // frame size of the first fitting step

uint32_t KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint32_t keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= mouse_keys::kLeft;
    if (buttons & Qt::RightButton)
        keys |= mouse_keys::kRight;
    if (buttons & Qt::MiddleButton)
        keys |= mouse_keys::kMiddle;
    if (buttons & Qt::BackButton)
        keys |= mouse_keys::kBack;
    if (buttons & Qt::ForwardButton)
        keys |= mouse_keys::kForward;
    if (modifiers & Qt::ShiftModifier)
        keys |= mouse_keys::kShift;
    if (modifiers & Qt::ControlModifier)
        keys |= mouse_keys::kControl;
    return keys;
}

// Gives `dib` a white bitmap of width x height in place of the one it held;
// no bitmap when the size is refused.
void MakeWhiteBitmap(CDibBitmap& dib, int32_t width, int32_t height)
{
    dib.Release();
    if (gdi::Bitmap* bitmap = dib.CreateUnfilled(width, height)) {
        gdi::DeviceContext dc(*bitmap);
        dc.PatBlt(0, 0, width, height, gdi::PatternOp::Whiteness);
    }
}

gdi::Bitmap* BitmapOf(const std::unique_ptr<CDibBitmap>& dib)
{
    return dib ? dib->GetBitmap() : nullptr;
}

} // namespace

CTarvoView::CTarvoView(QWidget* parent)
    : QWidget(parent)
{
    CTarvoApp& app = TarvoApp();
    app.m_pView = this;
    m_nTotalWidth = m_nImgWidth = m_nScaledWidth = m_nBmpWidth = app.m_nXLng;
    m_nTotalHeight = m_nImgHeight = m_nScaledHeight = m_nBmpHeight = app.m_nYLng;

    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pHBar = new QScrollBar(Qt::Horizontal, this);
    m_pVBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : { m_pHBar, m_pVBar }) {
        bar->setRange(0, 0);
        bar->setSingleStep(view::kLineStep);
        bar->setPageStep(view::kPageStep);
        bar->hide();
        connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, bar](int action) { OnScrollAction(bar, action); });
    }
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pVBar);
    m_nVBarWidth = extent;
    m_nHBarArrow = extent;

    // The window exists from here on: white bitmaps of the stored view size.
    MakeWhiteBitmaps();
    m_bImageShown = 1;
}

CTarvoView::~CTarvoView()
{
    CTarvoApp& app = TarvoApp();
    const view::Rect client = ClientRect();
    const view::Size stored = view::StoredViewSize(client.Width(), client.Height(),
        { m_nHScrollMax, m_nVScrollMax }, m_nVBarWidth, m_nHBarArrow);
    app.m_nXLng = stored.width;
    app.m_nYLng = stored.height;

    m_hPalette = nullptr;
    m_pCanvasBmp.reset();
    m_pImageBmp.reset();
    if (m_hImgObj) {
        Device().DeleteBMPImgObject(m_hImgObj);
        m_hImgObj = nullptr;
    }
    m_pImgInfo = nullptr;
    if (app.m_pView == this)
        app.m_pView = nullptr;
}

void CTarvoView::MakeWhiteBitmaps()
{
    ReleaseBitmaps();
    MakeWhiteBitmap(*m_pCanvasBmp, m_nBmpWidth, m_nBmpHeight);
    MakeWhiteBitmap(*m_pImageBmp, m_nBmpWidth, m_nBmpHeight);
}

// The objects stay and keep their memory for the next bitmaps (see
// CDibBitmap::Release), so that image after image of one size reuses it.
void CTarvoView::ReleaseBitmaps()
{
    if (!m_pCanvasBmp)
        m_pCanvasBmp = std::make_unique<CDibBitmap>();
    if (!m_pImageBmp)
        m_pImageBmp = std::make_unique<CDibBitmap>();
    // The canvas first: it may show the image bitmap's own pixels, which the
    // image keeps for its next build only once nothing else shares them.
    m_pCanvasBmp->Release();
    m_pImageBmp->Release();
}

// ---------------------------------------------------------------------------
// First update and frame fitting

void CTarvoView::OnInitialUpdate()
{
    CTarvoApp& app = TarvoApp();
    g_SignalThread = SignalThreadBlock {};
    if (StartSignalThread(app.m_nBoardNo, this) == -1)
        platform::ShowMessage(res::LoadString(kToolInitFailedId), platform::MessageIcon::Error);
    FitFrameToView(app.m_nSx, app.m_nSy, app.m_nXLng, app.m_nYLng);
}

void CTarvoView::FitFrameToView(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight)
{
    QWidget* frame = parentWidget() ? parentWidget()->window() : nullptr;
    if (!frame)
        return;
    // Frame and view sizes settle at once, also while the frame is hidden:
    // lay out every level from the frame down to this view.
    auto settle = [this, frame] {
        QList<QWidget*> chain;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            chain.prepend(w);
            if (w == frame)
                break;
        }
        for (QWidget* w : chain)
            if (QLayout* layout = w->layout()) {
                layout->invalidate();
                layout->activate();
            }
        OnSize();
    };
    // Styles settle the bars' sizes when widgets are polished; do it before
    // measuring, not at the show.
    frame->ensurePolished();
    frame->move(0, 0);
    frame->resize(kFitProbeSize, kFitProbeSize);
    frame->raise();
    settle();
    const view::Rect first = ClientRect();
    const int32_t width = view::FrameExtentFor(clientWidth, kFitProbeSize, first.Width());
    const int32_t height = view::FrameExtentFor(clientHeight, kFitProbeSize, first.Height());
    frame->move(x, y);
    frame->resize(width, height);
    frame->raise();
    settle();
    const view::Rect second = ClientRect();
    frame->resize(view::FrameExtentFor(clientWidth, width, second.Width()),
        view::FrameExtentFor(clientHeight, height, second.Height()));
    frame->raise();
    frame->show();
    settle();
    // A hidden window's layout may still move by a few pixels when it is
    // shown (bars take their final sizes then): measure once more.
    for (int round = 0; round < 2; ++round) {
        const view::Rect shown = ClientRect();
        if (shown.Width() == clientWidth && shown.Height() == clientHeight)
            break;
        frame->resize(view::FrameExtentFor(clientWidth, frame->width(), shown.Width()),
            view::FrameExtentFor(clientHeight, frame->height(), shown.Height()));
        settle();
    }
}

// ---------------------------------------------------------------------------
// Acquisition

int32_t CTarvoView::ShowBoardImage(int32_t imageNo)
{
    if (FetchImage(imageNo, false) != 0)
        return -1;
    EnsureScreen();
    gdi::DeviceContext dc(m_screen);
    DrawImage(dc, true);
    PresentScreen();
    m_bImageShown = 1;
    m_nShownImage = imageNo;
    return 0;
}

// No image is held after a failure: white bitmaps of the size now in force.
int32_t CTarvoView::FailFetch()
{
    MakeWhiteBitmaps();
    m_pImgInfo = nullptr;
    Device().ClearIPError();
    return -1;
}

int32_t CTarvoView::FetchImage(int32_t imageNo, bool drawNow)
{
    DeviceLibrary& device = Device();
    const int32_t handle = TarvoApp().m_hDevice;

    // 1. The previous object, and everything that pointed into it, goes first.
    if (m_hImgObj) {
        device.DeleteBMPImgObject(m_hImgObj);
        m_hImgObj = nullptr;
    }
    m_pImgInfo = nullptr;
    m_hPalette = nullptr;

    // 2. A record the library did not fill must not size the bitmaps.
    ImgTableEntry entry {};
    const int32_t tableResult = device.ReadImgTable(handle, imageNo, &entry);
    const bool tableRead
        = tableResult >= 0 && gdi::Bitmap::IsAcceptableSize(entry.nWidth, entry.nHeight);

    // 3. Both bitmaps go, and take the entry's size when it was read. A
    // failure from here on leaves them white (FailFetch); on success every
    // pixel is set below, the image's once and the white only where the
    // image does not reach, so they are not whitened first.
    ReleaseBitmaps();
    if (tableRead) {
        m_nBmpWidth = entry.nWidth;
        m_nBmpHeight = entry.nHeight;
    }
    if (!tableRead)
        return FailFetch();

    // 4. The image object.
    const KmRect rect { 0, 0, entry.nWidth, entry.nHeight };
    const int32_t created = device.CreateBMPImgObject(handle, &m_hImgObj, imageNo, &rect, 1);
    if (created != 0 || !m_hImgObj)
        return FailFetch();

    // 5. Its header and bits; a header the drawing layer cannot take is a
    // failed fetch too, so that no reader sees sizes it cannot trust.
    const DibInfo* info = device.GetBMPImgInfoEntry(m_hImgObj);
    const void* bits = device.GetBMPImgBitsEntry(m_hImgObj);
    if (!info || !bits || !gdi::ReadDibLayout(info->bmiHeader))
        return FailFetch();
    m_pImgInfo = info;

    // 6. The image bitmap and its palette. Its packed copy would never be
    // read: the view takes the image's sizes and pixels from the object
    // (m_pImgInfo and its bits), which lives exactly as long as the image
    // bitmap holds this image.
    m_pImageBmp->CreateFromDib(m_pImgInfo, bits, CDibBitmap::PackedCopy::Skip);
    m_hPalette = m_pImageBmp->GetPalette();

    // 7. Context A on the image bitmap.
    const bool usePalette = m_hPalette && m_pImgInfo->bmiHeader.biBitCount <= 8;
    gdi::DeviceContext imageDc;
    imageDc.SelectBitmap(m_pImageBmp->GetBitmap());
    imageDc.SetStretchMode(gdi::StretchMode::ColorOnColor);

    // 8. Geometry at the magnification in force.
    const int32_t w = m_pImgInfo->bmiHeader.biWidth;
    const int32_t h = std::abs(m_pImgInfo->bmiHeader.biHeight);
    SetImageGeometry(w, h);

    // 9.-11. The canvas: the image at 1:1 in its top-left corner, white
    // elsewhere. The image bitmap was decoded from these very bits a moment
    // ago, so drawing them into it once more would change no pixel.
    const gdi::Bitmap* image = m_pImageBmp->GetBitmap();
    if (image && image->Width() == m_nBmpWidth && image->Height() == m_nBmpHeight) {
        // The usual case: the canvas is the image, pixel for pixel, and
        // shares its pixels until either is drawn on.
        m_pCanvasBmp->Attach(*image);
    } else if (gdi::Bitmap* canvas = m_pCanvasBmp->CreateUnfilled(m_nBmpWidth, m_nBmpHeight)) {
        const int32_t covered = image ? std::min(image->Width(), m_nBmpWidth) : 0;
        const int32_t coveredRows = image ? std::min(image->Height(), m_nBmpHeight) : 0;
        gdi::DeviceContext canvasDc(*canvas);
        canvasDc.PatBlt(covered, 0, m_nBmpWidth - covered, coveredRows, gdi::PatternOp::Whiteness);
        canvasDc.PatBlt(
            0, coveredRows, m_nBmpWidth, m_nBmpHeight - coveredRows, gdi::PatternOp::Whiteness);
        canvasDc.BitBlt(0, 0, w, h, imageDc, 0, 0);
    }

    // 12. Shown at 1:1 at the client origin; the next paint applies the zoom.
    if (drawNow) {
        EnsureScreen();
        gdi::DeviceContext client(m_screen);
        const gdi::Palette* previous = nullptr;
        if (usePalette) {
            previous = client.SelectPalette(m_hPalette, false);
            client.RealizePalette();
        }
        client.SetStretchMode(gdi::StretchMode::ColorOnColor);
        client.StretchBlt(0, 0, w, h, imageDc, 0, 0, w, h);
        if (usePalette)
            client.SelectPalette(previous, false);
        PresentScreen();
    }

    // 14.-15. The size pane and the scroll bars.
    SetPaneText(kSizePane,
        QString::asprintf("%dx%d", m_pImgInfo->bmiHeader.biWidth, m_pImgInfo->bmiHeader.biHeight));
    m_rcClient = ClientRect();
    UpdateScrollBars(m_rcClient);
    return 0;
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

view::Rect CTarvoView::ClientRect() const
{
    const int32_t width = this->width() - (m_nVScrollMax > 0 ? m_nVBarWidth : 0);
    const int32_t height = this->height() - (m_nHScrollMax > 0 ? m_nHBarArrow : 0);
    return { 0, 0, std::max(width, 0), std::max(height, 0) };
}

void CTarvoView::SetImageGeometry(int32_t width, int32_t height)
{
    m_nImgWidth = width;
    m_nImgHeight = height;
    m_nScaledWidth = m_nTotalWidth = view::Scale(width, m_nMag);
    m_nScaledHeight = m_nTotalHeight = view::Scale(height, m_nMag);
    m_nPageX = m_nPageY = view::kPageStep;
    m_nLineX = m_nLineY = view::kLineStep;
}

void CTarvoView::UpdateScrollBars(const view::Rect& client)
{
    const bool hWasShown = m_nHScrollMax > 0;
    const bool vWasShown = m_nVScrollMax > 0;
    const view::ScrollRanges ranges = view::DecideScrollBars(
        client, m_nTotalWidth, m_nTotalHeight, m_nVBarWidth, m_nHBarArrow, vWasShown, hWasShown);
    m_nHScrollMax = ranges.hMax;
    m_nVScrollMax = ranges.vMax;
    m_nHScrollPos = std::min(m_nHScrollPos, m_nHScrollMax);
    m_nVScrollPos = std::min(m_nVScrollPos, m_nVScrollMax);
    m_pHBar->setRange(0, m_nHScrollMax);
    m_pVBar->setRange(0, m_nVScrollMax);
    m_pHBar->setValue(m_nHScrollPos);
    m_pVBar->setValue(m_nVScrollPos);
    LayoutScrollBars();

    // A bar that comes or goes changes the client area, and the view takes
    // that as a resize: the bars are decided again for the new area.
    if (((m_nHScrollMax > 0) != hWasShown || (m_nVScrollMax > 0) != vWasShown)
        && m_nLayoutDepth < 2) {
        ++m_nLayoutDepth;
        OnSize();
        --m_nLayoutDepth;
        Invalidate(true);
    }
}

void CTarvoView::LayoutScrollBars()
{
    const view::Rect client = ClientRect();
    const bool hShown = m_nHScrollMax > 0;
    const bool vShown = m_nVScrollMax > 0;
    if (hShown)
        m_pHBar->setGeometry(0, client.bottom, client.Width(), m_nHBarArrow);
    if (vShown)
        m_pVBar->setGeometry(client.right, 0, m_nVBarWidth, client.Height());
    m_pHBar->setVisible(hShown);
    m_pVBar->setVisible(vShown);
    EnsureScreen();
}

void CTarvoView::OnSize()
{
    m_rcClient = ClientRect();
    UpdateScrollBars(m_rcClient);
}

void CTarvoView::Scroll(QScrollBar* bar, int32_t& position, int32_t max, int32_t line, int32_t page,
    view::ScrollCode code, int32_t thumb)
{
    const int32_t next = view::ScrollTo(code, position, max, line, page, thumb);
    // The bar may have moved on its own; it shows what the view decided.
    bar->setSliderPosition(next);
    if (next == position)
        return;
    position = next;
    Invalidate(false);
}

void CTarvoView::OnHScroll(view::ScrollCode code, int32_t thumb)
{
    Scroll(m_pHBar, m_nHScrollPos, m_nHScrollMax, m_nLineX, m_nPageX, code, thumb);
}

void CTarvoView::OnVScroll(view::ScrollCode code, int32_t thumb)
{
    Scroll(m_pVBar, m_nVScrollPos, m_nVScrollMax, m_nLineY, m_nPageY, code, thumb);
}

void CTarvoView::OnScrollAction(QScrollBar* bar, int action)
{
    using view::ScrollCode;
    ScrollCode code = ScrollCode::EndScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = ScrollCode::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = ScrollCode::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = ScrollCode::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = ScrollCode::PageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = ScrollCode::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = ScrollCode::Bottom;
        break;
    case QAbstractSlider::SliderMove:
        code = ScrollCode::ThumbTrack;
        break;
    default:
        break;
    }
    if (bar == m_pHBar)
        OnHScroll(code, bar->sliderPosition());
    else
        OnVScroll(code, bar->sliderPosition());
}

// ---------------------------------------------------------------------------
// Zoom

void CTarvoView::ZoomAt(int32_t mode, int32_t x, int32_t y)
{
    const auto index = view::ZoomIndexAfter(mode, m_nZoomIndex);
    if (!index)
        return;
    const view::ImagePoint point = view::ImagePointAt(x, y, m_nHScrollPos, m_nVScrollPos, m_nMag);
    m_nZoomIndex = *index;
    m_nMag = view::kZoomTable[size_t(m_nZoomIndex)];
    ApplyZoom(point.x, point.y, m_nMag);
}

void CTarvoView::ApplyZoom(int32_t ix, int32_t iy, int32_t mag)
{
    m_nScaledWidth = m_nTotalWidth = view::Scale(m_nImgWidth, mag);
    m_nScaledHeight = m_nTotalHeight = view::Scale(m_nImgHeight, mag);
    m_rcClient = ClientRect();
    UpdateScrollBars(m_rcClient);
    const int32_t hMax = m_pHBar->maximum();
    const int32_t vMax = m_pVBar->maximum();
    if (const auto h = view::CentredScroll(ix, m_rcClient.right, m_nScaledWidth, mag, hMax)) {
        m_pHBar->setValue(*h);
        m_nHScrollPos = *h;
    }
    if (const auto v = view::CentredScroll(iy, m_rcClient.bottom, m_nScaledHeight, mag, vMax)) {
        m_pVBar->setValue(*v);
        m_nVScrollPos = *v;
    }
    SetPaneText(kMagnificationPane, QString::fromStdString(res::FormatString(kStatusTextId, mag)));
    Invalidate(true);
}

// ---------------------------------------------------------------------------
// Drawing

void CTarvoView::DrawImage(gdi::DeviceContext& dc, bool refreshCanvas)
{
    const int32_t mag = m_nMag;
    const view::DrawRects rects = view::ComputeDrawRects(m_rcClient, mag, m_pHBar->value(),
        m_pVBar->value(), m_nImgWidth, m_nImgHeight, m_nScaledWidth, m_nScaledHeight);
    m_rcSrc = rects.src;
    m_rcDst = rects.dst;

    const bool usePalette = m_pImgInfo && m_hPalette && m_pImgInfo->bmiHeader.biBitCount <= 8;
    const gdi::Palette* previous = nullptr;
    if (usePalette) {
        previous = dc.SelectPalette(m_hPalette, false);
        dc.RealizePalette();
    }

    gdi::DeviceContext canvas;
    canvas.SelectBitmap(BitmapOf(m_pCanvasBmp));
    if (refreshCanvas) {
        gdi::DeviceContext image;
        image.SelectBitmap(BitmapOf(m_pImageBmp));
        canvas.BitBlt(0, 0, m_nBmpWidth, m_nBmpHeight, image, 0, 0);
    }
    if (mag == 1) {
        dc.BitBlt(0, 0, m_nBmpWidth, m_nBmpHeight, canvas, m_rcSrc.left, m_rcSrc.top);
    } else {
        dc.StretchBlt(m_rcDst.left, m_rcDst.top, m_rcDst.Width(), m_rcDst.Height(), canvas,
            m_rcSrc.left, m_rcSrc.top, m_rcSrc.Width(), m_rcSrc.Height());
    }
    if (usePalette)
        dc.SelectPalette(previous, false);
    DrawGrid(dc, mag);
}

void CTarvoView::DrawGrid(gdi::DeviceContext& dc, int32_t mag)
{
    const view::GridLines lines = view::ComputeGridLines(m_rcDst, mag, m_bGrid == 1);
    if (lines.xs.empty() && lines.ys.empty())
        return;
    const int32_t cw = m_rcClient.Width();
    const int32_t ch = m_rcClient.Height();
    // XOR with white inverts what lies under each line; no second buffer.
    dc.SetLineMode(gdi::LineMode::XorPen);
    const gdi::Pen previous = dc.SelectPen({ gdi::kWhite });
    // Each vertical line runs from (x, ch + 1) up to, not including, (x, 0).
    dc.DrawVerticalLines(lines.xs, ch + 1, 0);
    for (const int32_t y : lines.ys) {
        dc.MoveTo(cw + 1, y);
        dc.LineTo(0, y);
    }
    dc.SelectPen(previous);
    dc.SetLineMode(gdi::LineMode::CopyPen);
}

void CTarvoView::EraseBackground(gdi::DeviceContext& dc)
{
    const view::Rect client = ClientRect();
    for (const view::Fill& fill : view::EraseStrips(client.Width(), client.Height(), m_nMag,
             m_nImgWidth, m_nImgHeight, m_nBmpWidth, m_nBmpHeight))
        dc.PatBlt(fill.x, fill.y, fill.width, fill.height, gdi::PatternOp::Whiteness);
}

void CTarvoView::EnsureScreen()
{
    const view::Rect client = ClientRect();
    const int32_t width = std::max(client.Width(), 1);
    const int32_t height = std::max(client.Height(), 1);
    if (!m_screen.IsNull() && m_screen.Width() == width && m_screen.Height() == height)
        return;
    // A new area starts white and is painted whole at the next paint.
    if (m_screen.Create(width, height)) {
        gdi::DeviceContext dc(m_screen);
        dc.PatBlt(0, 0, width, height, gdi::PatternOp::Whiteness);
    }
    Invalidate(true);
}

void CTarvoView::Invalidate(bool erase)
{
    m_bPaintDue = true;
    m_bEraseDue = m_bEraseDue || erase;
    // An erase follows a change of size or of the bars, which may uncover
    // the corner between the bars: the whole widget then. Otherwise only
    // the client area changes, and the scroll bars, children painted over
    // whatever part of the widget is repainted, need no paint of their own.
    if (erase)
        update();
    else
        UpdateClientArea();
}

void CTarvoView::PresentScreen()
{
    m_bPresentOnly = true;
    UpdateClientArea();
}

void CTarvoView::UpdateClientArea()
{
    const view::Rect client = ClientRect();
    update(0, 0, client.Width(), client.Height());
}

void CTarvoView::paintEvent(QPaintEvent*)
{
    EnsureScreen();
    gdi::DeviceContext dc(m_screen);
    if (m_bEraseDue)
        EraseBackground(dc);
    // A paint the view did not ask for (the window exposed) redraws too; a
    // request only to put drawn pixels on screen does not.
    if (m_bPaintDue || !m_bPresentOnly)
        DrawImage(dc, false);
    m_bPaintDue = m_bEraseDue = m_bPresentOnly = false;

    QPainter painter(this);
    painter.drawImage(0, 0, m_screen.Image());
    if (m_nHScrollMax > 0 && m_nVScrollMax > 0) {
        const view::Rect client = ClientRect();
        painter.fillRect(
            client.right, client.bottom, m_nVBarWidth, m_nHBarArrow, palette().window());
    }
}

// ---------------------------------------------------------------------------
// Window events

void CTarvoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnSize();
    Invalidate(true);
}

void CTarvoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Invalidate(true);
}

bool CTarvoView::event(QEvent* event)
{
    if (event->type() == TaskSignalMessage::EventType()) {
        const auto* message = static_cast<TaskSignalMessage*>(event);
        OnTaskSignal(message->wParam(), message->lParam());
        return true;
    }
    return QWidget::event(event);
}

long CTarvoView::OnTaskSignal(uintptr_t wParam, intptr_t lParam)
{
    return DispatchTaskSignal(*this, wParam, lParam);
}

void CTarvoView::SaveShownImage()
{
    bmp::SaveShownImage(*this);
}

int CTarvoView::OpenBmpIntoBoard()
{
    return bmp::OpenBmpIntoBoard(*this);
}

// ---------------------------------------------------------------------------
// Mouse: readout, click zoom, cursors

void CTarvoView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const view::Rect client = ClientRect();
    if (pos.x() < client.right && pos.y() < client.bottom) {
        OnSetCursor(true);
        OnMouseMove(KeyFlags(event->buttons(), event->modifiers()), pos.x(), pos.y());
    }
    QWidget::mouseMoveEvent(event);
}

void CTarvoView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const uint32_t keys = KeyFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton && m_nZoomMode != 0) {
        OnLButtonDown(keys, pos.x(), pos.y());
        return;
    }
    if (event->button() == Qt::RightButton)
        OnRButtonDown(keys, pos.x(), pos.y());
    QWidget::mousePressEvent(event);
}

void CTarvoView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        return; // a left release does nothing at all
    if (event->button() == Qt::RightButton)
        OnRButtonUp(KeyFlags(event->buttons(), event->modifiers()), pos.x(), pos.y());
    QWidget::mouseReleaseEvent(event);
}

void CTarvoView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    OnSetCursor(true);
}

void CTarvoView::OnMouseMove(uint32_t, int32_t x, int32_t y)
{
    const view::ImagePoint point
        = view::ImagePointAt(x, y, m_pHBar->value(), m_pVBar->value(), m_nMag);
    view::PixelColour colour;
    if (m_pImgInfo && m_hImgObj) {
        const DibInfoHeader& header = m_pImgInfo->bmiHeader;
        if (point.x >= 0 && point.x < header.biWidth && point.y >= 0
            && point.y < std::abs(header.biHeight))
            colour = view::ReadImagePixel(
                m_pImgInfo, Device().GetBMPImgBitsEntry(m_hImgObj), point.x, point.y);
    }
    SetPaneText(kReadoutPane, view::FormatReadout(point, colour));
}

void CTarvoView::OnLButtonDown(uint32_t, int32_t x, int32_t y)
{
    if (m_nZoomMode != 0)
        ZoomAt(m_nZoomMode, x, y);
}

void CTarvoView::OnRButtonDown(uint32_t keys, int32_t x, int32_t y)
{
    if (keys != (mouse_keys::kRight | mouse_keys::kControl))
        return;
    m_bRightZoom = 1;
    SetViewCursor(&view::ZoomCursor(view::kZoomOutCursorId));
    m_nZoomMode = 2;
    ZoomAt(2, x, y);
}

void CTarvoView::OnRButtonUp(uint32_t keys, int32_t, int32_t)
{
    if (m_bRightZoom != 1)
        return;
    m_bRightZoom = 0;
    m_nZoomMode = 1;
    m_hCursor = keys == mouse_keys::kControl ? &view::ZoomCursor(view::kZoomInCursorId)
                                             : &view::ZoomCursor(0);
    SetViewCursor(m_hCursor);
}

bool CTarvoView::OnSetCursor(bool overClient)
{
    if (m_nZoomMode == 0 || !overClient) {
        SetViewCursor(nullptr);
        return false;
    }
    if (m_nZoomMode == 1)
        m_hCursor = &view::ZoomCursor(view::kZoomInCursorId);
    else if (m_nZoomMode == 2)
        m_hCursor = &view::ZoomCursor(view::kZoomOutCursorId);
    if (m_hCursor)
        SetViewCursor(m_hCursor);
    return true;
}

void CTarvoView::SetViewCursor(const QCursor* cursor)
{
    if (cursor == m_hCursorSet)
        return;
    m_hCursorSet = cursor;
    if (cursor)
        setCursor(*cursor);
    else
        unsetCursor();
}

// ---------------------------------------------------------------------------
// Status panes

void CTarvoView::SetPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= int(m_paneText.size()))
        return;
    m_paneText[size_t(pane)] = text;
    emit paneTextChanged(pane, text);
}

QString CTarvoView::PaneText(int pane) const
{
    return pane >= 0 && pane < int(m_paneText.size()) ? m_paneText[size_t(pane)] : QString();
}
