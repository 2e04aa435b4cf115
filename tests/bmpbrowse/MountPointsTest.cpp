/*
 * Tests the mount table parser and the mount list used as drives. ParseMountInfo turns
 * mountinfo-format text and a removable-device predicate into an ordered, de-duplicated list with
 * a kind for each mount. ListMountPoints reads the running machine. ScopedMountPoints replaces
 * that list for as long as it lives.
 */
#include "platform/MountPoints.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using platform::MountKind;
using platform::MountPoint;

// Lines in /proc/self/mountinfo format, ending with one that does not parse; the root comes late
// and /data is mounted twice, so the test also checks reordering and de-duplication.
const char* const kMountInfo
    = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
      "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
      "31 22 0:28 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
      "40 27 8:17 / /home rw,relatime shared:5 - ext4 /dev/sdb1 rw\n"
      "41 27 0:40 / /run rw - tmpfs tmpfs rw\n"
      "42 41 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "43 41 8:33 / /run/media/anna/CAMERA rw shared:9 - vfat /dev/sdc1 rw\n"
      "44 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
      "45 27 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
      "46 27 0:51 / /mnt/my\\040disk rw - ext4 /dev/sdd1 rw\n"
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "47 27 0:52 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
      "48 27 0:53 / /tmp rw - tmpfs tmpfs rw\n"
      "49 27 8:49 / /data rw - xfs /dev/sde1 rw\n"
      "50 27 0:54 / /data rw - ext4 /dev/sdf1 rw\n"
      "51 27 8:65 / /mnt/stick rw - exfat /dev/sdg1 rw\n"
      "garbage line\n";

TEST(MountPoints, RootFirstThenRemovableOpticalNetworkThenTheOtherDisks)
{
    // Only /dev/sdg1 counts as removable through the predicate, yet the camera mount is still
    // expected as Removable.
    const auto removable = [](const std::string& source) { return source == "/dev/sdg1"; };
    const std::vector<MountPoint> mounts = platform::ParseMountInfo(kMountInfo, removable);
    // Root first, then removable, optical and network mounts, then fixed disks, each group in file
    // order. The pseudo filesystems, /run, /run/user/1000 and the squashfs mount are absent while
    // the tmpfs /tmp stays, and the octal escape \040 is decoded to a space.
    const std::vector<std::pair<std::string, MountKind>> expected = {
        { "/", MountKind::Fixed }, { "/run/media/anna/CAMERA", MountKind::Removable },
        { "/mnt/stick", MountKind::Removable }, { "/media/cdrom", MountKind::Optical },
        { "/mnt/share", MountKind::Network }, { "/home", MountKind::Fixed },
        { "/mnt/my disk", MountKind::Fixed }, { "/tmp", MountKind::Fixed },
        { "/data", MountKind::Fixed }, // mounted twice: listed once
    };
    ASSERT_EQ(mounts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mounts[i].path, expected[i].first) << i;
        EXPECT_EQ(mounts[i].kind, expected[i].second) << mounts[i].path;
    }
}

TEST(MountPoints, ThisMachineListsItsRootFirst)
{
    const std::vector<MountPoint> mounts = platform::ListMountPoints();
    ASSERT_FALSE(mounts.empty());
    EXPECT_EQ(mounts.front().path, "/");
    for (const MountPoint& m : mounts) {
        // rfind at position 0 is a starts-with test: no mount under /proc or /sys may appear.
        EXPECT_NE(m.path.rfind("/proc", 0), 0u) << m.path;
        EXPECT_NE(m.path.rfind("/sys", 0), 0u) << m.path;
    }
}

TEST(MountPoints, InstalledListReplacesTheMountTableUntilTheGuardGoes)
{
    {
        platform::ScopedMountPoints guard({ { "/somewhere", MountKind::Network } });
        const std::vector<MountPoint> mounts = platform::ListMountPoints();
        ASSERT_EQ(mounts.size(), 1u);
        EXPECT_EQ(mounts[0].path, "/somewhere");
    }
    // Once the guard is destroyed, the real table, with the root first, is read again.
    EXPECT_EQ(platform::ListMountPoints().front().path, "/");
}

} // namespace
