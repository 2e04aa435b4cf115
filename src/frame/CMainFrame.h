#pragma once

#include <QMainWindow>

class CTarvoView;

// The application's top-level window: toolbar, status panes, commands, close.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Window creation (toolbar, status bar, panes). False: creation failed.
    bool Create();
    // The view fills the client area; the frame does not own it otherwise.
    void SetView(CTarvoView* view);
};
