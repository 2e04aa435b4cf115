/*
 * Checks the BMP browse dialog CBmpFileDlg against folders built on disk and mount points set per
 * test. Drives are listed in a combo box. The chosen drive is shown as a tree filled one level
 * below what is open. The selected folder's BMP names are listed with a count and a preview
 * button. OnInitDialog opens the remembered m_strFolder as far as it still exists.
 * OnSelchangeDrive rebuilds the tree for the chosen drive, asking Retry or Cancel when the drive
 * cannot be reached. OnOK and a double click take the chosen file and store its folder in the
 * view.
 */
#include "BrowseFixture.h"

namespace {

using platform::MessageAnswer;
using platform::MountKind;

// Drive C:            Drive D:
//   a.bmp b.bmp         d.bmp
//   notes.txt
//   pictures.bmp/  (a folder named like a file)
//   A/ x.bmp
//     B/ y.bmp z.bmp
//       Deep/
//     Empty/
//   Other/
class BrowseDialogTest : public BrowseFixture {
protected:
    // Builds the layout drawn above for every test, after the base set-up has run.
    void SetUp() override
    {
        BrowseFixture::SetUp();
        // The returned path ends in a separator, since names are appended straight to it.
        m_c = MakeFolder("C");
        m_d = MakeFolder("D");
        for (const char* name : { "a.bmp", "b.bmp", "notes.txt" })
            Touch(m_c + name);
        // A folder whose name ends in .bmp, used to check that listing goes by name.
        MakeFolder("C/pictures.bmp");
        MakeFolder("C/A/B/Deep");
        MakeFolder("C/A/Empty");
        MakeFolder("C/Other");
        Touch(m_c + "A/x.bmp");
        Touch(m_c + "A/B/y.bmp");
        Touch(m_c + "A/B/z.bmp");
        Touch(m_d + "d.bmp");
    }

    QString m_c;
    QString m_d;
};

TEST_F(BrowseDialogTest, FirstOpeningListsTheRootOfTheFirstDriveAndItsFiles)
{
    platform::ScopedMountPoints mounts(
        { Drive(m_c, MountKind::Fixed), Drive(m_d, MountKind::Removable) });
    CBmpFileDlg dlg;
    // Called directly without exec, so the dialog is filled but no modal loop runs.
    dlg.OnInitDialog();

    ASSERT_EQ(dlg.m_nDriveCount, 2);
    EXPECT_EQ(dlg.m_comboDrive->itemText(0), m_c);
    EXPECT_EQ(dlg.m_comboDrive->itemText(1), m_d);
    EXPECT_FALSE(dlg.m_comboDrive->itemIcon(1).isNull());
    EXPECT_EQ(dlg.m_comboDrive->currentIndex(), 0);
    EXPECT_EQ(dlg.m_strDrive, m_c);

    QTreeWidgetItem* root = dlg.m_hRootItem;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), m_c);
    EXPECT_TRUE(root->isExpanded());
    // The tree holds folders only, sorted by name; files such as a.bmp and notes.txt are not in
    // it.
    EXPECT_EQ(ChildNames(root), (QStringList { "A", "Other", "pictures.bmp" }));
    EXPECT_EQ(dlg.m_treeFolder->currentItem(), root);

    EXPECT_EQ(dlg.m_strFolder, m_c);
    // The folder named like a BMP file is listed like one.
    EXPECT_EQ(Files(dlg), (QStringList { "a.bmp", "b.bmp", "pictures.bmp" }));
    EXPECT_EQ(dlg.m_strFileCount, "3");
    EXPECT_EQ(CountText(dlg), "3");
    // Preview is enabled because the count is above 0.
    EXPECT_TRUE(dlg.m_btnPreview->isEnabled());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(BrowseDialogTest, TreeHoldsOneLevelMoreThanIsOpen)
{
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    CBmpFileDlg dlg;
    dlg.OnInitDialog();

    QTreeWidgetItem* a = Child(dlg.m_hRootItem, "A");
    ASSERT_NE(a, nullptr);
    // The root is open, so its children were scanned: A shows that it can
    // be opened, B below it was not scanned yet.
    EXPECT_EQ(ChildNames(a), (QStringList { "B", "Empty" }));
    // B exists as an item but has no children until A is expanded.
    EXPECT_EQ(Child(a, "B")->childCount(), 0);
    EXPECT_EQ(Child(dlg.m_hRootItem, "Other")->childCount(), 0);

    a->setExpanded(true);
    // Expanding A scans its children, so B gains Deep, while Deep itself stays unscanned.
    EXPECT_EQ(ChildNames(Child(a, "B")), QStringList { "Deep" });
    EXPECT_EQ(Child(Child(a, "B"), "Deep")->childCount(), 0);
    EXPECT_EQ(Child(a, "Empty")->childCount(), 0);

    // A child scanned before is not scanned again; a childless one is.
    QDir().mkpath(m_c + "A/Empty/New");
    QDir().mkpath(m_c + "A/B/Later");
    // Collapse and expand again. Empty had no children, so it is scanned again and finds New. B
    // already had Deep, so Later is not added.
    a->setExpanded(false);
    a->setExpanded(true);
    EXPECT_EQ(ChildNames(Child(a, "Empty")), QStringList { "New" });
    EXPECT_EQ(ChildNames(Child(a, "B")), QStringList { "Deep" });
}

TEST_F(BrowseDialogTest, RememberedFolderIsOpenedDownToItsLastFolder)
{
    platform::ScopedMountPoints mounts(
        { Drive(m_d, MountKind::Removable), Drive(m_c, MountKind::Fixed) });
    CBmpFileDlg dlg;
    // Remembered folders end in a separator, as the dialog stores them.
    dlg.m_strFolder = m_c + "A/B/";
    dlg.OnInitDialog();

    // C is second in this mount list, so the combo moves to index 1.
    EXPECT_EQ(dlg.m_comboDrive->currentIndex(), 1);
    EXPECT_EQ(dlg.m_strDrive, m_c);
    EXPECT_EQ(dlg.m_hRootItem->text(0), m_c);
    QTreeWidgetItem* a = Child(dlg.m_hRootItem, "A");
    QTreeWidgetItem* b = Child(a, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->isExpanded());
    // The path is opened down to its last folder: A is expanded, and B is selected but not
    // expanded.
    EXPECT_FALSE(b->isExpanded());
    EXPECT_EQ(dlg.m_treeFolder->currentItem(), b);
    EXPECT_EQ(dlg.m_hSelItem, b);
    EXPECT_EQ(dlg.m_strFolder, m_c + "A/B/");
    EXPECT_EQ(Files(dlg), (QStringList { "y.bmp", "z.bmp" }));
}

TEST_F(BrowseDialogTest, RememberedFolderPartlyGoneSelectsTheDeepestThatMatches)
{
    struct Case {
        const char* remembered; // below C
        const char* selected; // path of the selected item below C, "" for the root
        bool selectedExpanded;
    };
    // The walk matches names from the root down and stops at the first one missing. A/Gone stops
    // at A. Gone/B stops at the root, because B is only looked for below the last match. A path
    // found in full selects its last folder unexpanded; a walk that stopped leaves the selected
    // item expanded.
    const Case cases[] = {
        { "A/Gone/", "A", true },
        { "Gone/", "", true },
        { "Gone/B/", "", true }, // B is looked for below the same anchor: not found there
        { "A/B/Deep/", "A/B/Deep", false },
        { "", "", true },
    };
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        CBmpFileDlg dlg;
        dlg.m_strFolder = m_c + c.remembered;
        dlg.OnInitDialog();
        QTreeWidgetItem* expected = dlg.m_hRootItem;
        for (const QString& name : QString(c.selected).split('/', Qt::SkipEmptyParts))
            expected = Child(expected, name);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(dlg.m_treeFolder->currentItem(), expected);
        EXPECT_EQ(expected->isExpanded(), c.selectedExpanded);
        // The folder ends with a separator, except at the root, where it equals the drive path,
        // which already ends in one.
        EXPECT_EQ(dlg.m_strFolder, m_c + c.selected + (QString(c.selected).isEmpty() ? "" : "/"));
    }
}

TEST_F(BrowseDialogTest, RememberedFolderOnADriveNoLongerListedIsLookedUpBelowTheCurrentRoot)
{
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    CBmpFileDlg dlg;
    // The path starts with no listed drive, so its names are matched below C's root, where A is
    // found.
    dlg.m_strFolder = "/no-such-mount-point-here/A/";
    dlg.OnInitDialog();

    EXPECT_EQ(dlg.m_strDrive, m_c);
    QTreeWidgetItem* a = Child(dlg.m_hRootItem, "A");
    EXPECT_EQ(dlg.m_treeFolder->currentItem(), a);
    EXPECT_EQ(dlg.m_strFolder, m_c + "A/");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(BrowseDialogTest, RememberedFolderOnAListedDriveThatCannotBeReached)
{
    const QString gone = Folder("Gone");
    platform::ScopedMountPoints mounts(
        { Drive(m_c, MountKind::Fixed), Drive(gone, MountKind::Network) });
    CBmpFileDlg dlg;
    dlg.m_strFolder = gone + "A/";
    // Cancel is set in advance for the box shown when the listed drive cannot be reached.
    m_answer = MessageAnswer::Cancel;
    dlg.OnInitDialog();

    ASSERT_EQ(m_messages.size(), 1u);
    // The box names the unreachable path.
    EXPECT_NE(m_messages[0].text.find(gone.toStdString()), std::string::npos) << m_messages[0].text;
    EXPECT_EQ(m_messages[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(m_messages[0].buttons, platform::MessageButtons::RetryCancel);
    // Cancel: back to the previous drive, the walk goes on below its root.
    EXPECT_EQ(dlg.m_comboDrive->currentIndex(), 0);
    EXPECT_EQ(dlg.m_strDrive, m_c);
    EXPECT_EQ(dlg.m_treeFolder->currentItem(), Child(dlg.m_hRootItem, "A"));
    EXPECT_EQ(dlg.m_strFolder, m_c + "A/");
}

TEST_F(BrowseDialogTest, RetryChecksTheDriveAgain)
{
    const QString late = Folder("Late");
    platform::ScopedMountPoints mounts(
        { Drive(m_c, MountKind::Fixed), Drive(late, MountKind::Removable) });
    CBmpFileDlg dlg;
    dlg.OnInitDialog();
    int retries = 0;
    // Runs each time a box is shown. Retry on the first box finds the drive still empty. The
    // folder and file appear while the second box is open, so that retry succeeds and no third box
    // comes.
    m_onMessage = [&] {
        // The medium arrives while the second box is open.
        if (++retries == 2) {
            QDir().mkpath(late + "Sub");
            Touch(late + "late.bmp");
        }
    };
    m_answer = MessageAnswer::Retry;
    dlg.m_comboDrive->setCurrentIndex(1);
    dlg.OnSelchangeDrive();

    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(dlg.m_strDrive, late);
    // m_nDriveSel follows the new index only once the drive is reached.
    EXPECT_EQ(dlg.m_nDriveSel, 1);
    EXPECT_EQ(ChildNames(dlg.m_hRootItem), QStringList { "Sub" });
    EXPECT_EQ(Files(dlg), QStringList { "late.bmp" });
}

TEST_F(BrowseDialogTest, ChoosingADriveRebuildsItsTreeCollapsedAndListsItsRoot)
{
    platform::ScopedMountPoints mounts(
        { Drive(m_c, MountKind::Fixed), Drive(m_d, MountKind::Fixed) });
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_c + "A/B/";
    dlg.OnInitDialog();

    dlg.m_comboDrive->setCurrentIndex(1);
    dlg.OnSelchangeDrive();
    EXPECT_EQ(dlg.m_hRootItem->text(0), m_d);
    // The old tree is removed; only the new drive's root remains.
    EXPECT_EQ(dlg.m_treeFolder->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.m_strFolder, m_d);
    EXPECT_EQ(Files(dlg), QStringList { "d.bmp" });

    // The drive that is already current: its tree is built again.
    dlg.m_comboDrive->setCurrentIndex(0);
    dlg.OnSelchangeDrive();
    Child(dlg.m_hRootItem, "A")->setExpanded(true);
    dlg.m_comboDrive->setCurrentIndex(0);
    dlg.OnSelchangeDrive();
    EXPECT_FALSE(Child(dlg.m_hRootItem, "A")->isExpanded());
    EXPECT_EQ(dlg.m_treeFolder->currentItem(), dlg.m_hRootItem);
    EXPECT_EQ(dlg.m_strFolder, m_c);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(BrowseDialogTest, ChoosingADriveThatCannotBeReachedKeepsThePreviousOne)
{
    const QString gone = Folder("Gone");
    platform::ScopedMountPoints mounts(
        { Drive(m_c, MountKind::Fixed), Drive(gone, MountKind::Optical) });
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_c + "A/";
    dlg.OnInitDialog();
    QTreeWidgetItem* rootBefore = dlg.m_hRootItem;

    dlg.m_comboDrive->setCurrentIndex(1);
    dlg.OnSelchangeDrive();
    ASSERT_EQ(m_messages.size(), 1u);
    // The combo goes back to the earlier index, and the root is the same item as before, not
    // rebuilt. Selection and folder move to C's root.
    EXPECT_EQ(dlg.m_comboDrive->currentIndex(), 0);
    EXPECT_EQ(dlg.m_strDrive, m_c);
    EXPECT_EQ(dlg.m_hRootItem, rootBefore);
    EXPECT_EQ(dlg.m_treeFolder->currentItem(), rootBefore);
    EXPECT_EQ(dlg.m_strFolder, m_c);
}

TEST_F(BrowseDialogTest, FolderWithoutBmpFilesDisablesPreviewAndOkDoesNothing)
{
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_c + "A/Empty/";
    dlg.OnInitDialog();

    EXPECT_TRUE(Files(dlg).isEmpty());
    EXPECT_EQ(CountText(dlg), "0");
    EXPECT_FALSE(dlg.m_btnPreview->isEnabled());
    // With a count of 0, OnPreview adds no thumbnails.
    dlg.OnPreview(); // a count of 0: nothing happens
    EXPECT_EQ(dlg.m_listThumb->count(), 0);

    // With no file chosen, OnOK leaves the result at 0, neither accepted nor rejected.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.GetSelectedPath().isEmpty());
    // The folder is remembered all the same.
    EXPECT_EQ(m_view->m_strBmpFolder, m_c + "A/Empty/");
}

TEST_F(BrowseDialogTest, OkAndDoubleClickTakeTheChosenFileName)
{
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    for (bool doubleClick : { false, true }) {
        SCOPED_TRACE(doubleClick);
        CBmpFileDlg dlg;
        dlg.m_strFolder = m_c + "A/B/";
        dlg.OnInitDialog();
        // Current but not chosen (as when the list takes the focus): no choice.
        dlg.m_listFile->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), 0);

        // In A/B the rows are y.bmp and z.bmp, so row 1 is z.bmp.
        dlg.m_listFile->setCurrentRow(1);
        if (doubleClick)
            dlg.OnDblclkFile();
        else
            dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.GetSelectedPath(), m_c + "A/B/z.bmp");
        EXPECT_EQ(m_view->m_strBmpFolder, m_c + "A/B/");
    }
}

TEST_F(BrowseDialogTest, CancelLeavesTheRememberedFolder)
{
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    m_view->m_strBmpFolder = "kept";
    CBmpFileDlg dlg;
    dlg.OnInitDialog();
    dlg.m_listFile->setCurrentRow(0);
    // Clicking the button with id 2 rejects the dialog and leaves the view's folder untouched.
    DialogButton(dlg, 2)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.GetSelectedPath().isEmpty());
    EXPECT_EQ(m_view->m_strBmpFolder, "kept");
}

TEST_F(BrowseDialogTest, TemplateGivesTheControlsAndTheirTexts)
{
    platform::ScopedMountPoints mounts({ Drive(m_c, MountKind::Fixed) });
    CBmpFileDlg dlg;
    // The texts are set from the template at construction, before OnInitDialog runs.
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("画像ﾌｧｲﾙを開く"));
    EXPECT_EQ(dlg.m_btnPreview->text(), QString::fromUtf8("ﾌﾟﾚﾋﾞｭｰ >"));
    ASSERT_NE(DialogButton(dlg, 1), nullptr);
    EXPECT_EQ(DialogButton(dlg, 1)->text(), QString::fromUtf8("開く"));
    // Template item ids 23030 and 23031 resolve to the tree and the thumbnail list.
    EXPECT_EQ(res::DialogItem(dlg, 23030), dlg.m_treeFolder);
    EXPECT_EQ(res::DialogItem(dlg, 23031), dlg.m_listThumb);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_hRootItem->icon(0).isNull(), false);
}

} // namespace

namespace {

TEST_F(BrowseDialogTest, NoDriveAtAllGivesAnEmptyDialog)
{
    // An empty mount list, so there is no drive to show.
    platform::ScopedMountPoints mounts({});
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_c + "A/";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_nDriveCount, 0);
    EXPECT_EQ(dlg.m_hRootItem, nullptr);
    EXPECT_EQ(dlg.m_treeFolder->topLevelItemCount(), 0);
    // With no drive, OnPreview and OnOK do nothing and the result stays 0.
    dlg.OnPreview();
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), 0);
}

} // namespace
