#pragma once

#include <QIcon>
#include <QPixmap>

namespace res {

// The application icon (resource 128), drawn rather than loaded so that the
// program carries no image files.
QPixmap AppIconPixmap(int size);
QIcon AppIcon();

} // namespace res
