#include "app/CSetBrdNoDlg.h"

#include "platform/MessageBox.h"
#include "res/DialogTemplate.h"
#include "res/Strings.h"

#include <kmimglib.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace {

constexpr int kDialogId = 139;
constexpr int kComboId = 1021;
constexpr int kBoardTextId = 157;
constexpr int kCaptionId = 158;
constexpr int kInvalidBoardId = 159;

// The numbers the command line accepts; the list comes from the device
// library, so this only catches a number it should never report.
constexpr int32_t kMinBoard = 0;
constexpr int32_t kMaxBoard = KM_MAX_BOARDS - 1;

} // namespace

CSetBrdNoDlg::CSetBrdNoDlg(QWidget* parent)
    : QDialog(parent)
{
}

int CSetBrdNoDlg::DoModal()
{
    if (!OnInitDialog())
        return kIdCancel;
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

bool CSetBrdNoDlg::OnInitDialog()
{
    if (!res::BuildDialog(*this, kDialogId))
        return false;
    m_cbBoard = qobject_cast<QComboBox*>(res::DialogItem(*this, kComboId));
    if (m_cbBoard == nullptr)
        return false;
    if (auto* ok = qobject_cast<QAbstractButton*>(res::DialogItem(*this, kIdOk)))
        connect(ok, &QAbstractButton::clicked, this, &CSetBrdNoDlg::OnOK);
    if (auto* cancel = qobject_cast<QAbstractButton*>(res::DialogItem(*this, kIdCancel)))
        connect(cancel, &QAbstractButton::clicked, this, &CSetBrdNoDlg::OnCancel);

    // Inserted at their positions, so the list keeps enumeration order.
    const int32_t count = m_pBoards != nullptr ? std::clamp(m_nCount, 0, KM_MAX_BOARDS) : 0;
    int selection = 0;
    for (int32_t i = 0; i < count; ++i) {
        m_cbBoard->insertItem(
            i, QString::fromStdString(res::FormatString(kBoardTextId, m_pBoards[i])));
        if (m_pBoards[i] == m_nSelBoard)
            selection = i;
    }
    m_cbBoard->setCurrentIndex(count > 0 ? selection : -1);
    setWindowTitle(QString::fromStdString(res::LoadString(kCaptionId)));

    // Typing in the edit field leaves no list entry selected; picking one
    // from the list selects it again.
    if (QLineEdit* edit = m_cbBoard->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this] { m_bTypedOver = true; });
    connect(m_cbBoard, &QComboBox::activated, this, [this] { m_bTypedOver = false; });
    connect(m_cbBoard, &QComboBox::currentIndexChanged, this, [this] { m_bTypedOver = false; });
    return true;
}

int CSetBrdNoDlg::SelectedIndex() const
{
    if (m_cbBoard == nullptr || m_bTypedOver)
        return -1;
    return m_cbBoard->currentIndex();
}

void CSetBrdNoDlg::OnOK()
{
    const int index = SelectedIndex();
    const int32_t count = m_pBoards != nullptr ? std::clamp(m_nCount, 0, KM_MAX_BOARDS) : 0;
    if (index < 0 || index >= count || m_pBoards[index] < kMinBoard
        || m_pBoards[index] > kMaxBoard) {
        platform::ShowMessage(res::LoadString(kInvalidBoardId), platform::MessageIcon::Error);
        if (m_cbBoard != nullptr)
            m_cbBoard->setFocus();
        return;
    }
    m_nSelBoard = m_pBoards[index];
    accept();
}

void CSetBrdNoDlg::OnCancel()
{
    QDialog::reject();
}

// Escape and the title bar's close end the dialog as the cancel button does.
void CSetBrdNoDlg::reject()
{
    OnCancel();
}
