/*
 * Tests bmp::OpenBmpIntoBoard, the command that asks for a bitmap file, loads it into a newly
 * allocated colour image on the in-process board, copies it into the view and frees the board
 * image again. The fixture installs the board as the device, opens it, and writes one good and one
 * unreadable bitmap. Most tests replace the browse dialog with the Answer hook and check the call
 * sequence, the image count against m_imagesBefore and the view's bitmap state. The last test
 * drives the real dialog.
 */
#include "BmpFileWriter.h"
#include "BrowseFixture.h"

#include "bmp/BmpOpener.h"
#include "device/DeviceLibrary.h"
#include "inprocess/InProcessBoard.h"
#include "view/CDibBitmap.h"

#include <QApplication>
#include <QTimer>

namespace {

using kmsim::Op;

// The open command against the board in this process; the browse dialog
// answers through the hook unless a test runs the real one.
class OpenBmpTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        m_guard.emplace(m_board);
        m_app->m_hDevice = m_board.OpenIPDev(0, KM_OPEN_MAIN);
        ASSERT_GT(m_app->m_hDevice, 0);
        // Baseline: every test checks that the board ends with exactly this many images, so no
        // board image is left behind.
        m_imagesBefore = m_board.BoardAt(0).Images().size();
        // Large enough for the 64 x 48 picture to be drawn whole at the client origin.
        m_view->resize(300, 200);
        m_folder = MakeFolder("pics");
        // Each pixel encodes its position, e.g. (10, 20) is (40, 100, 7), so a drawn pixel proves
        // where it came from; x * 4 stays within a byte up to x = 63.
        ASSERT_TRUE(WriteBmpFile(m_folder + "good.bmp", 64, 48, 24, [](int32_t x, int32_t y) {
            return Rgb { static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 7 };
        }));
        ASSERT_TRUE(WriteBytes(m_folder + "bad.bmp", "this is not a picture"));
        // Calls made while opening the device are dropped, so the tests see only the command's own
        // calls.
        m_board.ClearCalls();
    }
    void TearDown() override
    {
        // The view is destroyed while the board is still installed as the device; the base fixture
        // then releases the rest.
        m_view.reset();
        m_guard.reset();
        BrowseFixture::TearDown();
    }

    // The browse dialog answers `path`, or cancels for none.
    bmp::ScopedBrowseForBmp Answer(std::optional<QString> path)
    {
        // The hook gets the folder the dialog would start in, records it for the test, and returns
        // the chosen path; std::nullopt stands for Cancel. The returned guard must be kept alive
        // for the hook to stay installed.
        return bmp::ScopedBrowseForBmp([this, path](QString& folder) {
            m_folderSeen = folder;
            return path;
        });
    }

    std::vector<Op> Ops() const
    {
        std::vector<Op> ops;
        for (const auto& call : m_board.Calls())
            ops.push_back(call.op);
        return ops;
    }

    InProcessBoard m_board;
    std::optional<ScopedDevice> m_guard;
    size_t m_imagesBefore = 0;
    QString m_folder;
    QString m_folderSeen;
};

TEST_F(OpenBmpTest, CancelMakesNoDeviceCallAndChangesNothing)
{
    m_view->m_strBmpFolder = m_folder;
    auto answer = Answer(std::nullopt);
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 0);
    EXPECT_EQ(m_folderSeen, m_folder);
    // Cancel returns 0 before any device call.
    EXPECT_TRUE(m_board.Calls().empty());
}

TEST_F(OpenBmpTest, GoodFileIsShownAndTheBoardImageFreedAgain)
{
    auto answer = Answer(m_folder + "good.bmp");
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 1);

    const auto allocs = m_board.CallsOf(Op::AllocCYUVImg);
    ASSERT_EQ(allocs.size(), 1u);
    EXPECT_EQ(allocs[0].args.at(1), int64_t(KM_ALLOC_COLOR_IMAGE));
    const auto loads = m_board.CallsOf(Op::LoadBMPFile);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].path, (m_folder + "good.bmp").toStdString());
    // The board image handle is argument 1 of the load; the same handle must be the one freed.
    const int64_t image = loads[0].args.at(1);
    const auto frees = m_board.CallsOf(Op::FreeImg);
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0].args.at(1), image);
    // Cleared, loaded, fetched, then freed.
    EXPECT_LT(m_board.IndexOf(Op::IP_ClearImg), m_board.IndexOf(Op::LoadBMPFile));
    EXPECT_LT(m_board.IndexOf(Op::LoadBMPFile), m_board.IndexOf(Op::CreateBMPImgObject));
    EXPECT_LT(m_board.IndexOf(Op::CreateBMPImgObject), m_board.IndexOf(Op::FreeImg));
    EXPECT_EQ(m_board.BoardAt(0).Images().size(), m_imagesBefore);
    // A successful open never clears the board's error state.
    EXPECT_EQ(m_board.CountOf(Op::ClearIPError), 0);

    ASSERT_NE(m_view->m_pImgInfo, nullptr);
    EXPECT_EQ(m_view->m_pImgInfo->bmiHeader.biWidth, 64);
    EXPECT_EQ(m_view->m_pImgInfo->bmiHeader.biHeight, 48);
    // Drawn at once at 1:1 at the client origin.
    const gdi::Bitmap& client = m_view->ClientPixels();
    ASSERT_GE(client.Width(), 64);
    ASSERT_GE(client.Height(), 48);
    for (auto [x, y] : { std::pair { 0, 0 }, { 10, 20 }, { 63, 47 } })
        EXPECT_EQ(client.At(x, y),
            gdi::MakePixel(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 7))
            << x << "," << y;
}

TEST_F(OpenBmpTest, FileTheBoardRefusesIsFreedSilently)
{
    // The view starts with a loaded bitmap, so the test can see the failed open release it.
    m_view->m_pImageBmp = std::make_unique<CDibBitmap>();
    ASSERT_TRUE(m_view->m_pImageBmp->LoadBmpFile(m_folder + "good.bmp"));
    auto answer = Answer(m_folder + "bad.bmp");
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 0);

    // The load fails after allocation and clearing: the error is cleared, the image freed, and no
    // message box is shown.
    EXPECT_EQ(Ops(),
        (std::vector<Op> {
            Op::AllocCYUVImg, Op::IP_ClearImg, Op::LoadBMPFile, Op::ClearIPError, Op::FreeImg }));
    EXPECT_EQ(
        m_board.CallsOf(Op::FreeImg)[0].args.at(1), m_board.CallsOf(Op::LoadBMPFile)[0].args.at(1));
    EXPECT_EQ(m_board.BoardAt(0).Images().size(), m_imagesBefore);
    EXPECT_TRUE(m_messages.empty());
    // The view has let go of its image bitmap.
    EXPECT_EQ(m_view->m_pImageBmp->GetBitmap(), nullptr);
}

TEST_F(OpenBmpTest, ClearingTheNewImageFailsAndItIsFreed)
{
    m_board.FailNext(Op::IP_ClearImg, KMERR_DRIVER);
    auto answer = Answer(m_folder + "good.bmp");
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 0);
    // LoadBMPFile is never reached when clearing fails, but the image is still freed.
    EXPECT_EQ(Ops(),
        (std::vector<Op> { Op::AllocCYUVImg, Op::IP_ClearImg, Op::ClearIPError, Op::FreeImg }));
    EXPECT_EQ(m_board.BoardAt(0).Images().size(), m_imagesBefore);
}

TEST_F(OpenBmpTest, NoRoomOnTheBoardLoadsNothing)
{
    m_board.FailNext(Op::AllocCYUVImg, KMERR_MEMORY);
    auto answer = Answer(m_folder + "good.bmp");
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 0);
    // Nothing was allocated, so nothing is freed.
    EXPECT_EQ(Ops(), (std::vector<Op> { Op::AllocCYUVImg, Op::ClearIPError }));
    EXPECT_EQ(m_board.BoardAt(0).Images().size(), m_imagesBefore);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(OpenBmpTest, FetchFailingStillFreesTheBoardImage)
{
    m_board.FailNext(Op::CreateBMPImgObject, KMERR_LIBRARY);
    auto answer = Answer(m_folder + "good.bmp");
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 0);
    EXPECT_EQ(m_board.CountOf(Op::FreeImg), 1);
    EXPECT_EQ(m_board.BoardAt(0).Images().size(), m_imagesBefore);
    // The view receives no image information when the fetch fails.
    EXPECT_EQ(m_view->m_pImgInfo, nullptr);
}

TEST_F(OpenBmpTest, TheBrowseDialogPicksTheFileAndRemembersItsFolder)
{
    // The temporary root is the only drive, so the dialog's tree is built from it alone.
    platform::ScopedMountPoints mounts({ Drive(m_tmp.path() + "/", platform::MountKind::Fixed) });
    // A dialog left open by a failed check must not hang the run.
    QTimer::singleShot(10000, m_view.get(), [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    m_view->m_strBmpFolder = m_folder;
    // A zero timer fires once the dialog's modal loop pumps events, so this body acts inside the
    // open dialog.
    QTimer::singleShot(0, [this] {
        auto* dlg = qobject_cast<CBmpFileDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_strFolder, m_folder);
        const QList<QListWidgetItem*> good
            = dlg->m_listFile->findItems("good.bmp", Qt::MatchExactly);
        ASSERT_EQ(good.size(), 1);
        dlg->m_listFile->setCurrentItem(good[0]);
        // Button 1 accepts the dialog with the current file.
        DialogButton(*dlg, 1)->click();
    });
    EXPECT_EQ(bmp::OpenBmpIntoBoard(*m_view), 1);
    EXPECT_EQ(m_board.CallsOf(Op::LoadBMPFile).at(0).path, (m_folder + "good.bmp").toStdString());
    // The view keeps the folder the chosen file came from.
    EXPECT_EQ(m_view->m_strBmpFolder, m_folder);
}

} // namespace
