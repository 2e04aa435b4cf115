#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// Writes an uncompressed BMP file of `bitCount` bits (8: grey table, 24:
// colour; 16 and 32 are written with plain pixel data and no table).
// `pixel(x, y)` counts from the top-left. False when the file cannot be made.
bool WriteBmpFile(const QString& path, int32_t width, int32_t height, int bitCount,
    const std::function<Rgb(int32_t x, int32_t y)>& pixel);

// A single-colour 24-bit file.
bool WriteSolidBmp(const QString& path, int32_t width, int32_t height, Rgb colour);

// A file with arbitrary bytes (a file that is not a BMP file).
bool WriteBytes(const QString& path, const QByteArray& bytes);
