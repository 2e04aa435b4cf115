/*
 * Lists a folder with opendir and readdir, skipping "." and "..". For the BMP pattern it keeps
 * only names ending in .bmp. Each entry is marked as folder or not, the list is sorted by its raw
 * encoded name, and only then are names decoded into QStrings with their full paths.
 */
#include "bmp/FolderSearch.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <string>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace bmp {

namespace {

bool HasBmpExtension(const char* name)
{
    const size_t length = std::char_traits<char>::length(name);
    // Compares the last four bytes without regard to case. "a.BMP" matches, and so does a name
    // that is just ".bmp".
    return length >= 4 && strcasecmp(name + length - 4, ".bmp") == 0;
}

} // namespace

QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::vector<FoundEntry> SearchFolder(const QString& folder, SearchPattern pattern)
{
    std::vector<FoundEntry> entries;
    const QString base = WithSeparator(folder);
    const QByteArray encoded = QFile::encodeName(base);
    // closedir runs when dir goes out of scope, on every return path.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(encoded.constData()), closedir);
    if (!dir)
        return entries;

    struct Raw {
        std::string name;
        bool isFolder;
    };
    std::vector<Raw> raw;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (pattern == SearchPattern::BmpFiles && !HasBmpExtension(entry->d_name))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // When the file system does not report a type, and for symlinks, stat is used. It follows
        // links, so a link to a directory counts as a folder and a broken link as a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st { };
            const std::string full = encoded.toStdString() + name;
            isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        raw.push_back({ name, isFolder });
    }
    // readdir returns the file system's hash order; by name the lists stay
    // the same from one opening to the next.
    std::sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.name < b.name; });

    entries.reserve(raw.size());
    for (const Raw& r : raw) {
        // Names are decoded only after sorting, so the order is by encoded bytes: "Zeta" comes
        // before "alpha".
        QString name = QFile::decodeName(QByteArray::fromStdString(r.name));
        entries.push_back({ name, base + name, r.isFolder });
    }
    return entries;
}

} // namespace bmp
