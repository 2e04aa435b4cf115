/*
 * Runs the dialog that picks a BMP file. It offers mount points as drives, a folder tree filled
 * one level ahead of what is open, the selected folder's BMP list and an optional thumbnail run.
 * OnInitDialog fills the drive combo, builds the tree for the current drive, then selects its root
 * or walks down to the remembered folder. Selecting a folder rebuilds the file list and the count
 * text, which Preview reads back before MakeThumbnails starts. The run pumps events so that task
 * signals are served, and the Stop button or a double-click can end it early. OK writes the folder
 * to the view and takes the path from the thumbnails or the file list.
 */
#include "bmp/CBmpFileDlg.h"

#include "app/CTarvoApp.h"
#include "bmp/FolderSearch.h"
#include "bmp/ThumbnailPainter.h"
#include "platform/MessageBox.h"
#include "platform/MountPoints.h"
#include "platform/icons/DrawnBitmaps.h"
#include "platform/icons/ImageList.h"
#include "res/DialogTemplate.h"
#include "res/Strings.h"
#include "signal/TaskSignalMessage.h"
#include "view/CTarvoView.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDialogId = 146;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdDrive = 23029;
constexpr int kIdFolderTree = 23030;
constexpr int kIdThumbList = 23031;
constexpr int kIdFileCount = 23032;
constexpr int kIdFileList = 23033;
constexpr int kIdPreview = 23034;
constexpr int kMessageDriveNotReady = 130;

constexpr int kIconSize = 16;
constexpr int kThumbImagesInitial = 100;
// Column 1 of a thumbnail item: the file's full path.
constexpr int kPathRole = Qt::UserRole;
// Input and painting are dispatched at this pace during a thumbnail run;
// dispatching them after every step would spend more time repainting the
// list than drawing thumbnails.
constexpr qint64 kPumpIntervalMs = 10;

const char* const kStopText = "STOP";
const char* const kPreviewAfterRunText = "ﾌﾟﾚﾋﾞｭｰ";

const QColor kWhite(255, 255, 255);
const QColor kPureGreen(0, 255, 0);

// Sets the busy cursor for one scope; it is restored on every way out, early returns included.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A template without the control still gives a working, if plain, dialog.
template <class Widget> Widget* Control(QDialog& dialog, int id)
{
    // A control missing from the template is replaced by a hidden widget owned by the dialog.
    // Every control pointer is therefore usable, and the handlers need no null checks.
    if (auto* widget = qobject_cast<Widget*>(res::DialogItem(dialog, id)))
        return widget;
    auto* widget = new Widget(&dialog);
    widget->hide();
    return widget;
}

// The trailing '/' lets the drive text be put in front of folder names and compared with
// startsWith. "/" stays "/", while "/media/usb" becomes "/media/usb/".
QString DriveText(const platform::MountPoint& mount)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(mount.path));
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

CBmpFileDlg::CBmpFileDlg(QWidget* parent)
    : QDialog(parent)
{
    // The template must create the controls before FindControls looks them up, and handlers can
    // only be connected to widgets that exist.
    res::BuildDialog(*this, kDialogId);
    FindControls();
    ConnectHandlers();
}

CBmpFileDlg::~CBmpFileDlg() = default;

void CBmpFileDlg::FindControls()
{
    m_comboDrive = Control<QComboBox>(*this, kIdDrive);
    m_treeFolder = Control<QTreeWidget>(*this, kIdFolderTree);
    m_listThumb = Control<QListWidget>(*this, kIdThumbList);
    m_btnPreview = Control<QPushButton>(*this, kIdPreview);
    m_listFile = Control<QListWidget>(*this, kIdFileList);
    m_labelFileCount = Control<QLabel>(*this, kIdFileCount);
    m_btnOk = Control<QPushButton>(*this, kIdOk);
    m_btnCancel = Control<QPushButton>(*this, kIdCancel);

    m_comboDrive->setIconSize(QSize(kIconSize, kIconSize));
    m_treeFolder->setHeaderHidden(true);
    m_treeFolder->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeFolder->setIconSize(QSize(kIconSize, kIconSize));
    // Names are inserted at their position in the search; never sorted.
    m_listFile->setSortingEnabled(false);
    m_listFile->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listThumb->setSortingEnabled(false);
    m_listThumb->setViewMode(QListView::IconMode);
    m_listThumb->setMovement(QListView::Static);
    m_listThumb->setResizeMode(QListView::Adjust);
    m_listThumb->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listThumb->setIconSize(QSize(bmp::kThumbSize, bmp::kThumbSize));
    m_listThumb->setUniformItemSizes(true);
}

void CBmpFileDlg::ConnectHandlers()
{
    // activated is emitted only for the user's choice, so the setCurrentIndex calls in SelectDrive
    // and ExpandToFolder do not run this handler again.
    connect(m_comboDrive, &QComboBox::activated, this, [this](int) { OnSelchangeDrive(); });
    connect(m_treeFolder, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelchangedFolder(current); });
    connect(m_treeFolder, &QTreeWidget::itemExpanded, this, &CBmpFileDlg::OnItemexpandingFolder);
    connect(m_listThumb, &QListWidget::itemDoubleClicked, this, &CBmpFileDlg::OnDblclkThumb);
    connect(m_btnPreview, &QPushButton::clicked, this, &CBmpFileDlg::OnPreview);
    connect(m_listFile, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkFile(); });
    connect(
        m_listThumb, &QListWidget::itemSelectionChanged, this, &CBmpFileDlg::OnItemchangedThumb);
    connect(m_btnOk, &QPushButton::clicked, this, &CBmpFileDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CBmpFileDlg::reject);
}

int CBmpFileDlg::DoModal()
{
    // showEvent calls OnInitDialog too; the m_bInitialised flag makes that second call do nothing.
    OnInitDialog();
    return exec();
}

void CBmpFileDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

bool CBmpFileDlg::OnInitDialog()
{
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    // m_strFileCount is still empty here, so Preview refuses to run until a folder has been
    // listed.
    PushFileCount(); // empty until a folder is listed

    m_pDriveImages = std::make_unique<platform::ImageList>(kIconSize, kIconSize, 4);
    m_pDriveImages->AddMasked(platform::DrawnBitmap(platform::kBitmapDriveStrip), kWhite);

    // The root file system plays the part of the system drive: it comes first
    // and is current. A list without it (tests browse a folder tree as drives)
    // starts at its first entry.
    const std::vector<platform::MountPoint> mounts = platform::ListMountPoints();
    m_comboDrive->clear();
    int current = -1;
    for (const platform::MountPoint& mount : mounts) {
        const int index = m_comboDrive->count();
        // A mount's kind picks its icon from the drive strip; a kind beyond the strip uses the
        // strip's last image.
        const int image = std::clamp(static_cast<int>(mount.kind), 0, m_pDriveImages->Count() - 1);
        m_comboDrive->insertItem(index, QIcon(m_pDriveImages->Image(image)), DriveText(mount));
        if (mount.path == "/" && current < 0)
            current = index;
    }
    m_nDriveCount = m_comboDrive->count();
    if (current < 0 && m_nDriveCount > 0)
        current = 0;
    // With no mounts, the index stays -1, the combo has no selection, and m_strDrive stays empty,
    // so InitFolderTree builds no root.
    m_comboDrive->setCurrentIndex(current);
    m_nDriveSel = current;
    m_strDrive = current >= 0 ? m_comboDrive->itemText(current) : QString();

    InitFolderTree();
    // m_strFolder is set by the caller before DoModal. ExpandToFolder needs the root item that
    // InitFolderTree has just made.
    if (m_strFolder.isEmpty())
        SelectItem(m_hRootItem);
    else
        ExpandToFolder(m_strFolder);
    return true;
}

void CBmpFileDlg::InitFolderTree()
{
    m_pFolderImages = std::make_unique<platform::ImageList>(kIconSize, kIconSize, 2);
    m_pFolderImages->AddMasked(platform::DrawnBitmap(platform::kBitmapFolderClosed), kWhite);
    m_pFolderImages->AddMasked(platform::DrawnBitmap(platform::kBitmapFolderOpen), kWhite);
    m_folderIcon = QIcon();
    // A folder shows as closed normally and as open when selected.
    m_folderIcon.addPixmap(m_pFolderImages->Image(0), QIcon::Normal);
    m_folderIcon.addPixmap(m_pFolderImages->Image(1), QIcon::Selected);

    // No drive at all: an empty tree rather than a root without a path.
    if (m_strDrive.isEmpty())
        return;
    // Expanding the root emits itemExpanded, so OnItemexpandingFolder scans the root's children
    // for their own subfolders.
    m_hRootItem = NewRootItem();
    QString drive = m_strDrive;
    AddSubFolders(m_hRootItem, drive);
    ExpandItem(m_hRootItem);
}

QTreeWidgetItem* CBmpFileDlg::NewRootItem()
{
    return AddTreeItem(nullptr, m_strDrive);
}

QTreeWidgetItem* CBmpFileDlg::AddTreeItem(QTreeWidgetItem* parent, const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList { text });
    item->setIcon(0, m_folderIcon);
    if (parent)
        parent->addChild(item);
    else
        m_treeFolder->addTopLevelItem(item);
    return item;
}

void CBmpFileDlg::AddSubFolders(QTreeWidgetItem* item, QString& folder)
{
    // The folder string is rewritten in place with its separator, which is why the parameter is a
    // non-const reference. Children are added in the order the search returns them.
    folder = bmp::WithSeparator(folder);
    for (const bmp::FoundEntry& entry : bmp::SearchFolder(folder, bmp::SearchPattern::All))
        if (entry.isFolder)
            AddTreeItem(item, entry.name);
}

void CBmpFileDlg::ExpandItem(QTreeWidgetItem* item)
{
    // The view reports the expansion, which runs the lookahead.
    if (item)
        item->setExpanded(true);
}

void CBmpFileDlg::SelectItem(QTreeWidgetItem* item)
{
    if (item)
        m_treeFolder->setCurrentItem(item);
}

QString CBmpFileDlg::FolderPathOf(const QTreeWidgetItem* item) const
{
    // The drive text, then the folder names from the root's child down to
    // the item, each followed by '/'. The top-level item is the drive.
    QString folder = m_strDrive;
    // Walking upward meets the nearest ancestor first. With drive "/" and item b under a under the
    // root, the loop first gives "/a/" and then appends "b/", giving "/a/b/". The root item itself
    // gives the drive text alone.
    for (const QTreeWidgetItem* ancestor = item->parent(); ancestor;
         ancestor = ancestor->parent()) {
        if (!ancestor->parent()) {
            folder += item->text(0) + QLatin1Char('/');
            break;
        }
        // Each higher ancestor is inserted right after the drive text, in front of the names
        // already added, so the names end up in order from root to item.
        folder.insert(m_strDrive.size(), ancestor->text(0) + QLatin1Char('/'));
    }
    return folder;
}

void CBmpFileDlg::OnItemexpandingFolder(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString folder = FolderPathOf(item);
    WaitCursor wait;
    // One level more than is open, so that every folder shows whether it
    // can be opened; folders scanned before are not scanned again.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        // A child that has no children counts as not yet scanned. A folder with no subfolders is
        // therefore searched again each time its parent opens.
        if (child->childCount() == 0) {
            QString path = folder + child->text(0);
            AddSubFolders(child, path);
        }
    }
}

void CBmpFileDlg::OnSelchangedFolder(QTreeWidgetItem* item)
{
    m_hSelItem = item;
    if (!item) // the tree was emptied for another drive
        return;
    m_strFolder = FolderPathOf(item);

    // The file list is rebuilt from nothing on every selection, including the selection SelectItem
    // makes from code.
    m_listFile->clear();
    int n = 0;
    for (const bmp::FoundEntry& entry :
        bmp::SearchFolder(m_strFolder, bmp::SearchPattern::BmpFiles))
        m_listFile->insertItem(n++, entry.name);
    // The count is kept as text; OnPreview parses it back to decide whether a run makes sense.
    m_strFileCount = QString::number(n);
    m_btnPreview->setEnabled(n != 0);
    PushFileCount();
}

void CBmpFileDlg::PushFileCount()
{
    m_labelFileCount->setText(m_strFileCount);
}

void CBmpFileDlg::SelectDrive()
{
    m_strDrive = m_comboDrive->currentText();
    // Retry checks the same drive again. Any other answer restores the previous combo index and
    // drive text and leaves the tree as it was.
    while (!platform::IsReachable(QFile::encodeName(m_strDrive).toStdString())) {
        const std::string text
            = res::FormatString(kMessageDriveNotReady, m_strDrive.toUtf8().constData());
        const platform::MessageAnswer answer = platform::ShowMessage(
            text, platform::MessageIcon::Error, platform::MessageButtons::RetryCancel);
        if (answer != platform::MessageAnswer::Retry) {
            m_comboDrive->setCurrentIndex(m_nDriveSel);
            m_strDrive = m_comboDrive->itemText(m_nDriveSel);
            return;
        }
    }
    // The tree is replaced only once the drive is reachable, and the new root is expanded so its
    // children are scanned one level ahead.
    m_nDriveSel = m_comboDrive->currentIndex();
    m_treeFolder->clear();
    m_hSelItem = nullptr;
    m_hRootItem = NewRootItem();
    QString drive = m_strDrive;
    AddSubFolders(m_hRootItem, drive);
    ExpandItem(m_hRootItem);
}

void CBmpFileDlg::OnSelchangeDrive()
{
    SelectDrive();
    SelectItem(m_hRootItem);
}

void CBmpFileDlg::ExpandToFolder(QString folder)
{
    // k is the number of levels to walk. For "/media/usb/img/" with drives "/" and "/media/usb/",
    // k starts at 4. The longer drive matches, which leaves k at 1 and folder at "img/". The loop
    // then finds "img" under the root and selects it.
    qsizetype k = folder.count(QLatin1Char('/'));

    // Mount points nest (/ and /media/usb/), so the longest drive text that
    // begins the folder names its drive.
    int drive = -1;
    for (int i = 0; i < m_nDriveCount; ++i) {
        const QString text = m_comboDrive->itemText(i);
        if (folder.startsWith(text)
            && (drive < 0 || text.size() > m_comboDrive->itemText(drive).size()))
            drive = i;
    }
    if (drive >= 0) {
        const QString text = m_comboDrive->itemText(drive);
        m_comboDrive->setCurrentIndex(drive);
        SelectDrive();
        k -= text.count(QLatin1Char('/'));
        folder.remove(0, text.size());
    } else if (folder.startsWith(QLatin1Char('/'))) {
        // No listed drive holds it: its names are looked up below the
        // current drive's root.
        folder.remove(0, 1);
    }

    QTreeWidgetItem* anchor = m_hRootItem;
    QTreeWidgetItem* found = nullptr;
    while (k > 0 && anchor) {
        --k;
        const qsizetype slash = folder.indexOf(QLatin1Char('/'));
        // Only names that end in '/' are counted in k. Text after the last '/' gives an empty
        // name, and an empty name matches no item.
        const QString name = slash < 0 ? QString() : folder.left(slash);
        found = nullptr;
        for (int i = 0; i < anchor->childCount() && !found; ++i)
            if (anchor->child(i)->text(0) == name)
                found = anchor->child(i);
        // Only the levels above the target are expanded; the last item found is selected but not
        // opened.
        if (found && k > 0) {
            ExpandItem(found);
            anchor = found;
        }
        if (slash >= 0)
            folder.remove(0, slash + 1);
    }
    // When a name is not found, the anchor stays at the deepest folder matched so far, and that
    // folder is selected.
    SelectItem(found ? found : anchor);
}

void CBmpFileDlg::OnOK()
{
    m_strFileCount = m_labelFileCount->text();
    // The folder is recorded on the view even when no file is chosen and the dialog stays open.
    if (CTarvoView* view = TarvoApp().m_pView)
        view->m_strBmpFolder = m_strFolder;

    // A focused thumbnail wins over a file name: it is what the user looked at.
    if (m_nThumbSel >= 0 && m_listThumb->currentRow() == m_nThumbSel) {
        accept();
        return;
    }
    const QList<QListWidgetItem*> chosen = m_listFile->selectedItems();
    // With neither a thumbnail nor a file selected, OK leaves the dialog open.
    if (!chosen.isEmpty()) {
        m_strPath = m_strFolder + chosen.first()->text();
        accept();
    }
}

void CBmpFileDlg::reject()
{
    // Cancel is off during a thumbnail run; Escape must not get round that.
    if (m_bPreviewRunning)
        return;
    QDialog::reject();
}

void CBmpFileDlg::OnDblclkFile()
{
    // OK is disabled during a run, so a double-click is the way to choose. It also asks the run to
    // stop at the next file.
    if (m_bPreviewRunning)
        m_bStopRequest = 1;
    OnOK();
}

void CBmpFileDlg::OnItemchangedThumb()
{
    // Single selection means at most one item can be selected; with none, m_nThumbSel is set to
    // -1.
    for (int i = 0; i < m_listThumb->count(); ++i) {
        if (m_listThumb->item(i)->isSelected()) {
            m_nThumbSel = i;
            // The full path stored in the item is used, not m_strFolder, because the run keeps the
            // folder it started with.
            m_strPath = m_listThumb->item(i)->data(kPathRole).toString();
            return;
        }
    }
    m_nThumbSel = -1;
}

void CBmpFileDlg::OnDblclkThumb(QListWidgetItem* item)
{
    if (!item)
        return;
    if (m_bPreviewRunning)
        m_bStopRequest = 1;
    OnOK();
}

void CBmpFileDlg::OnPreview()
{
    bool isNumber = false;
    const int count = m_strFileCount.toInt(&isNumber);
    if (!isNumber || count <= 0)
        return;
    // During a run the Preview button shows the stop text, so a second click asks the run to stop.
    if (m_bPreviewRunning) {
        m_bStopRequest = 1;
        return;
    }
    m_listThumb->clear();
    MakeThumbnails(m_strFolder);
}

void CBmpFileDlg::Pump()
{
    // Task signals are served at every step: the board's program waits for
    // its answer.
    QCoreApplication::sendPostedEvents(nullptr, TaskSignalMessage::EventType());
    // An invalid clock makes the first call of a run process all events at once.
    if (!m_pumpClock.isValid() || m_pumpClock.hasExpired(kPumpIntervalMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_pumpClock.start();
    }
}

void CBmpFileDlg::SetOkCancelEnabled(bool enabled)
{
    m_btnOk->setEnabled(enabled);
    m_btnCancel->setEnabled(enabled);
}

void CBmpFileDlg::AddThumbnailItem(int index, const QString& name, const QString& path)
{
    // The icon is the last image in m_pThumbImages, so each call must come right after that file's
    // image has been added.
    auto* item
        = new QListWidgetItem(QIcon(m_pThumbImages->Image(m_pThumbImages->Count() - 1)), name);
    item->setData(kPathRole, path);
    // An index past the end of the list is clamped to the count, so the item is appended.
    m_listThumb->insertItem(std::min(index, m_listThumb->count()), item);
}

int CBmpFileDlg::MakeThumbnails(QString folder)
{
    folder = bmp::WithSeparator(folder);
    // The run works on the files found now; a change of folder during the
    // run does not reach it.
    QStringList names;
    QStringList paths;
    for (const bmp::FoundEntry& entry : bmp::SearchFolder(folder, bmp::SearchPattern::BmpFiles)) {
        names.append(entry.name);
        paths.append(entry.path);
    }
    const int count = static_cast<int>(names.size());
    if (count == 0)
        return 0;

    // A new image list is made for each run.
    m_pThumbImages = std::make_unique<platform::ImageList>(
        bmp::kThumbSize, bmp::kThumbSize, kThumbImagesInitial);
    bmp::ThumbnailPainter painter;
    const QImage placeholder = platform::DrawnBitmap(platform::kBitmapBlankPage);
    const QImage placeholderMask = platform::DrawnBitmap(platform::kBitmapBlankPageMask);

    // OK and Cancel are disabled, and reject() checks m_bPreviewRunning, so the dialog cannot
    // close while the loop below holds its state.
    m_btnPreview->setText(QString::fromUtf8(kStopText));
    SetOkCancelEnabled(false);
    m_bStopRequest = 0;
    m_bPreviewRunning = 1;
    m_listThumb->clear();
    m_pumpClock.invalidate();

    for (int i = 0; i < count; ++i) {
        Pump();
        // A file that loads is drawn and added with pure green as its transparent colour. A file
        // that fails gets the blank-page placeholder, so the list still has one item per file.
        if (painter.Load(paths[i])) {
            const bmp::ThumbRect where = painter.Geometry();
            Pump();
            m_pThumbImages->AddMasked(painter.Draw(where), kPureGreen);
            AddThumbnailItem(i, names[i], paths[i]);
            Pump();
        } else {
            m_pThumbImages->Add(placeholder, placeholderMask);
            AddThumbnailItem(i, names[i], paths[i]);
        }
        Pump();
        // The stop flag is checked once per file, after that file's item has been added. It is
        // cleared here so the next run starts without it.
        if (m_bStopRequest == 1) {
            m_bStopRequest = 0;
            break;
        }
    }

    // These steps run both when the run finishes and when it is stopped, and they give the button
    // its after-run text.
    m_bPreviewRunning = 0;
    painter.Release();
    m_btnPreview->setText(QString::fromUtf8(kPreviewAfterRunText));
    SetOkCancelEnabled(true);
    // The result is 1 whenever the folder held BMP files, whether the run finished or was stopped.
    return 1;
}
