#pragma once

#include <cstdint>

// Stores the image just shown as the next numbered BMP file when the
// numbering allows it. Silent; never changes the answer to the board.
// Returns 0 in every case.
int32_t AutoSaveImage(int32_t imageNo);
