/*
 * Checks the board-number dialog and the About box. The fixture gives the dialog boards 2 and 5,
 * preselects 2 and runs its initialisation. Each test then sets the combo box and calls OnOK,
 * checking the result, the chosen board and the message boxes AppFixture records. The modal tests
 * answer the dialog from inside through WhenDialogShows.
 */
#include "AppFixture.h"
#include "DialogDriver.h"

#include "app/CAboutDlg.h"
#include "app/CSetBrdNoDlg.h"
#include "res/DialogTemplate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

class BoardDialogTest : public AppFixture {
protected:
    // Unlisted slots stay 0. The array is declared before the dialog, so the dialog's pointer into
    // it stays valid until the dialog is gone.
    int32_t m_boards[KM_MAX_BOARDS] = { 2, 5 };
    CSetBrdNoDlg m_dialog;

    void SetUp() override
    {
        m_dialog.m_nSelBoard = m_boards[0];
        m_dialog.m_nCount = 2;
        m_dialog.m_pBoards = m_boards;
        ASSERT_TRUE(m_dialog.OnInitDialog());
    }
};

TEST_F(BoardDialogTest, ListsTheBoardsInOrderWithTheFirstSelected)
{
    ASSERT_NE(m_dialog.m_cbBoard, nullptr);
    ASSERT_EQ(m_dialog.m_cbBoard->count(), 2);
    EXPECT_EQ(m_dialog.m_cbBoard->itemText(0), QStringLiteral("ボード#2"));
    EXPECT_EQ(m_dialog.m_cbBoard->itemText(1), QStringLiteral("ボード#5"));
    EXPECT_EQ(m_dialog.m_cbBoard->currentIndex(), 0);
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("ボード番号設定"));

    m_dialog.OnOK();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.m_nSelBoard, 2);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(BoardDialogTest, TheSecondEntryGivesItsBoard)
{
    m_dialog.m_cbBoard->setCurrentIndex(1);
    m_dialog.OnOK();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.m_nSelBoard, 5);
}

TEST_F(BoardDialogTest, TypedTextIsNeverTakenForABoard)
{
    // Typed over the selected entry, then OK: no entry is selected.
    m_dialog.m_cbBoard->setEditText(QStringLiteral("7"));
    // setEditText alone does not emit textEdited, so the signal is emitted by hand as typing
    // would.
    emit m_dialog.m_cbBoard->lineEdit()->textEdited(QStringLiteral("7"));
    m_dialog.OnOK();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "ボード番号が不正です");
    EXPECT_EQ(m_messages[0].icon, platform::MessageIcon::Error);
    EXPECT_NE(m_dialog.result(), QDialog::Accepted);
    // A refused OK leaves the earlier choice, 2, in place.
    EXPECT_EQ(m_dialog.m_nSelBoard, 2);

    // With no entry selected at all, the same.
    m_dialog.m_cbBoard->setCurrentIndex(-1);
    m_dialog.OnOK();
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_dialog.result(), QDialog::Accepted);

    // Picking an entry again makes OK work.
    m_dialog.m_cbBoard->setCurrentIndex(1);
    m_dialog.OnOK();
    EXPECT_EQ(m_dialog.m_nSelBoard, 5);
}

TEST_F(BoardDialogTest, ANumberOutsideTheBoardRangeIsRefused)
{
    // 16 and -1 are listed but refused at OK; 15 is accepted.
    int32_t odd[KM_MAX_BOARDS] = { 16, -1, 15 };
    CSetBrdNoDlg dialog;
    dialog.m_nSelBoard = 99; // matches nothing: the first entry is selected
    dialog.m_nCount = 3;
    dialog.m_pBoards = odd;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.m_cbBoard->currentIndex(), 0);
    // Each refused entry adds one message, hence 2 after the loop.
    for (int index : { 0, 1 }) {
        dialog.m_cbBoard->setCurrentIndex(index);
        dialog.OnOK();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_messages.size(), 2u);
    dialog.m_cbBoard->setCurrentIndex(2);
    dialog.OnOK();
    EXPECT_EQ(dialog.m_nSelBoard, 15);
}

TEST_F(BoardDialogTest, CancelEndsWithoutAChoice)
{
    CSetBrdNoDlg dialog;
    dialog.m_nSelBoard = 5;
    dialog.m_nCount = 2;
    dialog.m_pBoards = m_boards;
    int preselected = -1;
    // The callback runs once the dialog is shown. Board 5 matches the second entry, so the dialog
    // opens at index 1.
    WhenDialogShows<CSetBrdNoDlg>([&preselected](CSetBrdNoDlg& shown) {
        preselected = shown.m_cbBoard->currentIndex();
        shown.reject(); // Escape or the close box
    });
    // Cancel leaves m_nSelBoard as it was and shows no message.
    EXPECT_EQ(dialog.DoModal(), CSetBrdNoDlg::kIdCancel);
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(dialog.m_nSelBoard, 5);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(BoardDialogTest, AboutBoxShowsTheVersionAndEndsWithOk)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報 Tarvo2"));
    bool versionShown = false;
    for (const QLabel* label : about.findChildren<QLabel*>())
        versionShown = versionShown || label->text() == QStringLiteral("Tarvo2 Version 1.0.0");
    EXPECT_TRUE(versionShown);
    // Item 128 must be a label with a picture, and item 1 a button whose click accepts the box.
    const auto* icon = qobject_cast<QLabel*>(res::DialogItem(about, 128));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    WhenDialogShows<CAboutDlg>([](CAboutDlg& shown) {
        qobject_cast<QAbstractButton*>(res::DialogItem(shown, 1))->click();
    });
    EXPECT_EQ(about.DoModal(), QDialog::Accepted);
}

} // namespace
