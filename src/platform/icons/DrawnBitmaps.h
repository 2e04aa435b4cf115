#pragma once

#include <QImage>

namespace platform {

// Bitmap resources that the program draws itself rather than loading from a
// file: the drive strip (147: fixed, removable, CD-ROM, network, 16 x 16
// each), the blank page and its mask (148, 149: 80 x 80) and the closed and
// open folder (23010, 23011: 16 x 16). White stands for "transparent" in
// every one of them except the mask, where black is the opaque part.
// An id of none of these gives a null image.
QImage DrawnBitmap(int id);

enum DrawnBitmapId {
    kBitmapDriveStrip = 147,
    kBitmapBlankPage = 148,
    kBitmapBlankPageMask = 149,
    kBitmapFolderClosed = 23010,
    kBitmapFolderOpen = 23011
};

} // namespace platform
