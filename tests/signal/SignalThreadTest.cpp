/*
 * Tests StartSignalThread and StopSignalThread against a FakeBoard installed through ScopedDevice.
 * The fake logs calls as text, scripts which opens succeed and queues what each wait returns. The
 * tests check the shared g_SignalThread block, the sequence of logged calls, and the posts that
 * reach a TaskSignalSink without a view. Each test starts from a zeroed block, and the fixture's
 * destructor stops any receiver still running.
 */
#include "FakeBoard.h"
#include "TaskSignalSink.h"

#include "signal/SignalThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <thread>

namespace {

// Appears in the fake's log text, as in "OpenIPDev 3 signal -> 500".
constexpr int32_t kBoard = 3;

bool Contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Whether the receiver has ended on its own after `waits` waits: it does not
// come back to wait within a generous moment.
bool ReceiverEndedAfter(FakeBoard& board, int waits)
{
    // Gives a receiver that would wait again the time to reach its next wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A time-out of 0 only checks whether a further wait has already begun. With waits equal to 1,
    // true means exactly one wait was entered and no second one followed.
    return board.WaitCount() == waits && !board.WaitForWaits(waits + 1, 0);
}

class SignalThreadTest : public testing::Test {
protected:
    // The block is global and a second start is refused while it holds a thread, so each test
    // starts from a zeroed block.
    SignalThreadTest() { g_SignalThread = SignalThreadBlock {}; }
    // Stopping in the destructor body joins the receiver before the board and the sink members are
    // destroyed.
    ~SignalThreadTest() override { StopSignalThread(); }

    FakeBoard board;
    ScopedDevice device { board };
    TaskSignalSink view;
};

TEST_F(SignalThreadTest, StartOpensItsOwnHandleAndStopClosesIt)
{
    ASSERT_EQ(StartSignalThread(kBoard, &view), 0);
    ASSERT_TRUE(g_SignalThread.hThread);
    ASSERT_TRUE(board.WaitForWaits(1));

    // The fake numbers signal handles from 500, so the receiver's first open gets 500.
    const int32_t handle = FakeBoard::kFirstSignalHandle;
    EXPECT_EQ(g_SignalThread.nBoardNo, kBoard);
    EXPECT_EQ(g_SignalThread.hWnd, &view);
    EXPECT_EQ(g_SignalThread.uMsg, 32868u);
    EXPECT_EQ(g_SignalThread.hDevice, handle);
    EXPECT_EQ(g_SignalThread.nChannel, 9);
    EXPECT_TRUE(Contains(board.Calls(), "OpenIPDev 3 signal -> 500"));
    EXPECT_TRUE(Contains(board.Calls(), "ResetTaskSignal 500 9 0"));
    // A second start returns -1 and leaves the running receiver's handle in place.
    EXPECT_EQ(StartSignalThread(kBoard, &view), -1) << "one receiver at a time";
    EXPECT_EQ(g_SignalThread.hDevice, handle);

    EXPECT_EQ(StopSignalThread(), 0);
    EXPECT_FALSE(g_SignalThread.hThread);
    EXPECT_EQ(board.OpenHandleCount(), 0);
    const auto calls = board.Calls();
    // The close is searched for from the cancel onward, so it must be logged after the cancel.
    const auto cancel = std::find(calls.begin(), calls.end(), "CancelTaskSignal 500 9 0");
    ASSERT_NE(cancel, calls.end());
    EXPECT_NE(std::find(cancel, calls.end(), "CloseIPDev 500"), calls.end())
        << "the handle is closed after the cancel and the join";
}

TEST_F(SignalThreadTest, StartFailsWhenItsOpenFails)
{
    // A scripted failure makes the open return 0, as the logged "-> 0" shows.
    board.ScriptSignalOpens({ false });
    EXPECT_EQ(StartSignalThread(kBoard, &view), -1);
    EXPECT_FALSE(g_SignalThread.hThread);
    EXPECT_EQ(g_SignalThread.hDevice, 0);
    EXPECT_EQ(board.Calls(), std::vector<std::string> { "OpenIPDev 3 signal -> 0" });
}

TEST_F(SignalThreadTest, StartFailsWhenTheThreadCannotBeCreated)
{
    // For this scope thread creation fails, so start must close the handle it has just opened,
    // 500.
    ScopedSignalThreadCreationFailure noThreads;
    EXPECT_EQ(StartSignalThread(kBoard, &view), -1);
    EXPECT_FALSE(g_SignalThread.hThread);
    EXPECT_EQ(board.OpenHandleCount(), 0) << "the thread's handle is closed again";
    EXPECT_TRUE(Contains(board.Calls(), "CloseIPDev 500"));
}

TEST_F(SignalThreadTest, StopWithNothingRunningDoesNothing)
{
    EXPECT_EQ(StopSignalThread(), 0);
    // No call at all reaches the board.
    EXPECT_TRUE(board.Calls().empty());
}

TEST_F(SignalThreadTest, RecordWithNothingSetPostsNothingAndTheThreadWaitsAgain)
{
    ASSERT_EQ(StartSignalThread(kBoard, &view), 0);
    // A zeroed record has no cancel, down or count set. The receiver posts nothing and enters a
    // second wait.
    board.QueueRecord(TaskSignalRecord {});
    ASSERT_TRUE(board.WaitForWaits(2));
    board.QueueRecord(FakeBoard::Signal(7, 2, 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.Posts().empty(); }));
    // The third wait shows that the receiver has moved past the signal it posted.
    ASSERT_TRUE(board.WaitForWaits(3));
    QCoreApplication::processEvents();

    ASSERT_EQ(view.Posts().size(), 1u);
    EXPECT_EQ(view.Posts()[0].lParam, TASKSIGNAL_RECEIVED);
    EXPECT_EQ(view.Posts()[0].record.nSignalNo, 7);
}

// Cancel is tested before system-down, and system-down before a signal; a
// failing wait ends the thread in silence.
TEST_F(SignalThreadTest, EndsOnCancelDownOrFailedWaitInThatOrder)
{
    struct Case {
        const char* name;
        int32_t nCancel, nDown, nCount;
        bool waitFails;
        std::vector<intptr_t> posts;
    };
    // The first case has all three flags set but posts nothing, because cancel is checked first.
    // "down and a signal" posts only SYSTEMDOWN, not RECEIVED.
    const Case cases[] = {
        { "cancel, down and a signal", 1, 1, 1, false, {} },
        { "cancel alone", 1, 0, 0, false, {} },
        { "down and a signal", 0, 1, 1, false, { TASKSIGNAL_SYSTEMDOWN } },
        { "down alone", 0, 1, 0, false, { TASKSIGNAL_SYSTEMDOWN } },
        { "failing wait", 0, 0, 1, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own board, device and sink, because the receiver in each case ends
        // with a record still queued.
        FakeBoard caseBoard;
        ScopedDevice caseDevice(caseBoard);
        TaskSignalSink sink;
        g_SignalThread = SignalThreadBlock {};
        ASSERT_EQ(StartSignalThread(kBoard, &sink), 0);

        if (c.waitFails) {
            caseBoard.QueueWaitFailure();
        } else {
            TaskSignalRecord record = FakeBoard::Signal(11, 2, 1);
            record.nCancel = c.nCancel;
            record.nDown = c.nDown;
            record.nCount = c.nCount;
            caseBoard.QueueRecord(record);
        }
        // This record left in the queue (QueuedDeliveries of 1) shows the receiver ended after its
        // first wait.
        caseBoard.QueueRecord(FakeBoard::Signal(12, 2, 1)); // never taken

        // The result is ignored: in a case with no posts this returns at once, and
        // ReceiverEndedAfter does the real check.
        ProcessEventsUntil([&] { return sink.Posts().size() >= c.posts.size(); });
        EXPECT_TRUE(ReceiverEndedAfter(caseBoard, 1));
        QCoreApplication::processEvents();

        std::vector<intptr_t> posted;
        for (const auto& post : sink.Posts())
            posted.push_back(post.lParam);
        EXPECT_EQ(posted, c.posts);
        EXPECT_EQ(caseBoard.QueuedDeliveries(), 1u);
        EXPECT_TRUE(g_SignalThread.hThread) << "stays set until the GUI stops the thread";

        // The stop still cancels, joins at once and closes the handle.
        EXPECT_EQ(StopSignalThread(), 0);
        EXPECT_EQ(caseBoard.OpenHandleCount(), 0);
    }
}

// The record in the block is refilled as soon as the receiver has posted;
// every post must still carry the signal it was made for.
TEST_F(SignalThreadTest, EveryPostCarriesItsOwnRecord)
{
    // All 2000 records are queued before the start, so the receiver posts them back to back and
    // refills the block as fast as it can.
    constexpr int kSignals = 2000;
    for (int i = 1; i <= kSignals; ++i)
        board.QueueRecord(FakeBoard::Signal(i, 0, 1000 + i));
    ASSERT_EQ(StartSignalThread(kBoard, &view), 0);
    // One wait per record plus the one it then blocks in, which is 2001; the time-out is raised to
    // 30 s for this many.
    ASSERT_TRUE(board.WaitForWaits(kSignals + 1, 30000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return view.Posts().size() == kSignals; }));

    for (int i = 0; i < kSignals; ++i) {
        const auto& record = view.Posts()[static_cast<size_t>(i)].record;
        // ASSERT stops at the first wrong record instead of reporting up to 2000 failures.
        ASSERT_EQ(record.nSignalNo, i + 1);
        ASSERT_EQ(record.nParam, 1000 + i + 1);
    }
}

} // namespace
