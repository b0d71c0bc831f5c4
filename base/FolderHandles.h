#pragma once

// Handles of the folders a run scans, so that each file is opened relative to its folder.
// Opening "/a/b/.../f" by its full path makes the kernel look up every folder on the way
// again; in a deep tree that walk costs more than the open itself. The scan keeps a duplicate of
// each folder's descriptor and gives the folder's number to its files and subfolders, which are
// then opened with openat and one name to look up.
//
// A handle names the folder that was at the path when it was scanned. Should the folder be
// renamed later, its files are still found through the handle, the same files; callers check
// what they opened against what the scan saw, as they do after any open.
//
// Numbers carry the generation of the object: after clear() a number handed out before names
// no folder, and opening with it opens the full path.
//
// keep(), adopt() and clear() must not run while another thread opens through the object;
// open() may run on several threads at once. A descriptor kept stays open (and may be used by
// its value) until clear().

#include "base/PathView.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stat;

namespace vesk {

class FolderHandles
{
public:
    // Keeps up to `capacity` folders open; the default leaves part of the process's
    // descriptor limit to everything else (defaultCapacity).
    FolderHandles();
    explicit FolderHandles(size_t capacity);
    ~FolderHandles();
    FolderHandles(const FolderHandles&) = delete;
    FolderHandles& operator=(const FolderHandles&) = delete;

    // Keeps a duplicate of `fd`, an open descriptor of a folder the caller keeps, and returns
    // the folder's number; 0 (no folder) when there is no room or no descriptor to be had.
    uint32_t keep(int fd);
    // Takes `fd`, an open descriptor of a folder, over and returns the folder's number; 0 when
    // there is no room, and the descriptor stays the caller's.
    uint32_t adopt(int fd);

    // Opens `path` with open(2)'s `flags`. With the number of the folder that holds it, whose
    // path is the first `dirLength` bytes of `path` ("/" at the end), the rest of the path is
    // opened relative to the folder's handle; otherwise (number 0 or from before a clear(), or a
    // path at or past PATH_MAX) the whole path is opened, so an over-long path is refused as it
    // always was. Returns the descriptor or -1 with errno.
    int open(uint32_t folder, PathView path, size_t dirLength, int flags) const;

    // open() through a folder descriptor the caller holds (-1 for none), by the same rule: for
    // a thread that must not read the table while the scan adds to it.
    static int openIn(int handle, PathView path, size_t dirLength, int flags);

    // lstat(2) of `path` by the same rule as open(): relative to the folder's handle when it has
    // one. Returns 0, or -1 with errno.
    int lstat(uint32_t folder, PathView path, size_t dirLength, struct stat& st) const;

    // Closes every handle; the numbers handed out so far name no folder from now on.
    void clear();

    // Grows the process's descriptor table now to hold as many descriptors as an object of the
    // default capacity may keep (at most kReservedDescriptors). Called at a program's start,
    // while it has one thread: in a process of several threads the kernel grows the table by
    // doubling as descriptors are opened, and waits for an RCU grace period (milliseconds) at
    // each growth; a lone thread grows it at once. Grown once, the table does not shrink.
    static void reserveDescriptors();
    static constexpr size_t kReservedDescriptors = size_t{1} << 16;

    size_t folderCount() const { return m_fds.size(); }
    // The default capacity: the soft RLIMIT_NOFILE limit less a reserve of a quarter of it
    // (at least 256, at most 1024 descriptors).
    static size_t defaultCapacity();
    // Raises the soft RLIMIT_NOFILE limit to the hard one (at most 1,048,576), so a program
    // that starts no other programs can keep the folders of a large tree. Best effort.
    static void raiseDescriptorLimit();

private:
    static constexpr uint32_t kIndexBits = 24;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

    // The handle of a folder number, or -1.
    int handleOf(uint32_t folder) const;
    // `handle` when `path` is to be opened through it, or -1 when the whole path is to be used.
    static int handleFor(int handle, PathView path, size_t dirLength);

    std::vector<int> m_fds; // by folder number's index less one
    size_t m_capacity;
    uint32_t m_generation = 1; // 1..255, in the top byte of each number
};

} // namespace vesk
