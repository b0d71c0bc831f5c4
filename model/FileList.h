#pragma once

// A FileList holds FileEntry records grouped by a 64-bit size key, groups in ascending
// unsigned key order, the most recently added entry first within a group.
//
// Scale: a scan may add a million entries over hundreds of thousands of sizes, so groups are
// found through a hash index, the key order is built once when a walk starts after additions,
// and entries live in chunked storage with stable addresses (no allocation per entry).

#include "model/FileEntry.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

// The entries of one group in group order (newest first), through FileEntry::next: all of
// them, or only the active ones. A view: it holds the first entry and allocates nothing.
template <bool ActiveOnly> class EntryChain
{
public:
    class Iterator
    {
    public:
        using value_type = FileEntry;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(FileEntry* entry)
            : m_entry(settle(entry))
        {}
        FileEntry& operator*() const { return *m_entry; }
        FileEntry* operator->() const { return m_entry; }
        // Steps from the current entry's next, so the entry may leave play (active cleared)
        // while the walk stands on it.
        Iterator& operator++()
        {
            m_entry = settle(m_entry->next);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        static FileEntry* settle(FileEntry* e)
        {
            if constexpr (ActiveOnly) {
                while (e && !e->active) {
                    e = e->next;
                }
            }
            return e;
        }

        FileEntry* m_entry = nullptr;
    };

    explicit EntryChain(FileEntry* first)
        : m_first(first)
    {}
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(); }
    bool empty() const { return begin() == end(); }

private:
    FileEntry* m_first;
};

struct SizeGroup
{
    uint64_t size = 0;
    int32_t count = 0; // files in the group; a whole archive counts as its listed members
    FileEntry* first = nullptr;

    EntryChain<false> entries() const { return EntryChain<false>(first); }
    EntryChain<true> activeEntries() const { return EntryChain<true>(first); }
    // The first entry whose path equals entry's path and, when entry has a memberPath, whose
    // memberPath equals it too (ASCII letters folded). active is ignored.
    FileEntry* find(const FileEntry& entry) const;
};

class FileList
{
public:
    FileList();
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Frees every group and entry; total() 0.
    void clear();

    // Moves the entry into the list, in front of the entries of the group of sizeKey (created
    // in its sorted place when new). Resets matched, active, headCache and the CRC fields.
    // Adds 1 to count and total(), or the pending member count for a whole archive. Returns the
    // stored entry; its address stays valid until clear().
    FileEntry& add(uint64_t sizeKey, FileEntry entry);

    // Adds a copy of an entry of another list, for the same-options destination list built from
    // the source's active entries group by group. The copy goes in front of the entries of its
    // group (so each copied group is in the reverse order of the source group). It takes path,
    // memberPath, modified, device, inode, archiveKind, dirLength, rootLength, folderNumber,
    // headCrc, fullCrc and the three CRC flags; matched false, active true, headCache null, no knownEqual. A
    // whole archive's copy gets a new MemberList with copies of the members still pending and
    // counts as that many. Keys normally arrive in ascending order; one that does not still
    // finds its group in key order.
    FileEntry& appendCopy(uint64_t sizeKey, const FileEntry& entry);

    class GroupIterator;
    class ActiveEntryIterator;
    template <typename Iterator> struct Range
    {
        Iterator first;
        Iterator begin() const { return first; }
        std::default_sentinel_t end() const { return {}; }
    };

    // The groups in ascending key order. A walk that goes on after additions to the list
    // visits the groups whose keys lie beyond the group it stands on, new ones included; the
    // group it stands on is then read again from the list.
    Range<GroupIterator> groupsBySize();
    // Every active entry, group by group in key order (the same rule for additions).
    Range<ActiveEntryIterator> activeEntries();
    // The group of sizeKey, or nullptr. Valid until the next addition, the start of a walk
    // (which may put groups in order) or clear().
    const SizeGroup* findGroup(uint64_t sizeKey) const;

    // Next archive all of whose active entries are matched (destination-archive mode). The
    // candidate is the first active member in list order not yet examined; every active entry
    // from it on with the same path (ASCII letters folded) is examined with it, so each archive
    // is looked at once. The examined marks are kept by the list, not in the entries, until
    // clear(). Returns false when no candidate is left. Successive calls resume where the
    // previous one stopped; an add() or appendCopy starts them over (marks kept).
    bool nextFullyMatchedArchive(std::string& archivePath);

    int32_t total() const { return m_total; }
    size_t groupCount() const { return m_groups.size(); }

private:
    FileEntry* allocateEntry();
    // Index in m_groups of the group of sizeKey, created (count 0, no entry) when missing.
    uint32_t groupFor(uint64_t sizeKey);
    // Builds the hash index afresh for the groups as they now lie, at least twice as many
    // slots as groups.
    void rebuildIndex(size_t slots);
    // Puts the groups created since the last walk in their key order among the others.
    void ensureOrder();
    // Index of the first group whose key is not below sizeKey (ensureOrder first).
    size_t positionOf(uint64_t sizeKey);
    void buildArchiveIndex();
    // Drops the archive index after an addition, keeping its examined marks aside.
    void dropArchiveIndex();

    // Entries live in chunks that never move, so every FileEntry* stays valid until clear().
    std::vector<std::unique_ptr<FileEntry[]>> m_chunks;
    size_t m_chunkUsed = 0;
    size_t m_chunkCapacity = 0;

    // The groups side by side: the first m_sortedCount in ascending key order, the rest in the
    // order they were created since, until a walk puts them in their place. A walk then reads
    // the groups one after the other in memory, not all over a table.
    std::vector<SizeGroup> m_groups;
    size_t m_sortedCount = 0;
    // Hash index on the key (linear probing, at most half full): a slot holds the group's
    // index + 1 (0 for a free slot) and 32 bits of the key's hash, so a probe that meets
    // another key seldom reads its group. Sorting moves groups, so it leaves the index stale;
    // the next lookup that may create a group builds it again, and findGroup searches the
    // sorted groups meanwhile.
    struct IndexSlot
    {
        uint32_t group = 0;
        uint32_t tag = 0;
    };
    std::vector<IndexSlot> m_index;
    bool m_indexStale = false;
    // Raised whenever a group is created or the list cleared, so a walk knows to find its
    // place again by key.
    uint64_t m_generation = 0;

    // Lookup built by the first nextFullyMatchedArchive call and dropped by any addition:
    // every entry in list order, and (path hash, list position) pairs sorted, so the entries of
    // one archive are found without walking the whole list for each archive.
    struct ArchiveIndex
    {
        std::vector<FileEntry*> entries;
        std::vector<std::pair<uint64_t, uint32_t>> byPath;
        std::vector<uint8_t> examined; // by list position
        size_t next = 0; // list position where the search for the next archive resumes
    };
    std::unique_ptr<ArchiveIndex> m_archiveIndex;
    // Entries examined under an index since dropped, sorted: marked again in the next one.
    std::vector<const FileEntry*> m_examinedBefore;

    int32_t m_total = 0;
};

// Walks the groups of a list in key order; compares equal to std::default_sentinel at the end.
class FileList::GroupIterator
{
public:
    using value_type = SizeGroup;
    using difference_type = std::ptrdiff_t;

    GroupIterator() = default;
    explicit GroupIterator(FileList* list);
    // A walk whose list gained groups since it last moved finds its group again by key first.
    const SizeGroup& operator*() const
    {
        if (m_generation != m_list->m_generation) {
            settle();
        }
        return m_list->m_groups[m_position];
    }
    const SizeGroup* operator->() const { return &**this; }
    GroupIterator& operator++();
    // A walk that has passed the last group stays at the end, whatever is added after.
    bool operator==(std::default_sentinel_t) const { return m_ended; }

private:
    // Back on the group of key m_size (or at the end, should the list have been cleared), with
    // the list's groups in order.
    void settle() const;

    FileList* m_list = nullptr;
    mutable size_t m_position = 0;
    uint64_t m_size = 0; // key of the group at m_position
    mutable uint64_t m_generation = 0;
    mutable bool m_ended = true;
};

// Walks every active entry of a list, group by group in key order.
class FileList::ActiveEntryIterator
{
public:
    using value_type = FileEntry;
    using difference_type = std::ptrdiff_t;

    ActiveEntryIterator() = default;
    explicit ActiveEntryIterator(FileList* list);
    FileEntry& operator*() const { return *m_entry; }
    FileEntry* operator->() const { return m_entry; }
    ActiveEntryIterator& operator++();
    bool operator==(std::default_sentinel_t) const { return m_entry == nullptr; }

private:
    // From m_entry (which may be null) to the first active entry, moving on to later groups.
    void settle();

    GroupIterator m_group;
    FileEntry* m_entry = nullptr;
};

} // namespace vesk
