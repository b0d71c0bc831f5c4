#pragma once

// A FileList holds FileEntry records grouped by a 64-bit size key, groups in ascending
// unsigned key order, the most recently added entry first within a group.
//
// Scale: a scan may add a million entries over hundreds of thousands of sizes, so groups are
// found through a hash index, the key order is built once when a walk starts after additions,
// and entries live in chunked storage with stable addresses (no allocation per entry).

#include "files/FileEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

struct SizeGroup
{
    uint64_t Size = 0;
    int32_t Count = 0; // files in the group; a whole archive counts as its listed members
    FileEntry* First = nullptr;
};

class FileList
{
public:
    FileList();
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Frees every group and entry; Total 0; cursor empty.
    void Clear();

    // Moves the entry into the list, in front of the entries of the group of sizeKey (created
    // in its sorted place when new). Resets Matched, Active, HeadCache and the CRC fields.
    // Adds 1 to Count and Total, or the pending member count for a whole archive. Leaves the
    // cursor on the group. Returns the stored entry (its address stays valid until Clear).
    FileEntry& Add(uint64_t sizeKey, FileEntry entry);

    // Appends a copy for the same-options destination list: keys arrive in ascending order; a
    // new group goes at the end when the key differs from the last group's, else the copy joins
    // the last group in front of its entries. See the .cpp for the fields copied.
    FileEntry& AppendCopy(uint64_t sizeKey, const FileEntry& entry);

    // Walk the groups in ascending key order, moving the cursor group.
    bool FirstGroup(uint64_t& sizeKey);
    bool NextGroup(uint64_t& sizeKey);

    // Active entries of the cursor group; nullptr when there are no more.
    FileEntry* FirstActive();
    FileEntry* NextActive();
    // First entry of the cursor group, active or not; nullptr without a cursor group.
    FileEntry* GroupHead();
    // Count of the cursor group (0 without one) and its key.
    int32_t GroupCount() const;
    uint64_t GroupSize() const;

    // Every active entry, group by group in key order.
    FileEntry* FirstActiveOverall(uint64_t& sizeKey);
    FileEntry* NextActiveOverall(uint64_t& sizeKey);

    // In the cursor group: the first entry whose Path equals entry's Path and, when entry has a
    // MemberPath, whose MemberPath equals it too (ASCII letters folded). Active is ignored.
    FileEntry* FindInGroup(const FileEntry& entry);

    // Next archive all of whose active entries are Matched (destination-archive mode); each
    // examined archive's entries get ArchiveKind -1 so every archive is returned at most once.
    bool NextFullyMatchedArchive(std::string& archivePath);

    int32_t Total() const { return m_total; }
    size_t groupCount() const { return m_groups.size(); }

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<SizeGroup> m_groups;
    int32_t m_total = 0;
};

} // namespace vesk
