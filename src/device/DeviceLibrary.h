#pragma once

#include <kmimglib.h>

#include <cstdint>

// The one road from the program to the board. Every Part calls the device
// library through Device(); the program itself runs on the client library
// (KmImgLibDevice), tests install a board they can script and observe.
//
// Threading: implementations must accept calls from the GUI thread and the
// signal receiver thread at once, as the C library does.
class DeviceLibrary {
public:
    virtual ~DeviceLibrary() = default;

    virtual int32_t DisableIPErrorMessage() = 0;
    virtual int32_t DisableIPErrorSkip() = 0;
    virtual int32_t EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS]) = 0;
    virtual int32_t OpenIPDev(int32_t board, uint32_t flags) = 0;
    virtual int32_t CloseIPDev(int32_t handle) = 0;
    virtual uint32_t GetIPLastError() = 0;
    virtual int32_t ClearIPError() = 0;
    virtual int32_t SetConfigType(int32_t handle, int32_t kind, int32_t value, int32_t arg1,
                                  int32_t arg2, int32_t* out) = 0;
    virtual int32_t ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags,
                                    int32_t* out) = 0;
    virtual int32_t ReciveTaskSignal(int32_t handle, const TaskSignalRequest* request,
                                     TaskSignalRecord* record) = 0;
    virtual int32_t CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags) = 0;
    virtual int32_t SignalRespons(int32_t handle, int32_t signalNo, int32_t result,
                                  const int32_t* values, int32_t count) = 0;
    virtual int32_t ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry) = 0;
    virtual int32_t CreateBMPImgObject(int32_t handle, KmBmpImgObject** object, int32_t image,
                                       const KmRect* rect, int32_t mode) = 0;
    virtual const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* object) = 0;
    virtual void* GetBMPImgBitsEntry(KmBmpImgObject* object) = 0;
    virtual int32_t DeleteBMPImgObject(KmBmpImgObject* object) = 0;
    virtual int32_t SaveBMPFileEX(int32_t handle, int32_t image, const char* path,
                                  const KmRect* rect, int32_t flag) = 0;
    virtual int32_t AllocCYUVImg(int32_t handle, uint32_t kind) = 0;
    virtual int32_t IP_ClearImg(int32_t handle, int32_t image) = 0;
    virtual int32_t LoadBMPFile(int32_t handle, int32_t image, const char* path) = 0;
    virtual int32_t FreeImg(int32_t handle, int32_t image) = 0;
};

// The device library in force: the client library unless a test installed
// another. Set it only while no other thread uses the device.
DeviceLibrary& Device();

// Installs `device` for the lifetime of the guard and puts the previous one back.
class ScopedDevice {
public:
    explicit ScopedDevice(DeviceLibrary& device);
    ~ScopedDevice();
    ScopedDevice(const ScopedDevice&) = delete;
    ScopedDevice& operator=(const ScopedDevice&) = delete;

private:
    DeviceLibrary* m_previous;
};
