/*
 * Checks RegistryKey, which keeps each root and key of the settings store as a directory with a
 * values file, under the directory the fixture sets. Open finds only keys that exist, while Create
 * makes them. Values round-trip per root and key. Damaged, oversized or unreadable files read as
 * missing values, and a write repairs a damaged file. Concurrent writers in threads and processes
 * lose no value and leave no temporary file behind.
 */
#include "TempDir.h"

#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

class SettingsStoreTest : public ::testing::Test {
protected:
    TempDir m_dir;
    ScopedEnv m_env { "TARVO2_REGISTRY_DIR", m_dir.Path().string() };
    // BoardKey(7) gives a key whose directory name contains B007, as checked below.
    const std::string m_key = platform::settings::BoardKey(7);

    void WriteValuesFile(RegistryRoot root, const std::string& key, const std::string& content)
    {
        auto created = RegistryKey::Create(root, key);
        ASSERT_TRUE(created);
        // Writes raw content straight into the key's values file, bypassing the formatter, to
        // plant damaged data.
        std::ofstream(created->Directory() / "values", std::ios::binary) << content;
    }
};

TEST_F(SettingsStoreTest, DirectoryFollowsTheEnvironment)
{
    EXPECT_EQ(platform::SettingsStoreDirectory(), m_dir.Path());
    {
        // An empty TARVO2_REGISTRY_DIR counts as unset, so the directory falls back to
        // XDG_CONFIG_HOME plus tarvo2.
        ScopedEnv noStore("TARVO2_REGISTRY_DIR", "");
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(platform::SettingsStoreDirectory(), "/somewhere/config/tarvo2");
    }
    EXPECT_NE(platform::RootDirectory(RegistryRoot::LocalMachine),
        platform::RootDirectory(RegistryRoot::CurrentUser));
}

TEST_F(SettingsStoreTest, ValuesRoundTripPerRootAndKey)
{
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::CurrentUser, m_key));
    auto key = RegistryKey::Create(RegistryRoot::CurrentUser, m_key);
    ASSERT_TRUE(key);
    // -10 is stored as the dword 0xFFFFFFF6 and is recovered by the cast back to int32_t.
    EXPECT_TRUE(key->SetDword("sx", static_cast<uint32_t>(-10)));
    EXPECT_TRUE(key->SetString("bmp_dir", "/data/images \"x\"\\y\n"));

    auto reopened = RegistryKey::Open(RegistryRoot::CurrentUser, m_key);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(static_cast<int32_t>(reopened->QueryDword("sx").value()), -10);
    EXPECT_EQ(reopened->QueryString("bmp_dir", 256).value(), "/data/images \"x\"\\y\n");
    EXPECT_FALSE(reopened->QueryDword("sy"));
    EXPECT_TRUE(reopened->Directory().string().find("B007") != std::string::npos);
    // The other root does not see them.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, m_key));
}

TEST_F(SettingsStoreTest, ReadsIgnoreTheStoredTypeButNotTheSize)
{
    auto key = RegistryKey::Create(RegistryRoot::LocalMachine, m_key);
    ASSERT_TRUE(key);
    key->SetString("abc", "abc"); // four bytes with the terminator
    key->SetString("long", std::string(255, 'p'));
    key->SetString("toolong", std::string(256, 'p'));
    key->SetDword("n", 5);

    // A string of exactly four bytes reads as a dword: a, b, c and the zero give 0x00636261
    // little-endian.
    EXPECT_EQ(key->QueryDword("abc").value(), 0x00636261u);
    // 255 characters plus the terminator make 256 bytes, not four, so there is no dword.
    EXPECT_FALSE(key->QueryDword("long"));
    EXPECT_EQ(key->QueryString("long", 256).value().size(), 255u);
    // The size passed counts the terminator: 255 characters fit in 256, 256 characters do not, and
    // 255 do not fit in 64.
    EXPECT_FALSE(key->QueryString("toolong", 256));
    EXPECT_FALSE(key->QueryString("long", 64));
    // The dword's bytes 05 00 00 00 read as a string yield only the byte 0x05.
    EXPECT_EQ(key->QueryString("n", 64).value(), std::string("\x05"));
}

TEST_F(SettingsStoreTest, BadKeyPathsAndNamesAreRefused)
{
    // Empty paths, empty or dot segments, forward slashes and leading or trailing backslashes are
    // refused by both Create and Open.
    for (const char* path : { "", "A\\\\B", "A\\..\\B", "..", "A/B", "A\\", "\\A" }) {
        EXPECT_FALSE(RegistryKey::Create(RegistryRoot::LocalMachine, path)) << path;
        EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, path)) << path;
    }
    auto key = RegistryKey::Create(RegistryRoot::LocalMachine, m_key);
    ASSERT_TRUE(key);
    // Value names that are empty or contain a newline are refused.
    EXPECT_FALSE(key->SetDword("", 1));
    EXPECT_FALSE(key->SetDword("a\nb", 1));
    EXPECT_FALSE(key->QueryDword(""));
}

TEST_F(SettingsStoreTest, DamagedFilesReadAsMissingValuesAndAreRepairedOnWrite)
{
    const std::string garbage[] = {
        std::string("\x00\xff\xfe garbage \x01", 14),
        "\"sx\"=dword:zz\n\"sy\"=dword:1\n\"bmp_dir\"=\"unterminated\n",
        std::string(2 << 20, 'x'), // far too large to be ours
    };
    for (const std::string& content : garbage) {
        // Each pass overwrites the values file. None of the planted content yields a value, and
        // SetDword then rewrites the file so its own value reads back.
        WriteValuesFile(RegistryRoot::CurrentUser, m_key, content);
        auto key = RegistryKey::Open(RegistryRoot::CurrentUser, m_key);
        ASSERT_TRUE(key);
        EXPECT_FALSE(key->QueryDword("sx"));
        EXPECT_FALSE(key->QueryDword("sy"));
        EXPECT_FALSE(key->QueryString("bmp_dir", 256));
        EXPECT_TRUE(key->SetDword("sx", 3));
        EXPECT_EQ(key->QueryDword("sx").value(), 3u);
    }
    // A good line among bad ones still counts.
    WriteValuesFile(RegistryRoot::CurrentUser, m_key, "junk\n\"sx\"=dword:0000000c\n\"sy\"=oops\n");
    // Only the well-formed sx line counts: 0x0000000c is 12.
    EXPECT_EQ(RegistryKey::Open(RegistryRoot::CurrentUser, m_key)->QueryDword("sx").value(), 12u);
}

TEST_F(SettingsStoreTest, AnUnreadableFileReadsAsMissing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    auto key = RegistryKey::Create(RegistryRoot::CurrentUser, m_key);
    ASSERT_TRUE(key);
    key->SetDword("sx", 1);
    // With all permissions removed the values file cannot be opened, and that reads as a missing
    // value rather than an error.
    std::filesystem::permissions(key->Directory() / "values", std::filesystem::perms::none);
    EXPECT_FALSE(key->QueryDword("sx"));
}

// Copies of the program for different boards (or the same key) write at
// exit at the same moment: every value of every copy must survive.
TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 6;
    constexpr int kValuesEach = 25;
    // Each writer reopens the key for every value, so each SetDword is a separate write to the
    // shared file. The name w<writer>_<i> and the value writer*1000+i identify each write.
    auto writeAll = [this](int writer) {
        for (int i = 0; i < kValuesEach; ++i) {
            auto key = RegistryKey::Create(RegistryRoot::CurrentUser, m_key);
            const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
            if (!key || !key->SetDword(name, static_cast<uint32_t>(writer * 1000 + i)))
                return false;
        }
        return true;
    };

    // Half in other processes (separate lock descriptors, as separate
    // programs), half in threads of this one.
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters / 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, which skips the exit handlers and static destructors it
        // inherited through fork; only its exit status reports the result.
        if (pid == 0)
            ::_exit(writeAll(writer) ? 0 : 1);
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    std::vector<int> results(kWriters, 0);
    for (int writer = kWriters / 2; writer < kWriters; ++writer)
        threads.emplace_back(
            [&, writer] { results[static_cast<std::size_t>(writer)] = writeAll(writer); });
    for (auto& thread : threads)
        thread.join();
    for (const pid_t pid : children) {
        int status = 0;
        // Waiting on each child makes sure all its writes have finished before the file is read.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, m_key);
    ASSERT_TRUE(key);
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValuesEach; ++i) {
            const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
            // value_or(0) turns a lost value into a failed comparison instead of a thrown
            // bad_optional_access.
            EXPECT_EQ(key->QueryDword(name).value_or(0), static_cast<uint32_t>(writer * 1000 + i))
                << name;
        }
    }
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(key->Directory()))
        EXPECT_EQ(entry.path().filename().string().rfind(".values.", 0), std::string::npos);
}

} // namespace
