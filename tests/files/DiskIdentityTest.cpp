/*
 * Checks how a block device number is traced to its whole disk, using a temporary tree laid out
 * like sysfs: each device folder holds a "dev" file with its major:minor pair, partitions also
 * hold a "partition" file and sit inside their disk's folder, and "dev/block" links point at each
 * folder. A mountinfo file then shows that volumes with no block device stay unknown. The test
 * also covers how sameDisk treats unknown ids and how many ids VolumeIdentityCache keeps.
 */
#include "files/DiskIdentity.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

namespace vesk {
namespace {

using test::TempTree;

TEST(DiskIdentityTest, PartitionsBelongToTheirWholeDisk)
{
    TempTree sys;
    sys.file("devices/pci/block/sda/dev", "8:0\n")
        .file("devices/pci/block/sda/sda1/dev", "8:1\n")
        .file("devices/pci/block/sda/sda1/partition", "1\n")
        .file("devices/pci/block/sda/sda2/dev", "8:2\n")
        .file("devices/pci/block/sda/sda2/partition", "2\n")
        .file("devices/pci/block/sdb/dev", "8:16\n")
        .file("devices/virtual/block/dm-0/dev", "253:0\n")
        .symlink("dev/block/8:0", "../../devices/pci/block/sda")
        .symlink("dev/block/8:1", "../../devices/pci/block/sda/sda1")
        .symlink("dev/block/8:2", "../../devices/pci/block/sda/sda2")
        .symlink("dev/block/8:16", "../../devices/pci/block/sdb")
        .symlink("dev/block/253:0", "../../devices/virtual/block/dm-0");
    const std::string root = sys.root().substr(0, sys.root().size() - 1);
    // The id packs the major number into the high 32 bits and the minor into the low ones, so sda
    // (8:0) is 8 << 32; its partitions 8:1 and 8:2 resolve to it.
    const DiskId sda{uint64_t{8} << 32, true};
    EXPECT_EQ(wholeDiskOfBlockDevice(makedev(8, 1), root), sda);
    EXPECT_EQ(wholeDiskOfBlockDevice(makedev(8, 2), root), sda);
    EXPECT_EQ(wholeDiskOfBlockDevice(makedev(8, 0), root), sda);
    // sdb has no "partition" file, so it is its own whole disk: (8 << 32) | 16.
    EXPECT_EQ(wholeDiskOfBlockDevice(makedev(8, 16), root),
              (DiskId{(uint64_t{8} << 32) | 16, true}));
    EXPECT_EQ(wholeDiskOfBlockDevice(makedev(253, 0), root), (DiskId{uint64_t{253} << 32, true}));
    // No "dev/block/0:45" link exists, so the result is marked unknown.
    EXPECT_FALSE(wholeDiskOfBlockDevice(makedev(0, 45), root).known);

    // A volume without a block device and without one as its mount source stays unknown.
    sys.file("mountinfo",
             "30 1 0:45 / /merged rw - overlay overlay rw,lowerdir=/l\n"
             "31 1 0:46 / /mnt/share rw - nfs4 server:/export rw\n");
    // Neither the overlay mount (0:45) nor the nfs4 mount (0:46) has a block device as its source.
    EXPECT_FALSE(diskOfVolume(makedev(0, 45), root, sys.path("mountinfo")).known);
    EXPECT_FALSE(diskOfVolume(makedev(0, 46), root, sys.path("mountinfo")).known);
    // A real block device resolves through sysfs as before; the mountinfo entries play no part.
    EXPECT_EQ(diskOfVolume(makedev(8, 2), root, sys.path("mountinfo")), sda);

    EXPECT_TRUE(sameDisk(sda, sda));
    EXPECT_TRUE(sameDisk(DiskId{}, DiskId{}));    // both unknown: taken as one disk
    EXPECT_FALSE(sameDisk(sda, DiskId{}));        // a local disk and a network share
    EXPECT_FALSE(sameDisk(sda, DiskId{1, true})); // two disks
}

TEST(DiskIdentityTest, CacheKeepsTheNewest32)
{
    VolumeIdentityCache cache;
    // Thirty-three ids are added, one more than the cache holds, with known set only for even
    // keys.
    for (uint64_t v = 1; v <= 33; ++v) {
        cache.add(v, DiskId{v * 10, v % 2 == 0});
    }
    EXPECT_EQ(cache.count(), 32u);
    // The first entry added is the one dropped.
    EXPECT_EQ(cache.find(1), nullptr);
    ASSERT_NE(cache.find(2), nullptr);
    EXPECT_EQ(*cache.find(2), (DiskId{20, true}));
    ASSERT_NE(cache.find(33), nullptr);
    EXPECT_EQ(*cache.find(33), (DiskId{330, false}));
}

} // namespace
} // namespace vesk
