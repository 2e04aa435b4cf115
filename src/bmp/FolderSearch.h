#pragma once

#include <QString>

#include <vector>

namespace bmp {

// One entry of a folder search.
struct FoundEntry {
    QString name; // bare name
    QString path; // folder followed by the name
    bool isFolder; // a directory, or a link to one
};

enum class SearchPattern {
    All, // "*": every entry but "." and ".."
    BmpFiles // "*.bmp": names ending in .bmp, any case, folders included
};

// The entries of `folder` (ending in '/') that match `pattern`, by name.
// A folder that cannot be read yields nothing.
std::vector<FoundEntry> SearchFolder(const QString& folder, SearchPattern pattern);

// `folder` with a '/' appended when it does not end in one.
QString WithSeparator(const QString& folder);

} // namespace bmp
