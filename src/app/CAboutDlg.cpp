/*
 * Builds the about box from dialog resource 100, gives it the application icon and makes its OK
 * button accept it. DoModal runs it modally and returns exec's result.
 */
#include "app/CAboutDlg.h"

#include "res/AppIcon.h"
#include "res/DialogTemplate.h"

#include <QAbstractButton>

namespace {
constexpr int kDialogId = 100;
constexpr int kIdOk = 1;
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    res::BuildDialog(*this, kDialogId);
    setWindowIcon(res::AppIcon());
    if (auto* ok = qobject_cast<QAbstractButton*>(res::DialogItem(*this, kIdOk)))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

int CAboutDlg::DoModal()
{
    return exec();
}
