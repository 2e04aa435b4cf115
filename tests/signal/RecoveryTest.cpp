/*
 * Takes the running application through a board failure on the in-process board. Each test scripts
 * the answers to message boxes and calls GoDownAndRecover. It then checks three things: the boxes
 * that were shown, the order of the board's logged calls, and the app's handle, down flag and
 * window state afterwards. A ReconnectDialogWatcher, when present, acts inside the reconnect
 * wait's modal loop. It can bring the board back once a chosen tick is reached.
 */
#include "ReconnectDialogWatcher.h"
#include "RunningAppTest.h"

#include "inprocess/InProcessBoard.h"

#include <thread>

using kmsim::Op;
using platform::MessageAnswer;
using platform::MessageIcon;
using platform::MessageRecord;

namespace {

using RecoveryTest = RunningAppTest;

TEST_F(RecoveryTest, DeclinedClosesWithoutTouchingTheDevice)
{
    // Answering No to the reconnect question must lead straight to closing, with no open, no tool
    // setting and no close of the old main handle.
    GoDownAndRecover([](const MessageRecord&) { return MessageAnswer::No; });

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(IsAskReconnect(boxes[0]));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Closed(); }, kWait));
    EXPECT_EQ(board.CountOf(Op::OpenIPDev), 0);
    EXPECT_EQ(board.CountOf(Op::SetConfigType), 0);
    EXPECT_FALSE(Logged("CloseIPDev(" + std::to_string(oldMain) + ")"));
    EXPECT_EQ(app.m_hDevice, oldMain) << "closed at shutdown";
    EXPECT_EQ(app.m_bBoardDown, 1);
}

TEST_F(RecoveryTest, BoardBackAtOnceReconnectsWithoutTheWait)
{
    ReconnectDialogWatcher watcher(ReconnectDialogWatcher::Action::Wait);
    // The board comes back inside the answer itself, so the first open after Yes succeeds and the
    // reconnect dialog is never shown.
    GoDownAndRecover([&](const MessageRecord&) {
        board.SetDown(false);
        return MessageAnswer::Yes;
    });

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(IsAskReconnect(boxes[0]));
    EXPECT_FALSE(watcher.Seen());
    EXPECT_EQ(app.m_bBoardDown, 0);
    EXPECT_GT(app.m_hDevice, 0);
    EXPECT_NE(app.m_hDevice, oldMain);
    EXPECT_EQ(MainOpens(), 1);

    // Old receiver stopped and its handle closed, old main handle closed,
    // then the new handle's tool setting on before the receiver restarts.
    const int cancel = board.IndexOf(Op::CancelTaskSignal);
    ASSERT_GE(cancel, 0);
    const int closeSignal = board.IndexOf(Op::CloseIPDev, cancel);
    ASSERT_GE(closeSignal, 0);
    EXPECT_EQ(board.Calls()[size_t(closeSignal)].args.at(0), oldSignal);
    // The + 1 skips the signal handle's own CloseIPDev, because both steps search for the same op.
    const int closeMain = board.IndexOf(Op::CloseIPDev, closeSignal + 1);
    ASSERT_GE(closeMain, 0);
    EXPECT_EQ(board.Calls()[size_t(closeMain)].args.at(0), oldMain);
    const int open = board.IndexOf(Op::OpenIPDev, closeMain);
    const int tool = board.IndexOf(Op::SetConfigType, open);
    ASSERT_GE(tool, 0);
    EXPECT_EQ(board.Calls()[size_t(tool)].Text(),
        "SetConfigType(" + std::to_string(app.m_hDevice) + ",2,1,0,0)");
    // The receiver's own OpenIPDev must come after the tool setting on the new main handle.
    EXPECT_GT(board.IndexOf(Op::OpenIPDev, tool), tool) << "the receiver's open comes last";
    ExpectReceiverRestarted();
    EXPECT_FALSE(Closed());
}

TEST_F(RecoveryTest, BoardBackDuringTheWaitStillWaitsTheFullTicksThenRetriesOnce)
{
    // The board returns at tick 10, yet the dialog still runs all 100 ticks; only then is one more
    // main open tried.
    ReconnectDialogWatcher watcher(ReconnectDialogWatcher::Action::Wait, [&](int tick) {
        if (tick >= 10)
            board.SetDown(false);
    });
    GoDownAndRecover([](const MessageRecord&) { return MessageAnswer::Yes; });

    ASSERT_TRUE(watcher.Seen());
    EXPECT_EQ(watcher.TicksAtEnd(), 100);
    EXPECT_EQ(watcher.ProgressAtEnd(), 100);
    EXPECT_EQ(MainOpens(), 2) << "one open, the wait, one retry";
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(app.m_bBoardDown, 0);
    EXPECT_GT(app.m_hDevice, 0);
    ExpectReceiverRestarted();
    EXPECT_FALSE(Closed());
}

TEST_F(RecoveryTest, StillDownAfterTheWaitReportsTheRetrysErrorAndCloses)
{
    // The first open fails for another reason than the retry: the report
    // must explain the retry.
    board.FailNext(Op::OpenIPDev, KMERR_DRIVER);
    ReconnectDialogWatcher watcher(ReconnectDialogWatcher::Action::Wait);
    GoDownAndRecover([](const MessageRecord&) { return MessageAnswer::Yes; });

    EXPECT_EQ(watcher.TicksAtEnd(), 100);
    EXPECT_EQ(MainOpens(), 2);
    ASSERT_EQ(boxes.size(), 2u);
    // The second box names the failing call in brackets, followed by string 149. It reports the
    // retry's failure, not the KMERR_DRIVER of the first open.
    EXPECT_EQ(boxes[1].text, "[ OpenIPDev ]\n" + res::LoadString(149));
    EXPECT_EQ(boxes[1].icon, MessageIcon::Error);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Closed(); }, kWait));
    EXPECT_EQ(app.m_bBoardDown, 1);
    // After the failed retry no main handle is held.
    EXPECT_EQ(app.m_hDevice, 0);
    EXPECT_EQ(board.CountOf(Op::SetConfigType), 0);
}

TEST_F(RecoveryTest, CancelledWaitDoesNotRetryAndCloses)
{
    for (auto action :
        { ReconnectDialogWatcher::Action::ClickCancel, ReconnectDialogWatcher::Action::PressEsc }) {
        SCOPED_TRACE(action == ReconnectDialogWatcher::Action::PressEsc ? "Esc" : "Cancel");
        if (action == ReconnectDialogWatcher::Action::PressEsc) {
            // A fresh program for the second way.
            TearDown();
            boxes.clear();
            board.SetDown(false);
            SetUp();
        }
        ReconnectDialogWatcher watcher(action);
        GoDownAndRecover([](const MessageRecord&) { return MessageAnswer::Yes; });

        ASSERT_TRUE(watcher.Seen());
        EXPECT_LT(watcher.TicksAtEnd(), 100);
        // Cancel and Esc both end the dialog with result 0.
        EXPECT_EQ(watcher.ResultAtEnd(), 0);
        // Only the open made before the wait; a cancelled wait makes no retry.
        EXPECT_EQ(MainOpens(), 1);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, "[ OpenIPDev ]\n" + res::LoadString(149));
        EXPECT_TRUE(ProcessEventsUntil([&] { return Closed(); }, kWait));
        EXPECT_EQ(app.m_bBoardDown, 1);
    }
}

TEST_F(RecoveryTest, ReceiverOpenFailingOnRestartShows131AndCloses)
{
    // A second main handle, opened while the board is up, for the recovery's
    // open to return; the receiver's open after it fails.
    const int32_t newMain = board.OpenIPDev(0, KM_OPEN_MAIN);
    ASSERT_GT(newMain, 0);
    GoDownAndRecover([&](const MessageRecord& box) {
        if (IsAskReconnect(box)) {
            board.SetDown(false);
            // These two are queued in this order: the recovery's main open returns newMain, and
            // the receiver's open after it fails.
            board.ReturnNext(Op::OpenIPDev, newMain);
            board.FailNext(Op::OpenIPDev, KMERR_DRIVER);
            return MessageAnswer::Yes;
        }
        // Every other box, here the error report, is answered with OK.
        return MessageAnswer::Ok;
    });

    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, res::LoadString(131));
    EXPECT_EQ(boxes[1].icon, MessageIcon::Error);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Closed(); }, kWait));
    EXPECT_EQ(app.m_bBoardDown, 1);
    EXPECT_EQ(app.m_hDevice, newMain) << "the new main handle stays open until shutdown";
    // The receiver was not started again.
    EXPECT_FALSE(g_SignalThread.hThread);
}

} // namespace

namespace {

// A close requested by a signal just before the board went down is carried
// out by the wait's modal loop; the board comes back, but no receiver is
// started for a window that has gone.
TEST_F(RecoveryTest, CloseCarriedOutDuringTheWaitStartsNoReceiver)
{
    // Raises a signal and then polls for up to kWait until one ReciveTaskSignal is logged since
    // the calls were cleared. That shows the receiver has posted the signal and is waiting again,
    // all before the board goes down.
    ASSERT_GT(board.Raise(1, 0), 0);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (board.CountOf(Op::ReciveTaskSignal) < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(board.CountOf(Op::ReciveTaskSignal), 1) << "the close signal is posted";

    ReconnectDialogWatcher watcher(ReconnectDialogWatcher::Action::Wait, [&](int tick) {
        if (tick >= 10)
            board.SetDown(false);
    });
    // The responder is set here rather than through GoDownAndRecover, because this run must handle
    // two posts: the earlier signal and the system-down.
    platform::ScopedMessageResponder responder([&](const MessageRecord& box) {
        boxes.push_back(box);
        return MessageAnswer::Yes;
    });
    board.SetDown(true);
    // Both dispatches must have returned, including the modal loops they ran.
    ASSERT_TRUE(ProcessEventsUntil([&] { return sink->Handled() == 2; }, kWait));
    QCoreApplication::processEvents();

    ASSERT_TRUE(watcher.Seen());
    EXPECT_TRUE(Closed());
    EXPECT_EQ(boxes.size(), 1u) << "no message 131";
    // The first open and the retry after the full wait; a total of two OpenIPDev calls shows that
    // no receiver open followed.
    EXPECT_EQ(MainOpens(), 2);
    EXPECT_FALSE(g_SignalThread.hThread);
    EXPECT_EQ(board.CountOf(Op::OpenIPDev), 2) << "no receiver open";
    EXPECT_EQ(app.m_bBoardDown, 0) << "connected again: shutdown switches the tool off";
}

} // namespace
