#include "bmp/AutoSaveImage.h"

// Placeholder until auto-save lands.
int32_t AutoSaveImage(int32_t) { return 0; }
