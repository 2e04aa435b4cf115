/*
 * Checks what ExitInstance does when the program ends. After a normal start it sends SetConfigType
 * to switch the tool off, then closes the device handle. It clears the handle and the signal
 * thread, and it saves the per-board settings. With the board marked down, no SetConfigType is
 * sent, but the handle is still closed and the settings saved. A second start after exit checks
 * that the single-instance guard is released.
 */
#include "AppFixture.h"

#include "frame/CMainFrame.h"
#include "signal/SignalThread.h"

namespace {

using kmsim::Op;

class ShutdownTest : public AppFixture { };

TEST_F(ShutdownTest, NormalExitSwitchesTheToolOffBeforeClosingAndSaves)
{
    ASSERT_TRUE(Start({}));
    const int32_t handle = m_app->m_hDevice;
    m_app->MainFrame()->move(120, 80);
    // Cleared so the index searches below see only calls made during shutdown.
    m_board->ClearCalls();
    m_app->PostCloseToMainWindow();
    // The close is posted, so it reaches the main window only once pending events are processed.
    QApplication::processEvents();
    m_app->ExitInstance();

    const auto calls = m_board->Calls();
    const int off = m_board->IndexOf(Op::SetConfigType);
    ASSERT_GE(off, 0);
    EXPECT_EQ(calls[static_cast<std::size_t>(off)].Text(),
        "SetConfigType(" + std::to_string(handle) + ",2,0,0,0)");
    // The search starts at the SetConfigType index, so a close found here comes after the tool was
    // switched off.
    const int close = m_board->IndexOf(Op::CloseIPDev, off);
    ASSERT_GT(close, off);
    EXPECT_EQ(calls[static_cast<std::size_t>(close)].args[0], handle);
    EXPECT_EQ(m_app->m_hDevice, 0);
    EXPECT_FALSE(g_SignalThread.hThread);

    auto written = BoardKey(0);
    ASSERT_TRUE(written);
    EXPECT_EQ(static_cast<int32_t>(written->QueryDword("sx").value()), m_app->m_nSx);
    EXPECT_EQ(static_cast<int32_t>(written->QueryDword("sy").value()), m_app->m_nSy);
    EXPECT_TRUE(written->QueryDword("bmp_automnum"));
}

TEST_F(ShutdownTest, ABoardThatIsDownGetsNothingButSettingsAreSaved)
{
    ASSERT_TRUE(Start({}));
    // With m_bBoardDown set, ExitInstance must skip SetConfigType entirely.
    m_app->m_bBoardDown = 1;
    const int32_t handle = m_app->m_hDevice;
    m_board->ClearCalls();
    m_app->ExitInstance();
    EXPECT_EQ(m_board->CountOf(Op::SetConfigType), 0);
    // The main handle is closed last (the receiver's own handle may close
    // before it, with the window).
    const auto closes = m_board->CallsOf(Op::CloseIPDev);
    ASSERT_FALSE(closes.empty());
    EXPECT_EQ(closes.back().args[0], handle);
    EXPECT_TRUE(BoardKey(0));
}

TEST_F(ShutdownTest, ExitReleasesTheGuardForTheNextCopy)
{
    ASSERT_TRUE(Start({}));
    m_app->ExitInstance();
    m_app = std::make_unique<CTarvoApp>();
    // This second Start succeeds only if the first ExitInstance released the single-instance
    // guard.
    ASSERT_TRUE(Start({}));
    m_app->ExitInstance();
}

} // namespace
