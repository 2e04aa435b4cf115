#include "bmp/ShownImageSaver.h"

// Placeholder until saving lands.
void bmp::SaveShownImage(CTarvoView&) {}
