/*
 * Builds a QDialog from a template of the active resource module. It sets the font first, derives
 * the base units from it, sizes the window, and then creates, names and places each control.
 * DialogItem later finds the controls again by the object name BuildDialog gave them. Both lookups
 * go through the active module, so switching modules changes which templates are found afterwards.
 */
#include "res/DialogTemplate.h"

#include "res/AppIcon.h"
#include "res/DialogFont.h"
#include "res/ResourceModule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace res {

namespace {

QString ItemName(int id)
{
    return QString::number(id);
}

// Each widget is created with the dialog as its parent, so the dialog owns it and deletes it. A
// value outside the enum returns null, and BuildDialog skips it.
QWidget* CreateControl(const ControlTemplate& control, QDialog& dialog)
{
    const QString text = QString::fromStdString(control.text);
    switch (control.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(
            ((control.style & kStyleRightAligned) != 0 ? Qt::AlignRight : Qt::AlignLeft)
            | Qt::AlignTop);
        return label;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, &dialog);
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &dialog);
        // Without this, a plain push button that gets focus could become the button Enter
        // activates, and take over from the template's default button.
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, &dialog);
        button->setDefault(true);
        return button;
    }
    case ControlKind::RadioButton:
        return new QRadioButton(text, &dialog);
    case ControlKind::CheckBox:
        return new QCheckBox(text, &dialog);
    case ControlKind::Edit:
        return new QLineEdit(text, &dialog);
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
    case ControlKind::ComboBoxEx: {
        auto* combo = new QComboBox(&dialog);
        // Only the kind with an edit field is editable. For example, the board-number box 1021
        // accepts typed text.
        combo->setEditable(control.kind == ControlKind::ComboBox);
        if (control.kind == ControlKind::ComboBoxEx)
            combo->setIconSize(QSize(16, 16));
        // Entries go where the program inserts them, never sorted.
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(&dialog);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    case ControlKind::TreeView: {
        auto* tree = new QTreeWidget(&dialog);
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        return tree;
    }
    case ControlKind::ListView: {
        auto* list = new QListWidget(&dialog);
        list->setViewMode(QListView::IconMode);
        list->setMovement(QListView::Static);
        list->setResizeMode(QListView::Adjust);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(&dialog);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&dialog);
        // The template's control id is ignored here; the label always shows the 32-pixel
        // application icon.
        label->setPixmap(AppIconPixmap(32));
        return label;
    }
    }
    return nullptr;
}

// Takes the already-created widget because combo boxes need its size hint. With base units 7 and
// 16, for example, a control at x = 24 and cx = 84 becomes x = 42 and width = 147.
QRect ControlGeometry(
    const ControlTemplate& control, const DialogBaseUnits& base, const QWidget& widget)
{
    const int x = DialogUnitsToPixelsX(control.x, base);
    const int y = DialogUnitsToPixelsY(control.y, base);
    int width = DialogUnitsToPixelsX(control.cx, base);
    int height = DialogUnitsToPixelsY(control.cy, base);
    switch (control.kind) {
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
    case ControlKind::ComboBoxEx:
        // The template's height includes the dropped-down list; the closed
        // box is one line high.
        height = widget.sizeHint().height();
        break;
    case ControlKind::Icon:
        // Icons keep their own size, as on the platform.
        width = 32;
        height = 32;
        break;
    default:
        break;
    }
    return { x, y, width, height };
}

} // namespace

// Linear search; if two templates share an id, the first one wins.
const DialogTemplate* FindDialogTemplate(int id)
{
    const ResourceModule& module = ActiveModule();
    for (std::size_t i = 0; i < module.dialogCount; ++i) {
        if (module.dialogs[i].id == id)
            return &module.dialogs[i];
    }
    return nullptr;
}

bool BuildDialog(QDialog& dialog, int templateId)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (dialogTemplate == nullptr)
        return false;

    const QFont font = DialogFont(
        QString::fromStdString(dialogTemplate->fontName), dialogTemplate->fontPointSize);
    // The font is set before any control is created, so children inherit it and their size hints
    // are measured with it.
    dialog.setFont(font);
    const DialogBaseUnits base = BaseUnitsOf(font);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((dialogTemplate->style & kStyleNoSysMenu) == 0)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // setWindowFlags hides the dialog, so it has to be called before the dialog is shown.
    dialog.setWindowFlags(flags);
    dialog.setWindowTitle(QString::fromStdString(dialogTemplate->caption));
    // The dialog is a fixed size taken from the template, so the user cannot resize it.
    dialog.setFixedSize(DialogUnitsToPixelsX(dialogTemplate->cx, base),
        DialogUnitsToPixelsY(dialogTemplate->cy, base));

    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : dialogTemplate->controls) {
        QWidget* widget = CreateControl(control, dialog);
        if (widget == nullptr)
            continue;
        // Ids of 0 or below get no name, so DialogItem cannot find them; the OK and Cancel buttons
        // (ids 1 and 2) do get names.
        if (control.id > 0)
            widget->setObjectName(ItemName(control.id));
        // The widget is placed after it is created because ControlGeometry reads its size hint.
        widget->setGeometry(ControlGeometry(control, base, *widget));

        // Consecutive radio buttons form one exclusive group; any other
        // control ends the group.
        if (control.kind == ControlKind::RadioButton) {
            if (radioGroup == nullptr) {
                // A QButtonGroup is exclusive by default. Each button's template id becomes its id
                // in the group.
                radioGroup = new QButtonGroup(&dialog);
                radioGroup->setObjectName(QStringLiteral("group") + ItemName(control.id));
            }
            radioGroup->addButton(static_cast<QRadioButton*>(widget), control.id);
        } else {
            radioGroup = nullptr;
        }
        // A child added to a parent that is already visible stays hidden until it is shown, so
        // each control is shown explicitly.
        widget->show();
    }
    return true;
}

QWidget* DialogItem(const QDialog& dialog, int id)
{
    if (id <= 0)
        return nullptr;
    // Controls are direct children of the dialog, so the search goes no deeper. The radio groups
    // are not widgets, so they cannot be matched here.
    return dialog.findChild<QWidget*>(ItemName(id), Qt::FindDirectChildrenOnly);
}

} // namespace res
