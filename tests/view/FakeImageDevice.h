/*
 * Stands in for the board library in view tests and serves only image data. A test fills images by
 * id; the view then reads a table entry, creates a BMP object, reads its header and bits through
 * the returned handle, and deletes it. Each created object is a heap copy of the stored Image, and
 * that copy's address is the handle, so the live objects are exactly the entries of m_objects. The
 * counters let a test check the peak object count and how often errors were cleared or bits were
 * read. The remaining board calls are fixed stubs.
 */
#pragma once

#include "device/DeviceLibrary.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

// A board that only serves images: table entries, BMP image objects and
// their header and bits. It counts the objects alive, so that a test sees
// whether the view ever holds two.
class FakeImageDevice : public DeviceLibrary {
public:
    // One image as the fake serves it. The table size is stored apart from the header, so the two
    // need not agree, and each fail flag makes its call return -1.
    struct Image {
        int32_t tableWidth = 0;
        int32_t tableHeight = 0;
        std::vector<uint8_t> info; // header and colour table
        std::vector<uint8_t> bits;
        bool failTable = false;
        bool failCreate = false;
        bool failCreateWithHandle = false; // fails but writes a handle
    };

    // A 24-bit image whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
    template <typename Colour> static Image Make24(int32_t width, int32_t height, Colour colour)
    {
        Image image;
        image.tableWidth = width;
        image.tableHeight = height;
        DibInfoHeader header {};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        image.info.resize(sizeof header);
        std::memcpy(image.info.data(), &header, sizeof header);
        const size_t rowBytes = DibRowBytes(width, 24);
        image.bits.assign(rowBytes * size_t(height), 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = colour(x, y);
                // Rows are stored bottom-up with stride DibRowBytes, so pixel y goes to stored row
                // height-1-y; for height 3, pixel (0, 0) starts at 2 * rowBytes. Bytes run blue,
                // green, red, starting from the low byte of the colour.
                uint8_t* p = image.bits.data() + rowBytes * size_t(height - 1 - y) + 3 * size_t(x);
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
            }
        return image;
    }

    std::map<int32_t, Image> images;
    // live is the number of objects not yet deleted and maxLive is its peak; a view that deletes
    // its old object before creating the next keeps maxLive at 1.
    int live = 0;
    int maxLive = 0;
    int clearErrors = 0;
    int bitsRequests = 0;

    int32_t ReadImgTable(int32_t, int32_t image, ImgTableEntry* entry) override
    {
        const auto it = images.find(image);
        if (it == images.end() || it->second.failTable)
            return -1;
        entry->nWidth = it->second.tableWidth;
        entry->nHeight = it->second.tableHeight;
        return 0;
    }
    int32_t CreateBMPImgObject(
        int32_t, KmBmpImgObject** object, int32_t image, const KmRect*, int32_t) override
    {
        const auto it = images.find(image);
        if (it == images.end() || it->second.failCreate)
            return -1;
        // The object owns a copy, so later changes to images do not alter a handle already given
        // out.
        auto held = std::make_unique<Image>(it->second);
        *object = reinterpret_cast<KmBmpImgObject*>(held.get());
        m_objects[*object] = std::move(held);
        live = int(m_objects.size());
        maxLive = std::max(maxLive, live);
        // With failCreateWithHandle the handle is written and the object stays live even though -1
        // is returned; only DeleteBMPImgObject lowers live again.
        return it->second.failCreateWithHandle ? -1 : 0;
    }
    const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* object) override
    {
        const auto it = m_objects.find(object);
        return it == m_objects.end() ? nullptr
                                     : reinterpret_cast<const DibInfo*>(it->second->info.data());
    }
    void* GetBMPImgBitsEntry(KmBmpImgObject* object) override
    {
        ++bitsRequests;
        const auto it = m_objects.find(object);
        return it == m_objects.end() ? nullptr : it->second->bits.data();
    }
    int32_t DeleteBMPImgObject(KmBmpImgObject* object) override
    {
        // Erasing an unknown or already deleted handle changes nothing, and maxLive is never
        // lowered.
        m_objects.erase(object);
        live = int(m_objects.size());
        return 0;
    }
    int32_t ClearIPError() override
    {
        ++clearErrors;
        return 0;
    }

    int32_t DisableIPErrorMessage() override { return 0; }
    int32_t DisableIPErrorSkip() override { return 0; }
    int32_t EnumAttachIPDev(int32_t[KM_MAX_BOARDS]) override { return 0; }
    // Opening a device always fails, as do task signals, file saves and image allocation, so paths
    // that need them see an error.
    int32_t OpenIPDev(int32_t, uint32_t) override { return -1; }
    int32_t CloseIPDev(int32_t) override { return 0; }
    uint32_t GetIPLastError() override { return 0; }
    int32_t SetConfigType(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*) override
    {
        return 0;
    }
    int32_t ResetTaskSignal(int32_t, int32_t, int32_t, int32_t*) override { return 0; }
    int32_t ReciveTaskSignal(int32_t, const TaskSignalRequest*, TaskSignalRecord*) override
    {
        return -1;
    }
    int32_t CancelTaskSignal(int32_t, int32_t, int32_t) override { return 0; }
    int32_t SignalRespons(int32_t, int32_t, int32_t, const int32_t*, int32_t) override { return 0; }
    int32_t SaveBMPFileEX(int32_t, int32_t, const char*, const KmRect*, int32_t) override
    {
        return -1;
    }
    int32_t AllocCYUVImg(int32_t, uint32_t) override { return -1; }
    int32_t IP_ClearImg(int32_t, int32_t) override { return -1; }
    int32_t LoadBMPFile(int32_t, int32_t, const char*) override { return -1; }
    int32_t FreeImg(int32_t, int32_t) override { return 0; }

private:
    std::map<KmBmpImgObject*, std::unique_ptr<Image>> m_objects;
};
