// Reading the per-board settings at start-up and writing them at exit.
#include "app/CTarvoApp.h"

#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"

#include <cstring>

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
namespace settings = platform::settings;

constexpr std::size_t kTextBufferSize = 256;
constexpr int32_t kDefaultLength = 512;
constexpr int32_t kMaxType = 2;

// Each value is read with its own open and close; a value that cannot be
// read leaves the member as it was.
void ReadInt(RegistryRoot root, const std::string& key, const char* name, int32_t& member)
{
    if (auto opened = RegistryKey::Open(root, key)) {
        if (auto value = opened->QueryDword(name))
            member = static_cast<int32_t>(*value);
    }
}

void ReadText(RegistryRoot root, const std::string& key, const char* name, char (&member)[256])
{
    if (auto opened = RegistryKey::Open(root, key)) {
        if (auto value = opened->QueryString(name, kTextBufferSize)) {
            std::memset(member, 0, sizeof member);
            std::memcpy(member, value->data(), value->size());
        }
    }
}

bool HasText(const char* name, std::size_t bufferSize)
{
    auto key = RegistryKey::Open(RegistryRoot::LocalMachine, settings::kToolKey);
    return key && key->QueryString(name, bufferSize).has_value();
}

// Each value is written with its own create and close; one that cannot be
// written is skipped.
void WriteInt(RegistryRoot root, const std::string& key, const char* name, int32_t value)
{
    if (auto created = RegistryKey::Create(root, key))
        created->SetDword(name, static_cast<uint32_t>(value));
}

void WriteText(RegistryRoot root, const std::string& key, const char* name, const char (&text)[256])
{
    if (auto created = RegistryKey::Create(root, key))
        created->SetString(name, std::string_view(text, strnlen(text, sizeof text)));
}

void CopyIfFits(const char* text, char (&member)[256])
{
    if (text == nullptr)
        return;
    const std::size_t length = strnlen(text, sizeof member);
    if (length + 1 > sizeof member)
        return;
    std::memcpy(member, text, length + 1);
}

} // namespace

void CTarvoApp::LoadSettings(bool bAll)
{
    // 1. "User" moves the per-board values to the current user's root.
    int32_t user = 0;
    bool userRead = false;
    if (auto vendor = RegistryKey::Open(m_hRegRoot, settings::kVendorKey)) {
        if (auto value = vendor->QueryDword(settings::kUser)) {
            user = static_cast<int32_t>(*value);
            userRead = true;
        }
    }
    if (userRead && user != 0)
        m_hRegRoot = RegistryRoot::CurrentUser;

    // 2, 3. Without an installation nothing per-board is read.
    if (!HasText(settings::kPath, settings::kPathBufferSize))
        return;
    if (!HasText(settings::kExe, settings::kExeBufferSize))
        return;

    // 4.
    const std::string key = settings::BoardKey(m_nBoardNo);

    // 5. The window position.
    ReadInt(m_hRegRoot, key, "sx", m_nSx);
    ReadInt(m_hRegRoot, key, "sy", m_nSy);
    if (m_nSx < 0)
        m_nSx = 0;
    if (m_nSy < 0)
        m_nSy = 0;

    // 6. A launcher's start takes the rest from the command line.
    if (!bAll)
        return;

    // 7. The mode is kept only within the command line's bounds.
    int32_t type = m_nType;
    ReadInt(m_hRegRoot, key, "type", type);
    if (type >= 0 && type <= kMaxType)
        m_nType = type;

    // 8. The bounds apply whether or not the read succeeded.
    ReadInt(m_hRegRoot, key, "xlng", m_nXLng);
    if (m_nXLng <= 0)
        m_nXLng = kDefaultLength;
    ReadInt(m_hRegRoot, key, "ylng", m_nYLng);
    if (m_nYLng <= 0)
        m_nYLng = kDefaultLength;

    // 9. Auto-save, as stored; the next file number starts at 0 each run.
    ReadInt(m_hRegRoot, key, "bmp_save", m_nBmpSave);
    ReadText(m_hRegRoot, key, "bmp_dir", m_szBmpDir);
    ReadText(m_hRegRoot, key, "bmp_file", m_szBmpFile);
    ReadInt(m_hRegRoot, key, "bmp_mnum", m_nBmpMNum);
    ReadInt(m_hRegRoot, key, "bmp_autosave", m_nBmpAutoSave);
    ReadInt(m_hRegRoot, key, "bmp_automnum", m_nBmpAutoMNum);
}

void CTarvoApp::SaveSettings()
{
    // The per-board key is created when missing, installed or not.
    const std::string key = settings::BoardKey(m_nBoardNo);
    WriteInt(m_hRegRoot, key, "sx", m_nSx);
    WriteInt(m_hRegRoot, key, "sy", m_nSy);
    WriteInt(m_hRegRoot, key, "type", m_nType);
    WriteInt(m_hRegRoot, key, "xlng", m_nXLng);
    WriteInt(m_hRegRoot, key, "ylng", m_nYLng);
    WriteInt(m_hRegRoot, key, "bmp_save", m_nBmpSave);
    WriteText(m_hRegRoot, key, "bmp_dir", m_szBmpDir);
    WriteText(m_hRegRoot, key, "bmp_file", m_szBmpFile);
    WriteInt(m_hRegRoot, key, "bmp_mnum", m_nBmpMNum);
    WriteInt(m_hRegRoot, key, "bmp_cnum", m_nBmpCNum);
    WriteInt(m_hRegRoot, key, "bmp_autosave", m_nBmpAutoSave);
    WriteInt(m_hRegRoot, key, "bmp_automnum", m_nBmpAutoMNum);
}

void CTarvoApp::SetAutoSaveDir(const char* text)
{
    CopyIfFits(text, m_szBmpDir);
}

void CTarvoApp::SetAutoSaveFile(const char* text)
{
    CopyIfFits(text, m_szBmpFile);
}
