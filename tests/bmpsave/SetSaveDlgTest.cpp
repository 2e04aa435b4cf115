/*
 * Drives the auto-save settings dialog through its controls, as a user would, over an application
 * state set in SetUp. Open creates the dialog and calls OnInitDialog directly without running it,
 * so clicks and typed text act on live widgets. Outcomes are read from result() and the
 * application fields. The tests cover how stored values show on opening, which controls follow the
 * on/off buttons and the wrap box, the order of OK's checks and what OK stores for each switch
 * state. They also cover the Clear and Browse buttons and the start number when images are saved
 * while the dialog is open.
 */
#include "BmpSaveFixture.h"

#include "bmp/AutoSaveImage.h"
#include "bmp/FolderPrompt.h"
#include "bmp/SetSaveDlg.h"
#include "res/DialogTemplate.h"
#include "res/Strings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

#include <cstring>

namespace {

// Control identifiers passed to the dialog's Item lookup; kOk and kCancel are its closing buttons.
constexpr int kSaveOn = 1022;
constexpr int kSaveOff = 1023;
constexpr int kPath = 1024;
constexpr int kBrowse = 1025;
constexpr int kFile = 1026;
constexpr int kMaxNum = 1027;
constexpr int kStartNum = 1028;
constexpr int kClear = 1029;
constexpr int kMaxCount = 1030;
constexpr int kAutoUpdate = 1031;
constexpr int kOk = 1;
constexpr int kCancel = 2;

// Controls enabled only while auto-save is switched on; kMaxCount also needs the wrap box, as the
// tests below show.
constexpr int kDependents[]
    = { kPath, kFile, kBrowse, kMaxNum, kStartNum, kClear, kAutoUpdate, kMaxCount };

// The dialog opened over a configured application state, driven through
// its controls as a user would.
class SetSaveDlgTest : public BmpSaveFixture {
protected:
    void SetUp() override
    {
        BmpSaveFixture::SetUp();
        m_app->SetAutoSaveDir(TmpPath().c_str());
        m_app->SetAutoSaveFile("cap");
        // A save switch of 0 shows as On and 1 as Off, so the dialog opens with auto-save on,
        // wrapping off and start number 3.
        m_app->m_nBmpSave = 0;
        m_app->m_nBmpMNum = 99;
        m_app->m_nBmpCNum = 3;
        m_app->m_nBmpAutoSave = 0;
        m_app->m_nBmpAutoMNum = 100;
    }

    SetSaveDlg& Open()
    {
        m_dialog = std::make_unique<SetSaveDlg>();
        // Called instead of exec() so the test keeps control; result() stays 0 until OK accepts or
        // Cancel rejects.
        m_dialog->OnInitDialog();
        return *m_dialog;
    }

    // A wrong id, or a control of another type, gives null here.
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(m_dialog->Item(id)); }
    QAbstractButton* Button(int id) const
    {
        return qobject_cast<QAbstractButton*>(m_dialog->Item(id));
    }
    void SetText(int id, const QString& text) const { Edit(id)->setText(text); }
    void Click(int id) const { Button(id)->click(); }
    bool Accepted() const { return m_dialog->result() == QDialog::Accepted; }

    // The settings the dialog writes, to see that a refused OK wrote nothing.
    struct State {
        std::string dir, file;
        int32_t save, maxNum, nextNum, wraps, count;
        bool operator==(const State&) const = default;
    };
    State Snapshot() const
    {
        return { m_app->m_szBmpDir, m_app->m_szBmpFile, m_app->m_nBmpSave, m_app->m_nBmpMNum,
            m_app->m_nBmpCNum, m_app->m_nBmpAutoSave, m_app->m_nBmpAutoMNum };
    }

    std::unique_ptr<SetSaveDlg> m_dialog;
};

TEST_F(SetSaveDlgTest, OpensWithTheApplicationState)
{
    m_app->m_nBmpAutoSave = 1;
    m_app->m_nBmpAutoMNum = 7;
    SetSaveDlg& dialog = Open();

    EXPECT_EQ(dialog.windowTitle().toStdString(), res::LoadString(161));
    EXPECT_EQ(Edit(kPath)->text().toStdString(), TmpPath());
    EXPECT_EQ(Edit(kFile)->text(), QStringLiteral("cap"));
    EXPECT_EQ(Edit(kMaxNum)->text(), QStringLiteral("99"));
    EXPECT_EQ(Edit(kStartNum)->text(), QStringLiteral("3"));
    EXPECT_EQ(Edit(kMaxCount)->text(), QStringLiteral("7"));
    EXPECT_TRUE(Button(kSaveOn)->isChecked());
    EXPECT_FALSE(Button(kSaveOff)->isChecked());
    EXPECT_TRUE(Button(kAutoUpdate)->isChecked());
    for (const int id : kDependents)
        EXPECT_TRUE(dialog.Item(id)->isEnabled()) << id;
}

TEST_F(SetSaveDlgTest, OpenedWithAutoSaveOffDisablesTheDependentsUntilSwitchedOn)
{
    m_app->m_nBmpSave = 1;
    SetSaveDlg& dialog = Open();
    EXPECT_TRUE(Button(kSaveOff)->isChecked());
    for (const int id : kDependents)
        EXPECT_FALSE(dialog.Item(id)->isEnabled()) << id;

    // On again: everything but the count, which follows the unchecked wrap box.
    Click(kSaveOn);
    for (const int id : kDependents)
        EXPECT_EQ(dialog.Item(id)->isEnabled(), id != kMaxCount) << id;

    // Switching off and on again keeps the wrap box's state, so once it is checked the count stays
    // enabled across the toggle.
    Click(kSaveOff);
    Click(kSaveOn);
    Click(kAutoUpdate);
    EXPECT_TRUE(dialog.Item(kMaxCount)->isEnabled());
    Click(kSaveOff);
    Click(kSaveOn);
    EXPECT_TRUE(dialog.Item(kMaxCount)->isEnabled());
    Click(kAutoUpdate);
    EXPECT_FALSE(dialog.Item(kMaxCount)->isEnabled());
}

// A wrap switch of 2 from the settings store shows as the undecided state:
// not "checked" for the on switch, but a state other than unchecked for the
// box's own handler; OK without touching it keeps 2 (no wrapping).
TEST_F(SetSaveDlgTest, WrapSwitchTwoShowsUndecidedAndIsKept)
{
    m_app->m_nBmpAutoSave = 2;
    SetSaveDlg& dialog = Open();
    auto* box = qobject_cast<QCheckBox*>(dialog.Item(kAutoUpdate));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(dialog.Item(kMaxCount)->isEnabled());

    // OnSaveEnabled treats only a checked box as on and disables the count, while OnAutoUpdate
    // treats the partial state as on and enables it again.
    dialog.OnSaveEnabled();
    EXPECT_FALSE(dialog.Item(kMaxCount)->isEnabled());
    dialog.OnAutoUpdate();
    EXPECT_TRUE(dialog.Item(kMaxCount)->isEnabled());

    Click(kOk);
    EXPECT_TRUE(Accepted());
    // The untouched partial box is stored back as 2, not turned into 0 or 1.
    EXPECT_EQ(m_app->m_nBmpAutoSave, 2);
}

// One refused OK: the text typed into each field, the message id expected and the field that must
// get the focus and selection.
struct RefusedCase {
    const char* name;
    std::vector<std::pair<int, const char*>> edits; // field, text typed into it
    int message;
    int focus;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetSaveDlgRefusal : public SetSaveDlgTest,
                          public ::testing::WithParamInterface<RefusedCase> { };

// The checks of OK in their order: the first failing one speaks, focuses
// and selects its field, and nothing is applied.
TEST_P(SetSaveDlgRefusal, FirstFailingCheckKeepsTheDialogOpen)
{
    const RefusedCase& c = GetParam();
    // Taken before Open, so the final comparison covers everything OK could have written.
    const State before = Snapshot();
    Open();
    for (const auto& [id, text] : c.edits)
        SetText(id, QString::fromUtf8(text));

    Click(kOk);

    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, res::LoadString(c.message));
    EXPECT_EQ(m_messages[0].buttons, platform::MessageButtons::Ok);
    // A disabled field (the count while the wrap box is off) cannot take
    // the focus, but its text is still selected.
    if (m_dialog->Item(c.focus)->isEnabled()) {
        EXPECT_EQ(m_dialog->focusWidget(), m_dialog->Item(c.focus));
    }
    EXPECT_EQ(Edit(c.focus)->selectedText(), Edit(c.focus)->text());
    EXPECT_FALSE(Accepted());
    EXPECT_EQ(Snapshot(), before);
}

// Fields are parsed first, and a non-integer (61712) wins over everything. Then come an empty path
// (163), an empty file (162), a negative largest and then start (140), and a start above the
// largest (143, focusing the largest). Last is a count below 1 (140), refused even with the wrap
// box off. A lone blank and 4294967296 count as non-integers.
const RefusedCase kRefusedCases[] = {
    { "EmptyPath", { { kPath, "" } }, 163, kPath },
    { "EmptyPathBeforeEverythingElse",
        { { kPath, "" }, { kFile, "" }, { kMaxNum, "-1" }, { kMaxCount, "0" } }, 163, kPath },
    { "EmptyFile", { { kFile, "" } }, 162, kFile },
    { "EmptyFileBeforeNumbers", { { kFile, "" }, { kStartNum, "-1" } }, 162, kFile },
    { "NegativeLargest", { { kMaxNum, "-1" } }, 140, kMaxNum },
    { "NegativeLargestBeforeNegativeStart", { { kMaxNum, "-1" }, { kStartNum, "-1" } }, 140,
        kMaxNum },
    { "NegativeStart", { { kStartNum, "-5" } }, 140, kStartNum },
    { "StartAboveLargestFocusesTheLargest", { { kStartNum, "120" }, { kMaxNum, "99" } }, 143,
        kMaxNum },
    { "StartAboveLargestBeforeCount", { { kStartNum, "120" }, { kMaxCount, "0" } }, 143, kMaxNum },
    { "CountZeroWithWrapOff", { { kMaxCount, "0" } }, 140, kMaxCount },
    { "NegativeCount", { { kMaxCount, "-3" } }, 140, kMaxCount },
    { "LettersInStart", { { kStartNum, "12a" } }, 61712, kStartNum },
    { "BlankLargest", { { kMaxNum, " " } }, 61712, kMaxNum },
    { "LargestBeyond32Bits", { { kMaxNum, "4294967296" } }, 61712, kMaxNum },
    // The integer fields are read before any check runs.
    { "LettersInCountBeforePathCheck", { { kPath, "" }, { kMaxCount, "x" } }, 61712, kMaxCount },
};

INSTANTIATE_TEST_SUITE_P(Checks, SetSaveDlgRefusal, ::testing::ValuesIn(kRefusedCases),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SetSaveDlgTest, OkAppliesEveryFieldAndSwitchesOn)
{
    // Starts switched off so that clicking On turns saving on; the wrap box goes from unchecked to
    // checked and is stored as 1.
    m_app->m_nBmpSave = 1;
    Open();
    Click(kSaveOn);
    SetText(kPath, m_tmp.filePath("shots"));
    SetText(kFile, "img");
    // Blanks around a number are accepted and give 500, while a lone blank is refused.
    SetText(kMaxNum, " 500 ");
    SetText(kStartNum, "20");
    Click(kAutoUpdate);
    SetText(kMaxCount, "250");

    Click(kOk);

    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(Accepted());
    EXPECT_EQ(m_app->m_szBmpDir, m_tmp.filePath("shots").toStdString());
    EXPECT_STREQ(m_app->m_szBmpFile, "img");
    EXPECT_EQ(m_app->m_nBmpMNum, 500);
    EXPECT_EQ(m_app->m_nBmpCNum, 20);
    EXPECT_EQ(m_app->m_nBmpAutoSave, 1);
    EXPECT_EQ(m_app->m_nBmpAutoMNum, 250);
    EXPECT_EQ(m_app->m_nBmpSave, 0);
}

TEST_F(SetSaveDlgTest, SwitchingOffAfterEditingStoresOnlyTheSwitch)
{
    // Only the switch is expected to change. Even an empty path is accepted, because no field
    // check runs while switched off.
    State expected = Snapshot();
    Open();
    SetText(kPath, "");
    SetText(kFile, "other");
    SetText(kMaxNum, "5");
    SetText(kStartNum, "1");
    Click(kSaveOff);

    Click(kOk);

    EXPECT_TRUE(Accepted());
    EXPECT_TRUE(m_messages.empty());
    expected.save = 1;
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(SetSaveDlgTest, StoredTwoSelectsNeitherButtonAndOkStoresMinusOne)
{
    m_app->m_nBmpSave = 2;
    State expected = Snapshot();
    SetSaveDlg& dialog = Open();
    EXPECT_FALSE(Button(kSaveOn)->isChecked());
    EXPECT_FALSE(Button(kSaveOff)->isChecked());
    for (const int id : kDependents)
        EXPECT_EQ(dialog.Item(id)->isEnabled(), id != kMaxCount) << id;
    // With neither button selected OK stores -1 and keeps every other setting, so the typed 50 is
    // not applied.
    SetText(kStartNum, "50");

    Click(kOk);

    EXPECT_TRUE(Accepted());
    expected.save = -1;
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(SetSaveDlgTest, ClearButtonZeroesTheStartNumberWithoutClosing)
{
    Open();
    Click(kClear);
    EXPECT_EQ(Edit(kStartNum)->text(), QStringLiteral("0"));
    EXPECT_FALSE(Accepted());
    // The dialog is never shown, so a result() of 0 means Clear did not close it.
    EXPECT_TRUE(m_dialog->isVisible() || m_dialog->result() == 0);

    Click(kOk);
    EXPECT_EQ(m_app->m_nBmpCNum, 0);
    // The next auto-save uses the cleared start number and gives cap0000.bmp.
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    const auto saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, TmpPath() + "/cap0000.bmp");
}

TEST_F(SetSaveDlgTest, ClearButtonWithLettersInAFieldRestoresThatField)
{
    Open();
    SetText(kMaxNum, "abc");
    SetText(kMaxCount, "77");
    Click(kClear);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, res::LoadString(61712));
    // The exchange stopped at the largest number: it and every later field
    // show their earlier values again; the start number shows 0.
    EXPECT_EQ(Edit(kMaxNum)->text(), QStringLiteral("99"));
    EXPECT_EQ(Edit(kStartNum)->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit(kMaxCount)->text(), QStringLiteral("100"));
}

// Images are auto-saved while the dialog is open; an untouched start number
// must not hand their numbers out again.
TEST_F(SetSaveDlgTest, ImagesSavedWhileOpenKeepTheirNumbers)
{
    Open();
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    // Two saves while open move the number from 3 to 5, while the start field still shows 3.
    ASSERT_EQ(m_app->m_nBmpCNum, 5);

    Click(kOk);

    EXPECT_TRUE(Accepted());
    // OK with the start field untouched keeps 5 rather than writing back the 3 shown at opening.
    EXPECT_EQ(m_app->m_nBmpCNum, 5);
    m_board.ClearCalls();
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    ASSERT_EQ(Saves().size(), 1u);
    EXPECT_EQ(Saves()[0].path, TmpPath() + "/cap0005.bmp");
}

TEST_F(SetSaveDlgTest, StartNumberTheUserChangedWinsOverImagesSavedMeanwhile)
{
    Open();
    // The edited field is applied even though the save meanwhile moved the number from 3 to 4.
    SetText(kStartNum, "40");
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    Click(kOk);
    EXPECT_EQ(m_app->m_nBmpCNum, 40);
}

TEST_F(SetSaveDlgTest, ClearPressedWinsOverImagesSavedMeanwhile)
{
    // The save meanwhile makes the number 1; Clear brings back 0, which OK keeps.
    m_app->m_nBmpCNum = 0;
    Open();
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    Click(kClear);
    Click(kOk);
    EXPECT_EQ(m_app->m_nBmpCNum, 0);
}

TEST_F(SetSaveDlgTest, BrowseOpensAtThePathFieldAndTakesTheChosenFolder)
{
    QString seenTitle, seenStart;
    QString answer = m_tmp.filePath("chosen");
    // Stands in for the folder dialog: records the title and start folder it gets and returns
    // answer, which is emptied later to act as Cancel.
    bmp::ScopedFolderPrompter prompter([&](const QString& title, const QString& start) {
        seenTitle = title;
        seenStart = start;
        return answer;
    });
    Open();
    SetText(kPath, "/somewhere/else");
    // Browse starts at the text now in the path field, not at the stored folder.
    Click(kBrowse);
    EXPECT_EQ(seenTitle.toStdString(), res::LoadString(160));
    EXPECT_EQ(seenStart, QStringLiteral("/somewhere/else"));
    EXPECT_EQ(Edit(kPath)->text(), answer);

    // Cancelled: the field stays.
    answer.clear();
    Click(kBrowse);
    EXPECT_EQ(Edit(kPath)->text(), m_tmp.filePath("chosen"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SetSaveDlgTest, CancelAppliesNothing)
{
    const State before = Snapshot();
    Open();
    SetText(kFile, "changed");
    Click(kSaveOff);
    // Cancel after editing and switching off must leave every application setting as it was.
    Click(kCancel);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SetSaveDlgTest, PathTooLongForTheSettingsKeepsTheEarlierOneSilently)
{
    Open();
    // 256 characters do not fit the stored folder, so OK closes without a message and the
    // temporary path stays.
    SetText(kPath, QString(256, QLatin1Char('d')));
    Click(kOk);
    EXPECT_TRUE(Accepted());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_app->m_szBmpDir, TmpPath());
}

} // namespace
