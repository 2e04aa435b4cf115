/*
 * Holds the dialog templates compiled into the program and wraps them, together with the Japanese
 * string table, into the built-in resource module. Each template list is built once on first use
 * and kept for the life of the program, so the pointers the module hands out stay valid. The
 * templates carry the same dialog ids and control ids as the English library.
 */
#include "res/JapaneseResources.h"

#include <vector>

namespace res {

namespace {

using K = ControlKind;

// The controls are listed in creation order, and that order matters. Consecutive radio buttons,
// such as 1022 and 1023 in dialog 140, form one group. Control heights that include a dropped-down
// list (combo 1021 at 90 units, drive box 23029 at 167) are replaced by the widget's own height.
// Dialog 146 carries kStyleNoSysMenu, so it gets no close button.
std::vector<DialogTemplate> MakeDialogs()
{
    std::vector<DialogTemplate> dialogs;

    // About box.
    dialogs.push_back({ 100, "バージョン情報 Tarvo2", "MS UI Gothic", 9, 225, 52, 0,
        {
            { K::Icon, 128, "", 11, 19, 21, 20 },
            { K::Static, -1, "Tarvo2 Version 1.0.0", 40, 16, 119, 8 },
            { K::DefaultPushButton, 1, "OK", 167, 7, 50, 14 },
        } });

    // Board number.
    dialogs.push_back({ 139, "ボード番号設定", "MS Shell Dlg", 8, 136, 66, 0,
        {
            { K::ComboBox, 1021, "", 24, 18, 84, 90, kStyleSort | kStyleVScroll },
            { K::DefaultPushButton, 1, "OK", 18, 42, 50, 14 },
            { K::PushButton, 2, "キャンセル", 67, 42, 50, 14 },
        } });

    // Auto-save settings.
    dialogs.push_back({ 140, "Dialog", "MS Shell Dlg", 8, 190, 204, 0,
        {
            { K::GroupBox, -1, "ビットマップ自動保存", 12, 8, 96, 40 },
            { K::RadioButton, 1022, "有効", 24, 20, 32, 10 },
            { K::RadioButton, 1023, "無効", 24, 34, 32, 10 },
            { K::Static, -1, "パス", 12, 61, 36, 8 },
            { K::Edit, 1024, "", 54, 59, 108, 12, kStyleAutoHScroll },
            { K::PushButton, 1025, "...", 162, 58, 18, 14 },
            { K::Static, -1, "ファイル名", 12, 80, 32, 8 },
            { K::Edit, 1026, "", 54, 79, 30, 12, kStyleAutoHScroll },
            { K::Static, -1, "+ [開始～最大番号].bmp", 87, 80, 93, 10 },
            { K::Static, -1, "最大番号", 12, 99, 33, 8 },
            { K::Edit, 1027, "", 54, 97, 30, 12, kStyleAutoHScroll },
            { K::Static, -1, "開始番号", 12, 117, 33, 8 },
            { K::Edit, 1028, "", 54, 115, 30, 12, kStyleAutoHScroll },
            { K::PushButton, 1029, "開始番号クリア", 102, 114, 54, 15 },
            { K::CheckBox, 1031, "自動更新", 12, 144, 48, 10 },
            { K::Static, -1, "最大枚数", 12, 161, 36, 8 },
            { K::Edit, 1030, "", 54, 159, 30, 12, kStyleAutoHScroll },
            { K::DefaultPushButton, 1, "OK", 58, 178, 36, 18 },
            { K::PushButton, 2, "Cancel", 94, 178, 36, 18 },
        } });

    // BMP browse dialog.
    dialogs.push_back({ 146, "画像ﾌｧｲﾙを開く", "MS Shell Dlg", 8, 350, 292, kStyleNoSysMenu,
        {
            { K::Static, -1, "ﾄﾞﾗｲﾌﾞ :", 7, 7, 25, 12 },
            { K::ComboBoxEx, 23029, "", 35, 7, 77, 167, kStyleVScroll },
            { K::Static, -1, "ﾌｫﾙﾀﾞ :", 7, 25, 25, 12 },
            { K::TreeView, 23030, "", 7, 38, 105, 140 },
            { K::Static, -1, "ﾌｧｲﾙ名 :", 7, 183, 42, 8 },
            { K::ListBox, 23033, "", 7, 194, 105, 50, kStyleNotify | kStyleVScroll | kStyleSort },
            { K::Static, -1, "ﾌｧｲﾙ数 :", 7, 247, 26, 8 },
            { K::Static, 23032, "0", 34, 248, 15, 8, kStyleRightAligned },
            { K::Static, -1, "個", 54, 248, 8, 8 },
            { K::PushButton, 23034, "ﾌﾟﾚﾋﾞｭｰ >", 66, 245, 45, 15 },
            { K::ListView, 23031, "", 115, 7, 229, 277 },
            { K::DefaultPushButton, 1, "開く", 10, 270, 45, 14 },
            { K::PushButton, 2, "ｷｬﾝｾﾙ", 60, 270, 45, 14 },
        } });

    // Reconnecting after a system-down.
    dialogs.push_back({ 162, "再接続", "MS Shell Dlg", 8, 184, 66, 0,
        {
            { K::Static, -1, "再接続しています...", 12, 12, 64, 8 },
            { K::ProgressBar, 1033, "", 12, 24, 162, 14 },
            { K::PushButton, 2, "キャンセル", 66, 48, 50, 14 },
        } });

    return dialogs;
}

const std::vector<DialogTemplate>& Dialogs()
{
    // A function-local static is built on the first call only, and that initialisation is
    // thread-safe. The vector is never changed afterwards, so data() keeps pointing to the same
    // storage.
    static const std::vector<DialogTemplate> dialogs = MakeDialogs();
    return dialogs;
}

const ResourceModule& MakeModule()
{
    // The module stores pointers into the static vector and the string table, both of which live
    // until the program ends. Its fields follow ResourceModule: language, strings with their
    // count, then dialogs with their count.
    static const ResourceModule module { "ja", kJapaneseStrings, kJapaneseStringCount,
        Dialogs().data(), Dialogs().size() };
    return module;
}

} // namespace

const DialogTemplate* JapaneseDialogs()
{
    // Returns the same pointer that the built-in module holds, so FindDialogTemplate sees the same
    // templates through either path.
    return Dialogs().data();
}
std::size_t JapaneseDialogCount()
{
    return Dialogs().size();
}

const ResourceModule& BuiltInModule()
{
    // ActiveModule falls back to this module whenever no library module has been set.
    return MakeModule();
}

} // namespace res
