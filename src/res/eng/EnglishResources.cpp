// The English resources, built as a library of their own and loaded at
// start-up when the settings choose English. Same ids as the built-in
// Japanese resources; the layouts are widened where English needs it.
#include "res/ResourceModule.h"

#include <vector>

namespace {

using res::ControlKind;
using res::DialogTemplate;
using res::StringResource;
using K = ControlKind;

// 46 entries, with ids matching the built-in table. Ids 130, 139, 152 and 157 are printf formats,
// so FormatString must get one %s or %d argument for each.
const StringResource kStrings[] = {
    { 128, "Tarvo\n\nTarvo\n\n\nTarvo.Document\nTarvo Document" },
    { 129, "mag" },
    { 130, "Cannot access %s.\nThe device is not ready." },
    { 131, "Initialising the tool failed!" },
    { 132, "The KM unit was not recognised" },
    { 133, "The open command ended abnormally inside the driver" },
    { 134, "Reading the number of boards failed" },
    { 135, "Reading the board number failed" },
    { 136, "Two boards are set to the same board number" },
    { 137, "An error occurred in the DLL" },
    { 138, "An error occurred in the driver" },
    { 139, "Board number (#%d) is not fitted\nPlease set the command-line parameters again" },
    { 140, "A parameter error occurred" },
    { 141, "Too few resources to run the driver" },
    { 142, "The driver is not installed or not running" },
    { 143, "The start number is above the largest number" },
    { 144, "A file open error occurred" },
    { 145, "A file type error occurred\n( file size < 256B )" },
    { 146, "The file does not suit the board" },
    { 147, "File access failed" },
    { 148, "Allocating memory failed" },
    { 149, "The on-board system could not be started" },
    { 150, "Opening the command port failed" },
    { 151, "Please set the display to 65536 colours or more." },
    { 152, "Zoom:%d" },
    { 153, "Bitmap (*.bmp)|*.bmp||" },
    { 154, "Save image file" },
    { 155,
        "The file could not be saved.\n(The image cannot be saved when the memory of the shown "
        "image has been released)" },
    { 156, "System down! Reconnect?" },
    { 157, "Board#%d" },
    { 158, "Board number" },
    { 159, "The board number is invalid" },
    { 160, "Select a folder" },
    { 161, "BMP auto-save settings" },
    { 162, "Please enter a file name" },
    { 163, "Please enter a path" },
    { 164, "size" },
    { 165, "Pixel data" },
    { 32773, "Zoom out the image\nZoom out" },
    { 32774, "Zoom in the image\nZoom in" },
    { 32777, "Save BMP file\nSave BMP file" },
    { 32778, "Open BMP file\nOpen BMP file" },
    { 32779, "Show grid lines\nGrid lines" },
    { 32785, "Auto-save settings\nAuto-save settings" },
    { 57664, "Show version information\nVersion information" },
    { 61712, "Please enter an integer." },
};

// The same dialog ids, control ids, kinds and order as the built-in templates, since the program
// looks controls up by id. A changed width here only moves the control's rectangle. For example,
// button 1029 is 70 units wide instead of 54.
std::vector<DialogTemplate> MakeDialogs()
{
    std::vector<DialogTemplate> dialogs;
    // This template names a different font and point size from the built-in about box, so its base
    // units, and so its pixel sizes, come from that font.
    dialogs.push_back({ 100, "About Tarvo2", "MS Shell Dlg", 8, 225, 52, 0,
        {
            { K::Icon, 128, "", 11, 19, 21, 20 },
            { K::Static, -1, "Tarvo2 Version 1.0.0", 40, 16, 119, 8 },
            { K::DefaultPushButton, 1, "OK", 167, 7, 50, 14 },
        } });
    dialogs.push_back({ 139, "Board number", "MS Shell Dlg", 8, 136, 66, 0,
        {
            { K::ComboBox, 1021, "", 24, 18, 84, 90, res::kStyleSort | res::kStyleVScroll },
            { K::DefaultPushButton, 1, "OK", 18, 42, 50, 14 },
            { K::PushButton, 2, "Cancel", 67, 42, 50, 14 },
        } });
    // Radio buttons 1022 and 1023 stay next to each other so that BuildDialog puts them in one
    // exclusive group.
    dialogs.push_back({ 140, "Dialog", "MS Shell Dlg", 8, 190, 204, 0,
        {
            { K::GroupBox, -1, "Bitmap auto-save", 12, 8, 96, 40 },
            { K::RadioButton, 1022, "On", 24, 20, 32, 10 },
            { K::RadioButton, 1023, "Off", 24, 34, 32, 10 },
            { K::Static, -1, "Path", 12, 61, 36, 8 },
            { K::Edit, 1024, "", 54, 59, 108, 12, res::kStyleAutoHScroll },
            { K::PushButton, 1025, "...", 162, 58, 18, 14 },
            { K::Static, -1, "File name", 12, 80, 40, 8 },
            { K::Edit, 1026, "", 54, 79, 30, 12, res::kStyleAutoHScroll },
            { K::Static, -1, "+ [start~max number].bmp", 87, 80, 93, 10 },
            { K::Static, -1, "Max number", 12, 99, 40, 8 },
            { K::Edit, 1027, "", 54, 97, 30, 12, res::kStyleAutoHScroll },
            { K::Static, -1, "Start number", 12, 117, 42, 8 },
            { K::Edit, 1028, "", 54, 115, 30, 12, res::kStyleAutoHScroll },
            { K::PushButton, 1029, "Clear start number", 102, 114, 70, 15 },
            { K::CheckBox, 1031, "Wrap around", 12, 144, 60, 10 },
            { K::Static, -1, "Max count", 12, 161, 40, 8 },
            { K::Edit, 1030, "", 54, 159, 30, 12, res::kStyleAutoHScroll },
            { K::DefaultPushButton, 1, "OK", 58, 178, 36, 18 },
            { K::PushButton, 2, "Cancel", 94, 178, 36, 18 },
        } });
    // kStyleNoSysMenu gives this dialog no close button. Drive box 23029's height of 167 is
    // replaced by the combo's own height, and label 23032 is right-aligned.
    dialogs.push_back({ 146, "Open image file", "MS Shell Dlg", 8, 350, 292, res::kStyleNoSysMenu,
        {
            { K::Static, -1, "Drive :", 7, 7, 25, 12 },
            { K::ComboBoxEx, 23029, "", 35, 7, 77, 167, res::kStyleVScroll },
            { K::Static, -1, "Folder :", 7, 25, 28, 12 },
            { K::TreeView, 23030, "", 7, 38, 105, 140 },
            { K::Static, -1, "File name :", 7, 183, 42, 8 },
            { K::ListBox, 23033, "", 7, 194, 105, 50,
                res::kStyleNotify | res::kStyleVScroll | res::kStyleSort },
            { K::Static, -1, "Files :", 7, 247, 26, 8 },
            { K::Static, 23032, "0", 34, 248, 15, 8, res::kStyleRightAligned },
            { K::Static, -1, "", 54, 248, 8, 8 },
            { K::PushButton, 23034, "Preview >", 66, 245, 45, 15 },
            { K::ListView, 23031, "", 115, 7, 229, 277 },
            { K::DefaultPushButton, 1, "Open", 10, 270, 45, 14 },
            { K::PushButton, 2, "Cancel", 60, 270, 45, 14 },
        } });
    // The only button is Cancel, with id 2.
    dialogs.push_back({ 162, "Reconnect", "MS Shell Dlg", 8, 184, 66, 0,
        {
            { K::Static, -1, "Reconnecting...", 12, 12, 64, 8 },
            { K::ProgressBar, 1033, "", 12, 24, 162, 14 },
            { K::PushButton, 2, "Cancel", 66, 48, 50, 14 },
        } });
    return dialogs;
}

} // namespace

// extern "C" keeps the name unmangled so that dlsym finds it under kModuleEntryPoint, and default
// visibility exports it even when symbols are hidden by default.
extern "C" __attribute__((visibility("default"))) const res::ResourceModule* tarvo_res_module()
{
    static const std::vector<DialogTemplate> dialogs = MakeDialogs();
    // The module points into the static vector and kStrings, which stay valid as long as the
    // library is loaded. Because kStrings is not null, LoadResourceLibrary accepts the module.
    static const res::ResourceModule module { "en", kStrings,
        sizeof(kStrings) / sizeof(kStrings[0]), dialogs.data(), dialogs.size() };
    return &module;
}
