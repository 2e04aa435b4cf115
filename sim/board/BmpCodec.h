#pragma once

#include "SharedImage.h"

#include <kmimglib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kmsim {

// A BMP file's picture as plain pixels: rows top-down, 3 bytes (B, G, R) per
// pixel, no padding.
struct DecodedBmp {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;
};

// Reads the bytes of a BMP file: 1, 4, 8, 16, 24 and 32 bits uncompressed
// (bottom-up or top-down), 4 and 8 bits run-length encoded. Returns 0, or
// KMERR_FILE_TYPE for anything else or anything damaged, KMERR_FILE_BOARD for
// a picture larger than a board image can be. Never reads past `size`.
uint32_t DecodeBmp(const uint8_t* data, size_t size, DecodedBmp& out);

// Reads and decodes a file (KMERR_FILE_OPEN when it cannot be opened,
// KMERR_FILE_ACCESS when reading fails).
uint32_t ReadBmpFile(const char* path, DecodedBmp& out);

// Copies the picture into board memory of the same size, converting to the
// memory's format (grey from colour by the usual luminance weights).
void StorePicture(const DecodedBmp& picture, SharedImage& memory);

// Encodes the inclusive rectangle of an image as a bottom-up BMP file: 24 bits
// for colour, 8 bits with a grey colour table for mono.
std::vector<uint8_t> EncodeBmp(const SharedImage& image, const KmRect& inclusive);

// Whether `inclusive` lies within the image, left <= right and top <= bottom.
bool ValidSaveRect(const SharedImage& image, const KmRect& inclusive);

// Writes the file through a temporary file in the same folder and a rename,
// so a failed save never leaves a truncated file or spoils an existing one.
// KMERR_FILE_OPEN when the file cannot be created, KMERR_FILE_ACCESS when
// writing or replacing fails.
uint32_t WriteFileAtomically(const char* path, const std::vector<uint8_t>& bytes);

} // namespace kmsim
