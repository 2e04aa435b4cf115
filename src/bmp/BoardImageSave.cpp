/*
 * Gives the rectangle and the save flag that the library's BMP saves take for a board image.
 */
#include "bmp/BoardImageSave.h"

#include "device/DeviceLibrary.h"

namespace bmp {

KmRect WholeImageRect(const DibInfo& info)
{
    return KmRect { 0, 0, info.bmiHeader.biWidth - 1, info.bmiHeader.biHeight - 1 };
}

int32_t SaveFlagOf(int32_t hDevice, int32_t imageNo)
{
    ImgTableEntry entry {};
    Device().ReadImgTable(hDevice, imageNo, &entry);
    return entry.nSaveFlag != 0 ? 1 : 0;
}

} // namespace bmp
