/*
 * Builds dialogs from numbered templates into QDialogs under one shared QApplication. It checks
 * that every control with a positive id yields a widget, and that controls get the expected widget
 * kinds and flags. Radio buttons in a run share one exclusive group. Positions convert dialog
 * units through the dialog font's base units. The dialog fonts must have a glyph for every text in
 * the built-in module and, when it loads, the English one.
 */
#include "res/DialogTemplate.h"
#include "res/DialogFont.h"
#include "res/ResourceModule.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class DialogTemplateTest : public ::testing::Test {
protected:
    // A QApplication rather than a QCoreApplication is needed because these tests create widgets.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "res_tests";
        static char* argv[] = { name, nullptr };
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
};

TEST_F(DialogTemplateTest, EveryTemplateBuildsWithAllItsControls)
{
    for (int id : { 100, 139, 140, 146, 162 }) {
        const res::DialogTemplate* dialogTemplate = res::FindDialogTemplate(id);
        ASSERT_NE(dialogTemplate, nullptr) << id;
        QDialog dialog;
        ASSERT_TRUE(res::BuildDialog(dialog, id));
        EXPECT_EQ(dialog.windowTitle().toStdString(), dialogTemplate->caption);
        for (const res::ControlTemplate& control : dialogTemplate->controls) {
            if (control.id > 0) {
                EXPECT_NE(res::DialogItem(dialog, control.id), nullptr) << id << "/" << control.id;
            }
        }
    }
    QDialog dialog;
    // An unknown id makes BuildDialog fail, and lookup returns null.
    EXPECT_FALSE(res::BuildDialog(dialog, 4242));
    EXPECT_EQ(res::FindDialogTemplate(4242), nullptr);
}

TEST_F(DialogTemplateTest, ControlsGetTheirKindsAndDefaultButton)
{
    QDialog browse;
    ASSERT_TRUE(res::BuildDialog(browse, 146));
    EXPECT_NE(qobject_cast<QTreeWidget*>(res::DialogItem(browse, 23030)), nullptr);
    auto* thumbs = qobject_cast<QListWidget*>(res::DialogItem(browse, 23031));
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->viewMode(), QListView::IconMode);
    auto* drives = qobject_cast<QComboBox*>(res::DialogItem(browse, 23029));
    ASSERT_NE(drives, nullptr);
    EXPECT_FALSE(drives->isEditable());
    auto* open = qobject_cast<QPushButton*>(res::DialogItem(browse, 1));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isDefault());
    // The button text comes from the built-in module's template.
    EXPECT_EQ(open->text(), QStringLiteral("開く"));
    auto* count = qobject_cast<QLabel*>(res::DialogItem(browse, 23032));
    ASSERT_NE(count, nullptr);
    // Tested as a bit because the alignment may also carry a vertical flag.
    EXPECT_TRUE(count->alignment() & Qt::AlignRight);

    QDialog board;
    ASSERT_TRUE(res::BuildDialog(board, 139));
    auto* combo = qobject_cast<QComboBox*>(res::DialogItem(board, 1021));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());

    QDialog reconnect;
    ASSERT_TRUE(res::BuildDialog(reconnect, 162));
    EXPECT_NE(qobject_cast<QProgressBar*>(res::DialogItem(reconnect, 1033)), nullptr);
}

TEST_F(DialogTemplateTest, RadioRunFormsOneExclusiveGroup)
{
    QDialog dialog;
    ASSERT_TRUE(res::BuildDialog(dialog, 140));
    auto* on = qobject_cast<QRadioButton*>(res::DialogItem(dialog, 1022));
    auto* off = qobject_cast<QRadioButton*>(res::DialogItem(dialog, 1023));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on->group(), nullptr);
    EXPECT_EQ(on->group(), off->group());
    on->setChecked(true);
    off->setChecked(true);
    // Checking the second button unchecks the first, which shows the group is exclusive.
    EXPECT_FALSE(on->isChecked());
}

TEST_F(DialogTemplateTest, PlacesControlsInDialogUnitsOfTheDialogFont)
{
    QDialog dialog;
    ASSERT_TRUE(res::BuildDialog(dialog, 140));
    const res::DialogBaseUnits base = res::BaseUnitsOf(dialog.font());
    ASSERT_GT(base.x, 0);
    ASSERT_GT(base.y, 0);
    const QWidget* clear = res::DialogItem(dialog, 1029);
    ASSERT_NE(clear, nullptr);
    // x units scale by base.x/4 and y units by base.y/8, with integer division truncating. For
    // example, base 6×13 gives left 102*6/4=153, top 114*13/8=185, width 54*6/4=81 and height
    // 15*13/8=24.
    EXPECT_EQ(clear->geometry(),
        QRect(102 * base.x / 4, 114 * base.y / 8, 54 * base.x / 4, 15 * base.y / 8));
    // The dialog's own size converts the same way from 190×204 units.
    EXPECT_EQ(dialog.size(), QSize(190 * base.x / 4, 204 * base.y / 8));
}

// The dialogs' font must draw every character of both string tables and of
// every dialog text, or the user sees empty boxes.
TEST_F(DialogTemplateTest, DialogFontCoversEveryText)
{
    std::vector<const res::ResourceModule*> modules = { &res::BuiltInModule() };
    // If the English library cannot be loaded, only the built-in module is checked.
    if (const res::ResourceModule* english = res::LoadEnglishLibrary())
        modules.push_back(english);

    for (const res::ResourceModule* module : modules) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < module->stringCount; ++i)
            texts.emplace_back(module->strings[i].text);
        for (std::size_t d = 0; d < module->dialogCount; ++d) {
            const res::DialogTemplate& dialogTemplate = module->dialogs[d];
            texts.push_back(dialogTemplate.caption);
            for (const auto& control : dialogTemplate.controls)
                texts.push_back(control.text);
        }
        for (const char* family : { "MS Shell Dlg", "MS UI Gothic" }) {
            // Each family is checked at size 9, since a missing glyph in either would show as a
            // box.
            const QFontMetrics metrics(res::DialogFont(QString::fromUtf8(family), 9));
            for (const std::string& text : texts) {
                // toUcs4 yields whole code points, so characters outside the basic plane are
                // checked as one value rather than as surrogate halves.
                for (const char32_t c : QString::fromStdString(text).toUcs4()) {
                    // Line breaks are layout, not glyphs, so they are skipped.
                    if (c == U'\n')
                        continue;
                    EXPECT_TRUE(metrics.inFontUcs4(c))
                        << module->language << " " << family << " U+" << std::hex
                        << static_cast<unsigned>(c) << " in " << text;
                }
            }
        }
    }
}

} // namespace
