#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace platform {
class ImageList;
}

// The program's own BMP file picker (dialog 146): a drive box, a folder tree
// filled on demand, the folder's BMP files by name, and thumbnails made on
// request. The caller puts the remembered folder into m_strFolder, runs the
// dialog and on Accepted takes GetSelectedPath(). Each OK stores m_strFolder
// into the view's remembered folder.
//
// Everything runs on the GUI thread. A thumbnail run is a loop inside the
// dialog's modal loop; its pumps let every handler below run in between, so
// the handlers touch only the dialog's own members and the run relies only
// on m_bStopRequest and its own copy of the file list.
class CBmpFileDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBmpFileDlg(QWidget* parent = nullptr);
    ~CBmpFileDlg() override;

    QString GetSelectedPath() const { return m_strPath; }

    // Opening, then the modal loop; IDOK (Accepted) when a file was chosen.
    int DoModal();

    // Fills the controls from the members. Runs once, before the dialog is
    // first shown; DoModal and show() both see to it.
    bool OnInitDialog();

    // The thumbnail run over the BMP files of `folder`: 1 when files were
    // found and the run ended (completed or stopped), 0 for none.
    int MakeThumbnails(QString folder);

    // The Open button, Enter and the double-clicks.
    void OnOK();

    int m_bPreviewRunning = 0;
    QTreeWidgetItem* m_hRootItem = nullptr;
    QTreeWidgetItem* m_hSelItem = nullptr;
    QString m_strDrive; // current drive: its mount point with a trailing '/'
    QString m_strFolder; // current folder, always ending in '/'; the caller's on entry
    QString m_strPath; // the chosen file
    int m_bStopRequest = 0;
    int m_nDriveCount = 0;
    QTreeWidget* m_treeFolder = nullptr;
    QComboBox* m_comboDrive = nullptr;
    QListWidget* m_listThumb = nullptr;
    QPushButton* m_btnPreview = nullptr;
    QListWidget* m_listFile = nullptr;
    QString m_strFileCount;
    int m_nThumbSel = -1;
    int m_nDriveSel = 0;
    std::unique_ptr<platform::ImageList> m_pFolderImages;
    std::unique_ptr<platform::ImageList> m_pThumbImages;
    std::unique_ptr<platform::ImageList> m_pDriveImages;

    // Handlers, public so that tests can drive the dialog as the user would.
    void OnSelchangeDrive();
    void OnSelchangedFolder(QTreeWidgetItem* item);
    void OnItemexpandingFolder(QTreeWidgetItem* item);
    void OnDblclkThumb(QListWidgetItem* item);
    void OnPreview();
    void OnDblclkFile();
    void OnItemchangedThumb();

    void SelectDrive();
    void InitFolderTree();
    void AddSubFolders(QTreeWidgetItem* item, QString& folder);
    void ExpandToFolder(QString folder);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FindControls();
    void ConnectHandlers();
    void PushFileCount();
    QString FolderPathOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* AddTreeItem(QTreeWidgetItem* parent, const QString& text);
    QTreeWidgetItem* NewRootItem();
    void ExpandItem(QTreeWidgetItem* item);
    void SelectItem(QTreeWidgetItem* item);
    void Pump();
    void SetOkCancelEnabled(bool enabled);
    void AddThumbnailItem(int index, const QString& name, const QString& path);

    bool m_bInitialised = false;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLabel* m_labelFileCount = nullptr;
    QElapsedTimer m_pumpClock;
    QIcon m_folderIcon;
};
