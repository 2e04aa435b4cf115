/*
 * Forwards every DeviceLibrary call unchanged to the C function of the same name and returns its
 * result as is. No argument is checked, converted or cached here, so what happens on errors, null
 * pointers or bad handles is decided entirely by the C library.
 */
#include "KmImgLibDevice.h"

// The leading :: is required, because an unqualified name inside the member would find the member
// itself and call it forever.
int32_t KmImgLibDevice::DisableIPErrorMessage() { return ::DisableIPErrorMessage(); }
int32_t KmImgLibDevice::DisableIPErrorSkip() { return ::DisableIPErrorSkip(); }
// The array parameter decays to a pointer, so nothing here checks that the caller's buffer really
// holds KM_MAX_BOARDS entries.
int32_t KmImgLibDevice::EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS])
{
    return ::EnumAttachIPDev(boards);
}
int32_t KmImgLibDevice::OpenIPDev(int32_t board, uint32_t flags) { return ::OpenIPDev(board, flags); }
int32_t KmImgLibDevice::CloseIPDev(int32_t handle) { return ::CloseIPDev(handle); }
uint32_t KmImgLibDevice::GetIPLastError() { return ::GetIPLastError(); }
int32_t KmImgLibDevice::ClearIPError() { return ::ClearIPError(); }
int32_t KmImgLibDevice::SetConfigType(int32_t handle, int32_t kind, int32_t value, int32_t arg1,
                                      int32_t arg2, int32_t* out)
{
    return ::SetConfigType(handle, kind, value, arg1, arg2, out);
}
int32_t KmImgLibDevice::ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags, int32_t* out)
{
    return ::ResetTaskSignal(handle, channel, flags, out);
}
int32_t KmImgLibDevice::ReciveTaskSignal(int32_t handle, const TaskSignalRequest* request,
                                         TaskSignalRecord* record)
{
    return ::ReciveTaskSignal(handle, request, record);
}
int32_t KmImgLibDevice::CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags)
{
    return ::CancelTaskSignal(handle, channel, flags);
}
int32_t KmImgLibDevice::SignalRespons(int32_t handle, int32_t signalNo, int32_t result,
                                      const int32_t* values, int32_t count)
{
    return ::SignalRespons(handle, signalNo, result, values, count);
}
int32_t KmImgLibDevice::ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry)
{
    return ::ReadImgTable(handle, image, entry);
}
// The out-pointer is handed straight through, so whatever the library stores in it reaches the
// caller.
int32_t KmImgLibDevice::CreateBMPImgObject(int32_t handle, KmBmpImgObject** object, int32_t image,
                                           const KmRect* rect, int32_t mode)
{
    return ::CreateBMPImgObject(handle, object, image, rect, mode);
}
// Returns the library's own pointer and makes no copy of the header it points to.
const DibInfo* KmImgLibDevice::GetBMPImgInfoEntry(KmBmpImgObject* object)
{
    return ::GetBMPImgInfoEntry(object);
}
void* KmImgLibDevice::GetBMPImgBitsEntry(KmBmpImgObject* object)
{
    return ::GetBMPImgBitsEntry(object);
}
int32_t KmImgLibDevice::DeleteBMPImgObject(KmBmpImgObject* object)
{
    return ::DeleteBMPImgObject(object);
}
// path is already an encoded byte string (ShownImageSaver passes QFile::encodeName output), so no
// text conversion happens here.
int32_t KmImgLibDevice::SaveBMPFileEX(int32_t handle, int32_t image, const char* path,
                                      const KmRect* rect, int32_t flag)
{
    return ::SaveBMPFileEX(handle, image, path, rect, flag);
}
int32_t KmImgLibDevice::AllocCYUVImg(int32_t handle, uint32_t kind)
{
    return ::AllocCYUVImg(handle, kind);
}
int32_t KmImgLibDevice::IP_ClearImg(int32_t handle, int32_t image)
{
    return ::IP_ClearImg(handle, image);
}
// The path follows the same byte-string rule as SaveBMPFileEX.
int32_t KmImgLibDevice::LoadBMPFile(int32_t handle, int32_t image, const char* path)
{
    return ::LoadBMPFile(handle, image, path);
}
int32_t KmImgLibDevice::FreeImg(int32_t handle, int32_t image) { return ::FreeImg(handle, image); }
