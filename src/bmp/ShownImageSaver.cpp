#include "bmp/ShownImageSaver.h"

#include "app/CTarvoApp.h"
#include "bmp/BoardImageSave.h"
#include "bmp/DibFileWriter.h"
#include "bmp/SavePathPrompt.h"
#include "device/DeviceLibrary.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "view/CTarvoView.h"

#include <QFile>

namespace bmp {
namespace {

constexpr int kIdsBmpFilter = 153;
constexpr int kIdsSaveTitle = 154;
constexpr int kIdsSaveFailed = 155;

// The library reads the board image again and writes it.
bool SaveBoardImage(const CTarvoView& view, const QString& path)
{
    const CTarvoApp& app = TarvoApp();
    const KmRect rect = WholeImageRect(*view.m_pImgInfo);
    const int32_t flag = SaveFlagOf(app.m_hDevice, view.m_nShownImage);
    const QByteArray encodedPath = QFile::encodeName(path);
    if (Device().SaveBMPFileEX(
            app.m_hDevice, view.m_nShownImage, encodedPath.constData(), &rect, flag)
        != 0) {
        Device().ClearIPError();
        return false;
    }
    return true;
}

// An image opened from a file has no board copy left (it was freed once the
// view had its own), so the view's copy is what the user sees and gets.
bool SaveViewCopy(const CTarvoView& view, const QString& path)
{
    if (!view.m_hImgObj)
        return false;
    return WriteDibFile(path, *view.m_pImgInfo, Device().GetBMPImgBitsEntry(view.m_hImgObj));
}

} // namespace

void SaveShownImage(CTarvoView& view)
{
    if (!view.m_pImgInfo)
        return;

    SavePathRequest request;
    request.title = QString::fromStdString(res::LoadString(kIdsSaveTitle));
    request.filter = QtFilterFromBarList(QString::fromStdString(res::LoadString(kIdsBmpFilter)));
    request.defaultSuffix = QStringLiteral("bmp");
    const QString path = PromptSavePath(request);
    if (path.isEmpty())
        return;

    // Task signals are served while the dialog is open: the image may have
    // been replaced, or lost by a failed fetch. Save what is held now.
    if (TarvoApp().m_pView != &view || !view.m_pImgInfo)
        return;

    const bool saved
        = view.m_nShownImage > 0 ? SaveBoardImage(view, path) : SaveViewCopy(view, path);
    if (!saved)
        platform::ShowMessage(res::LoadString(kIdsSaveFailed), platform::MessageIcon::Error);
}

} // namespace bmp
