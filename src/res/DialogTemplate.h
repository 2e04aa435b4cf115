#pragma once

#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace res {

// A dialog as its resource describes it: controls with numeric ids, texts,
// positions and sizes in dialog units. Every dialog of the program is built
// from one of these, so the layout stays the resource's.
enum class ControlKind {
    Static, // text label
    GroupBox,
    PushButton,
    DefaultPushButton,
    RadioButton, // auto radio button; consecutive ones form a group
    CheckBox, // auto check box
    Edit, // single-line edit
    ComboBox, // drop-down with an edit field
    DropDownList, // drop-down list (no edit field)
    ComboBoxEx, // drop-down list with an image per entry
    ListBox,
    TreeView,
    ListView, // icon view
    ProgressBar,
    Icon // the application icon
};

struct ControlTemplate {
    ControlKind kind;
    int id; // -1 or 0: no id of its own
    std::string text; // UTF-8
    int x, y, cx, cy; // dialog units
    unsigned style = 0; // kind-specific flags below
};

// Style flags, where a kind needs one.
enum : unsigned {
    kStyleRightAligned = 1u << 0,
    kStyleSort = 1u << 1,
    kStyleVScroll = 1u << 2,
    kStyleAutoHScroll = 1u << 3,
    kStyleNotify = 1u << 4,
    kStyleNoSysMenu = 1u << 5
};

struct DialogTemplate {
    int id;
    std::string caption;
    std::string fontName;
    int fontPointSize;
    int cx, cy; // dialog units
    unsigned style = 0;
    std::vector<ControlTemplate> controls;
};

// The template with that id from the active resource module; null if none.
const DialogTemplate* FindDialogTemplate(int id);

// Lays the template's controls out on `dialog` (children named by their id,
// sizes converted from dialog units with the dialog font's metrics) and sets
// the caption. False when the active module has no such template.
// Widgets: Static QLabel, GroupBox QGroupBox, (Default)PushButton
// QPushButton, RadioButton QRadioButton (a run of them shares one exclusive
// QButtonGroup named "group<first id>"), CheckBox QCheckBox, Edit QLineEdit,
// ComboBox editable QComboBox, DropDownList and ComboBoxEx QComboBox,
// ListBox QListWidget, TreeView QTreeWidget, ListView QListWidget in icon
// mode, ProgressBar QProgressBar, Icon QLabel with the application icon.
// No signals are connected: each dialog wires its own buttons.
bool BuildDialog(QDialog& dialog, int templateId);

// The control with that id, built by BuildDialog; null if none.
QWidget* DialogItem(const QDialog& dialog, int id);

} // namespace res
