/* Device-independent bitmap records as they stand in BMP files and in the
 * device library's image objects: little-endian, packed, C-compatible. */
#ifndef KMDIB_H
#define KMDIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* The 14-byte header at the start of a BMP file ("BM"). */
typedef struct DibFileHeader {
    uint16_t bfType; /* 0x4D42 */
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
} DibFileHeader;

/* The 40-byte information header. */
typedef struct DibInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight; /* positive: rows stored bottom-up */
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} DibInfoHeader;

typedef struct DibRgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
} DibRgbQuad;

/* Header followed by its colour table; the table may be longer than one entry. */
typedef struct DibInfo {
    DibInfoHeader bmiHeader;
    DibRgbQuad bmiColors[1];
} DibInfo;

#pragma pack(pop)

enum {
    DIB_FILE_TYPE = 0x4D42,
    DIB_COMPRESSION_RGB = 0,
    DIB_COMPRESSION_RLE8 = 1,
    DIB_COMPRESSION_RLE4 = 2
};

/* Bytes in one stored row: whole 32-bit words. */
static inline uint32_t DibRowBytes(int32_t width, int32_t bitCount)
{
    return (uint32_t)((((uint64_t)(uint32_t)width * (uint32_t)bitCount + 31u) / 32u) * 4u);
}

#ifdef __cplusplus
}
static_assert(sizeof(DibFileHeader) == 14, "BMP file header is 14 bytes");
static_assert(sizeof(DibInfoHeader) == 40, "BMP info header is 40 bytes");
static_assert(sizeof(DibRgbQuad) == 4, "colour table entry is 4 bytes");
#else
_Static_assert(sizeof(DibFileHeader) == 14, "BMP file header is 14 bytes");
_Static_assert(sizeof(DibInfoHeader) == 40, "BMP info header is 40 bytes");
#endif

#endif /* KMDIB_H */
