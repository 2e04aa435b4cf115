/*
 * Declares the shipped implementation of DeviceLibrary, with one override for each pure virtual of
 * the base, each defined as a direct forward. It is final, and a static instance of it is what
 * Device() returns until a ScopedDevice installs another.
 */
#pragma once

#include "DeviceLibrary.h"

// The device library as the program ships it: every call goes straight to
// the C client library (libkmimglib).
class KmImgLibDevice final : public DeviceLibrary {
public:
    // Every override keeps the base signature exactly; override turns any drift into a compile
    // error instead of a silent new overload that would leave the class abstract.
    int32_t DisableIPErrorMessage() override;
    int32_t DisableIPErrorSkip() override;
    int32_t EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS]) override;
    int32_t OpenIPDev(int32_t board, uint32_t flags) override;
    int32_t CloseIPDev(int32_t handle) override;
    uint32_t GetIPLastError() override;
    int32_t ClearIPError() override;
    int32_t SetConfigType(int32_t handle, int32_t kind, int32_t value, int32_t arg1, int32_t arg2,
                          int32_t* out) override;
    int32_t ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags, int32_t* out) override;
    // ReciveTaskSignal and SignalRespons keep the spelling used by the base class and the C
    // library; renaming either one in this class alone would stop it overriding.
    int32_t ReciveTaskSignal(int32_t handle, const TaskSignalRequest* request,
                             TaskSignalRecord* record) override;
    int32_t CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags) override;
    int32_t SignalRespons(int32_t handle, int32_t signalNo, int32_t result, const int32_t* values,
                          int32_t count) override;
    int32_t ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry) override;
    int32_t CreateBMPImgObject(int32_t handle, KmBmpImgObject** object, int32_t image,
                               const KmRect* rect, int32_t mode) override;
    const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* object) override;
    void* GetBMPImgBitsEntry(KmBmpImgObject* object) override;
    int32_t DeleteBMPImgObject(KmBmpImgObject* object) override;
    int32_t SaveBMPFileEX(int32_t handle, int32_t image, const char* path, const KmRect* rect,
                          int32_t flag) override;
    int32_t AllocCYUVImg(int32_t handle, uint32_t kind) override;
    int32_t IP_ClearImg(int32_t handle, int32_t image) override;
    int32_t LoadBMPFile(int32_t handle, int32_t image, const char* path) override;
    int32_t FreeImg(int32_t handle, int32_t image) override;
};
