/*
 * Runs the thumbnail preview of CBmpFileDlg over real files. OnInitDialog sets the dialog up for
 * m_strFolder, and OnPreview starts a run or, during a run, asks it to stop. MakeThumbnails fills
 * m_listThumb and the image list one file at a time while pumping events. The tests check the list
 * and the thumbnail pixels, the button states during and after a run, stopping midway, and how a
 * selected thumbnail, the file list and the folder tree decide the chosen path and the remembered
 * folder. A single fixed drive C holds the folders P and Q.
 */
#include "BmpFileWriter.h"
#include "BrowseFixture.h"

#include "signal/TaskSignalMessage.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

using platform::MountKind;

// Button texts: kStop during a run, kPreviewFirst before any thumbnails are made, kPreviewAfter
// once a run has ended.
const QString kStop = "STOP";
const QString kPreviewFirst = QString::fromUtf8("ﾌﾟﾚﾋﾞｭｰ >");
const QString kPreviewAfter = QString::fromUtf8("ﾌﾟﾚﾋﾞｭｰ");

QImage ThumbImage(const CBmpFileDlg& dlg, int row)
{
    // The icon is rendered at 80 x 80 and converted to ARGB32 so colours and alpha can be read per
    // pixel.
    return dlg.m_listThumb->item(row)->icon().pixmap(80, 80).toImage().convertToFormat(
        QImage::Format_ARGB32);
}

// Counts the task signals that reach it.
class SignalCounter : public QObject {
public:
    int count = 0;
    bool event(QEvent* e) override
    {
        // Task signal events are counted and consumed; all others go to QObject.
        if (e->type() == TaskSignalMessage::EventType()) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};

// Drive C holds the pictures folder P:
//   a_wide.bmp   640 x 480, red, a green square in the middle
//   b_tall.bmp   480 x 640, blue
//   c_16bit.bmp  16 bits: refused, shown as the blank page
//   d_line.bmp   100 x 1: a short side of 0
//   e_grey.bmp   8 bits, grey 128
// and the folder Q with q1.bmp, q2.bmp.
class ThumbnailRunTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        m_c = MakeFolder("C");
        m_p = MakeFolder("C/P");
        m_q = MakeFolder("C/Q");
        ASSERT_TRUE(WriteBmpFile(m_p + "a_wide.bmp", 640, 480, 24, [](int32_t x, int32_t y) {
            // A 64 x 64 square centred on (320, 240), so it lands in the middle of the thumbnail.
            const bool middle = x >= 288 && x < 352 && y >= 208 && y < 272;
            return middle ? Rgb { 0, 255, 0 } : Rgb { 255, 0, 0 };
        }));
        ASSERT_TRUE(WriteSolidBmp(m_p + "b_tall.bmp", 480, 640, { 0, 0, 255 }));
        ASSERT_TRUE(WriteBmpFile(m_p + "c_16bit.bmp", 8, 8, 16, [](int32_t, int32_t) {
            return Rgb { 10, 20, 30 };
        }));
        ASSERT_TRUE(WriteSolidBmp(m_p + "d_line.bmp", 100, 1, { 0, 0, 0 }));
        ASSERT_TRUE(WriteBmpFile(m_p + "e_grey.bmp", 16, 16, 8, [](int32_t, int32_t) {
            return Rgb { 128, 128, 128 };
        }));
        ASSERT_TRUE(WriteSolidBmp(m_q + "q1.bmp", 8, 8, { 1, 2, 3 }));
        ASSERT_TRUE(WriteSolidBmp(m_q + "q2.bmp", 8, 8, { 1, 2, 3 }));
        // Only C is a drive, so P and Q appear as its children in the folder tree.
        m_mounts.emplace(std::vector<platform::MountPoint> { Drive(m_c, MountKind::Fixed) });
    }
    void TearDown() override
    {
        m_mounts.reset();
        BrowseFixture::TearDown();
    }

    QString m_c, m_p, m_q;
    std::optional<platform::ScopedMountPoints> m_mounts;
};

TEST_F(ThumbnailRunTest, EveryFileGetsItsThumbnailInSearchOrder)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_btnPreview->text(), kPreviewFirst);
    dlg.OnPreview();

    // The refused 16-bit file still gets an entry, and the image list holds one image per entry.
    ASSERT_EQ(dlg.m_listThumb->count(), 5);
    const QStringList names
        = { "a_wide.bmp", "b_tall.bmp", "c_16bit.bmp", "d_line.bmp", "e_grey.bmp" };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg.m_listThumb->item(i)->text(), names[i]);
        // UserRole holds the full path of each thumbnail's file.
        EXPECT_EQ(dlg.m_listThumb->item(i)->data(Qt::UserRole).toString(), m_p + names[i]);
    }
    EXPECT_EQ(dlg.m_btnPreview->text(), kPreviewAfter);
    EXPECT_EQ(dlg.m_bPreviewRunning, 0);
    EXPECT_TRUE(DialogButton(dlg, 1)->isEnabled());
    EXPECT_TRUE(DialogButton(dlg, 2)->isEnabled());
    ASSERT_NE(dlg.m_pThumbImages, nullptr);
    EXPECT_EQ(dlg.m_pThumbImages->Count(), 5);
}

TEST_F(ThumbnailRunTest, ThumbnailsKeepTheAspectWithWhiteBandsAndGreenSeeThrough)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    dlg.OnPreview();
    ASSERT_EQ(dlg.m_listThumb->count(), 5);

    const QRgb white = qRgb(255, 255, 255);
    const QImage wide = ThumbImage(dlg, 0); // (0, 10) 80 x 60
    ASSERT_EQ(wide.size(), QSize(80, 80));
    // Rows 0 to 9 and 70 to 79 are the white bands; rows 12 and 68 lie inside the picture.
    EXPECT_EQ(wide.pixel(40, 5), white);
    EXPECT_EQ(wide.pixel(40, 75), white);
    EXPECT_EQ(wide.pixel(5, 12), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(5, 68), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(wide.pixel(40, 40)), 0); // the green square
    EXPECT_EQ(qAlpha(wide.pixel(40, 5)), 255); // white bands never are

    const QImage tall = ThumbImage(dlg, 1); // (10, 0) 60 x 80
    // Columns 10 to 69 hold the blue picture; 5 and 75 fall in the white bands.
    EXPECT_EQ(tall.pixel(5, 40), white);
    EXPECT_EQ(tall.pixel(75, 40), white);
    EXPECT_EQ(tall.pixel(10, 40), qRgb(0, 0, 255));
    EXPECT_EQ(tall.pixel(69, 40), qRgb(0, 0, 255));

    const QImage line = ThumbImage(dlg, 3); // nothing drawn
    // 100 x 1 gives a height of 0, so every sampled pixel, every seventh in each direction, is
    // white.
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 80; x += 7)
            EXPECT_EQ(line.pixel(x, y), white) << x << "," << y;

    const QImage grey = ThumbImage(dlg, 4);
    // The 8-bit file is drawn in its grey.
    EXPECT_EQ(grey.pixel(40, 40), qRgb(128, 128, 128));
}

TEST_F(ThumbnailRunTest, RefusedFileShowsTheBlankPage)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    dlg.OnPreview();
    ASSERT_EQ(dlg.m_listThumb->count(), 5);

    const QImage page = ThumbImage(dlg, 2);
    EXPECT_EQ(qAlpha(page.pixel(1, 1)), 0); // outside the page: see-through
    EXPECT_EQ(qAlpha(page.pixel(40, 40)), 255); // the page itself
    EXPECT_EQ(dlg.m_listThumb->item(2)->text(), "c_16bit.bmp");
    // It can still be chosen.
    dlg.m_listThumb->setCurrentRow(2);
    // Making row 2 current selects it, which sets m_nThumbSel and the selected path.
    EXPECT_EQ(dlg.m_nThumbSel, 2);
    EXPECT_EQ(dlg.GetSelectedPath(), m_p + "c_16bit.bmp");
}

TEST_F(ThumbnailRunTest, StopMidwayKeepsTheThumbnailsMadeSoFar)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    SignalCounter counter;
    // Posted before the run; the counter only sees it if the run pumps events.
    QCoreApplication::postEvent(
        &counter, new TaskSignalMessage(TaskSignalRecord {}, TASKSIGNAL_RECEIVED));

    bool sawRun = false;
    // Runs at the run's first pump, as a click on STOP would.
    QTimer::singleShot(0, &dlg, [&] {
        sawRun = true;
        // During the run the preview button reads STOP and dialog buttons 1 and 2 are disabled.
        EXPECT_EQ(dlg.m_bPreviewRunning, 1);
        EXPECT_EQ(dlg.m_btnPreview->text(), kStop);
        EXPECT_FALSE(DialogButton(dlg, 1)->isEnabled());
        EXPECT_FALSE(DialogButton(dlg, 2)->isEnabled());
        dlg.reject(); // Escape: Cancel is off during a run
        EXPECT_EQ(dlg.result(), 0);
        // Another folder chosen meanwhile does not reach the run.
        dlg.m_treeFolder->setCurrentItem(Child(dlg.m_hRootItem, "Q"));
        dlg.OnPreview(); // STOP
        // The second OnPreview only sets the stop request; the run ends at its next check.
        EXPECT_EQ(dlg.m_bStopRequest, 1);
    });
    // The run stops after the first file, because the timer fired during its first event pump.
    EXPECT_EQ(dlg.MakeThumbnails(m_p), 1);

    EXPECT_TRUE(sawRun);
    EXPECT_EQ(counter.count, 1); // task signals were served during the run
    ASSERT_EQ(dlg.m_listThumb->count(), 1);
    EXPECT_EQ(dlg.m_listThumb->item(0)->text(), "a_wide.bmp");
    EXPECT_EQ(dlg.m_btnPreview->text(), kPreviewAfter);
    // The stop request is reset when the run ends.
    EXPECT_EQ(dlg.m_bStopRequest, 0);
    EXPECT_TRUE(DialogButton(dlg, 1)->isEnabled());

    // The next run clears the list and takes the folder that is current now.
    dlg.OnPreview();
    ASSERT_EQ(dlg.m_listThumb->count(), 2);
    EXPECT_EQ(dlg.m_listThumb->item(0)->text(), "q1.bmp");
}

TEST_F(ThumbnailRunTest, FolderWhoseFilesVanishedChangesNothing)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_q;
    dlg.OnInitDialog();
    // The files go after OnInitDialog, so the folder is known but its search finds nothing.
    QFile::remove(m_q + "q1.bmp");
    QFile::remove(m_q + "q2.bmp");
    dlg.OnPreview();
    EXPECT_EQ(dlg.m_listThumb->count(), 0);
    EXPECT_EQ(dlg.m_btnPreview->text(), kPreviewFirst);
    // With no files the run makes nothing and returns 0.
    EXPECT_EQ(dlg.MakeThumbnails(m_q), 0);
}

TEST_F(ThumbnailRunTest, FocusedThumbnailWinsOverAFileNameChosenElsewhere)
{
    // Each pass uses a fresh dialog: once accepting with OnOK, once with a double click on the
    // file list.
    for (bool doubleClick : { false, true }) {
        SCOPED_TRACE(doubleClick);
        CBmpFileDlg dlg;
        dlg.m_strFolder = m_p;
        dlg.OnInitDialog();
        dlg.OnPreview();
        dlg.m_listThumb->setCurrentRow(1);

        // Choosing Q and a file in it afterwards leaves thumbnail row 1 both selected and current.
        dlg.m_treeFolder->setCurrentItem(Child(dlg.m_hRootItem, "Q"));
        dlg.m_listFile->setCurrentRow(0);
        if (doubleClick)
            dlg.OnDblclkFile();
        else
            dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // The path comes from the focused thumbnail in P, while the remembered folder is the
        // tree's current folder Q.
        EXPECT_EQ(dlg.GetSelectedPath(), m_p + "b_tall.bmp");
        EXPECT_EQ(m_view->m_strBmpFolder, m_q);
    }
}

TEST_F(ThumbnailRunTest, SelectedThumbnailThatLostTheFocusMarkGivesWayToTheFileName)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    dlg.OnPreview();
    dlg.m_listThumb->setCurrentRow(1);
    // NoUpdate moves the current row to 0 without changing the selection, so the thumbnail
    // selected at row 1 loses the focus mark and the file list's a_wide.bmp decides.
    dlg.m_listThumb->setCurrentRow(
        0, QItemSelectionModel::NoUpdate); // focus moves, selection stays
    dlg.m_listFile->setCurrentRow(0);
    dlg.OnOK();
    EXPECT_EQ(dlg.GetSelectedPath(), m_p + "a_wide.bmp");

    // Nothing selected any more: m_nThumbSel goes back to -1, the path stays.
    CBmpFileDlg other;
    other.m_strFolder = m_p;
    other.OnInitDialog();
    other.OnPreview();
    other.m_listThumb->setCurrentRow(3);
    // Clearing the selection resets the index but not the path recorded when row 3 became current.
    other.m_listThumb->clearSelection();
    EXPECT_EQ(other.m_nThumbSel, -1);
    EXPECT_EQ(other.GetSelectedPath(), m_p + "d_line.bmp");
}

TEST_F(ThumbnailRunTest, DoubleClickOnAThumbnailChoosesIt)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    dlg.OnPreview();
    // A double click on empty space passes null and leaves the dialog open.
    dlg.OnDblclkThumb(nullptr); // empty space
    EXPECT_EQ(dlg.result(), 0);

    dlg.m_listThumb->setCurrentRow(4);
    dlg.OnDblclkThumb(dlg.m_listThumb->item(4));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetSelectedPath(), m_p + "e_grey.bmp");
}

TEST_F(ThumbnailRunTest, DoubleClickDuringARunStopsItAndCloses)
{
    CBmpFileDlg dlg;
    dlg.m_strFolder = m_p;
    dlg.OnInitDialog();
    int seen = 0;
    // rowsInserted fires once per added thumbnail; on the second, while b_tall.bmp is being added,
    // row 0 is double-clicked inside the run.
    QObject::connect(dlg.m_listThumb->model(), &QAbstractItemModel::rowsInserted, &dlg, [&] {
        if (++seen == 2) {
            dlg.m_listThumb->setCurrentRow(0);
            dlg.OnDblclkThumb(dlg.m_listThumb->item(0));
        }
    });
    dlg.OnPreview();
    EXPECT_EQ(dlg.m_listThumb->count(), 2); // stopped after the file in hand
    // The double click stops the run and accepts with a_wide.bmp.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetSelectedPath(), m_p + "a_wide.bmp");
}

} // namespace
