#pragma once

#include <kmimglib.h>

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class CDibBitmap;

// The image view: the board's image at seven magnifications, with scroll
// bars of its own, a grid at high magnifications and the pixel readout.
// Everything here runs on the GUI thread.
class CTarvoView : public QWidget {
    Q_OBJECT
public:
    explicit CTarvoView(QWidget* parent = nullptr);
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
};
