#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;

// Asks which of the attached boards this copy is to serve (dialog 139).
// Runs on the GUI thread, modally.
class CSetBrdNoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    explicit CSetBrdNoDlg(QWidget* parent = nullptr);

    // Initialises and runs the dialog; kIdOk when m_nSelBoard holds the
    // choice, kIdCancel when the user gave up.
    int DoModal();

    // Fills the list in enumeration order and preselects m_nSelBoard.
    bool OnInitDialog();
    // Takes the selected entry, or reports an invalid board and stays open.
    void OnOK();
    void OnCancel();

    int32_t m_nSelBoard = 0; // in: to preselect; out: the choice
    int32_t m_nCount = 0; // attached boards
    const int32_t* m_pBoards = nullptr; // their numbers, not owned
    QComboBox* m_cbBoard = nullptr; // control 1021

public slots:
    // Escape and the title bar's close end the dialog as cancel does.
    void reject() override;

private:
    // The selected list entry: -1 when none is, or when the user has typed
    // over the entry's text.
    int SelectedIndex() const;

    bool m_bTypedOver = false;
};
