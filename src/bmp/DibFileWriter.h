#pragma once

#include <kmdib.h>

#include <QString>

namespace bmp {

// Writes a device-independent bitmap (its header with colour table, and its
// bits) as a BMP file. The file is replaced only once it is fully written,
// so a failed write leaves what was there before. False when the header does
// not describe a bitmap that can be written, or the file cannot be written.
bool WriteDibFile(const QString& path, const DibInfo& info, const void* bits);

} // namespace bmp
