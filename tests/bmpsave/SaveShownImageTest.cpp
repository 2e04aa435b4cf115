/*
 * Tests the command that saves the view's shown image to a file the user picks, with the file
 * dialog replaced by a scoped prompter. When the shown number names a board image, the board
 * writes it through SaveBMPFileEX with the image's rectangle and flag. When the number is 0, the
 * file is written from the view's own header and bits. A refused board save clears the board
 * error, and both paths report failure with message 155. What the view holds after the dialog
 * closes decides what is saved, and further tests cover the DIB writer's header checks, filter
 * conversion and the real toolkit dialog.
 */
#include "BmpSaveFixture.h"

#include "bmp/DibFileWriter.h"
#include "bmp/SavePathPrompt.h"
#include "bmp/ShownImageSaver.h"
#include "res/Strings.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

using kmsim::Op;

// The save command with the dialog answered by `m_answer`; `m_onPrompt`
// runs while the dialog would be open, as a task signal would.
class SaveShownImageTest : public BmpSaveFixture {
protected:
    void SetUp() override
    {
        BmpSaveFixture::SetUp();
        // The prompter records each request, runs m_onPrompt to change the view mid-dialog, then
        // answers m_answer; an empty answer stands for Cancel.
        m_prompter.emplace([this](const bmp::SavePathRequest& request) {
            m_requests.push_back(request);
            if (m_onPrompt)
                m_onPrompt();
            return m_answer;
        });
    }
    void TearDown() override
    {
        m_prompter.reset();
        BmpSaveFixture::TearDown();
    }

    QByteArray ReadFile(const QString& path) const
    {
        QFile file(path);
        // A missing or unreadable file gives an empty array, which then fails the size check.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::optional<bmp::ScopedSavePathPrompter> m_prompter;
    std::vector<bmp::SavePathRequest> m_requests;
    QString m_answer;
    std::function<void()> m_onPrompt;
};

TEST_F(SaveShownImageTest, NoImageHeldShowsNoDialogAndNoMessage)
{
    DropImage();
    m_board.ClearCalls();
    // With no image object the command returns before asking for a path, and makes no board call.
    bmp::SaveShownImage(*m_view);
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_board.Calls().empty());
}

TEST_F(SaveShownImageTest, CancelWritesNothing)
{
    m_answer.clear();
    bmp::SaveShownImage(*m_view);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(Saves().empty());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SaveShownImageTest, DialogAsksForABitmapFile)
{
    m_answer.clear();
    bmp::SaveShownImage(*m_view);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].title.toStdString(), res::LoadString(154));
    EXPECT_EQ(m_requests[0].filter, QString::fromUtf8("ビットマップ (*.bmp)"));
    EXPECT_EQ(m_requests[0].defaultSuffix, QStringLiteral("bmp"));
}

TEST_F(SaveShownImageTest, BoardWritesTheShownImageWithItsRectangleAndFlag)
{
    // A flagged picture is held and shown, so the save's last argument, 1, can only come from this
    // image.
    const int32_t flagged = AddPicture(1);
    HoldImage(flagged);
    m_view->m_nShownImage = flagged;
    m_board.ClearCalls();
    m_answer = m_tmp.filePath("shot.bmp");

    bmp::SaveShownImage(*m_view);

    const auto saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    const std::vector<int64_t> expected { m_app->m_hDevice, flagged, 0, 0, kWidth - 1, kHeight - 1,
        1 };
    EXPECT_EQ(saves[0].args, expected);
    EXPECT_EQ(saves[0].path, m_answer.toStdString());
    EXPECT_TRUE(QFileInfo::exists(m_answer));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SaveShownImageTest, FailedSaveClearsTheErrorAndShowsMessage155)
{
    // The board program freed the shown image before Save was pressed.
    ASSERT_EQ(m_board.FreeImg(m_app->m_hDevice, m_image), 0);
    m_board.ClearCalls();
    m_answer = m_tmp.filePath("shot.bmp");

    bmp::SaveShownImage(*m_view);

    EXPECT_EQ(Saves().size(), 1u);
    // The error must be cleared after the save call, not before it.
    EXPECT_GT(m_board.IndexOf(Op::ClearIPError), m_board.IndexOf(Op::SaveBMPFileEX));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, res::LoadString(155));
    EXPECT_EQ(m_messages[0].icon, platform::MessageIcon::Error);
    EXPECT_FALSE(QFileInfo::exists(m_answer));
}

TEST_F(SaveShownImageTest, ImageLostWhileTheDialogWasOpenSavesNothing)
{
    m_answer = m_tmp.filePath("shot.bmp");
    // The image is dropped while the dialog is open, so the command must look at the view again
    // afterwards and find nothing to save.
    m_onPrompt = [this] { DropImage(); };

    bmp::SaveShownImage(*m_view);

    EXPECT_TRUE(Saves().empty());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SaveShownImageTest, ImageReplacedWhileTheDialogWasOpenSavesTheNewOne)
{
    const int32_t next = AddPicture(0);
    m_answer = m_tmp.filePath("shot.bmp");
    // The held and shown image is swapped mid-dialog, so the save must use the number read after
    // the dialog, not the one from before.
    m_onPrompt = [this, next] {
        HoldImage(next);
        m_view->m_nShownImage = next;
    };

    bmp::SaveShownImage(*m_view);

    const auto saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].args[1], next);
}

TEST_F(SaveShownImageTest, ImageOpenedFromAFileIsWrittenFromTheViewsOwnCopy)
{
    // After an open the board copy is freed and the shown image names no
    // board image; what is on the screen is what the file gets.
    ASSERT_EQ(m_board.FreeImg(m_app->m_hDevice, m_image), 0);
    m_view->m_nShownImage = 0;
    m_board.ClearCalls();
    m_answer = m_tmp.filePath("opened.bmp");

    bmp::SaveShownImage(*m_view);

    EXPECT_TRUE(Saves().empty());
    EXPECT_TRUE(m_messages.empty());
    const QByteArray file = ReadFile(m_answer);
    const DibInfoHeader& header = m_view->m_pImgInfo->bmiHeader;
    // The file holds the file header, the 40-byte info header and four rows of 24-bit pixels, each
    // padded to the length DibRowBytes gives.
    const uint32_t imageBytes = DibRowBytes(kWidth, 24) * kHeight;
    ASSERT_EQ(static_cast<size_t>(file.size()), sizeof(DibFileHeader) + 40 + imageBytes);
    DibFileHeader fileHeader {};
    std::memcpy(&fileHeader, file.constData(), sizeof fileHeader);
    // Packed fields are copied out before they are compared.
    const uint16_t type = fileHeader.bfType;
    const uint32_t offBits = fileHeader.bfOffBits;
    const uint32_t size = fileHeader.bfSize;
    EXPECT_EQ(type, DIB_FILE_TYPE);
    EXPECT_EQ(offBits, sizeof(DibFileHeader) + 40);
    EXPECT_EQ(size, static_cast<uint32_t>(file.size()));
    // The info header in the file must match the view's byte for byte, and the pixel bits start at
    // bfOffBits.
    EXPECT_EQ(std::memcmp(file.constData() + sizeof fileHeader, &header, 40), 0);
    const auto* bits = static_cast<const char*>(m_board.GetBMPImgBitsEntry(m_view->m_hImgObj));
    EXPECT_EQ(std::memcmp(file.constData() + offBits, bits, imageBytes), 0);
}

TEST_F(SaveShownImageTest, OpenedImageThatCannotBeWrittenShowsMessage155)
{
    m_view->m_nShownImage = 0;
    // The folder does not exist, so writing from the view's copy fails and message 155 is shown.
    m_answer = m_tmp.filePath("missing-folder/opened.bmp");

    bmp::SaveShownImage(*m_view);

    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, res::LoadString(155));
    EXPECT_EQ(m_messages[0].icon, platform::MessageIcon::Error);
}

TEST(DibFileWriterTest, RefusesHeadersNoReaderCouldTake)
{
    // Zeroed bits large enough for the valid 2 by 2 image, so only the header decides the outcome.
    const uint8_t bits[64] = {};
    struct Bad {
        const char* what;
        std::function<void(DibInfoHeader&)> spoil;
    } cases[] = {
        { "short header", [](DibInfoHeader& h) { h.biSize = 12; } },
        { "zero width", [](DibInfoHeader& h) { h.biWidth = 0; } },
        { "zero height", [](DibInfoHeader& h) { h.biHeight = 0; } },
        { "odd bit count", [](DibInfoHeader& h) { h.biBitCount = 7; } },
        { "compressed without length",
            [](DibInfoHeader& h) { h.biCompression = DIB_COMPRESSION_RLE8; } },
        { "huge", [](DibInfoHeader& h) { h.biWidth = h.biHeight = 0x10000; } },
    };
    QTemporaryDir tmp;
    // Each case spoils one field of an otherwise valid 40-byte, 2 by 2, 24-bit header; the writer
    // must refuse it and leave no file behind.
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.what);
        DibInfo info {};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = 2;
        info.bmiHeader.biBitCount = 24;
        bad.spoil(info.bmiHeader);
        EXPECT_FALSE(bmp::WriteDibFile(tmp.filePath("bad.bmp"), info, bits));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("bad.bmp")));
    }
}

// Bar lists pair a description with its patterns and end in ||. A description without the pattern
// gets it in brackets, semicolon patterns become space-separated, pairs join with ;; and an empty
// list gives an empty filter.
TEST(SavePathPromptTest, BarSeparatedFiltersInQtForm)
{
    const struct {
        const char* bars;
        const char* qt;
    } cases[] = {
        { "ビットマップ (*.bmp)|*.bmp||", "ビットマップ (*.bmp)" },
        { "Bitmap|*.bmp||", "Bitmap (*.bmp)" },
        { "Bitmap (*.bmp)|*.bmp|All files (*.*)|*.*||", "Bitmap (*.bmp);;All files (*.*)" },
        { "Pictures|*.bmp;*.dib||", "Pictures (*.bmp *.dib)" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bmp::QtFilterFromBarList(QString::fromUtf8(c.bars)), QString::fromUtf8(c.qt))
            << c.bars;
}

// The toolkit's dialog itself: its title and filter, and the suffix a name
// typed without one gets.
TEST(SavePathPromptTest, RealDialogAddsTheDefaultSuffix)
{
    const CTarvoApp app; // the dialog's owner is the application's main window
    QTemporaryDir tmp;
    bmp::SavePathRequest request { QStringLiteral("Save it"), QStringLiteral("Bitmap (*.bmp)"),
        QStringLiteral("bmp") };
    QString title;
    QStringList filters;
    // The zero-delay timer fires once the dialog's own event loop runs, records title and filters,
    // types a name without suffix and accepts, so no user is needed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->selectFile(tmp.filePath("shot"));
        QMetaObject::invokeMethod(dialog, "accept");
    });

    const QString path = bmp::PromptSavePath(request);

    EXPECT_EQ(title, request.title);
    EXPECT_EQ(filters, QStringList { request.filter });
    // The typed name shot comes back as shot.bmp through the request's default suffix.
    EXPECT_EQ(path, tmp.filePath("shot.bmp"));
}

} // namespace
