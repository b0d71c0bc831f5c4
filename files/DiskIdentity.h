#pragma once

// Which physical disk a volume lives on, so that two files are read at once only when they sit
// on different disks. A partition belongs to its whole disk, so two partitions of one disk share
// an identity; a device-mapper or md volume is its own disk. Volumes without a block device
// (network shares, FUSE without a device, tmpfs, overlay) have no known identity.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

struct DiskId
{
    uint64_t identity = 0; // major number in the high 32 bits, minor number in the low ones
    bool known = false;

    bool operator==(const DiskId&) const = default;
};

// Two inputs are on the same disk when both identities are known and equal, or when neither is
// known; one known and one unknown count as different disks.
inline bool sameDisk(const DiskId& a, const DiskId& b)
{
    return a.known == b.known && (!a.known || a.identity == b.identity);
}

// The whole disk of the block device `device` (a dev_t), looked up below `sysRoot`
// (normally "/sys") through dev/block/MAJ:MIN: a partition answers with its parent disk.
// Unknown when the device is not a block device known there.
DiskId wholeDiskOfBlockDevice(uint64_t device, const std::string& sysRoot = "/sys");

// The disk of the volume whose files report `volumeDevice` as their st_dev. When that number
// is no block device (btrfs and other file systems report an anonymous one), the volume's mount
// source in `mountInfo` is tried when it names a block device.
DiskId diskOfVolume(uint64_t volumeDevice,
                    const std::string& sysRoot = "/sys",
                    const std::string& mountInfo = "/proc/self/mountinfo");

// Answers already found, keyed by the volume's device number: at most 32, the oldest dropped
// first when a new one comes. Unknown answers are kept too, so each volume is asked once.
class VolumeIdentityCache
{
public:
    static constexpr size_t kCapacity = 32;

    // The answer remembered for the volume, or nullptr.
    const DiskId* find(uint64_t volumeDevice) const;
    void add(uint64_t volumeDevice, const DiskId& answer);
    size_t count() const { return m_count; }

private:
    struct Item
    {
        uint64_t volume = 0;
        DiskId answer;
    };
    std::array<Item, kCapacity> m_items{}; // in order of insertion
    size_t m_count = 0;
};

} // namespace vesk
