#include "frame/CMainFrame.h"

#include "app/CTarvoApp.h"
#include "bmp/SetSaveDlg.h"
#include "frame/CommandIds.h"
#include "frame/ToolbarImages.h"
#include "res/Strings.h"
#include "signal/SignalThread.h"
#include "signal/TaskSignalMessage.h"
#include "view/CTarvoView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

namespace {

constexpr std::array<int, CMainFrame::kPaneCount> kIndicators { ID_INDICATOR_PIXEL,
    ID_INDICATOR_MAG, ID_INDICATOR_SIZE };

// Room the pane's sunken border and inner margin take beside the text.
constexpr int kPaneMargin = 2;

CTarvoView* View()
{
    return TarvoApp().m_pView;
}

// "prompt\ntooltip": the part after the line break, or all of it.
QString TooltipOf(int id)
{
    const QString text = QString::fromStdString(res::LoadString(id));
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    return lineBreak < 0 ? text : text.mid(lineBreak + 1);
}

QString PromptOf(int id)
{
    const QString text = QString::fromStdString(res::LoadString(id));
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create()
{
    CreateToolBar();
    CreateStatusBar();

    // The framework would refresh the toolbar whenever its message queue ran
    // dry; the dispatcher's about-to-wait moment is the same point here.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::UpdateCommandUI);
    UpdateCommandUI();
    return true;
}

QAction* CMainFrame::AddCommand(int id)
{
    auto* action = new QAction(QIcon(frame::ToolbarImage(id)), PromptOf(id), this);
    action->setToolTip(TooltipOf(id));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_commands[id] = action;
    return action;
}

void CMainFrame::CreateToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 15));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, toolBar);

    toolBar->addAction(AddCommand(ID_FILE_OPEN_BMP));
    toolBar->addAction(AddCommand(ID_FILE_SAVE_BMP));
    toolBar->addAction(AddCommand(ID_AUTOSAVE_SETTINGS));
    toolBar->addSeparator();
    for (const int id : { ID_ZOOM_IN, ID_ZOOM_OUT, ID_GRID }) {
        QAction* action = AddCommand(id);
        action->setCheckable(true);
        toolBar->addAction(action);
    }
    toolBar->addSeparator();
    toolBar->addAction(AddCommand(ID_APP_ABOUT));

    // The open command keeps its handler but loses its button; Ctrl+O is
    // the way it still reaches the frame.
    m_commands[ID_FILE_OPEN_BMP]->setVisible(false);
    auto* openShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(openShortcut, &QShortcut::activated, this, [this] { OnCommand(ID_FILE_OPEN_BMP); });

    // Ctrl+S saves the shown image. The document behind the window holds no
    // data, so saving "the document" would only write an empty file.
    m_commands[ID_FILE_SAVE_BMP]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    for (int pane = 0; pane < kPaneCount; ++pane) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(kIndicators[pane]));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
        bar->addWidget(label);
        m_panes[pane] = label;
    }
    m_nPaneWidths = { 100, 40, 60 };
    for (int pane = 0; pane < kPaneCount; ++pane)
        m_panes[pane]->setFixedWidth(m_nPaneWidths[pane] + 2 * (kPaneMargin + 1));

    SetPaneText(0, QString());
    SetPaneText(1, QString::fromStdString(res::FormatString(152, 1)));
    SetPaneText(2, QString());
}

void CMainFrame::SetView(CTarvoView* view)
{
    setCentralWidget(view);
    // The view writes the pixel readout, the magnification and the image
    // size; the status bar is the frame's.
    if (view)
        connect(view, &CTarvoView::paneTextChanged, this, &CMainFrame::SetPaneText);
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= kPaneCount || !m_panes[pane])
        return;
    m_panes[pane]->setText(text);
    ApplyPaneWidth(pane);
}

void CMainFrame::ApplyPaneWidth(int pane)
{
    const QFontMetrics metrics(statusBar()->font());
    const int measured = metrics.horizontalAdvance(m_panes[pane]->text());
    if (m_nPaneWidths[pane] < measured) {
        m_nPaneWidths[pane] = measured;
        m_panes[pane]->setFixedWidth(measured + 2 * (kPaneMargin + m_panes[pane]->frameWidth()));
    }
}

QAction* CMainFrame::CommandAction(int id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

QLabel* CMainFrame::Pane(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? m_panes[pane] : nullptr;
}

int CMainFrame::PaneWidth(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? m_nPaneWidths[pane] : 0;
}

void CMainFrame::UpdateCommandUI()
{
    if (m_commands.empty())
        return;
    const CTarvoView* view = View();
    // Only real changes are written, so the update itself posts no repaint
    // that would wake the loop and run the update again.
    const auto enable = [](QAction* action, bool on) {
        if (action->isEnabled() != on)
            action->setEnabled(on);
    };
    const auto check = [](QAction* action, bool on) {
        if (action->isChecked() != on)
            action->setChecked(on);
    };
    enable(m_commands[ID_FILE_SAVE_BMP], view && view->m_bImageShown != 0);
    check(m_commands[ID_ZOOM_IN], view && view->m_nZoomMode == 1);
    check(m_commands[ID_ZOOM_OUT], view && view->m_nZoomMode == 2);
    check(m_commands[ID_GRID], view && view->m_bGrid != 0);
}

void CMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_OPEN_BMP:
        OnOpenBmp();
        break;
    case ID_FILE_SAVE_BMP:
        OnSaveBmp();
        break;
    case ID_AUTOSAVE_SETTINGS:
        OnAutoSaveSettings();
        break;
    case ID_ZOOM_IN:
        OnZoomIn();
        break;
    case ID_ZOOM_OUT:
        OnZoomOut();
        break;
    case ID_GRID:
        OnGrid();
        break;
    case ID_APP_ABOUT:
        TarvoApp().OnAppAbout();
        break;
    default:
        break;
    }
}

void CMainFrame::OnOpenBmp()
{
    CTarvoView* view = View();
    if (!view || view->OpenBmpIntoBoard() != 1)
        return;
    view->m_bImageShown = 1;
    // The board copy of the opened file is already freed: the image on the
    // screen no longer names a board image, and saving it writes the view's
    // own copy instead of whatever board image was signalled last.
    view->m_nShownImage = 0;
}

void CMainFrame::OnSaveBmp()
{
    if (CTarvoView* view = View())
        view->SaveShownImage();
}

void CMainFrame::OnAutoSaveSettings()
{
    // No owner of its own: the main window, as the framework would give it.
    SetSaveDlg dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnZoomIn()
{
    CTarvoView* view = View();
    if (!view)
        return;
    if (view->m_nZoomMode == 1) {
        view->m_nZoomMode = 0;
        return;
    }
    m_commands[ID_ZOOM_OUT]->setChecked(false);
    view->m_nZoomMode = 1;
}

void CMainFrame::OnZoomOut()
{
    CTarvoView* view = View();
    if (!view)
        return;
    if (view->m_nZoomMode == 2) {
        view->m_nZoomMode = 0;
        return;
    }
    m_commands[ID_ZOOM_IN]->setChecked(false);
    view->m_nZoomMode = 2;
}

void CMainFrame::OnGrid()
{
    CTarvoView* view = View();
    if (!view)
        return;
    view->m_bGrid = view->m_bGrid == 0 ? 1 : 0;
    view->update();
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == TaskSignalMessage::EventType()) {
        // A task signal belongs to the view; pass it on as it came.
        const auto* message = static_cast<const TaskSignalMessage*>(e);
        if (CTarvoView* view = View())
            QCoreApplication::postEvent(
                view, new TaskSignalMessage(message->record(), message->lParam()));
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    const QRect window = frameGeometry();
    TarvoApp().m_nSx = window.left();
    TarvoApp().m_nSy = window.top();

    // The receiver waits inside the device library: cancel that wait and
    // join the thread before the view that it posts to goes away.
    if (g_SignalThread.hThread)
        StopSignalThread();

    QMainWindow::closeEvent(e);
}

QMenu* CMainFrame::createPopupMenu()
{
    return nullptr;
}
