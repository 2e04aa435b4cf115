/*
 * Checks the numbering and paths of automatic image saves against an in-process board. A table of
 * cases sets the folder, largest number, next number, wrap switch and wrap count, then saves
 * images one by one, refusing chosen ones. For each image it checks the save's path, whether the
 * file appeared, and whether the library error was cleared after a refusal. Single tests cover the
 * save's arguments, a view holding no image, an empty folder, the 256-byte path limit and a board
 * image freed before the save.
 */
#include "BmpSaveFixture.h"

#include "bmp/AutoSaveImage.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using kmsim::Op;

// Which folder text a case uses, relative to the test's temporary folder.
enum class FolderText { Plain, TrailingSeparator, Empty };

// One auto-save run: the application fields to set, the images the board refuses, the number each
// image is expected under and the next number left at the end.
struct NumberingCase {
    const char* name;
    FolderText folder;
    int32_t maxNum; // m_nBmpMNum
    int32_t nextNum; // m_nBmpCNum
    int32_t wraps; // m_nBmpAutoSave
    int32_t count; // m_nBmpAutoMNum
    std::vector<int> failAt; // images whose save the board refuses
    // Number each image is saved under, -1 when it is not saved.
    std::vector<int> expected;
    int32_t nextAfter;
};

std::vector<int> Range(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

// Takes the first list by value and appends the second, so an expected run can be written as 0 to
// 99 then two unsaved images.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With wrap switch 1 the numbers run from 0 to count minus one and start again, so count 3 from 0
// gives 0,1,2,0,1 and leaves 2. Without wrapping, saving stops past the largest number, and a
// switch of 2 acts as off. A start at or above the count wraps to 0, and a negative largest number
// sets no limit.
const NumberingCase kNumberingCases[] = {
    { "Defaults_0To99ThenNothing", FolderText::Plain, 99, 0, 0, 100, {},
        Join(Range(0, 99), { -1, -1 }), 100 },
    { "WrapCount100_0To99ThenAgain", FolderText::Plain, 99, 0, 1, 100, {},
        Join(Range(0, 99), { 0, 1 }), 2 },
    { "WrapCount3", FolderText::Plain, 99, 0, 1, 3, {}, { 0, 1, 2, 0, 1 }, 2 },
    { "WrapCount1_AlwaysZero", FolderText::Plain, 99, 0, 1, 1, {}, { 0, 0, 0 }, 0 },
    { "WrapCount100Largest50_StopsAt51", FolderText::Plain, 50, 0, 1, 100, {},
        Join(Range(0, 50), { -1, -1 }), 51 },
    { "StartEqualsLargest_SavedThenStops", FolderText::Plain, 5, 5, 0, 100, {}, { 5, -1, -1 }, 6 },
    { "StartAboveLoweredCount_WrapsToZero", FolderText::Plain, 99, 7, 1, 3, {}, { 0, 1 }, 2 },
    { "WrapSwitchOnlyExactlyOne", FolderText::Plain, 1, 0, 2, 1, {}, { 0, 1, -1 }, 2 },
    { "FailedSaveKeepsTheNumber", FolderText::Plain, 99, 0, 0, 100, { 0 }, { 0, 0, 1 }, 2 },
    { "FailedSaveAtWrapPoint", FolderText::Plain, 99, 2, 1, 3, { 0 }, { 2, 2, 0 }, 1 },
    { "FiveDigitsAt10000", FolderText::Plain, 20000, 10000, 0, 100, {}, { 10000, 10001 }, 10002 },
    { "NegativeNextCountsAsLarge", FolderText::Plain, 99, -1, 0, 100, {}, { -1, -1 }, -1 },
    { "NegativeNextWrapsToZero", FolderText::Plain, 99, -1, 1, 100, {}, { 0, 1 }, 2 },
    { "NegativeLargestAllowsEverything", FolderText::Plain, -1, 500, 0, 100, {}, { 500, 501 },
        502 },
    { "TrailingSeparatorKept", FolderText::TrailingSeparator, 99, 0, 0, 100, {}, { 0, 1 }, 2 },
};

void PrintTo(const NumberingCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoSaveNumbering : public BmpSaveFixture,
                          public ::testing::WithParamInterface<NumberingCase> { };

TEST_P(AutoSaveNumbering, SavesUnderTheExpectedNumbers)
{
    const NumberingCase& c = GetParam();
    std::string folder = TmpPath();
    // The expected path always adds a separator, so a folder ending in one is expected with both,
    // as in tmp//cap0000.bmp.
    if (c.folder == FolderText::TrailingSeparator)
        folder += "/";
    m_app->SetAutoSaveDir(folder.c_str());
    m_app->SetAutoSaveFile("cap");
    m_app->m_nBmpMNum = c.maxNum;
    m_app->m_nBmpCNum = c.nextNum;
    m_app->m_nBmpAutoSave = c.wraps;
    m_app->m_nBmpAutoMNum = c.count;

    for (size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        // Arms a refusal for this image only, since FailNext applies to the next SaveBMPFileEX
        // call.
        const bool fails = std::find(c.failAt.begin(), c.failAt.end(), int(i)) != c.failAt.end();
        if (fails)
            m_board.FailNext(Op::SaveBMPFileEX, KMERR_FILE_ACCESS);
        m_board.ClearCalls();

        EXPECT_EQ(AutoSaveImage(m_image), 0);

        const auto saves = Saves();
        if (c.expected[i] < 0) {
            EXPECT_TRUE(saves.empty());
            continue;
        }
        ASSERT_EQ(saves.size(), 1u);
        char name[32];
        // Padding to four digits turns 7 into cap0007.bmp, while 10000 still prints all five
        // digits.
        std::snprintf(name, sizeof name, "cap%04d.bmp", c.expected[i]);
        const std::string path = folder + "/" + name;
        EXPECT_EQ(saves[0].path, path);
        // The in-process board writes a real file, so its presence shows whether the save went
        // through.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path)), !fails);
        // A refused save clears the library's error, after the save.
        EXPECT_EQ(
            m_board.IndexOf(Op::ClearIPError, m_board.IndexOf(Op::SaveBMPFileEX)) >= 0, fails);
    }
    // A refused save keeps its number, so FailedSaveAtWrapPoint goes 2 (refused), 2, then wraps to
    // 0 and leaves 1.
    EXPECT_EQ(m_app->m_nBmpCNum, c.nextAfter);
}

INSTANTIATE_TEST_SUITE_P(Sequences, AutoSaveNumbering, ::testing::ValuesIn(kNumberingCases),
    [](const auto& param) { return std::string(param.param.name); });

using AutoSaveImageTest = BmpSaveFixture;

// The save must carry the device, the image, its inclusive corners 0,0 to 5,3 and the flag 1 given
// to AddPicture.
TEST_F(AutoSaveImageTest, SavesImageNWithTheWholeRectangleAndTheShownImagesFlag)
{
    const int32_t flagged = AddPicture(1);
    m_view->m_nShownImage = flagged;
    m_app->SetAutoSaveDir(TmpPath().c_str());
    m_app->SetAutoSaveFile("img");

    EXPECT_EQ(AutoSaveImage(flagged), 0);

    const auto saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    const std::vector<int64_t> expected { m_app->m_hDevice, flagged, 0, 0, kWidth - 1, kHeight - 1,
        1 };
    EXPECT_EQ(saves[0].args, expected);
    // The flag comes from the table entry of the shown image.
    const auto reads = m_board.CallsOf(Op::ReadImgTable);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args[1], flagged);
}

// Without a held image object no board call is made, and the next number, 4 here, is not used up.
TEST_F(AutoSaveImageTest, NoImageHeldSavesNothingAndKeepsTheNumber)
{
    DropImage();
    m_board.ClearCalls();
    m_app->SetAutoSaveDir(TmpPath().c_str());
    m_app->SetAutoSaveFile("img");
    m_app->m_nBmpCNum = 4;

    EXPECT_EQ(AutoSaveImage(m_image), 0);
    EXPECT_TRUE(m_board.Calls().empty());
    EXPECT_EQ(m_app->m_nBmpCNum, 4);
}

// The folder is left as the fresh application has it, and the expected path starts with a bare
// separator.
TEST_F(AutoSaveImageTest, EmptyFolderGivesAPathFromTheRoot)
{
    m_app->SetAutoSaveFile("img");
    // Answered without the board, so nothing lands in the root folder.
    m_board.ReturnNext(Op::SaveBMPFileEX, 0);

    EXPECT_EQ(AutoSaveImage(m_image), 0);

    const auto saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, "/img0000.bmp");
    EXPECT_EQ(m_app->m_nBmpCNum, 1);
}

TEST_F(AutoSaveImageTest, PathThatDoesNotFit256BytesIsRefusedLikeAFailedSave)
{
    // Folder, separator, 15-byte prefix, four digits and ".bmp": 256 bytes,
    // no room left for the terminator.
    const std::string prefix(15, 'p');
    const std::string folder = "/" + std::string(231, 'd');
    m_app->SetAutoSaveDir(folder.c_str());
    m_app->SetAutoSaveFile(prefix.c_str());
    // Confirms the whole 232-byte folder was stored, so the refusal below comes from building the
    // path.
    ASSERT_STREQ(m_app->m_szBmpDir, folder.c_str());
    m_app->m_nBmpCNum = 3;

    EXPECT_EQ(AutoSaveImage(m_image), 0);
    EXPECT_TRUE(m_board.Calls().empty());
    EXPECT_EQ(m_app->m_nBmpCNum, 3);

    // One byte less fits with its terminator.
    const std::string shorter = "/" + std::string(230, 'd');
    m_app->SetAutoSaveDir(shorter.c_str());
    m_board.ReturnNext(Op::SaveBMPFileEX, 0);
    EXPECT_EQ(AutoSaveImage(m_image), 0);
    const auto saves = Saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, shorter + "/" + prefix + "0003.bmp");
    // The shorter path is 231 + 1 + 15 + 4 + 4 = 255 bytes, the longest that leaves room for a
    // terminator in 256.
    EXPECT_EQ(saves[0].path.size(), 255u);
    EXPECT_EQ(m_app->m_nBmpCNum, 4);
}

TEST_F(AutoSaveImageTest, BoardImageFreedMeanwhileIsAFailedSave)
{
    m_app->SetAutoSaveDir(TmpPath().c_str());
    m_app->SetAutoSaveFile("img");
    // With the board image freed, the save call is still made but refused, so the error is cleared
    // once, number 0 is kept and no file appears.
    ASSERT_EQ(m_board.FreeImg(m_app->m_hDevice, m_image), 0);
    m_board.ClearCalls();

    EXPECT_EQ(AutoSaveImage(m_image), 0);
    EXPECT_EQ(Saves().size(), 1u);
    EXPECT_EQ(m_board.CountOf(Op::ClearIPError), 1);
    EXPECT_EQ(m_app->m_nBmpCNum, 0);
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath("img0000.bmp")));
}

} // namespace
