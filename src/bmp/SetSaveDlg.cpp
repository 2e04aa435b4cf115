/*
 * Edits the application's auto-save settings. The constructor builds template 140 and rewires its
 * buttons to the handlers. OnInitDialog copies the application state into members and controls,
 * and UpdateData moves values between them. OnBnClickedOk validates the values, writes them back
 * to the application and only then accepts. Every control lookup may come back null, and each use
 * checks for that.
 */
#include "bmp/SetSaveDlg.h"

#include "app/CTarvoApp.h"
#include "bmp/FolderPrompt.h"
#include "platform/MessageBox.h"
#include "res/DialogTemplate.h"
#include "res/Strings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

#include <initializer_list>
#include <limits>

namespace {

constexpr int kDialogId = 140;

// Control ids of template 140.
constexpr int IDC_SAVE_ON = 1022;
constexpr int IDC_SAVE_OFF = 1023;
constexpr int IDC_PATH = 1024;
constexpr int IDC_BROWSE = 1025;
constexpr int IDC_FILE = 1026;
constexpr int IDC_MAX_NUM = 1027;
constexpr int IDC_START_NUM = 1028;
constexpr int IDC_CLEAR_START = 1029;
constexpr int IDC_MAX_COUNT = 1030;
constexpr int IDC_AUTO_UPDATE = 1031;
constexpr int IDOK_BUTTON = 1;
constexpr int IDCANCEL_BUTTON = 2;

// String-table texts.
constexpr int IDS_PARAMETER_ERROR = 140;
constexpr int IDS_START_ABOVE_MAX = 143;
constexpr int IDS_SELECT_FOLDER = 160;
constexpr int IDS_DIALOG_CAPTION = 161;
constexpr int IDS_ENTER_FILE = 162;
constexpr int IDS_ENTER_PATH = 163;
constexpr int IDS_PARSE_INT = 61712;

// Controls that follow the on/off switch.
constexpr std::initializer_list<int> kDependents { IDC_PATH, IDC_FILE, IDC_BROWSE, IDC_MAX_NUM,
    IDC_START_NUM, IDC_MAX_COUNT, IDC_CLEAR_START, IDC_AUTO_UPDATE };

// A whole signed 32-bit number, blanks allowed around it; nothing else.
bool ParseInteger(const QString& text, int32_t& value)
{
    // Parsing as 64 bits lets the range check catch values beyond int32 instead of wrapping. " 12
    // " is accepted, while "1.5" and "0x10" fail.
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok, 10);
    if (!ok || parsed < std::numeric_limits<int32_t>::min()
        || parsed > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

QString LoadText(int id)
{
    return QString::fromStdString(res::LoadString(id));
}

// Messages without an icon of their own get the framework's exclamation mark.
void ShowOkMessage(int id)
{
    platform::ShowMessage(res::LoadString(id), platform::MessageIcon::Warning);
}

} // namespace

SetSaveDlg::SetSaveDlg(QWidget* parent)
    : QDialog(parent)
{
    // When the build fails, DoModal returns -1 without showing anything.
    m_bBuilt = res::BuildDialog(*this, kDialogId);
    m_editPath = Edit(IDC_PATH);
    m_editFile = Edit(IDC_FILE);

    // A handler is connected only when the id names a button in the template.
    const auto onClick = [this](int id, void (SetSaveDlg::*handler)()) {
        if (QAbstractButton* button = Button(id)) {
            // This dialog decides itself when OK and Cancel end it.
            disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            connect(button, &QAbstractButton::clicked, this, handler);
        }
    };
    onClick(IDC_SAVE_ON, &SetSaveDlg::OnSaveEnabled);
    onClick(IDC_SAVE_OFF, &SetSaveDlg::OnSaveDisabled);
    onClick(IDC_AUTO_UPDATE, &SetSaveDlg::OnAutoUpdate);
    onClick(IDC_CLEAR_START, &SetSaveDlg::OnClearStartNumber);
    onClick(IDC_BROWSE, &SetSaveDlg::OnBrowseFolder);
    onClick(IDOK_BUTTON, &SetSaveDlg::OnBnClickedOk);
    onClick(IDCANCEL_BUTTON, &QDialog::reject);
}

SetSaveDlg::~SetSaveDlg() = default;

int SetSaveDlg::DoModal()
{
    if (!m_bBuilt)
        return -1;
    // OnInitDialog runs on every DoModal, so a reopened dialog reloads the application state and
    // drops unsaved entries.
    OnInitDialog();
    return exec();
}

QWidget* SetSaveDlg::Item(int id) const
{
    return res::DialogItem(*this, id);
}

QLineEdit* SetSaveDlg::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Item(id));
}

QAbstractButton* SetSaveDlg::Button(int id) const
{
    return qobject_cast<QAbstractButton*>(Item(id));
}

bool SetSaveDlg::OnInitDialog()
{
    setWindowTitle(LoadText(IDS_DIALOG_CAPTION));

    const CTarvoApp& app = TarvoApp();
    m_nSaveRadio = app.m_nBmpSave;
    m_nMaxNum = app.m_nBmpMNum;
    m_nStartNum = app.m_nBmpCNum;
    if (m_editFile)
        m_editFile->setText(QFile::decodeName(app.m_szBmpFile));
    if (m_editPath)
        m_editPath->setText(QFile::decodeName(app.m_szBmpDir));
    m_bAutoUpdate = app.m_nBmpAutoSave;
    m_nMaxCount = app.m_nBmpAutoMNum;
    // Kept so OK can tell whether the user changed the start number.
    m_nOpenedStartNum = m_nStartNum;
    m_bStartNumCleared = false;

    // Only value 1 greys out the dependents; 0 and any other value leave them enabled.
    if (m_nSaveRadio == 1)
        EnableDependents(false);
    // Only 0 disables the count; 2 (undecided) leaves it enabled, as OnAutoUpdate does.
    if (m_bAutoUpdate == 0) {
        if (QWidget* count = Item(IDC_MAX_COUNT))
            count->setEnabled(false);
    }
    UpdateData(false);
    return true;
}

bool SetSaveDlg::UpdateData(bool saveAndValidate)
{
    // Exchange order: path, file (both bound as controls), largest number,
    // start number, on/off switch, largest count, wrap box.
    if (!ExchangeInteger(IDC_MAX_NUM, m_nMaxNum, saveAndValidate)
        || !ExchangeInteger(IDC_START_NUM, m_nStartNum, saveAndValidate))
        return false;
    ExchangeRadio(saveAndValidate);
    if (!ExchangeInteger(IDC_MAX_COUNT, m_nMaxCount, saveAndValidate))
        return false;
    ExchangeCheck(saveAndValidate);
    return true;
}

bool SetSaveDlg::ExchangeInteger(int id, int32_t& value, bool saveAndValidate)
{
    QLineEdit* edit = Edit(id);
    if (!edit)
        return true;
    if (!saveAndValidate) {
        edit->setText(QString::number(value));
        return true;
    }
    // ParseInteger writes value only on success, so a bad field leaves its member unchanged.
    if (ParseInteger(edit->text(), value))
        return true;
    ShowOkMessage(IDS_PARSE_INT);
    edit->setFocus();
    edit->selectAll();
    return false;
}

void SetSaveDlg::ExchangeRadio(bool saveAndValidate)
{
    QAbstractButton* on = Button(IDC_SAVE_ON);
    QAbstractButton* off = Button(IDC_SAVE_OFF);
    if (!on || !off)
        return;
    if (saveAndValidate) {
        // -1 records that neither button is checked.
        m_nSaveRadio = on->isChecked() ? 0 : off->isChecked() ? 1 : -1;
        return;
    }
    // A value that names neither button selects none; exclusive buttons
    // can be cleared only with their exclusivity lifted for the moment.
    for (QAbstractButton* button : { on, off }) {
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (group)
            group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(autoExclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
    // Any other value leaves both buttons cleared.
    if (m_nSaveRadio == 0)
        on->setChecked(true);
    else if (m_nSaveRadio == 1)
        off->setChecked(true);
}

void SetSaveDlg::ExchangeCheck(bool saveAndValidate)
{
    auto* box = qobject_cast<QCheckBox*>(Item(IDC_AUTO_UPDATE));
    if (!box)
        return;
    if (saveAndValidate) {
        // Unchecked, partially checked and checked map to 0, 2 and 1.
        switch (box->checkState()) {
        case Qt::Unchecked:
            m_bAutoUpdate = 0;
            break;
        case Qt::PartiallyChecked:
            m_bAutoUpdate = 2;
            break;
        case Qt::Checked:
            m_bAutoUpdate = 1;
            break;
        }
        return;
    }
    // 2 from the settings store shows as the third, undecided state.
    if (m_bAutoUpdate == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        // Any non-zero value other than 2 shows as checked and is read back as 1.
        box->setCheckState(m_bAutoUpdate == 0 ? Qt::Unchecked : Qt::Checked);
    }
}

void SetSaveDlg::EnableDependents(bool enable)
{
    for (const int id : kDependents) {
        if (QWidget* item = Item(id))
            item->setEnabled(enable);
    }
}

void SetSaveDlg::OnSaveEnabled()
{
    EnableDependents(true);
    auto* box = qobject_cast<QCheckBox*>(Item(IDC_AUTO_UPDATE));
    // Here the count is enabled only for a fully checked box, while OnAutoUpdate also enables it
    // for the undecided state.
    if (QWidget* count = Item(IDC_MAX_COUNT))
        count->setEnabled(box && box->checkState() == Qt::Checked);
}

void SetSaveDlg::OnSaveDisabled()
{
    EnableDependents(false);
}

void SetSaveDlg::OnAutoUpdate()
{
    auto* box = qobject_cast<QCheckBox*>(Item(IDC_AUTO_UPDATE));
    if (QWidget* count = Item(IDC_MAX_COUNT))
        count->setEnabled(box && box->checkState() != Qt::Unchecked);
}

void SetSaveDlg::OnClearStartNumber()
{
    // Reading first keeps the user's other entries, which the write-back would otherwise replace
    // with older member values. A parse failure shows its message, but the clear still goes ahead.
    UpdateData(true);
    m_nStartNum = 0;
    m_bStartNumCleared = true;
    UpdateData(false);
}

void SetSaveDlg::OnBrowseFolder()
{
    // The path edit is not an exchanged member; its text is read directly and passed as the
    // browser's start folder.
    UpdateData(true);
    const QString start = m_editPath ? m_editPath->text() : QString();
    const QString chosen = bmp::PromptFolder(this, LoadText(IDS_SELECT_FOLDER), start);
    // A cancelled browser leaves the path as it was.
    if (chosen.isEmpty())
        return;
    if (m_editPath)
        m_editPath->setText(chosen);
    UpdateData(false);
}

void SetSaveDlg::RejectField(int messageId, int fieldId)
{
    ShowOkMessage(messageId);
    if (QLineEdit* edit = Edit(fieldId)) {
        edit->setFocus();
        edit->selectAll();
    }
}

void SetSaveDlg::OnBnClickedOk()
{
    if (!UpdateData(true))
        return;

    CTarvoApp& app = TarvoApp();
    // Off (1) or neither button (-1) stores only the switch; the other fields are neither checked
    // nor kept.
    if (m_nSaveRadio != 0) {
        // Switched off: only the switch is kept.
        app.m_nBmpSave = m_nSaveRadio;
        // Accepts only when a fresh read of the controls succeeds.
        if (UpdateData(true))
            accept();
        return;
    }

    const QString path = m_editPath ? m_editPath->text() : QString();
    const QString file = m_editFile ? m_editFile->text() : QString();
    // The checks run in order, and the first failure shows its message and selects the field.
    // Start 12 with largest 10 reports IDS_START_ABOVE_MAX on the largest-number field.
    if (path.isEmpty())
        return RejectField(IDS_ENTER_PATH, IDC_PATH);
    if (file.isEmpty())
        return RejectField(IDS_ENTER_FILE, IDC_FILE);
    if (m_nMaxNum < 0)
        return RejectField(IDS_PARAMETER_ERROR, IDC_MAX_NUM);
    if (m_nStartNum < 0)
        return RejectField(IDS_PARAMETER_ERROR, IDC_START_NUM);
    if (m_nStartNum > m_nMaxNum)
        return RejectField(IDS_START_ABOVE_MAX, IDC_MAX_NUM);
    if (m_nMaxCount <= 0)
        return RejectField(IDS_PARAMETER_ERROR, IDC_MAX_COUNT);

    // Folder and file are stored in the local 8-bit file-name encoding.
    app.SetAutoSaveDir(QFile::encodeName(path).constData());
    app.SetAutoSaveFile(QFile::encodeName(file).constData());
    app.m_nBmpMNum = m_nMaxNum;
    // An untouched start number leaves the numbers that images saved while
    // the dialog was open have taken; handing them out again would write
    // over those files.
    if (m_bStartNumCleared || m_nStartNum != m_nOpenedStartNum)
        app.m_nBmpCNum = m_nStartNum;
    app.m_nBmpAutoMNum = m_nMaxCount;
    app.m_nBmpAutoSave = m_bAutoUpdate;
    // Saving is switched on only after every value has been stored.
    app.m_nBmpSave = 0;
    if (UpdateData(true))
        accept();
}
