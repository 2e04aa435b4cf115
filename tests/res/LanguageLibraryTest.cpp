/*
 * Compares the loadable English resource library with the built-in module: both must carry the
 * same string ids and dialog ids. Switching the active module changes what LoadString,
 * FormatString and FindDialogTemplate return. A missing path or a library without the entry point
 * is refused.
 */
#include "res/DialogTemplate.h"
#include "res/ResourceModule.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Puts the built-in resources back whatever a test made active.
class LanguageLibraryTest : public ::testing::Test {
protected:
    // Without this reset, a test that left English active would change the texts every later test
    // expects.
    void TearDown() override { res::SetActiveModule(res::BuiltInModule()); }
};

TEST_F(LanguageLibraryTest, EnglishLibraryCarriesTheSameIds)
{
    const res::ResourceModule* english = res::LoadEnglishLibrary();
    ASSERT_NE(english, nullptr) << "libtarvo_res_eng.so not found beside the program";
    const res::ResourceModule& japanese = res::BuiltInModule();

    // Sets compare ids while ignoring order and repeats, so only membership must match.
    std::set<int> japaneseIds, englishIds;
    for (std::size_t i = 0; i < japanese.stringCount; ++i)
        japaneseIds.insert(japanese.strings[i].id);
    for (std::size_t i = 0; i < english->stringCount; ++i)
        englishIds.insert(english->strings[i].id);
    EXPECT_EQ(japaneseIds, englishIds);

    std::set<int> japaneseDialogs, englishDialogs;
    for (std::size_t i = 0; i < japanese.dialogCount; ++i)
        japaneseDialogs.insert(japanese.dialogs[i].id);
    for (std::size_t i = 0; i < english->dialogCount; ++i)
        englishDialogs.insert(english->dialogs[i].id);
    EXPECT_EQ(japaneseDialogs, englishDialogs);
}

TEST_F(LanguageLibraryTest, ActiveModuleServesTextsAndDialogs)
{
    const res::ResourceModule* english = res::LoadEnglishLibrary();
    ASSERT_NE(english, nullptr);
    res::SetActiveModule(*english);
    EXPECT_EQ(res::LoadString(131), "Initialising the tool failed!");
    EXPECT_EQ(res::FormatString(157, 3), "Board#3");
    ASSERT_NE(res::FindDialogTemplate(162), nullptr);
    EXPECT_EQ(res::FindDialogTemplate(162)->caption, "Reconnect");

    // Switching back restores the built-in text for the same id.
    res::SetActiveModule(res::BuiltInModule());
    EXPECT_EQ(res::LoadString(131), "ツールの初期化に失敗しました！");
}

TEST_F(LanguageLibraryTest, MissingOrForeignLibraryIsRefused)
{
    EXPECT_EQ(res::LoadResourceLibrary("/nonexistent/libtarvo_res_eng.so"), nullptr);
    // A shared object without the entry point.
    EXPECT_EQ(res::LoadResourceLibrary("libm.so.6"), nullptr);
}

} // namespace
