/*
 * Checks how the application loads and saves per-board settings in the platform registry store. A
 * test stores values under a board key, sets m_nBoardNo and calls LoadSettings, then reads the
 * members back. LoadSettings is given true for a full load, or false for the launcher's
 * position-only load. SaveSettings is checked by reading back the keys it writes. Loading depends
 * on the installation values Path and Exe under the tool key. A User value under the vendor key
 * moves the per-board keys from the machine root to the user root.
 */
#include "AppFixture.h"

#include <cstring>

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

class SettingsTest : public AppFixture {
protected:
    // Create opens or makes the board's key under the given root, and value() assumes that
    // succeeded.
    RegistryKey StoredBoard(int board, RegistryRoot root = RegistryRoot::LocalMachine)
    {
        return RegistryKey::Create(root, platform::settings::BoardKey(board)).value();
    }
    // LoadSettings reads the board chosen by m_nBoardNo, so the number has to be set before the
    // call.
    void Load(int board, bool all)
    {
        m_app->m_nBoardNo = board;
        m_app->LoadSettings(all);
    }
};

TEST_F(SettingsTest, WithoutAnInstallationNothingPerBoardIsRead)
{
    // Each pass clears the machine store and writes only the installation values its case keeps.
    // "Path" keeps only Exe, "Exe" keeps only Path, and "both" writes neither.
    for (const char* missing : { "Path", "Exe", "both" }) {
        SCOPED_TRACE(missing);
        // A fresh app per pass, so members from the previous pass's load do not carry over.
        m_app = std::make_unique<CTarvoApp>();
        std::filesystem::remove_all(m_store.Path() / "machine");
        if (std::string(missing) != "Path" && std::string(missing) != "both")
            MachineToolKey().SetString("Path", "/opt/tarvo2/bin");
        if (std::string(missing) != "Exe" && std::string(missing) != "both")
            MachineToolKey().SetString("Exe", "tarvo2");
        StoredBoard(0).SetDword("sx", 33);
        m_app->m_nXLng = 0;
        Load(0, true);
        EXPECT_EQ(m_app->m_nSx, 0);
        EXPECT_EQ(m_app->m_nXLng, 0); // no bound applied either
    }
    // An "Exe" too long for its 64-byte buffer counts as missing.
    std::filesystem::remove_all(m_store.Path() / "machine");
    MachineToolKey().SetString("Path", "/opt");
    // 64 characters plus the terminator need 65 bytes, one more than the buffer holds.
    MachineToolKey().SetString("Exe", std::string(64, 'e'));
    StoredBoard(0).SetDword("sx", 33);
    Load(0, true);
    EXPECT_EQ(m_app->m_nSx, 0);

    // At exit all twelve values are written all the same.
    std::filesystem::remove_all(m_store.Path() / "machine");
    // Saving does not wait for an installation: the machine store was just removed, so any board
    // key found afterwards was written by this call.
    m_app->SaveSettings();
    auto written = BoardKey(0);
    ASSERT_TRUE(written);
    for (const char* name : { "sx", "sy", "type", "xlng", "ylng", "bmp_save", "bmp_mnum",
             "bmp_cnum", "bmp_autosave", "bmp_automnum" })
        EXPECT_TRUE(written->QueryDword(name)) << name;
    // Nothing was loaded into the two texts, so they are written as empty strings.
    EXPECT_EQ(written->QueryString("bmp_dir", 256).value(), "");
    EXPECT_EQ(written->QueryString("bmp_file", 256).value(), "");
}

TEST_F(SettingsTest, FullLoadAppliesTheBounds)
{
    Install();
    auto stored = StoredBoard(7);
    stored.SetDword("sx", static_cast<uint32_t>(-10));
    stored.SetDword("sy", 20);
    stored.SetDword("xlng", 0);
    stored.SetDword("ylng", static_cast<uint32_t>(-5));
    stored.SetDword("type", 2);
    stored.SetDword("bmp_save", 0);
    stored.SetString("bmp_dir", "/data/auto");
    stored.SetString("bmp_file", "img");
    stored.SetDword("bmp_mnum", 50);
    stored.SetDword("bmp_cnum", 42);
    stored.SetDword("bmp_autosave", 1);
    stored.SetDword("bmp_automnum", 7);

    // Stored values pass through the bounds. sx of -10 becomes 0, while sy 20 is kept. xlng 0 and
    // ylng -5 both become 512. bmp_cnum is not taken from the store.
    Load(7, true);
    EXPECT_EQ(m_app->m_nSx, 0);
    EXPECT_EQ(m_app->m_nSy, 20);
    EXPECT_EQ(m_app->m_nXLng, 512);
    EXPECT_EQ(m_app->m_nYLng, 512);
    EXPECT_EQ(m_app->m_nType, 2);
    EXPECT_EQ(m_app->m_nBmpSave, 0);
    EXPECT_STREQ(m_app->m_szBmpDir, "/data/auto");
    EXPECT_STREQ(m_app->m_szBmpFile, "img");
    EXPECT_EQ(m_app->m_nBmpMNum, 50);
    EXPECT_EQ(m_app->m_nBmpCNum, 0); // the run numbers from 0
    EXPECT_EQ(m_app->m_nBmpAutoSave, 1);
    EXPECT_EQ(m_app->m_nBmpAutoMNum, 7);
}

TEST_F(SettingsTest, BoundsApplyEvenWhenNothingIsStored)
{
    Install();
    m_app->m_nXLng = 0; // a size of 0 from the command line
    m_app->m_nYLng = 0;
    // Board 1 has no stored key, yet a full load still lifts both sizes of 0 to 512.
    Load(1, true);
    EXPECT_EQ(m_app->m_nXLng, 512);
    EXPECT_EQ(m_app->m_nYLng, 512);
}

TEST_F(SettingsTest, ModeAndTextsOutsideTheirBoundsKeepTheMember)
{
    Install();
    auto stored = StoredBoard(0);
    stored.SetDword("type", 5);
    // Type 5 is out of range and this directory text cannot fit, so both are dropped and the
    // members keep their earlier values.
    stored.SetString("bmp_dir", std::string(256, 'd')); // no room for the terminator
    stored.SetString("bmp_file", std::string(255, 'f'));
    m_app->m_nType = 1;
    std::strcpy(m_app->m_szBmpDir, "/kept");
    Load(0, true);
    EXPECT_EQ(m_app->m_nType, 1);
    EXPECT_STREQ(m_app->m_szBmpDir, "/kept");
    // 255 characters plus the terminator fill the 256-byte buffer exactly, so this file name is
    // taken.
    EXPECT_EQ(std::strlen(m_app->m_szBmpFile), 255u);
}

TEST_F(SettingsTest, LauncherLoadReadsThePositionOnlyAndExitWritesTheDefaultsBack)
{
    Install();
    auto stored = StoredBoard(0);
    stored.SetDword("sx", 100);
    stored.SetDword("sy", 200);
    stored.SetDword("bmp_save", 0);
    stored.SetDword("bmp_mnum", 5);
    stored.SetString("bmp_dir", "/data");
    // The position-only load reads sx and sy. It ignores bmp_save 0, bmp_mnum 5 and the directory,
    // which leaves the defaults 1 and 99.
    Load(0, false);
    EXPECT_EQ(m_app->m_nSx, 100);
    EXPECT_EQ(m_app->m_nSy, 200);
    EXPECT_EQ(m_app->m_nBmpSave, 1);
    EXPECT_EQ(m_app->m_nBmpMNum, 99);

    m_app->m_nBmpCNum = 17;
    // SaveSettings writes the current members: the defaults that were kept go back to the store,
    // the changed bmp_cnum is written, and the unloaded directory is written as empty.
    m_app->SaveSettings();
    auto written = BoardKey(0).value();
    EXPECT_EQ(written.QueryDword("bmp_save").value(), 1u);
    EXPECT_EQ(written.QueryDword("bmp_mnum").value(), 99u);
    EXPECT_EQ(written.QueryDword("bmp_cnum").value(), 17u);
    EXPECT_EQ(written.QueryString("bmp_dir", 256).value(), "");
}

TEST_F(SettingsTest, UserValueMovesPerBoardValuesToTheUsersRoot)
{
    Install();
    // A User value of 1 under the machine-wide vendor key switches the per-board keys to the
    // current-user root.
    RegistryKey::Create(RegistryRoot::LocalMachine, platform::settings::kVendorKey)
        ->SetDword("User", 1);
    StoredBoard(7, RegistryRoot::LocalMachine).SetDword("sx", 11);
    StoredBoard(7, RegistryRoot::CurrentUser).SetDword("sx", 22);
    Load(7, true);
    EXPECT_EQ(m_app->m_hRegRoot, RegistryRoot::CurrentUser);
    // 22 is the user root's copy; the machine root's 11 is not read.
    EXPECT_EQ(m_app->m_nSx, 22);

    m_app->m_nSy = 99;
    m_app->SaveSettings();
    EXPECT_EQ(BoardKey(7, RegistryRoot::CurrentUser)->QueryDword("sy").value(), 99u);
    // The save goes only to the user root. The machine root's board key made earlier gets no sy.
    EXPECT_FALSE(BoardKey(7, RegistryRoot::LocalMachine)->QueryDword("sy"));
    // The installation values stay machine-wide: no tool key for the user.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::CurrentUser, platform::settings::kToolKey)
                     ->QueryString("Path", 256));
}

TEST_F(SettingsTest, AutoSaveTextsAreTakenOnlyWhenTheyFit)
{
    // Each setter takes a text only when it fits its 256-byte buffer. A 256-character text or a
    // null pointer leaves the earlier text in place.
    m_app->SetAutoSaveDir("/data/auto");
    EXPECT_STREQ(m_app->m_szBmpDir, "/data/auto");
    m_app->SetAutoSaveDir(std::string(256, 'x').c_str());
    EXPECT_STREQ(m_app->m_szBmpDir, "/data/auto");
    m_app->SetAutoSaveDir(nullptr);
    EXPECT_STREQ(m_app->m_szBmpDir, "/data/auto");
    const std::string longest(255, 'f');
    m_app->SetAutoSaveFile(longest.c_str());
    EXPECT_EQ(std::string(m_app->m_szBmpFile), longest);
}

} // namespace
