/*
 * Checks bmp::SearchFolder against real temporary folders. It covers which names each search
 * pattern admits, the order of the results, how folders and links to folders are marked, and that
 * unreadable folders give an empty result. Names flattens results to names, with a trailing slash
 * on folders.
 */
#include "bmp/FolderSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList Names(const std::vector<bmp::FoundEntry>& entries)
{
    QStringList names;
    for (const auto& e : entries)
        names << e.name + (e.isFolder ? "/" : "");
    return names;
}

TEST(FolderSearch, BmpPatternTakesAnyCaseAndFoldersNamedLikeFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path() + "/";
    for (const char* name : { "b.bmp", "A.BMP", "c.Bmp", "notes.txt", "bmp", "x.bmpx" })
        QFile(base + name).open(QIODevice::WriteOnly);
    QDir(base).mkdir("pictures.bmp");
    QDir(base).mkdir(".hidden");

    // The bmp pattern matches the extension in any case and also admits a folder with that
    // extension; "bmp" without a dot, "x.bmpx" and ".hidden" fall out. Folders sort among the
    // files by name, not first.
    EXPECT_EQ(Names(bmp::SearchFolder(base, bmp::SearchPattern::BmpFiles)),
        (QStringList { "A.BMP", "b.bmp", "c.Bmp", "pictures.bmp/" }));
    EXPECT_EQ(Names(bmp::SearchFolder(base, bmp::SearchPattern::All)),
        (QStringList { ".hidden/", "A.BMP", "b.bmp", "bmp", "c.Bmp", "notes.txt", "pictures.bmp/",
            "x.bmpx" }));
    // Without a trailing slash on the folder, the result paths still get the separator.
    const auto entries = bmp::SearchFolder(dir.path(), bmp::SearchPattern::BmpFiles);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().path, base + "A.BMP");
}

TEST(FolderSearch, FolderThatCannotBeReadYieldsNothing)
{
    QTemporaryDir dir;
    QFile(dir.path() + "/file.bmp").open(QIODevice::WriteOnly);
    EXPECT_TRUE(bmp::SearchFolder(dir.path() + "/missing/", bmp::SearchPattern::All).empty());
    // A path naming a file, given as a folder, reads as nothing.
    EXPECT_TRUE(bmp::SearchFolder(dir.path() + "/file.bmp/", bmp::SearchPattern::All).empty());
}

TEST(FolderSearch, LinksToFoldersCountAsFolders)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("real");
    QFile::link(dir.path() + "/real", dir.path() + "/link");
    QFile::link(dir.path() + "/nowhere", dir.path() + "/dangling");
    // A link to a folder counts as a folder; a dangling link is listed as a plain entry.
    EXPECT_EQ(Names(bmp::SearchFolder(dir.path(), bmp::SearchPattern::All)),
        (QStringList { "dangling", "link/", "real/" }));
}

} // namespace
