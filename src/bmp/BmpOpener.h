#pragma once

#include <QString>

#include <functional>
#include <optional>

class CTarvoView;

namespace bmp {

// The Open BMP command: a BMP file into a fresh board image, shown at 1:1,
// the board image freed again. 1 when an image was loaded and shown.
int OpenBmpIntoBoard(CTarvoView& view);

// What the browse dialog answers: the chosen file's path, or nothing when it
// was cancelled. `rememberedFolder` is the view's folder for the dialog,
// which the dialog may change.
using BrowseForBmp = std::function<std::optional<QString>(QString& rememberedFolder)>;

// Tests answer in place of the browse dialog for the lifetime of the guard.
class ScopedBrowseForBmp {
public:
    explicit ScopedBrowseForBmp(BrowseForBmp browse);
    ~ScopedBrowseForBmp();
    ScopedBrowseForBmp(const ScopedBrowseForBmp&) = delete;
    ScopedBrowseForBmp& operator=(const ScopedBrowseForBmp&) = delete;

private:
    BrowseForBmp m_previous;
};

} // namespace bmp
