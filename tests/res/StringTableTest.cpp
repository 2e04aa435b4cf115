/*
 * Checks the built-in string table. It verifies exact texts, including embedded line breaks, and
 * that every id the program uses is present. An unknown id gives an empty text with found set
 * false. FormatString follows printf rules for integer and string arguments, and ids are unique.
 */
#include "res/ResourceModule.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(StringTable, HoldsTheTextsWithTheirLineBreaks)
{
    EXPECT_EQ(res::LoadString(131), "ツールの初期化に失敗しました！");
    EXPECT_EQ(
        res::LoadString(145), "ファイルタイプエラーが発生しました\n( ファイルサイズ < 256B ）");
    EXPECT_EQ(res::LoadString(128), "Tarvo\n\nTarvo\n\n\nTarvo.Document\nTarvo Document");
    EXPECT_EQ(res::LoadString(57664), "ﾊﾞｰｼﾞｮﾝ情報を表示\nﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(res::LoadString(61712), "整数を入力してください。");
}

TEST(StringTable, EveryIdTheProgramUsesIsPresent)
{
    std::set<int> ids;
    // The range 128..165 inclusive adds 38 ids, and the list below adds 8 more.
    for (int id = 128; id <= 165; ++id)
        ids.insert(id);
    for (int id : { 32773, 32774, 32777, 32778, 32779, 32785, 57664, 61712 })
        ids.insert(id);
    for (int id : ids) {
        bool found = false;
        EXPECT_FALSE(res::LoadString(id, &found).empty()) << id;
        EXPECT_TRUE(found) << id;
    }
}

TEST(StringTable, UnknownIdGivesEmptyTextAndNotFound)
{
    // found starts true so the test proves LoadString writes false for a missing id.
    bool found = true;
    EXPECT_EQ(res::LoadString(4242, &found), "");
    EXPECT_FALSE(found);
    // Formatting an unknown id also yields an empty string.
    EXPECT_EQ(res::FormatString(4242, 1), "");
}

TEST(StringTable, FormatsWithPrintfRules)
{
    EXPECT_EQ(res::FormatString(152, 4), "倍率:4");
    EXPECT_EQ(res::FormatString(157, 5), "ボード#5");
    EXPECT_EQ(res::FormatString(139, 9),
        "ボード番号(#9)は装着されていません\nコマンドラインパラメータを再設定して下さい");
    EXPECT_EQ(res::FormatString(130, "D:\\"),
        "D:\\ にアクセスできません。\nデバイスの準備ができていません。");
}

TEST(StringTable, IdsAreUnique)
{
    const res::ResourceModule& module = res::BuiltInModule();
    std::set<int> seen;
    for (std::size_t i = 0; i < module.stringCount; ++i)
        EXPECT_TRUE(seen.insert(module.strings[i].id).second) << module.strings[i].id;
}

} // namespace
