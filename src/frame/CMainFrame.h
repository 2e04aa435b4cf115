#pragma once

#include <QMainWindow>

#include <array>
#include <map>

class CTarvoView;
class QAction;
class QLabel;

// The application's top-level window: toolbar, status panes, commands, close.
// Everything here runs on the GUI thread; only the close reaches another
// thread, by stopping the signal receiver and joining it.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPaneCount = 3;

    CMainFrame();
    ~CMainFrame() override;

    // Window creation (toolbar, status bar, panes). False: creation failed.
    bool Create();
    // The view fills the client area and is owned by the frame from then on.
    void SetView(CTarvoView* view);

    // Runs the command with that id as if it had reached the frame, from the
    // toolbar, a shortcut or elsewhere. Ids without a handler do nothing.
    void OnCommand(int id);

    // The idle-time update of the toolbar: enabling and check marks follow
    // the view's state. Runs whenever the event loop is about to wait.
    void UpdateCommandUI();

    // The toolbar action of a command; null for an id the toolbar lacks.
    QAction* CommandAction(int id) const;
    // A status pane's label and the widest text width it has been given.
    QLabel* Pane(int pane) const;
    int PaneWidth(int pane) const;

public slots:
    // Sets a status pane's text; the pane grows to fit it, never shrinks.
    void SetPaneText(int pane, const QString& text);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // No toolbar-hiding menu: the frame has no menus at all.
    QMenu* createPopupMenu() override;

private:
    QAction* AddCommand(int id);
    void CreateToolBar();
    void CreateStatusBar();
    void ApplyPaneWidth(int pane);

    void OnOpenBmp();
    void OnSaveBmp();
    void OnAutoSaveSettings();
    void OnZoomIn();
    void OnZoomOut();
    void OnGrid();

    std::map<int, QAction*> m_commands; // owned by the frame as their parent
    std::array<QLabel*, kPaneCount> m_panes {};
    // Widest text seen per pane, in pixels; compared instead of the label's
    // current width so that a pane never shrinks.
    std::array<int, kPaneCount> m_nPaneWidths { 100, 40, 60 };
};
