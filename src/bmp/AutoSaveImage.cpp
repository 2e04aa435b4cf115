#include "bmp/AutoSaveImage.h"

#include "app/CTarvoApp.h"
#include "bmp/BoardImageSave.h"
#include "device/DeviceLibrary.h"
#include "view/CTarvoView.h"

#include <cstdio>

namespace {

constexpr size_t kPathBufferSize = 256;

// "<folder>/<prefix><number, at least four digits>.bmp". The folder is used
// as given, a trailing separator included. False when the path and its
// terminator do not fit the buffer: such a save is refused, never cut short
// into another file's name.
bool ComposeAutoSavePath(
    char (&path)[kPathBufferSize], const char* folder, const char* prefix, int32_t number)
{
    const int length = std::snprintf(path, sizeof path, "%s/%s%04d.bmp", folder, prefix, number);
    return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

} // namespace

int32_t AutoSaveImage(int32_t imageNo)
{
    CTarvoApp& app = TarvoApp();
    const CTarvoView* view = app.m_pView;
    if (!view || !view->m_pImgInfo)
        return 0;

    // The numbers are compared unsigned: a negative number from the settings
    // store counts as a very large one.
    const bool wraps = app.m_nBmpAutoSave == 1;
    const auto count = static_cast<uint32_t>(app.m_nBmpAutoMNum);
    auto number = static_cast<uint32_t>(app.m_nBmpCNum);
    if (wraps && number >= count)
        number = 0;
    else if (number > static_cast<uint32_t>(app.m_nBmpMNum))
        return 0;

    char path[kPathBufferSize];
    if (!ComposeAutoSavePath(path, app.m_szBmpDir, app.m_szBmpFile, static_cast<int32_t>(number)))
        return 0;

    const KmRect rect = bmp::WholeImageRect(*view->m_pImgInfo);
    const int32_t flag = bmp::SaveFlagOf(app.m_hDevice, view->m_nShownImage);
    if (Device().SaveBMPFileEX(app.m_hDevice, imageNo, path, &rect, flag) != 0) {
        // The number stays for the next image.
        Device().ClearIPError();
        return 0;
    }

    ++number;
    if (wraps && number >= count)
        number = 0;
    app.m_nBmpCNum = static_cast<int32_t>(number);
    return 0;
}
