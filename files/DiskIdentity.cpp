/*
 * Finds the whole disk that holds a volume, given the volume's device number. It first asks sysfs:
 * the device's `/dev/block/MAJ:MIN` link is resolved, and a partition is mapped to the disk folder
 * that contains it. When sysfs does not know the number, the volume's mount source is taken from
 * mountinfo. If that source is a block device node, its device number is resolved in the same way.
 * VolumeIdentityCache keeps recent answers in a small fixed array, searched linearly.
 */
#include "files/DiskIdentity.h"

#include "base/CHandles.h"
#include "base/Paths.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace vesk {

namespace {

uint64_t identityOf(unsigned major, unsigned minor)
{
    // Major goes in the high 32 bits and minor in the low 32, so 8:3 becomes (8 << 32) | 3 and
    // different pairs never collide.
    return (static_cast<uint64_t>(major) << 32) | minor;
}

std::string majorMinorText(uint64_t device)
{
    const dev_t dev = static_cast<dev_t>(device);
    return std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

// "8:0" followed by a line end, as sysfs writes a device's dev file.
std::optional<uint64_t> readMajorMinor(const std::string& path)
{
    UniqueFile file(std::fopen(path.c_str(), "re"));
    if (!file) {
        return std::nullopt;
    }
    unsigned major = 0;
    unsigned minor = 0;
    // Anything other than two numbers separated by a colon gives no identity, not a partial one.
    if (std::fscanf(file.get(), "%u:%u", &major, &minor) != 2) {
        return std::nullopt;
    }
    return identityOf(major, minor);
}

// The mount source of the volume listed with "MAJ:MIN" in mountinfo, e.g. "/dev/sda3".
std::optional<std::string> mountSourceOf(const std::string& majorMinor,
                                         const std::string& mountInfo)
{
    std::optional<std::string> source;
    forEachMountInfoLine(mountInfo, [&](std::string_view rest) {
        // Fields: id, parent id, major:minor, root, mount point, options, optional fields,
        // "-", file-system type, source, super options.
        takeMountField(rest);
        takeMountField(rest);
        // The first two fields are skipped, and the third is matched as text against "MAJ:MIN". A
        // line for another volume is passed over.
        if (takeMountField(rest) != majorMinor) {
            return true;
        }
        // The number of optional fields varies, so the " - " separator is searched for rather than
        // counted.
        const size_t separator = rest.find(" - ");
        if (separator == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(separator + 3);
        takeMountField(rest); // file-system type
        source = decodeMountField(takeMountField(rest));
        return false;
    });
    return source;
}

} // namespace

DiskId wholeDiskOfBlockDevice(uint64_t device, const std::string& sysRoot)
{
    const std::string link = sysRoot + "/dev/block/" + majorMinorText(device);
    MallocedString real(::realpath(link.c_str(), nullptr));
    if (!real) {
        return {};
    }
    const std::string node(real.get());
    const dev_t dev = static_cast<dev_t>(device);
    // By default the answer is the device itself, marked known because sysfs resolved it.
    DiskId answer{identityOf(major(dev), minor(dev)), true};
    if (::access((node + "/partition").c_str(), F_OK) == 0) {
        // A partition's folder lies inside its disk's folder.
        const size_t slash = node.rfind('/');
        // The check `slash > 0` keeps a node directly under the root from yielding an empty parent
        // path.
        if (slash != std::string::npos && slash > 0) {
            if (const std::optional<uint64_t> disk =
                    readMajorMinor(node.substr(0, slash) + "/dev")) {
                answer.identity = *disk;
            }
        }
    }
    return answer;
}

DiskId diskOfVolume(uint64_t volumeDevice, const std::string& sysRoot, const std::string& mountInfo)
{
    const DiskId direct = wholeDiskOfBlockDevice(volumeDevice, sysRoot);
    if (direct.known) {
        return direct;
    }
    const std::optional<std::string> source =
        mountSourceOf(majorMinorText(volumeDevice), mountInfo);
    // Only an absolute path can be checked with stat. Other sources leave the disk unknown.
    if (!source || source->empty() || source->front() != '/') {
        return {};
    }
    struct stat st
    {
    };
    // `st_rdev` is the device the node stands for, not the device it is stored on.
    if (::stat(source->c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return {};
    }
    return wholeDiskOfBlockDevice(static_cast<uint64_t>(st.st_rdev), sysRoot);
}

const DiskId* VolumeIdentityCache::find(uint64_t volumeDevice) const
{
    for (size_t i = 0; i < m_count; ++i) {
        if (m_items[i].volume == volumeDevice) {
            return &m_items[i].answer;
        }
    }
    return nullptr;
}

void VolumeIdentityCache::add(uint64_t volumeDevice, const DiskId& answer)
{
    // When the cache is full, every item moves down one place, dropping the oldest at index 0, so
    // the new answer always fits.
    if (m_count == kCapacity) {
        for (size_t i = 1; i < kCapacity; ++i) {
            m_items[i - 1] = m_items[i];
        }
        --m_count;
    }
    m_items[m_count++] = Item{volumeDevice, answer};
}

} // namespace vesk
