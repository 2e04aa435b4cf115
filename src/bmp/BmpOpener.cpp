#include "bmp/BmpOpener.h"

#include "app/CTarvoApp.h"
#include "bmp/CBmpFileDlg.h"
#include "device/DeviceLibrary.h"
#include "view/CDibBitmap.h"
#include "view/CTarvoView.h"

#include <QFile>
#include <QPointer>

namespace bmp {

namespace {

BrowseForBmp& InstalledBrowse()
{
    static BrowseForBmp browse;
    return browse;
}

// The browse dialog, for one use; it writes the folder of its OK back into
// the view itself.
std::optional<QString> RunBrowseDialog(CTarvoView& view)
{
    if (InstalledBrowse())
        return InstalledBrowse()(view.m_strBmpFolder);
    CBmpFileDlg dialog;
    dialog.m_strFolder = view.m_strBmpFolder;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetSelectedPath();
}

} // namespace

ScopedBrowseForBmp::ScopedBrowseForBmp(BrowseForBmp browse)
    : m_previous(InstalledBrowse())
{
    InstalledBrowse() = std::move(browse);
}

ScopedBrowseForBmp::~ScopedBrowseForBmp()
{
    InstalledBrowse() = std::move(m_previous);
}

int OpenBmpIntoBoard(CTarvoView& view)
{
    QPointer<CTarvoView> alive(&view);
    const std::optional<QString> chosen = RunBrowseDialog(view);
    // The dialog's loop serves task signals; one of them may have closed the
    // program's window while the user browsed.
    if (!chosen || !alive)
        return 0;
    const QString& path = *chosen;

    // The palette goes with the image bitmap; the view's copy of its handle
    // must not outlive it.
    if (!path.isEmpty()) {
        if (view.m_pImageBmp)
            view.m_pImageBmp->Release();
        view.m_hPalette = nullptr;
    }

    DeviceLibrary& device = Device();
    const int32_t handle = TarvoApp().m_hDevice;
    const int32_t image = device.AllocCYUVImg(handle, KM_ALLOC_COLOR_IMAGE);
    if (image <= 0) {
        device.ClearIPError();
        return 0;
    }
    if (device.IP_ClearImg(handle, image) != 0) {
        device.ClearIPError();
        device.FreeImg(handle, image);
        return 0;
    }
    const QByteArray file = QFile::encodeName(path);
    if (device.LoadBMPFile(handle, image, file.constData()) != 0) {
        device.ClearIPError();
        device.FreeImg(handle, image);
        return 0;
    }
    // FetchImage clears the library's error itself when it fails.
    const int32_t fetched = view.FetchImage(image, true);
    device.FreeImg(handle, image);
    return fetched == 0 ? 1 : 0;
}

} // namespace bmp
