#pragma once

#include <QDialog>

#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QLineEdit;

// The auto-save settings dialog (template 140): switches auto-save on or off
// and sets the folder, the file-name prefix and the numbering. It reads the
// application state when it opens and writes it back on OK only; the
// settings store is written at exit. GUI thread only; task signals are served
// (and images auto-saved) while it is open.
class SetSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit SetSaveDlg(QWidget* parent = nullptr);
    ~SetSaveDlg() override;

    // Initialises the dialog and runs it modally: QDialog::Accepted or
    // Rejected, -1 when its template is missing.
    int DoModal();
    // Loads the application state into the fields.
    bool OnInitDialog();

    // Moves the members into the controls (false) or the controls into the
    // members (true). Reading stops at an integer field that holds no
    // integer: the user is told, that field gets the focus, and the result
    // is false.
    bool UpdateData(bool saveAndValidate = true);

    // Handlers of the controls, in the order of the dialog's buttons.
    void OnSaveEnabled();
    void OnSaveDisabled();
    void OnAutoUpdate();
    void OnClearStartNumber();
    void OnBrowseFolder();
    void OnBnClickedOk();

    QWidget* Item(int id) const;

    // Exchanged values; the two texts are read from their edits directly.
    int32_t m_nMaxNum = 0;
    int32_t m_nStartNum = 0;
    int32_t m_nSaveRadio = 0;
    int32_t m_nMaxCount = 0;
    int32_t m_bAutoUpdate = 0;
    QLineEdit* m_editPath = nullptr;
    QLineEdit* m_editFile = nullptr;

private:
    bool ExchangeInteger(int id, int32_t& value, bool saveAndValidate);
    void ExchangeRadio(bool saveAndValidate);
    void ExchangeCheck(bool saveAndValidate);
    void EnableDependents(bool enable);
    void RejectField(int messageId, int fieldId);
    QLineEdit* Edit(int id) const;
    QAbstractButton* Button(int id) const;

    bool m_bBuilt = false;
    // The next number when the dialog opened, and whether the user asked for
    // 0 with the clear button: images auto-saved while the dialog is open
    // take numbers that OK must not hand out again.
    int32_t m_nOpenedStartNum = 0;
    bool m_bStartNumCleared = false;
};
