#pragma once

namespace platform {

// Bits per pixel of the primary screen; 0 when there is none.
int ScreenColorDepth();

// While one exists, ScreenColorDepth() reports `depth`. Tests only; GUI thread.
class ScopedScreenDepth {
public:
    explicit ScopedScreenDepth(int depth);
    ~ScopedScreenDepth();
    ScopedScreenDepth(const ScopedScreenDepth&) = delete;
    ScopedScreenDepth& operator=(const ScopedScreenDepth&) = delete;

private:
    int m_previous;
};

} // namespace platform
