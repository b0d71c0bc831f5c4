#pragma once

// A FileList holds FileEntry records grouped by a 64-bit size key, groups in ascending
// unsigned key order, the most recently added entry first within a group.
//
// Scale: a scan may add a million entries over hundreds of thousands of sizes, so groups are
// found through a hash index, the key order is built once when a walk starts after additions,
// and entries live in chunked storage with stable addresses (no allocation per entry).

#include "model/FileEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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
    // cursor on the group (with no current entry). Returns the stored entry; its address stays
    // valid until Clear.
    FileEntry& Add(uint64_t sizeKey, FileEntry entry);

    // Adds a copy of an entry of another list, for the same-options destination list built from
    // the source's FirstActiveOverall/NextActiveOverall walk. The copy goes in front of the
    // entries of its group (so each copied group is in the reverse order of the source group).
    // It takes Path, MemberPath, Modified, Device, Inode, ArchiveKind, DirLength, RootLength,
    // HeadCrc, FullCrc and the three CRC flags; Matched false, Active true, HeadCache null, no
    // KnownEqual. A whole archive's copy gets a new MemberList with copies of the members still
    // pending and counts as that many. Keys normally arrive in ascending order; one that does
    // not still finds its group in key order. The cursor is not moved.
    FileEntry& AppendCopy(uint64_t sizeKey, const FileEntry& entry);

    // Walk the groups in ascending key order, moving the cursor group (and clearing the current
    // entry). At the end the cursor is empty and false is returned. Groups added during a walk
    // are visited when their key lies beyond the cursor group.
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

    // Every active entry, group by group in key order, moving the cursor (group and entry).
    // sizeKey is set with each entry returned; at the end the cursor is empty. NextActiveOverall
    // without a current entry returns nullptr.
    FileEntry* FirstActiveOverall(uint64_t& sizeKey);
    FileEntry* NextActiveOverall(uint64_t& sizeKey);

    // In the cursor group: the first entry whose Path equals entry's Path and, when entry has a
    // MemberPath, whose MemberPath equals it too (ASCII letters folded). Active is ignored and
    // the cursor is not moved, so it may be used in the middle of a walk.
    FileEntry* FindInGroup(const FileEntry& entry);

    // Next archive all of whose active entries are Matched (destination-archive mode). The
    // candidate is the first active entry in list order whose ArchiveKind is not -1; every
    // active entry from it on with the same Path (ASCII letters folded) gets ArchiveKind -1, so
    // each archive is examined once. Returns false when no candidate is left. Successive calls
    // resume where the previous one stopped; an Add, AppendCopy or Clear starts them over.
    bool NextFullyMatchedArchive(std::string& archivePath);

    int32_t Total() const { return m_total; }
    size_t groupCount() const { return m_order.size(); }

private:
    static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

    FileEntry* allocateEntry();
    // Table slot of the group of sizeKey, created (Count 0) when missing; the caller puts an
    // entry in a new group at once, since a slot with no First is free.
    uint32_t groupFor(uint64_t sizeKey);
    void growTable();
    // Merges groups created since the last walk into m_order.
    void ensureOrder();
    // Position of the cursor group in m_order (ensureOrder first).
    size_t cursorPosition();
    void setCursorGroupAt(size_t position);
    void clearCursor();
    // Continues an overall walk from entry e of the cursor group (e may be null).
    FileEntry* activeFromHere(FileEntry* e, uint64_t& sizeKey);
    void buildArchiveIndex();

    // Entries live in chunks that never move, so every FileEntry* stays valid until Clear.
    std::vector<std::unique_ptr<FileEntry[]>> m_chunks;
    size_t m_chunkUsed = 0;
    size_t m_chunkCapacity = 0;

    // The groups themselves form an open-addressing hash table on the key (linear probing, at
    // most half full), so finding a group and adding to it touch one place in memory.
    std::vector<SizeGroup> m_groups;
    // Slots of all groups in ascending key order: the first m_sortedCount are in order, the
    // rest were created since and are merged in when a walk needs the order.
    std::vector<uint32_t> m_order;
    size_t m_sortedCount = 0;

    // The cursor: a group (with its position in m_order when known) and an entry of it.
    uint32_t m_cursorGroup = kNoGroup;
    size_t m_cursorPos = 0;
    bool m_cursorPosKnown = false;
    FileEntry* m_cursorEntry = nullptr;

    // Lookup built by the first NextFullyMatchedArchive call and dropped by any addition:
    // every entry in list order, and (path hash, list position) pairs sorted, so the entries of
    // one archive are found without walking the whole list for each archive.
    struct ArchiveIndex
    {
        std::vector<FileEntry*> entries;
        std::vector<std::pair<uint64_t, uint32_t>> byPath;
        size_t next = 0; // list position where the search for the next archive resumes
    };
    std::unique_ptr<ArchiveIndex> m_archiveIndex;

    int32_t m_total = 0;
};

} // namespace vesk
