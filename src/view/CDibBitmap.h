#pragma once

// Placeholder until the bitmap class lands.
class CDibBitmap {
public:
    virtual ~CDibBitmap() = default;
};
