/*
 * Tests the reconnect dialog on its own. The fixture sets the static tick interval to 1 ms, so a
 * full wait of 100 ticks ends quickly. In each case a ReconnectDialogWatcher acts from inside the
 * dialog's modal loop, either waiting, clicking Cancel or pressing Esc. The test then checks the
 * result, the progress bar's range and how far the ticks got.
 */
#include "ReconnectDialogWatcher.h"

#include "signal/ReConnectDialog.h"

#include <gtest/gtest.h>

#include <QProgressBar>

namespace {

class ReConnectDialogTest : public testing::Test {
protected:
    ReConnectDialogTest() { ReConnectDialog::SetTickInterval(std::chrono::milliseconds(1)); }
    ~ReConnectDialogTest() override
    {
        // The interval is static, so it is set back to 100 ms here; otherwise the 1 ms value would
        // carry over into later tests.
        ReConnectDialog::SetTickInterval(std::chrono::milliseconds(100));
    }
};

TEST_F(ReConnectDialogTest, IsBuiltFromItsTemplate)
{
    ReConnectDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("再接続"));
    ASSERT_NE(dialog.ProgressBar(), nullptr);
    EXPECT_EQ(ReConnectDialog::TickInterval(), std::chrono::milliseconds(1));
}

// Only the timer ends the wait with OK, after all its ticks; Cancel and Esc
// end it at once.
TEST_F(ReConnectDialogTest, EndsWithOkAfterTheTicksOrCancelAtOnce)
{
    using Action = ReconnectDialogWatcher::Action;
    const struct {
        const char* name;
        Action action;
        int result;
    } cases[] = {
        { "wait", Action::Wait, ReConnectDialog::IDOK },
        { "cancel button", Action::ClickCancel, ReConnectDialog::IDCANCEL },
        { "Esc", Action::PressEsc, ReConnectDialog::IDCANCEL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The watcher is built before DoModal so that its zero-interval timer is already running
        // and fires inside the dialog's modal loop.
        ReconnectDialogWatcher watcher(c.action);
        ReConnectDialog dialog;
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.ProgressBar()->minimum(), 0);
        EXPECT_EQ(dialog.ProgressBar()->maximum(), 100);
        if (c.result == ReConnectDialog::IDOK) {
            EXPECT_EQ(dialog.TickCount(), 100);
            EXPECT_EQ(dialog.ProgressBar()->value(), 100);
        } else {
            // Cancel and Esc stop the count short of 100; the bar's value is not checked on this
            // path.
            EXPECT_LT(dialog.TickCount(), 100);
        }
    }
}

} // namespace
