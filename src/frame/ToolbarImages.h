#pragma once

#include <QPixmap>

namespace frame {

// Button images of the main toolbar, 16 by 15 pixels, drawn from the role of
// each command: there are no image files to ship or to lose. An id without a
// picture of its own gets a blank image.
QPixmap ToolbarImage(int commandId);

} // namespace frame
