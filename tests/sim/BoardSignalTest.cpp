// The board's signal channel when a receiver's reply cannot be sent: the
// daemon takes the outcome out of the board, fails to write it, and hands
// it back.

#include "board/Board.h"

#include <gtest/gtest.h>

#include <optional>

using kmsim::Board;
using kmsim::WaitOutcome;

namespace {

constexpr int32_t kGone = 1; // the receiver that vanished
constexpr int32_t kNext = 2;

// A wake that finds the receiver's socket closed.
bool Unreachable(const WaitOutcome&)
{
    return false;
}

TEST(BoardSignalTest, SignalThatNeverReachedItsReceiverGoesToTheNextOne)
{
    const struct {
        const char* name;
        bool nextAlreadyWaits;
        bool downInBetween;
    } cases[] = {
        { "next receiver comes later", false, false },
        { "next receiver already waits", true, false },
        { "board went down meanwhile", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board(0);
        ASSERT_EQ(board.Open(kGone, KM_OPEN_SIGNAL), 0u);
        ASSERT_EQ(board.Open(kNext, KM_OPEN_SIGNAL), 0u);
        std::optional<WaitOutcome> ready;
        ASSERT_EQ(board.BeginWait(kGone, KM_SIGNAL_CHANNEL, Unreachable, ready), 0u);
        ASSERT_FALSE(ready);

        int answers = 0;
        bool toldDown = false;
        int32_t signalNo = 0;
        ASSERT_EQ(board.Raise(
                      0, 3,
                      [&](const kmsim::SignalAnswer& answer) {
                          ++answers;
                          toldDown = answer.boardDown;
                      },
                      signalNo),
            0u);
        if (c.nextAlreadyWaits) {
            ASSERT_EQ(board.BeginWait(kNext, KM_SIGNAL_CHANNEL, Unreachable, ready), 0u);
            ASSERT_FALSE(ready) << "the older wait holds the signal";
        }
        const std::optional<WaitOutcome> held = board.CollectWait(kGone);
        ASSERT_TRUE(held);
        ASSERT_EQ(held->signalNo, signalNo);
        if (c.downInBetween) {
            board.SetDown(true);
            board.SetDown(false);
        }

        board.ReturnUndelivered(*held);
        ASSERT_EQ(board.Close(kGone), 0u);

        std::optional<WaitOutcome> next;
        if (c.nextAlreadyWaits)
            next = board.CollectWait(kNext);
        else
            ASSERT_EQ(board.BeginWait(kNext, KM_SIGNAL_CHANNEL, Unreachable, next), 0u);
        if (c.downInBetween) {
            // Its raiser already heard the board went down; it must not come back.
            EXPECT_FALSE(next);
            EXPECT_EQ(board.Status().queuedSignals, 0);
            EXPECT_EQ(answers, 1);
            EXPECT_TRUE(toldDown);
            continue;
        }
        ASSERT_TRUE(next);
        EXPECT_EQ(next->kind, WaitOutcome::Kind::Signal);
        EXPECT_EQ(next->signalNo, signalNo);
        EXPECT_EQ(next->param, 3);
        EXPECT_EQ(board.Respond(kNext, signalNo, 0, 0), 0u);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(board.Status().queuedSignals, 0);
    }
}

} // namespace
