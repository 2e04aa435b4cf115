/*
 * Tests CMainFrame as start-up builds it, with a CTarvoApp and a RecordingView, against an
 * InProcessBoard in this process. Tests drive the frame through OnCommand, action triggers, the
 * Ctrl+O shortcut, posted events and the event loop. They then check the toolbar actions, the
 * status-bar panes, the view's fields, the app's stored position and the calls the board recorded.
 * UpdateCommandUI is called explicitly wherever a check state or enabled state is read, because
 * most of those states follow the view only after it runs.
 */
#include "app/CTarvoApp.h"
#include "bmp/BmpOpener.h"
#include "bmp/DibFileWriter.h"
#include "bmp/SavePathPrompt.h"
#include "bmp/SetSaveDlg.h"
#include "device/DeviceLibrary.h"
#include "frame/CMainFrame.h"
#include "frame/CommandIds.h"
#include "inprocess/InProcessBoard.h"
#include "res/Strings.h"
#include "signal/SignalThread.h"
#include "signal/TaskSignalMessage.h"
#include "view/CTarvoView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kmsim::Op;

// A view that keeps the task signals that reach it instead of serving them.
class RecordingView : public CTarvoView {
public:
    // One task-signal message as it reached the view: its record and its lParam, kept in arrival
    // order.
    struct Received {
        TaskSignalRecord record;
        intptr_t lParam;
    };
    std::vector<Received> received;

protected:
    // Matches TaskSignalMessage by event type and returns true, so CTarvoView never serves it.
    // Tests can then see exactly what the frame forwarded, without the view reacting; all other
    // events pass through.
    bool event(QEvent* e) override
    {
        if (e->type() == TaskSignalMessage::EventType()) {
            const auto* message = static_cast<const TaskSignalMessage*>(e);
            received.push_back({ message->record(), message->lParam() });
            return true;
        }
        return CTarvoView::event(e);
    }
};

// The frame as start-up makes it, around a view, against a board in this
// process.
class MainFrameTest : public ::testing::Test {
protected:
    // The board guard is built before the app and frame, and TearDown resets it last.
    void SetUp() override
    {
        m_guard.emplace(m_board);
        m_app = std::make_unique<CTarvoApp>();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_view = new RecordingView;
        m_frame->SetView(m_view);
    }

    // The signal thread is stopped before the frame and view it may post to are destroyed; the
    // rest is freed in the reverse order of SetUp.
    void TearDown() override
    {
        StopSignalThread();
        m_frame.reset();
        m_app.reset();
        m_guard.reset();
    }

    // The QAction the frame registered for a command id; tests compare, trigger and inspect it.
    QAction* Command(int id) const { return m_frame->CommandAction(id); }
    bool Checked(int id) const { return Command(id)->isChecked(); }

    InProcessBoard m_board;
    // Optional so that it can be built in SetUp and ended at a chosen point in TearDown.
    std::optional<ScopedDevice> m_guard;
    std::unique_ptr<CTarvoApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    RecordingView* m_view = nullptr; // owned by the frame
};

TEST_F(MainFrameTest, ToolbarHasTheSevenCommandsInOrderWithTheirTooltips)
{
    auto* toolBar = m_frame->findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    // Separators are recorded as 0 and known commands by their id. Actions outside the list add
    // nothing, so an extra command on the toolbar would go unnoticed unless it changed where the
    // separators fall.
    std::vector<int> order;
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator()) {
            order.push_back(0);
            continue;
        }
        for (const int id : { ID_FILE_OPEN_BMP, ID_FILE_SAVE_BMP, ID_AUTOSAVE_SETTINGS, ID_ZOOM_IN,
                 ID_ZOOM_OUT, ID_GRID, ID_APP_ABOUT })
            if (Command(id) == action)
                order.push_back(id);
    }
    const std::vector<int> expected { ID_FILE_OPEN_BMP, ID_FILE_SAVE_BMP, ID_AUTOSAVE_SETTINGS, 0,
        ID_ZOOM_IN, ID_ZOOM_OUT, ID_GRID, 0, ID_APP_ABOUT };
    EXPECT_EQ(order, expected);

    EXPECT_EQ(Command(ID_ZOOM_IN)->toolTip(), QString::fromUtf8("拡大"));
    EXPECT_EQ(Command(ID_APP_ABOUT)->toolTip(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        // Every button must yield a 16x15 icon and a one-line tooltip.
        const QPixmap image = action->icon().pixmap(QSize(16, 15));
        EXPECT_FALSE(image.isNull());
        EXPECT_FALSE(action->toolTip().contains(QLatin1Char('\n')));
    }
    EXPECT_EQ(m_frame->menuWidget(), nullptr);
}

TEST_F(MainFrameTest, OpenButtonIsNeverVisible)
{
    m_frame->show();
    auto* toolBar = m_frame->findChild<QToolBar*>();
    QWidget* openButton = toolBar->widgetForAction(Command(ID_FILE_OPEN_BMP));
    // Either the open action has no toolbar widget at all, or its widget is hidden.
    EXPECT_TRUE(openButton == nullptr || !openButton->isVisible());
    EXPECT_FALSE(Command(ID_FILE_OPEN_BMP)->isVisible());
    // Showing an image must not bring the open button back after an update.
    m_view->m_bImageShown = 1;
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(Command(ID_FILE_OPEN_BMP)->isVisible());
    EXPECT_TRUE(toolBar->widgetForAction(Command(ID_FILE_SAVE_BMP))->isVisible());
}

TEST_F(MainFrameTest, AtStartGridIsCheckedAndNoZoomButton)
{
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(Checked(ID_GRID));
    EXPECT_FALSE(Checked(ID_ZOOM_IN));
    EXPECT_FALSE(Checked(ID_ZOOM_OUT));
}

TEST_F(MainFrameTest, SaveIsEnabledWhileTheViewHasShownAnImage)
{
    // The sequence 0, 1, 0, 5 checks that any non-zero value counts as shown, and that going back
    // to 0 disables Save again.
    for (const int32_t shown : { 0, 1, 0, 5 }) {
        m_view->m_bImageShown = shown;
        m_frame->UpdateCommandUI();
        EXPECT_EQ(Command(ID_FILE_SAVE_BMP)->isEnabled(), shown != 0) << shown;
    }
    // The other commands stay enabled whatever the view holds.
    for (const int id : { ID_AUTOSAVE_SETTINGS, ID_ZOOM_IN, ID_ZOOM_OUT, ID_GRID, ID_APP_ABOUT })
        EXPECT_TRUE(Command(id)->isEnabled()) << id;
}

TEST_F(MainFrameTest, ZoomInTwiceSwitchesTheModeOnAndOff)
{
    // Zoom-in toggles m_nZoomMode between 0 and 1; the check mark follows only after
    // UpdateCommandUI.
    m_frame->OnCommand(ID_ZOOM_IN);
    EXPECT_EQ(m_view->m_nZoomMode, 1);
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(Checked(ID_ZOOM_IN));

    m_frame->OnCommand(ID_ZOOM_IN);
    EXPECT_EQ(m_view->m_nZoomMode, 0);
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(Checked(ID_ZOOM_IN));
    EXPECT_FALSE(Checked(ID_ZOOM_OUT));
}

TEST_F(MainFrameTest, ZoomOutAfterZoomInUnchecksZoomInAtOnce)
{
    m_frame->OnCommand(ID_ZOOM_IN);
    m_frame->UpdateCommandUI();
    ASSERT_TRUE(Checked(ID_ZOOM_IN));

    m_frame->OnCommand(ID_ZOOM_OUT);
    EXPECT_EQ(m_view->m_nZoomMode, 2);
    // Zoom-out clears the zoom-in check mark at once, unlike the check it sets, which waits for
    // the update.
    EXPECT_FALSE(Checked(ID_ZOOM_IN)); // before the next idle update
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(Checked(ID_ZOOM_OUT));

    // And the other way round.
    m_frame->OnCommand(ID_ZOOM_IN);
    EXPECT_EQ(m_view->m_nZoomMode, 1);
    EXPECT_FALSE(Checked(ID_ZOOM_OUT));
    // Traced from mode 1: zoom-in gives 0, zoom-out gives 2, zoom-out again gives 0.
    m_frame->OnCommand(ID_ZOOM_IN);
    m_frame->OnCommand(ID_ZOOM_OUT);
    m_frame->OnCommand(ID_ZOOM_OUT);
    EXPECT_EQ(m_view->m_nZoomMode, 0);
}

TEST_F(MainFrameTest, ClickedToolbarButtonsFollowTheViewAfterTheIdleUpdate)
{
    // Triggering the actions takes the same path as clicking: zoom-in sets mode 1, then zoom-out
    // sets mode 2.
    Command(ID_ZOOM_IN)->trigger();
    Command(ID_ZOOM_OUT)->trigger();
    EXPECT_EQ(m_view->m_nZoomMode, 2);
    // The idle update runs whenever the loop is about to wait.
    QTimer::singleShot(50, qApp, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(Checked(ID_ZOOM_IN));
    EXPECT_TRUE(Checked(ID_ZOOM_OUT));

    // A click in the view changes the mode behind the frame's back.
    m_view->m_nZoomMode = 0;
    // Same role as above; the loop must run idle again before the check marks reflect the mode set
    // directly on the view.
    QTimer::singleShot(10, qApp, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(Checked(ID_ZOOM_OUT));
}

TEST_F(MainFrameTest, GridCommandTogglesTheGrid)
{
    // The grid starts on (1); one toggle turns it off.
    m_frame->OnCommand(ID_GRID);
    EXPECT_EQ(m_view->m_bGrid, 0);
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(Checked(ID_GRID));
    // Any non-zero value counts as on, so 7 toggles to 0, and 0 then toggles to 1.
    m_view->m_bGrid = 7;
    m_frame->OnCommand(ID_GRID);
    EXPECT_EQ(m_view->m_bGrid, 0);
    m_frame->OnCommand(ID_GRID);
    EXPECT_EQ(m_view->m_bGrid, 1);
}

TEST_F(MainFrameTest, PanesStartWithTheirWidthsAndTexts)
{
    // Expected widths: 100 for pane 0, the larger of 40 and the advance of the formatted
    // magnification text for pane 1, and 60 for pane 2.
    const std::vector<int> widths { m_frame->PaneWidth(0), m_frame->PaneWidth(1),
        m_frame->PaneWidth(2) };
    const QFontMetrics metrics(m_frame->statusBar()->font());
    const int magWidth
        = metrics.horizontalAdvance(QString::fromStdString(res::FormatString(152, 1)));
    EXPECT_EQ(widths, (std::vector<int> { 100, std::max(40, magWidth), 60 }));
    EXPECT_EQ(m_frame->Pane(0)->text(), QString());
    EXPECT_EQ(m_frame->Pane(1)->text(), QString::fromUtf8("倍率:1"));
    EXPECT_EQ(m_frame->Pane(2)->text(), QString());
}

TEST_F(MainFrameTest, PaneGrowsToAWiderTextAndNeverShrinks)
{
    const QFontMetrics metrics(m_frame->statusBar()->font());
    const QString wide = QStringLiteral("R:255 G:255 B:255 (1023, 1023) and then some more");
    // A precondition: the text must exceed pane 0's starting 100 pixels, or the growth below would
    // go untested.
    ASSERT_GT(metrics.horizontalAdvance(wide), 100);

    m_frame->SetPaneText(0, wide);
    // The pane's width becomes the text's exact advance, and the label's contents area must be at
    // least that wide.
    EXPECT_EQ(m_frame->PaneWidth(0), metrics.horizontalAdvance(wide));
    EXPECT_GE(m_frame->Pane(0)->contentsRect().width(), metrics.horizontalAdvance(wide));
    const int grownLabel = m_frame->Pane(0)->width();

    // A shorter text replaces the shown text but leaves both the recorded width and the label's
    // width where they were.
    m_frame->SetPaneText(0, QStringLiteral("R:0"));
    EXPECT_EQ(m_frame->PaneWidth(0), metrics.horizontalAdvance(wide));
    EXPECT_EQ(m_frame->Pane(0)->width(), grownLabel);
    EXPECT_EQ(m_frame->Pane(0)->text(), QStringLiteral("R:0"));

    // A text narrower than the starting width leaves it.
    m_frame->SetPaneText(2, QStringLiteral("1x1"));
    EXPECT_EQ(m_frame->PaneWidth(2), 60);
}

TEST_F(MainFrameTest, CloseStoresTheWindowPosition)
{
    m_frame->show();
    m_frame->move(123, 45);
    const QPoint topLeft = m_frame->frameGeometry().topLeft();
    m_frame->close();
    EXPECT_EQ(m_app->m_nSx, topLeft.x());
    EXPECT_EQ(m_app->m_nSy, topLeft.y());
    // Guards against both coordinates having simply stayed at zero, which would match a frame that
    // never moved.
    EXPECT_NE(m_app->m_nSx, 0);
}

TEST_F(MainFrameTest, CloseCancelsTheReceiversWaitAndJoinsIt)
{
    // Waiting for the board to report one waiting receiver, for up to 5 s, ensures the close meets
    // a receiver that is actually blocked. ClearCalls then limits the record to what the close
    // does.
    ASSERT_EQ(StartSignalThread(0, m_view), 0);
    ASSERT_TRUE(m_board.WaitForReceivers(1, 5s));
    const int32_t receiverHandle = g_SignalThread.hDevice;
    m_board.ClearCalls();

    m_frame->show();
    m_frame->close();

    // A null thread handle shows the close joined and cleared the receiver thread.
    EXPECT_EQ(g_SignalThread.hThread, nullptr);
    const auto cancels = m_board.CallsOf(Op::CancelTaskSignal);
    ASSERT_EQ(cancels.size(), 1u);
    // The cancel targets the receiver's own device handle on KM_SIGNAL_CHANNEL, with 0 as the last
    // argument.
    EXPECT_EQ(cancels[0].args, (std::vector<int64_t> { receiverHandle, KM_SIGNAL_CHANNEL, 0 }));
    const auto closes = m_board.CallsOf(Op::CloseIPDev);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].args[0], receiverHandle);
    // The cancel must come before the device is closed.
    EXPECT_LT(m_board.IndexOf(Op::CancelTaskSignal), m_board.IndexOf(Op::CloseIPDev));
}

TEST_F(MainFrameTest, CloseWithoutAReceiverTouchesNoDevice)
{
    m_frame->show();
    m_frame->close();
    // Without a started receiver, closing records no board call at all.
    EXPECT_TRUE(m_board.Calls().empty());
}

TEST_F(MainFrameTest, TaskSignalReachingTheFrameIsPassedToTheView)
{
    TaskSignalRecord record {};
    record.nCount = 1;
    record.nSignalNo = 42;
    record.nCommand = 0;
    record.nParam = 7;
    // Two messages with different lParam values check that order and lParam survive forwarding.
    QCoreApplication::postEvent(m_frame.get(), new TaskSignalMessage(record, TASKSIGNAL_RECEIVED));
    QCoreApplication::postEvent(
        m_frame.get(), new TaskSignalMessage(record, TASKSIGNAL_SYSTEMDOWN));
    // Re-posted, not handled on the spot: it arrives on a later turn.
    QCoreApplication::sendPostedEvents(m_frame.get());
    // Nothing has reached the view after the frame's posted events run, which shows the frame
    // posts the messages on rather than calling the view directly.
    EXPECT_TRUE(m_view->received.empty());
    QCoreApplication::sendPostedEvents(m_view);

    ASSERT_EQ(m_view->received.size(), 2u);
    EXPECT_EQ(m_view->received[0].lParam, TASKSIGNAL_RECEIVED);
    EXPECT_EQ(m_view->received[1].lParam, TASKSIGNAL_SYSTEMDOWN);
    // The forwarded record must equal the posted one byte for byte.
    EXPECT_EQ(std::memcmp(&m_view->received[0].record, &record, sizeof record), 0);
}

TEST_F(MainFrameTest, SaveShortcutIsCtrlS)
{
    EXPECT_EQ(Command(ID_FILE_SAVE_BMP)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(MainFrameTest, SaveCommandRunsTheViewsSave)
{
    int prompts = 0;
    // The prompt is replaced by one that counts calls and returns an empty path, so no file is
    // written. The static, zeroed DibInfo only makes the view believe it holds an image.
    bmp::ScopedSavePathPrompter prompter([&](const bmp::SavePathRequest&) {
        ++prompts;
        return QString();
    });
    static const DibInfo info {};
    m_view->m_pImgInfo = &info;

    m_frame->OnCommand(ID_FILE_SAVE_BMP);
    m_view->m_pImgInfo = nullptr;
    EXPECT_EQ(prompts, 1);
}

TEST_F(MainFrameTest, AutoSaveSettingsCommandRunsTheDialogModally)
{
    QString seenTitle;
    // A zero-delay timer fires inside the dialog's own modal loop, while it is the active modal
    // widget. Rejecting the dialog lets OnCommand return; if no SetSaveDlg is active, seenTitle
    // stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<SetSaveDlg*>(QApplication::activeModalWidget())) {
            seenTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    m_frame->OnCommand(ID_AUTOSAVE_SETTINGS);
    EXPECT_EQ(seenTitle.toStdString(), res::LoadString(161));
}

TEST_F(MainFrameTest, PaneTextsFromTheViewReachTheStatusBar)
{
    // The pane text is checked right after the emit with no event loop run, so the view's signal
    // must update the status bar synchronously.
    emit m_view->paneTextChanged(2, QStringLiteral("640x480"));
    EXPECT_EQ(m_frame->Pane(2)->text(), QStringLiteral("640x480"));
}

// The open command has no button; Ctrl+O brings it to the frame.
TEST_F(MainFrameTest, CtrlOOpensAFileAndSaveThenWritesWhatIsShown)
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath("picture.bmp");
    DibInfo info {};
    info.bmiHeader.biSize = sizeof(DibInfoHeader);
    info.bmiHeader.biWidth = 5;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Each of the 3 rows holds 15 bytes of pixels (5 × 3) filled with i × 7; any padding
    // DibRowBytes adds is left zero.
    std::vector<uint8_t> pixels(DibRowBytes(5, 24) * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % DibRowBytes(5, 24) < 15 ? static_cast<uint8_t>(i * 7) : 0;
    ASSERT_TRUE(bmp::WriteDibFile(source, info, pixels.data()));

    // The app gets a real device handle from the board before the open runs.
    m_app->m_hDevice = m_board.OpenIPDev(0, KM_OPEN_MAIN);
    ASSERT_GT(m_app->m_hDevice, 0);
    // After the open, this must read 0, showing the opened file replaced the signalled image.
    m_view->m_nShownImage = 9; // a signalled image, since freed on the board
    int browsed = 0;
    bmp::ScopedBrowseForBmp browse([&](QString&) -> std::optional<QString> {
        ++browsed;
        return source;
    });
    auto* shortcut = m_frame->findChild<QShortcut*>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_view->m_bImageShown = 0;

    // Emitting activated runs the shortcut's slot directly, without any key event.
    emit shortcut->activated();

    EXPECT_EQ(browsed, 1);
    ASSERT_NE(m_view->m_pImgInfo, nullptr);
    EXPECT_EQ(m_view->m_bImageShown, 1);
    EXPECT_EQ(m_view->m_nShownImage, 0);

    const QString saved = tmp.filePath("saved.bmp");
    bmp::ScopedSavePathPrompter prompter([&](const bmp::SavePathRequest&) { return saved; });
    m_board.ClearCalls();
    m_frame->OnCommand(ID_FILE_SAVE_BMP);

    // The save must write the file itself, not ask the board to save.
    EXPECT_TRUE(m_board.CallsOf(Op::SaveBMPFileEX).empty());
    QFile original(source), copy(saved);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The bits are the file's as it was opened.
    EXPECT_EQ(copy.readAll().right(static_cast<qsizetype>(pixels.size())),
        original.readAll().right(static_cast<qsizetype>(pixels.size())));
}

TEST_F(MainFrameTest, UnknownCommandsDoNothing)
{
    const int32_t zoom = m_view->m_nZoomMode;
    // None of these ids may change the view: the zoom mode stays as it was and the grid stays on.
    for (const int id : { 0, 57600, 57601, 57603, 57643, 57680 })
        m_frame->OnCommand(id);
    EXPECT_EQ(m_view->m_nZoomMode, zoom);
    EXPECT_EQ(m_view->m_bGrid, 1);
}

} // namespace
