#include "bmp/BmpOpener.h"

// Placeholder until opening lands.
int bmp::OpenBmpIntoBoard(CTarvoView&) { return 0; }
