/*
 * Builds the list of browsable mount points from mountinfo text. ParseMountInfo splits each line
 * into fields, drops pseudo file systems and system folders, classes the rest as fixed, removable,
 * optical or network, and orders them by rank. ListMountPoints reads the live file, drops mounts
 * that are not folders and puts "/" first. A list that a ScopedMountPoints installed in the shared
 * static replaces all of this until that object is destroyed.
 */
#include "platform/MountPoints.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// An empty optional means no test list is installed, so ListMountPoints reads the system's file.
std::optional<std::vector<MountPoint>>& InstalledMounts()
{
    static std::optional<std::vector<MountPoint>> mounts;
    return mounts;
}

// mountinfo writes space, tab, newline and backslash in octal (\040).
std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    // An escape needs three more characters after the backslash: "\040" is octal 040 = 32, one
    // byte, and i skips the three digits. A backslash not followed by three octal digits is copied
    // as it stands.
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1])
            && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out += static_cast<char>(
                ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The folder itself or anything below it.
bool IsAtOrBelow(std::string_view path, std::string_view folder)
{
    // The slash check keeps "/mediax" from counting as below "/media".
    return path == folder
        || (StartsWith(path, folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

bool IsPseudoFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 24> kPseudo = { "proc", "sysfs", "cgroup",
        "cgroup2", "devpts", "devtmpfs", "mqueue", "debugfs", "tracefs", "securityfs", "pstore",
        "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs", "selinuxfs", "squashfs", "ramfs", "fuse.gvfsd-fuse" };
    return std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end();
}

// Folders of the system's own state; removable media mounted under
// /run/media are the one part of them a user browses.
bool IsSystemFolder(std::string_view path)
{
    // This test must come first, because /run/media also lies below /run, which the loop treats as
    // a system folder.
    if (IsAtOrBelow(path, "/run/media"))
        return false;
    for (std::string_view folder : { "/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker" })
        if (IsAtOrBelow(path, folder))
            return true;
    return false;
}

bool IsNetworkFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 14> kNetwork
        = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
              "fuse.sshfs", "fuse.rclone", "davfs", "fuse.davfs2" };
    return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

bool IsOptical(std::string_view type, std::string_view source)
{
    return type == "iso9660" || type == "udf" || StartsWith(source, "/dev/sr")
        || StartsWith(source, "/dev/cdrom");
}

// sysfs marks removable block devices; a partition's flag is its disk's.
bool IsRemovableBySysfs(const std::string& source)
{
    if (!StartsWith(source, "/dev/"))
        return false;
    // The device name is the text after the last slash: /dev/sdb1 gives sdb1. The "../removable"
    // path reaches the disk's flag when the partition has none of its own.
    const std::string name = source.substr(source.rfind('/') + 1);
    for (const std::string& file : { "/sys/class/block/" + name + "/removable",
             "/sys/class/block/" + name + "/../removable" }) {
        std::ifstream in(file);
        char flag = 0;
        // The first file that yields a byte decides the answer; when neither can be read, the
        // device counts as fixed.
        if (in.get(flag))
            return flag == '1';
    }
    return false;
}

} // namespace

std::vector<MountPoint> ParseMountInfo(
    std::string_view text, const std::function<bool(const std::string&)>& isRemovableDevice)
{
    struct Found {
        MountPoint mount;
        int rank;
    };
    std::vector<Found> found;
    std::istringstream lines { std::string(text) };
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;)
            parts.push_back(part);
        // The "-" separator ends the variable run of optional fields, so type and source are found
        // relative to it. A line without it, or with fewer than two fields after it, is skipped,
        // as is one with fewer than five fields, where parts[4] would be missing.
        const auto dash = std::find(parts.begin(), parts.end(), "-");
        if (parts.size() < 5 || dash == parts.end() || parts.end() - dash < 3)
            continue;
        const std::string path = Unescape(parts[4]);
        const std::string type = *(dash + 1);
        const std::string source = Unescape(*(dash + 2));
        // Relative or empty mount paths are dropped along with pseudo types and system folders.
        if (path.empty() || path[0] != '/' || IsPseudoFileSystem(type) || IsSystemFolder(path))
            continue;

        MountPoint mount { path, MountKind::Fixed };
        // Rank sets the output order: 0 root, 1 removable, 2 optical, 3 network, 4 other fixed
        // disks. The checks run in this order, so a network or optical mount under /media keeps
        // its network or optical kind.
        int rank = 4;
        if (path == "/") {
            rank = 0;
        } else if (IsNetworkFileSystem(type)) {
            mount.kind = MountKind::Network;
            rank = 3;
        } else if (IsOptical(type, source)) {
            mount.kind = MountKind::Optical;
            rank = 2;
        } else if ((isRemovableDevice && isRemovableDevice(source)) || IsAtOrBelow(path, "/media")
            || IsAtOrBelow(path, "/run/media")) {
            mount.kind = MountKind::Removable;
            rank = 1;
        }
        // A later mount on the same folder hides the earlier one.
        found.erase(std::remove_if(found.begin(), found.end(),
                        [&](const Found& f) { return f.mount.path == path; }),
            found.end());
        found.push_back({ mount, rank });
    }
    // A stable sort keeps mountinfo order within one rank, so two fixed disks stay in the order
    // they were listed.
    std::stable_sort(
        found.begin(), found.end(), [](const Found& a, const Found& b) { return a.rank < b.rank; });
    std::vector<MountPoint> mounts;
    mounts.reserve(found.size());
    for (Found& f : found)
        mounts.push_back(std::move(f.mount));
    return mounts;
}

std::vector<MountPoint> ListMountPoints()
{
    if (InstalledMounts())
        return *InstalledMounts();
    // When the file yields no text, the parsed list is empty and the result is "/" alone.
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<MountPoint> mounts = ParseMountInfo(text.str(), IsRemovableBySysfs);
    // Bind mounts of single files (a container's /etc/hosts) are no place to
    // browse. Network mounts are not looked at: a dead server would hang here.
    std::erase_if(mounts, [](const MountPoint& m) {
        // A mount whose stat fails is kept; only mounts proven not to be folders are dropped.
        struct stat st { };
        return m.kind != MountKind::Network && stat(m.path.c_str(), &st) == 0
            && !S_ISDIR(st.st_mode);
    });
    // "/" is added when no usable root line survived, for example a root whose type is in the
    // pseudo list.
    if (mounts.empty() || mounts.front().path != "/")
        mounts.insert(mounts.begin(), MountPoint { "/", MountKind::Fixed });
    return mounts;
}

bool IsReachable(const std::string& path)
{
    // F_OK tests only that the path exists, not whether it can be read.
    return access(path.c_str(), F_OK) == 0;
}

// The installed list, if any, is saved so that nested scopes restore each other in reverse order.
ScopedMountPoints::ScopedMountPoints(std::vector<MountPoint> mounts)
    : m_hadPrevious(InstalledMounts().has_value())
{
    if (m_hadPrevious)
        m_previous = *InstalledMounts();
    InstalledMounts() = std::move(mounts);
}

ScopedMountPoints::~ScopedMountPoints()
{
    // Restores the exact prior state, including "nothing installed", so that ListMountPoints reads
    // the system again.
    if (m_hadPrevious)
        InstalledMounts() = std::move(m_previous);
    else
        InstalledMounts().reset();
}

} // namespace platform
