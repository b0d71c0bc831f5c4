/*
 * Keeps duplicated folder descriptors in a vector and hands out numbers for them: the object's
 * generation in the top byte and the one-based vector index in the low 24 bits, so 0 names no
 * folder. open and lstat turn a number back into a descriptor with handleOf, check with handleFor
 * that the path continues below that folder, and otherwise use the full path. clear closes
 * everything and moves to the next generation. The static helpers size the descriptor limit and
 * table from RLIMIT_NOFILE.
 */
#include "base/FolderHandles.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace vesk {

FolderHandles::FolderHandles()
    : FolderHandles(defaultCapacity())
{}

// Capped at kIndexMask so every index fits in the 24 bits below the generation.
FolderHandles::FolderHandles(size_t capacity)
    : m_capacity(std::min<size_t>(capacity, kIndexMask))
{}

FolderHandles::~FolderHandles()
{
    clear();
}

size_t FolderHandles::defaultCapacity()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    // An unlimited soft limit counts as kIndexMask.
    const size_t soft =
        limit.rlim_cur == RLIM_INFINITY ? size_t{kIndexMask} : static_cast<size_t>(limit.rlim_cur);
    // Soft limit 1024 gives a spare of 256 and capacity 768; 8192 gives 2048, clamped to 1024, so
    // 7168; 200 leaves nothing, so capacity 0.
    const size_t spare = std::clamp<size_t>(soft / 4, 256, 1024);
    return soft > spare ? soft - spare : 0;
}

void FolderHandles::raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    // At most 2^20, even when the hard limit is higher or unlimited.
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t{1} << 20);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

uint32_t FolderHandles::keep(int fd)
{
    if (m_fds.size() >= m_capacity) {
        return 0;
    }
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return 0;
    }
    return adopt(copy);
}

uint32_t FolderHandles::adopt(int fd)
{
    if (fd < 0 || m_fds.size() >= m_capacity) {
        return 0;
    }
    m_fds.push_back(fd);
    // Generation 2 and a third descriptor give (2 << 24) | 3 = 33554435.
    return (m_generation << kIndexBits) | static_cast<uint32_t>(m_fds.size());
}

int FolderHandles::handleOf(uint32_t folder) const
{
    const uint32_t index = folder & kIndexMask;
    // Another generation, index 0 or an index past the table yields -1, and callers then use the
    // full path.
    if ((folder >> kIndexBits) != m_generation || index == 0 || index > m_fds.size()) {
        return -1;
    }
    return m_fds[index - 1];
}

int FolderHandles::handleFor(int handle, PathView path, size_t dirLength)
{
    // Relative only when the folder part ends in "/" and a non-empty name follows; a path of
    // PATH_MAX or more goes to open with its full path so the kernel refuses it.
    if (handle >= 0 && dirLength > 0 && dirLength < path.size() && path.size() < PATH_MAX
        && path[dirLength - 1] == '/') {
        return handle;
    }
    return -1;
}

int FolderHandles::openIn(int handle, PathView path, size_t dirLength, int flags)
{
    const int usable = handleFor(handle, path, dirLength);
    return usable >= 0 ? ::openat(usable, path.c_str() + dirLength, flags)
                       : ::open(path.c_str(), flags);
}

int FolderHandles::open(uint32_t folder, PathView path, size_t dirLength, int flags) const
{
    return openIn(handleOf(folder), path, dirLength, flags);
}

int FolderHandles::lstat(uint32_t folder, PathView path, size_t dirLength, struct stat& st) const
{
    const int handle = handleFor(handleOf(folder), path, dirLength);
    return handle >= 0 ? ::fstatat(handle, path.c_str() + dirLength, &st, AT_SYMLINK_NOFOLLOW)
                       : ::lstat(path.c_str(), &st);
}

void FolderHandles::reserveDescriptors()
{
    // A duplicate at the highest number wanted makes the table that large; it is closed at
    // once, and the table does not shrink.
    const size_t wanted = std::min(defaultCapacity(), kReservedDescriptors);
    if (wanted == 0) {
        return;
    }
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0) {
        return;
    }
    // The duplicate takes the lowest free number at or above wanted, which makes the table grow to
    // hold it.
    const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, static_cast<int>(wanted));
    if (high >= 0) {
        ::close(high);
    }
    ::close(probe);
}

void FolderHandles::clear()
{
    for (const int fd : m_fds) {
        ::close(fd);
    }
    m_fds.clear();
    m_fds.shrink_to_fit();
    // The generation runs 1..255 and skips 0, so it always fits the top byte and no number is 0.
    m_generation = m_generation == 255 ? 1 : m_generation + 1;
}

} // namespace vesk
