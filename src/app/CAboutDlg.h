#pragma once

#include <QDialog>

// The about box (dialog 100): the application icon, the version, OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modally; the result is the dialog's own.
    int DoModal();
};
