/*
 * Checks how a board error code becomes the text shown to the user. Each check makes the
 * in-process board fail its next open or enumeration call with a chosen code, then composes the
 * message for the matching table. The message is the call name in brackets, a newline, and the
 * string the table maps the code to. The code-to-string-id table is also checked directly. One
 * test swaps the active language module, and TearDown puts the built-in module back.
 */
#include "app/ComposeDeviceError.h"
#include "device/DeviceLibrary.h"
#include "inprocess/InProcessBoard.h"
#include "res/ResourceModule.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

namespace {

using kmsim::Op;

// Makes the board's last error `code` the way a failed call does.
std::string AfterFailedCall(InProcessBoard& board, DeviceErrorTable table, uint32_t code)
{
    // The Open table is driven through OpenIPDev and the Enumerate table through EnumAttachIPDev.
    // Both failed calls must return 0.
    if (table == DeviceErrorTable::Open) {
        board.FailNext(Op::OpenIPDev, code);
        EXPECT_EQ(Device().OpenIPDev(0, KM_OPEN_MAIN), 0);
    } else {
        board.FailNext(Op::EnumAttachIPDev, code);
        int32_t boards[KM_MAX_BOARDS] = {};
        EXPECT_EQ(Device().EnumAttachIPDev(boards), 0);
    }
    // ComposeDeviceError takes no code, so the text it gives depends only on the table and the
    // error left by the failed call above.
    return ComposeDeviceError(table);
}

class DeviceErrorTest : public ::testing::Test {
protected:
    // Restores the built-in language so a test that switched to English or to an empty module does
    // not leak into the next test.
    void TearDown() override { res::SetActiveModule(res::BuiltInModule()); }
    InProcessBoard m_board;
    // Declared after m_board so the board exists when the scoped device is built from it. Members
    // are destroyed in reverse order, so the device goes before the board.
    ScopedDevice m_device { m_board };
};

TEST_F(DeviceErrorTest, FileTypeErrorStandsOnThreeLines)
{
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Open, 0x2010C),
        "[ OpenIPDev ]\nファイルタイプエラーが発生しました\n( ファイルサイズ < 256B ）");
}

TEST_F(DeviceErrorTest, EachTableMapsItsCodes)
{
    struct Case {
        DeviceErrorTable table;
        uint32_t code;
        int id;
    };
    // Codes a table does not list fall back to id 138: for Open that is 0x20110 and 0, and for
    // Enumerate 0x20101, 0x2010C and 0. One code can map differently per table: 0x20102 gives 142
    // under Open but 132 under Enumerate.
    const Case cases[] = {
        { DeviceErrorTable::Open, 0x20101, 140 },
        { DeviceErrorTable::Open, 0x20102, 142 },
        { DeviceErrorTable::Open, 0x20103, 133 },
        { DeviceErrorTable::Open, 0x20107, 141 },
        { DeviceErrorTable::Open, 0x20108, 138 },
        { DeviceErrorTable::Open, 0x20109, 150 },
        { DeviceErrorTable::Open, 0x2010A, 144 },
        { DeviceErrorTable::Open, 0x2010B, 147 },
        { DeviceErrorTable::Open, 0x2010D, 148 },
        { DeviceErrorTable::Open, 0x2010E, 149 },
        { DeviceErrorTable::Open, 0x2010F, 146 },
        { DeviceErrorTable::Open, 0x20203, 137 },
        { DeviceErrorTable::Open, 0x20110, 138 },
        { DeviceErrorTable::Open, 0, 138 },
        { DeviceErrorTable::Enumerate, 0x20101, 138 },
        { DeviceErrorTable::Enumerate, 0x20102, 132 },
        { DeviceErrorTable::Enumerate, 0x20104, 134 },
        { DeviceErrorTable::Enumerate, 0x20106, 136 },
        { DeviceErrorTable::Enumerate, 0x20203, 137 },
        { DeviceErrorTable::Enumerate, 0x2010C, 138 },
        { DeviceErrorTable::Enumerate, 0, 138 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceErrorStringId(c.table, c.code), c.id) << std::hex << c.code;
}

TEST_F(DeviceErrorTest, EnumerationParameterErrorAndUnknownCodesGiveTheDriverText)
{
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Enumerate, 0x20101),
        "[ EnumAttachIPDev ]\nドライバでエラーが発生しました");
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Enumerate, 0x20102),
        "[ EnumAttachIPDev ]\nＫＭユニットを認識できませんでした");
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Open, 0x20102),
        "[ OpenIPDev ]\nドライバがインストールされていないか動作していません");
    // 0x7777 is in neither table, so both tables fall back to the same driver text that Enumerate
    // gives for 0x20101.
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Open, 0x7777),
        "[ OpenIPDev ]\nドライバでエラーが発生しました");
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Enumerate, 0x7777),
        "[ EnumAttachIPDev ]\nドライバでエラーが発生しました");
}

TEST_F(DeviceErrorTest, TextComesFromTheActiveLanguageAndAMissingOneAddsNothing)
{
    const res::ResourceModule* english = res::LoadEnglishLibrary();
    ASSERT_NE(english, nullptr);
    res::SetActiveModule(*english);
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Open, 0x20101),
        "[ OpenIPDev ]\nA parameter error occurred");

    // A module whose only string has id 1 holds none of the ids the tables map to.
    static const res::StringResource noStrings[] = { { 1, "unused" } };
    static const res::ResourceModule empty { "none", noStrings, 1, nullptr, 0 };
    res::SetActiveModule(empty);
    // A missing string adds nothing: only the bracketed call name and the newline remain.
    EXPECT_EQ(AfterFailedCall(m_board, DeviceErrorTable::Open, 0x20101), "[ OpenIPDev ]\n");
}

} // namespace
