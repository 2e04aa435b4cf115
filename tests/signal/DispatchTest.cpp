/*
 * Calls DispatchTaskSignal directly on a CTarvoView with a FakeBoard behind ScopedDevice and
 * checks each answer the board gets. Every received signal is answered once, on the main handle,
 * with its own number and a result and code chosen by its command. Nothing is answered unless
 * lParam carries the received bit. A storm of 10000 signals through the real signal thread still
 * gives one answer per number. The constructor clears the global g_SignalThread block and the
 * destructor stops the thread, so each test starts with no receiver.
 */
#include "FakeBoard.h"
#include "TaskSignalSink.h"

#include "app/CTarvoApp.h"
#include "signal/SignalDispatch.h"
#include "signal/SignalThread.h"
#include "view/CTarvoView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <set>

namespace {

// The main handle value every answer must carry.
constexpr int32_t kMainHandle = 77;

class DispatchTest : public testing::Test {
protected:
    DispatchTest()
    {
        app.m_hDevice = kMainHandle;
        app.m_nBoardNo = 0;
        g_SignalThread = SignalThreadBlock {};
    }
    ~DispatchTest() override { StopSignalThread(); }

    long Dispatch(const TaskSignalRecord& record, intptr_t lParam)
    {
        // The record is passed by address as an integer, so it must outlive the call.
        return DispatchTaskSignal(view, reinterpret_cast<uintptr_t>(&record), lParam);
    }

    // Members are destroyed in reverse order: view, device, board, then app.
    CTarvoApp app;
    FakeBoard board;
    ScopedDevice device { board };
    CTarvoView view;
};

// Every received signal is answered once, on the main handle, with its own
// number; the result and code depend on the command.
TEST_F(DispatchTest, AnswersEachCommandOnTheMainHandle)
{
    struct Case {
        const char* name;
        int32_t command, param, bmpSave;
        int32_t result, code;
    };
    // The image fetch fails in FakeBoard, so a failed display carries this last-error code.
    constexpr int32_t kNoImage = static_cast<int32_t>(KMERR_FILE_BOARD);
    // Command 2 passes only with param 1, while 0 and 2 give -1. Close, unknown and negative
    // commands are all answered with 0.
    const Case cases[] = {
        { "image the board cannot deliver", 0, 5, 1, -1, kNoImage },
        { "same with auto-save on", 0, 5, 0, -1, kNoImage },
        { "close", 1, 0, 1, 0, 0 },
        { "check passed", 2, 1, 1, 0, 0 },
        { "check with 0", 2, 0, 1, -1, 0 },
        { "check with 2", 2, 2, 1, -1, 0 },
        { "unknown command 3", 3, 1, 1, 0, 0 },
        { "negative command", -4, 1, 1, 0, 0 },
    };
    // Pre-incremented in the loop, so the first case uses number 41 and each case its own.
    int32_t signalNo = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_nBmpSave = c.bmpSave;
        // The last error is set before every case because the failing image commands report it as
        // their code.
        board.SetLastError(KMERR_FILE_BOARD);
        const size_t before = board.AnswerCount();

        EXPECT_EQ(
            Dispatch(FakeBoard::Signal(++signalNo, c.command, c.param), TASKSIGNAL_RECEIVED), 0);

        const auto answers = board.Answers();
        ASSERT_EQ(answers.size(), before + 1);
        const auto& answer = answers.back();
        EXPECT_EQ(answer.handle, kMainHandle);
        EXPECT_EQ(answer.signalNo, signalNo);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.count, 1);
    }
}

TEST_F(DispatchTest, NoAnswerWithoutTheReceivedBit)
{
    const TaskSignalRecord record = FakeBoard::Signal(9, 2, 1);
    // None of these four values carries the received bit, so none of them is answered.
    for (intptr_t lParam :
        { intptr_t { 0 }, intptr_t { 0x100 }, intptr_t { 0x1 }, intptr_t { 0x400 } }) {
        EXPECT_EQ(Dispatch(record, lParam), 0);
    }
    EXPECT_EQ(Dispatch(record, TASKSIGNAL_RECEIVED | 0x1 | 0x400), 0) << "other bits are ignored";
    ASSERT_EQ(board.AnswerCount(), 1u);
    EXPECT_EQ(board.Answers()[0].signalNo, 9);
}

// Under a storm the receiver refills its record at once after each post; the
// answers must still carry each signal's own number and result.
TEST_F(DispatchTest, StormOfSignalsIsAnsweredOnceEachWithItsOwnNumber)
{
    constexpr int kSignals = 10000;
    TaskSignalSink sink(&view);
    ASSERT_EQ(StartSignalThread(0, &sink), 0);
    // Every third signal has param 1 and so expects result 0; the rest expect -1.
    for (int i = 1; i <= kSignals; ++i)
        board.QueueRecord(FakeBoard::Signal(i, 2, i % 3 == 0 ? 1 : 0));

    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return board.AnswerCount() >= kSignals; }, std::chrono::seconds(60)));
    // One more pass delivers any posts still queued after the last answer arrived.
    QCoreApplication::processEvents();

    const auto answers = board.Answers();
    ASSERT_EQ(answers.size(), static_cast<size_t>(kSignals));
    std::set<int32_t> seen;
    for (const auto& answer : answers) {
        ASSERT_TRUE(seen.insert(answer.signalNo).second) << "answered twice: " << answer.signalNo;
        ASSERT_EQ(answer.result, answer.signalNo % 3 == 0 ? 0 : -1) << answer.signalNo;
        ASSERT_EQ(answer.handle, kMainHandle);
    }
    // With 10000 distinct numbers, the lowest 1 and the highest 10000, the answers cover exactly
    // 1..10000.
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), kSignals);
}

} // namespace
