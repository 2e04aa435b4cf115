#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a mounted file system is to the user browsing it; the order is the
// order of the drive icons.
enum class MountKind { Fixed = 0, Removable = 1, Optical = 2, Network = 3 };

struct MountPoint {
    std::string path; // as mounted: "/", "/media/usb" (the file system's own bytes)
    MountKind kind = MountKind::Fixed;
};

// The mount points a user browses: the root file system first, then
// removable media, optical media and network mounts, then the other disks.
// Pseudo file systems (proc, sysfs, cgroup, the tmpfs of /run ...) are left
// out. Read afresh on every call unless a test installed its own list.
std::vector<MountPoint> ListMountPoints();

// The same from the text of a mountinfo file. `isRemovableDevice` answers for
// a source such as /dev/sdb1; null treats every device as fixed.
std::vector<MountPoint> ParseMountInfo(
    std::string_view text, const std::function<bool(const std::string&)>& isRemovableDevice);

// Whether the folder a mount point names can be reached now.
bool IsReachable(const std::string& path);

// Tests browse a temporary folder tree as if its folders were drives.
class ScopedMountPoints {
public:
    explicit ScopedMountPoints(std::vector<MountPoint> mounts);
    ~ScopedMountPoints();
    ScopedMountPoints(const ScopedMountPoints&) = delete;
    ScopedMountPoints& operator=(const ScopedMountPoints&) = delete;

private:
    bool m_hadPrevious;
    std::vector<MountPoint> m_previous;
};

} // namespace platform
