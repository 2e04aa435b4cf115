/*
 * Keeps one process-wide pointer to the device library in force, starting at a static client
 * library; ScopedDevice swaps and restores it.
 */
#include "DeviceLibrary.h"

#include "KmImgLibDevice.h"

namespace {

DeviceLibrary*& CurrentDevice()
{
    static KmImgLibDevice clientLibrary;
    static DeviceLibrary* current = &clientLibrary;
    return current;
}

} // namespace

DeviceLibrary& Device() { return *CurrentDevice(); }

ScopedDevice::ScopedDevice(DeviceLibrary& device) : m_previous(CurrentDevice())
{
    CurrentDevice() = &device;
}

ScopedDevice::~ScopedDevice() { CurrentDevice() = m_previous; }
