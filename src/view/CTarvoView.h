#pragma once

#include "platform/gdi/Bitmap.h"
#include "view/ViewGeometry.h"

#include <kmimglib.h>

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class CDibBitmap;
class QCursor;
class QScrollBar;
namespace gdi {
class DeviceContext;
class Palette;
} // namespace gdi

// Key-state flags of a mouse message: the buttons held and Shift and Ctrl.
namespace mouse_keys {
inline constexpr uint32_t kLeft = 0x01;
inline constexpr uint32_t kRight = 0x02;
inline constexpr uint32_t kShift = 0x04;
inline constexpr uint32_t kControl = 0x08;
inline constexpr uint32_t kMiddle = 0x10;
inline constexpr uint32_t kBack = 0x20;
inline constexpr uint32_t kForward = 0x40;
} // namespace mouse_keys

// The image view: the board's image at seven magnifications, with scroll
// bars of its own, a grid at high magnifications and the pixel readout.
//
// The client area is the widget without its shown scroll bars (the view's
// own QScrollBar children, hidden while their range is 0..0). What it shows
// is kept in a client-sized pixel buffer that the drawing layer renders
// into and each paint puts on screen; drawing outside a paint (a shown
// image, the draw-now of a fetch) lands in it at once.
//
// Status panes: the view does not own the status bar. Whenever it sets a
// pane's text it emits paneTextChanged(pane, text); the main frame connects
// that to its status bar. Panes: kReadoutPane (0, pixel readout),
// kMagnificationPane (1, "倍率:%d"), kSizePane (2, "%dx%d"). PaneText(pane)
// gives the last text set ("" before any).
//
// Threading: GUI thread only. The receiver thread reaches the view solely
// through posted TaskSignalMessage events.
class CTarvoView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReadoutPane = 0;
    static constexpr int kMagnificationPane = 1;
    static constexpr int kSizePane = 2;

    explicit CTarvoView(QWidget* parent = nullptr);
    // Stores the view size into the application state and frees the image.
    ~CTarvoView() override;

    // First update: starts the signal receiver and places the frame.
    void OnInitialUpdate();

    // Image acquisition. 0 success, -1 failure.
    int32_t ShowBoardImage(int32_t imageNo);
    int32_t FetchImage(int32_t imageNo, bool drawNow);

    // Commands run by the main frame.
    void SaveShownImage();
    int OpenBmpIntoBoard(); // 1: an image was loaded and shown

    // Handler of WM_TASKSIGNAL; always 0.
    long OnTaskSignal(uintptr_t wParam, intptr_t lParam);

    QString PaneText(int pane) const;

    // Rendering. `dc` draws on the client area's pixels.
    void DrawImage(gdi::DeviceContext& dc, bool refreshCanvas);
    void DrawGrid(gdi::DeviceContext& dc, int32_t mag);
    void EraseBackground(gdi::DeviceContext& dc);
    void SetImageGeometry(int32_t width, int32_t height);
    void UpdateScrollBars(const view::Rect& client);
    void ZoomAt(int32_t mode, int32_t x, int32_t y);
    void ApplyZoom(int32_t ix, int32_t iy, int32_t mag);
    void FitFrameToView(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight);

    // Message handlers, callable as the messages would call them: key
    // flags from mouse_keys, points in client pixels.
    void OnHScroll(view::ScrollCode code, int32_t thumb);
    void OnVScroll(view::ScrollCode code, int32_t thumb);
    void OnSize();
    void OnMouseMove(uint32_t keys, int32_t x, int32_t y);
    void OnLButtonDown(uint32_t keys, int32_t x, int32_t y);
    void OnRButtonDown(uint32_t keys, int32_t x, int32_t y);
    void OnRButtonUp(uint32_t keys, int32_t x, int32_t y);
    // True when handled: a zoom cursor was set for the client area.
    bool OnSetCursor(bool overClient);

    // The client rectangle as it is now, (0, 0) top left.
    view::Rect ClientRect() const;
    // What the client area shows, as of the last drawing.
    const gdi::Bitmap& ClientPixels() const { return m_screen; }
    // The cursor the view last set; null: the class cursor (arrow).
    const QCursor* CurrentCursor() const { return m_hCursorSet; }

    // State read and written by the frame, the dispatch and the BMP commands.
    int32_t m_nZoomMode = 0; // 0 none, 1 zoom in, 2 zoom out
    int32_t m_bGrid = 1;
    int32_t m_bImageShown = 0;
    int32_t m_nShownImage = 0;
    QString m_strBmpFolder;
    KmBmpImgObject* m_hImgObj = nullptr;
    const DibInfo* m_pImgInfo = nullptr; // null: no image held
    std::unique_ptr<CDibBitmap> m_pImageBmp;
    std::unique_ptr<CDibBitmap> m_pCanvasBmp;

    // Geometry in the units of view/ViewGeometry.h, readable for checks.
    const QCursor* m_hCursor = nullptr;
    int32_t m_bRightZoom = 0;
    int32_t m_nTotalWidth = 0;
    int32_t m_nTotalHeight = 0;
    int32_t m_nPageX = view::kPageStep;
    int32_t m_nPageY = view::kPageStep;
    int32_t m_nLineX = view::kLineStep;
    int32_t m_nLineY = view::kLineStep;
    int32_t m_nImgWidth = 0;
    int32_t m_nImgHeight = 0;
    int32_t m_nZoomIndex = 0;
    int32_t m_nMag = 1;
    int32_t m_nScaledWidth = 0;
    int32_t m_nScaledHeight = 0;
    const gdi::Palette* m_hPalette = nullptr; // the image bitmap's, not owned
    view::Rect m_rcSrc;
    view::Rect m_rcDst;
    view::Rect m_rcClient;
    int32_t m_nVBarWidth = 0;
    int32_t m_nHBarArrow = 0;
    int32_t m_nHScrollMax = 0;
    int32_t m_nVScrollMax = 0;
    int32_t m_nHScrollPos = 0;
    int32_t m_nVScrollPos = 0;
    int32_t m_nBmpWidth = 0;
    int32_t m_nBmpHeight = 0;

signals:
    void paneTextChanged(int pane, const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void SetPaneText(int pane, const QString& text);
    void MakeWhiteBitmaps();
    void ReleaseBitmaps();
    int32_t FailFetch();
    void Scroll(QScrollBar* bar, int32_t& position, int32_t max, int32_t line, int32_t page,
        view::ScrollCode code, int32_t thumb);
    void OnScrollAction(QScrollBar* bar, int action);
    void LayoutScrollBars();
    void EnsureScreen();
    void Invalidate(bool erase);
    void PresentScreen();
    void UpdateClientArea();
    void SetViewCursor(const QCursor* cursor);

    QScrollBar* m_pHBar = nullptr; // children, owned by the widget
    QScrollBar* m_pVBar = nullptr;
    gdi::Bitmap m_screen;
    bool m_bPaintDue = true;
    bool m_bEraseDue = true;
    bool m_bPresentOnly = false;
    int m_nLayoutDepth = 0;
    const QCursor* m_hCursorSet = nullptr;
    std::array<QString, 3> m_paneText;
};
