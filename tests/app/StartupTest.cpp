/*
 * Checks startup through the fixture's Start, whose arguments are board, type, width, height and
 * event name. Each failure path runs with a fresh app. It must show at most one error box, set the
 * launcher's event at most once, leave m_bStartupIncomplete at 1, and save no settings after
 * ExitInstance. Successful starts are split into launcher starts and starts by hand. A launcher
 * start passes an event, reads only the position and leaves the tool setting alone. A start by
 * hand switches the tool setting on and loads all settings. Board choice, the board dialog,
 * language, posted closes and a full run ended by the board's close signal are covered too.
 */
#include "AppFixture.h"
#include "DialogDriver.h"

#include "app/CSetBrdNoDlg.h"
#include "frame/CMainFrame.h"
#include "platform/SingleInstanceGuard.h"
#include "res/Strings.h"
#include "signal/SignalThread.h"

#include <QComboBox>

namespace {

using kmsim::Op;

class StartupTest : public AppFixture {
protected:
    // Nothing per-board may be stored after an early end.
    bool AnySettingsWritten() { return BoardKey(0) || BoardKey(3) || BoardKey(2) || BoardKey(5); }
};

// Every failing row: the message (if any), whether the launcher's event was
// set, and that an early end neither saves settings nor leaves the board on.
TEST_F(StartupTest, EveryFailureEndsWithItsMessageAndSetsTheEventOnce)
{
    // deviceOpened marks the case that fails only after the device was opened, so its shutdown
    // must switch the tool off and close the handle.
    struct Case {
        const char* what;
        std::vector<int32_t> boards;
        std::string board = "0";
        std::function<void()> arrange;
        std::string message; // empty: no box
        bool eventSet = true;
        bool deviceOpened = false;
    };
    // Fields after the arrange step default to a set event and no opened device. The first case
    // sets eventSet false because the event name it passes cannot be opened.
    const Case cases[] = {
        { "event cannot be opened", { 0 }, "0", [] {}, "ツールの初期化に失敗しました！", false },
        { "enumeration failed", { 0 }, "0",
            [this] { m_board->FailNext(Op::EnumAttachIPDev, 0x20102); },
            "[ EnumAttachIPDev ]\nＫＭユニットを認識できませんでした" },
        { "board not attached", { 0 }, "3", [] {},
            "ボード番号(#3)は装着されていません\nコマンドラインパラメータを再設定して下さい" },
        { "dialog cancelled", { 2, 5 }, "-1",
            [] { WhenDialogShows<CSetBrdNoDlg>([](CSetBrdNoDlg& d) { d.OnCancel(); }); }, "" },
        { "device not opened", { 0 }, "0", [this] { m_board->FailNext(Op::OpenIPDev, 0x2010C); },
            "[ OpenIPDev ]\nファイルタイプエラーが発生しました\n( ファイルサイズ < 256B ）" },
        { "256 colours", { 0 }, "0", [] {}, "65536色モード以上に設定してください。", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseBoards(c.boards);
        m_app = std::make_unique<CTarvoApp>();
        m_messages.clear();
        // That case passes a name for which no LauncherEvent was made.
        const bool noEvent = std::string(c.what) == "event cannot be opened";
        // Made before Start so the app can open the event by name. Count gives how many times it
        // was set.
        LauncherEvent launcher(EventName());
        ASSERT_TRUE(launcher.Valid());
        std::optional<platform::ScopedScreenDepth> depth;
        // An 8-bit screen depth makes the display check fail, which happens after the device was
        // opened.
        if (std::string(c.what) == "256 colours")
            depth.emplace(8);
        // Runs just before Start so the next matching call fails, or so the board dialog is
        // answered once it shows.
        c.arrange();

        EXPECT_FALSE(
            Start({ c.board, "0", "512", "512", noEvent ? "tarvo2-missing" : EventName() }));
        if (c.message.empty()) {
            EXPECT_TRUE(m_messages.empty());
        } else {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].text, c.message);
            EXPECT_EQ(m_messages[0].icon, platform::MessageIcon::Error);
            EXPECT_EQ(m_messages[0].buttons, platform::MessageButtons::Ok);
            EXPECT_EQ(m_messages[0].caption, "Tarvo2");
        }
        // The count is checked again after ExitInstance, so an exit that set the event a second
        // time would show up.
        EXPECT_EQ(launcher.Count(), noEvent ? 0 : 1);
        EXPECT_EQ(m_app->m_bStartupIncomplete, 1);

        // Cleared so only calls made during ExitInstance are counted.
        m_board->ClearCalls();
        m_app->ExitInstance();
        EXPECT_EQ(launcher.Count(), noEvent ? 0 : 1);
        EXPECT_FALSE(AnySettingsWritten());
        if (c.deviceOpened) {
            // The display check comes after the open: the tool setting goes
            // off and the handle is closed, in that order.
            const int off = m_board->IndexOf(Op::SetConfigType);
            ASSERT_GE(off, 0);
            EXPECT_EQ(m_board->Calls()[static_cast<std::size_t>(off)].args[2], KM_TOOL_OFF);
            EXPECT_GT(m_board->IndexOf(Op::CloseIPDev), off);
        } else {
            EXPECT_EQ(m_board->CountOf(Op::SetConfigType), 0);
            EXPECT_EQ(m_board->CountOf(Op::CloseIPDev), 0);
        }
    }
}

TEST_F(StartupTest, ASecondCopyForTheBoardEndsQuietly)
{
    // Taking the guard for board 0 first makes Start find another copy already running.
    auto firstCopy = platform::SingleInstanceGuard::Create("TarvoMutex0");
    ASSERT_TRUE(firstCopy && !firstCopy->AlreadyExists());
    LauncherEvent launcher(EventName());

    EXPECT_FALSE(Start({ "0", "0", "512", "512", EventName() }));
    EXPECT_TRUE(m_messages.empty());
    // The launcher is still told, but no box is shown and no device is opened or switched.
    EXPECT_EQ(launcher.Count(), 1);
    m_app->ExitInstance();

    EXPECT_EQ(m_board->CountOf(Op::OpenIPDev), 0);
    EXPECT_EQ(m_board->CountOf(Op::SetConfigType), 0);
    EXPECT_EQ(m_board->CountOf(Op::CloseIPDev), 0);
    EXPECT_FALSE(AnySettingsWritten());
    // The first copy still holds its guard.
    EXPECT_TRUE(platform::SingleInstanceGuard::Create("TarvoMutex0")->AlreadyExists());
}

TEST_F(StartupTest, LauncherStartSetsTheEventAndLeavesTheToolSettingToIt)
{
    // Without an installation nothing per-board is read, so Install comes before the start.
    Install();
    auto stored = platform::RegistryKey::Create(
        platform::RegistryRoot::LocalMachine, platform::settings::BoardKey(0));
    stored->SetDword("sx", 40);
    stored->SetDword("xlng", 1024);
    stored->SetDword("bmp_save", 0);
    LauncherEvent launcher(EventName());

    // Type 1 and an event name make this a launcher start. Width 640 and height 0 come from the
    // arguments.
    ASSERT_TRUE(Start({ "0", "1", "640", "0", EventName() }));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(launcher.Count(), 1);
    EXPECT_EQ(m_app->m_bStartupIncomplete, 0);
    EXPECT_GT(m_app->m_hDevice, 0);
    EXPECT_EQ(m_app->m_nBoardNo, 0);
    EXPECT_EQ(m_app->m_nType, 1);
    // sx 40 is read from the store. xlng 1024 and bmp_save 0 are not, because a launcher start
    // loads the position only.
    EXPECT_EQ(m_app->m_nSx, 40);
    // Only the position is read: the sizes stay the launcher's, 0 included.
    EXPECT_EQ(m_app->m_nXLng, 640);
    EXPECT_EQ(m_app->m_nYLng, 0);
    EXPECT_EQ(m_app->m_nBmpSave, 1);
    // No SetConfigType: the tool setting is left to the launcher.
    EXPECT_EQ(m_board->CountOf(Op::SetConfigType), 0);
    ASSERT_NE(m_app->MainFrame(), nullptr);
    EXPECT_TRUE(m_app->MainFrame()->isVisible());
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), QStringLiteral("Tarvo2"));
    EXPECT_NE(m_app->m_pView, nullptr);

    const auto opens = m_board->CallsOf(Op::OpenIPDev);
    ASSERT_FALSE(opens.empty());
    // The main open is for board 0 with KM_OPEN_MAIN.
    EXPECT_EQ(opens[0].args, (std::vector<int64_t> { 0, KM_OPEN_MAIN }));
    m_app->ExitInstance();
    EXPECT_EQ(launcher.Count(), 1);
}

TEST_F(StartupTest, StartByHandSwitchesTheToolSettingOnAndLoadsEverything)
{
    Install();
    auto stored = platform::RegistryKey::Create(
        platform::RegistryRoot::LocalMachine, platform::settings::BoardKey(0));
    stored->SetDword("xlng", 1024);
    stored->SetDword("bmp_save", 0);

    // No arguments means a start by hand, which does a full load, so the stored xlng 1024 and
    // bmp_save 0 are taken.
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(m_app->m_nXLng, 1024);
    EXPECT_EQ(m_app->m_nBmpSave, 0);
    const auto config = CallTexts(Op::SetConfigType);
    ASSERT_EQ(config.size(), 1u);
    // The third argument is 1 here, while at shutdown it is 0 and compared with KM_TOOL_OFF.
    EXPECT_EQ(config[0], "SetConfigType(" + std::to_string(m_app->m_hDevice) + ",2,1,0,0)");
    m_app->ExitInstance();
}

TEST_F(StartupTest, ArgumentsThatFailTheirTestsStartAsByHand)
{
    struct Case {
        std::vector<int32_t> boards;
        std::vector<std::string> arguments;
        int32_t board;
        std::string title;
    };
    const std::string tooLong(256, 'e');
    // None of these lists gives a usable event name, so each start counts as by hand: type stays 0
    // and SetConfigType is sent once. When a board argument is read, no digits give board 0 and 16
    // counts as not given. The title names the board only when more than one board is fitted.
    const Case cases[] = {
        { { 0 }, { "3" }, 0, "Tarvo2" }, // a lone argument is ignored
        { { 0 }, { "x", "0" }, 0, "Tarvo2" }, // no digits: board 0
        { { 0 }, { "16", "0" }, 0, "Tarvo2" }, // out of range: not given
        { { 0 }, { "0", "3", "0", "0" }, 0, "Tarvo2" },
        { { 0 }, { "0", "0", "1", "1", tooLong }, 0, "Tarvo2" },
        { { 0, 5 }, { "5", "0" }, 5, "Tarvo2 [BOARD#5]" }, // given: no dialog
        { { 5 }, { "5", "0" }, 5, "Tarvo2" }, // one board: plain title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        UseBoards(c.boards);
        // A fresh app per case, so the previous case's board and title do not carry over.
        m_app = std::make_unique<CTarvoApp>();
        ASSERT_TRUE(Start(c.arguments));
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_app->m_nBoardNo, c.board);
        EXPECT_EQ(m_app->m_nType, 0);
        EXPECT_EQ(m_app->MainFrame()->windowTitle().toStdString(), c.title);
        EXPECT_EQ(m_app->m_szEventName[0], '\0');
        // Started by hand: the program switches the tool setting on itself.
        EXPECT_EQ(m_board->CountOf(Op::SetConfigType), 1);
        m_app->ExitInstance();
    }
}

TEST_F(StartupTest, SeveralBoardsAndNoNumberAskTheUser)
{
    UseBoards({ 2, 5 });
    std::vector<std::string> listed;
    // Queued before Start because the dialog runs its modal loop inside Start. The callback picks
    // entry 1, which is board 5.
    WhenDialogShows<CSetBrdNoDlg>([&listed](CSetBrdNoDlg& dialog) {
        for (int i = 0; i < dialog.m_cbBoard->count(); ++i)
            listed.push_back(dialog.m_cbBoard->itemText(i).toStdString());
        dialog.m_cbBoard->setCurrentIndex(1);
        dialog.OnOK();
    });
    ASSERT_TRUE(Start({}));
    // The dialog lists only fitted boards, in their order.
    EXPECT_EQ(listed, (std::vector<std::string> { "ボード#2", "ボード#5" }));
    EXPECT_EQ(m_app->m_nBoardNo, 5);
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), QStringLiteral("Tarvo2 [BOARD#5]"));
    m_app->ExitInstance();
}

TEST_F(StartupTest, EnglishWhenTheSettingsAskForIt)
{
    // Lang 1 selects English. Board 3 is not fitted, so the box comes up in English.
    MachineToolKey().SetDword("Lang", 1);
    EXPECT_FALSE(Start({ "3", "0" }));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text,
        "Board number (#3) is not fitted\nPlease set the command-line parameters again");
    m_app->ExitInstance();

    for (uint32_t lang : { 0u, 2u }) {
        // The English module stays active after the first start, so the built-in one is restored
        // for each pass.
        res::SetActiveModule(res::BuiltInModule());
        MachineToolKey().SetDword("Lang", lang);
        m_app = std::make_unique<CTarvoApp>();
        m_messages.clear();
        EXPECT_FALSE(Start({ "3", "0" }));
        ASSERT_EQ(m_messages.size(), 1u);
        // Lang 0 and 2 both give the built-in text: string 139 formatted with board number 3.
        EXPECT_EQ(m_messages[0].text, res::FormatString(139, 3));
        m_app->ExitInstance();
    }
}

TEST_F(StartupTest, PostedCloseReachesTheMainWindowLater)
{
    // With no main window yet, the posted close must have no effect and must not fail.
    m_app->PostCloseToMainWindow(); // no window yet: goes nowhere
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = m_app->MainFrame();
    m_app->PostCloseToMainWindow();
    // Still visible, because the posted close has not been delivered yet.
    EXPECT_TRUE(frame->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    m_app->ExitInstance();
}

} // namespace

namespace {

using kmsim::Op;

class RunTest : public AppFixture { };

TEST_F(RunTest, AReceiverThatCannotStartStillLetsTheProgramRun)
{
    LauncherEvent launcher(EventName());
    {
        // Thread creation fails only inside this scope, and Start must succeed all the same.
        ScopedSignalThreadCreationFailure noThreads;
        ASSERT_TRUE(Start({ "0", "0", "512", "512", EventName() }));
    }
    ASSERT_EQ(m_messages.size(), 1u);
    // The receiver failure shows the same text as an event that cannot be opened, but startup
    // completes and the window shows.
    EXPECT_EQ(m_messages[0].text, "ツールの初期化に失敗しました！");
    EXPECT_EQ(launcher.Count(), 1);
    EXPECT_TRUE(m_app->MainFrame()->isVisible());
    EXPECT_EQ(m_app->m_bStartupIncomplete, 0);
    m_app->ExitInstance();
}

// The whole life: start, serve the board until it asks the program to
// close, then shut down in order.
TEST_F(RunTest, TheBoardsCloseCommandEndsTheRun)
{
    Install();
    ASSERT_TRUE(Start({}));
    // Waits until the receiver is listening, so the signal raised next is not missed.
    ASSERT_TRUE(m_board->WaitForReceivers(1, std::chrono::seconds(5)));
    // Raise returns a positive id that is later used to wait for the program's answer.
    const int32_t signal = m_board->Raise(1, 0);
    ASSERT_GT(signal, 0);
    // Run returns 0 once the board's close request has destroyed the main frame and the view.
    EXPECT_EQ(m_app->Run(), 0);
    EXPECT_EQ(m_app->MainFrame(), nullptr);
    EXPECT_EQ(m_app->m_pView, nullptr);
    // The program must have answered the close signal it acted on.
    EXPECT_TRUE(m_board->WaitAnswer(signal, std::chrono::seconds(1)).has_value());

    m_board->ClearCalls();
    // Even after the board ended the run, shutdown switches the tool off before closing the
    // handle.
    EXPECT_EQ(m_app->ExitInstance(), 0);
    const int off = m_board->IndexOf(Op::SetConfigType);
    ASSERT_GE(off, 0);
    EXPECT_GT(m_board->IndexOf(Op::CloseIPDev, off), off);
    EXPECT_TRUE(BoardKey(0));
}

} // namespace
