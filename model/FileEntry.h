#pragma once

// The file model: one FileEntry per plain file, archive member or whole archive, the member
// list of a whole archive, and the list of entries already known to be identical.

#include "base/CompactString.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vesk {

// Archive kinds, in the order of the per-side archive-type flags.
enum : int32_t
{
    kArchiveLzh = 0,
    kArchiveZip = 1,
    kArchiveRar = 2,
    kArchiveCab = 3,
    kArchiveTar = 4,
    kArchive7z = 5,
    kArchiveKindCount = 6,
    kPlainFile = -1,
    kSfxCandidate = -2,  // a possible self-extracting archive, tried kind by kind
    kArchiveGivenUp = -3 // the archive could not be opened or read; skipped from then on
};

struct ArchiveMember
{
    std::string name; // member path as the archive lists it
    uint64_t size = 0;
    uint32_t crc = 0;
    bool crcValid = false; // the listing gave a CRC-32 that may be trusted (never for lzh)
    bool pending = false;  // not yet paired
    const uint8_t* headCache = nullptr; // first block in the compare buffer; not owned
};

// Members of a whole archive, sorted by size, then crc (both unsigned); a member equal in both
// to members already present goes after them. The pending members are walked as a range.
//
// A listing may hold a great many members in no particular order, so insert() appends and the
// list is put in order (a stable sort, which gives the same order as inserting one by one) when
// it is next read. References and ranges taken from the list stay valid until the next insert().
class MemberList
{
public:
    // Inserts by the sorted rule; sets pending, clears headCache, raises pendingCount.
    void insert(ArchiveMember member);

    // Walks the members whose pending is set, skipping the others as it goes, so a member
    // cleared during the walk (clearPending) is not met again by a later walk.
    class PendingIterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ArchiveMember;
        using difference_type = std::ptrdiff_t;
        using pointer = ArchiveMember*;
        using reference = ArchiveMember&;

        PendingIterator() = default;
        PendingIterator(ArchiveMember* at, ArchiveMember* end)
            : m_at(at)
            , m_end(end)
        {
            skipCleared();
        }
        ArchiveMember& operator*() const { return *m_at; }
        ArchiveMember* operator->() const { return m_at; }
        PendingIterator& operator++()
        {
            ++m_at;
            skipCleared();
            return *this;
        }
        PendingIterator operator++(int)
        {
            PendingIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const PendingIterator& other) const { return m_at == other.m_at; }

    private:
        void skipCleared()
        {
            while (m_at != m_end && !m_at->pending) {
                ++m_at;
            }
        }
        ArchiveMember* m_at = nullptr;
        ArchiveMember* m_end = nullptr;
    };
    struct PendingRange
    {
        PendingIterator first;
        PendingIterator last;
        PendingIterator begin() const { return first; }
        PendingIterator end() const { return last; }
    };
    // The pending members in sorted order.
    PendingRange pending();
    // Clears pending of the member (one of this list's) and lowers pendingCount; nothing when
    // it is not pending.
    void clearPending(ArchiveMember& member);
    // Sets pending again on every member where it was clear.
    void resetPending();

    int32_t pendingCount() const { return m_pendingCount; }
    // All members in sorted order, pending or not.
    const std::vector<ArchiveMember>& members() const;

private:
    void sortIfNeeded() const;

    mutable std::vector<ArchiveMember> m_members;
    mutable bool m_sorted = true;
    int32_t m_pendingCount = 0;
};

struct FileEntry;

// Entries already proven identical to the owning entry (references, not owned), in the order
// they were appended. Long lists get a hash set so contains() stays cheap in big groups.
class KnownEqualList
{
public:
    void append(const FileEntry* entry);
    bool contains(const FileEntry* entry) const;
    size_t count() const { return m_entries.size(); }
    const std::vector<const FileEntry*>& entries() const { return m_entries; }

private:
    static constexpr size_t kIndexFrom = 16;

    std::vector<const FileEntry*> m_entries;
    std::unique_ptr<std::unordered_set<const FileEntry*>> m_index; // from kIndexFrom entries on
};

// A file's identity on this machine: two entries with equal keys are the same file.
struct IdentityKey
{
    uint64_t device;
    uint64_t inode;
    bool operator==(const IdentityKey&) const = default;
    // Device first, then inode.
    auto operator<=>(const IdentityKey&) const = default;
};

// Orders entries keyed by identity (pairs of a key and an entry) by the key alone, so a stable
// sort keeps the entries of one file in the order they had.
struct ByIdentity
{
    template <typename Value>
    bool operator()(const std::pair<IdentityKey, Value>& a,
                    const std::pair<IdentityKey, Value>& b) const
    {
        return a.first < b.first;
    }
};

struct IdentityHash
{
    size_t operator()(const IdentityKey& k) const
    {
        return static_cast<size_t>(k.inode * 0x9E3779B97F4A7C15ull ^ k.device);
    }
};

struct FileEntry
{
    // Plain file: the full path as scanned (root + relative folders + name), raw bytes.
    // Member or whole archive: the full path of the archive file.
    CompactString path;
    // Last-write time: 100 ns units since 1601-01-01, in local time.
    uint64_t modified = 0;
    // File identity as scanned (for members and whole archives: the archive file's).
    uint64_t device = 0;
    uint64_t inode = 0;
    // Status-change time as scanned, in nanoseconds since the Unix epoch. Any write, rename or
    // change of links moves it, and no program can set it back, so a file rewritten with its
    // old modification time put back is still seen as changed.
    uint64_t changed = 0;
    const uint8_t* headCache = nullptr; // first block in the compare buffer; not owned
    FileEntry* next = nullptr;          // next entry of the same size group
    int32_t dirLength = 0;              // bytes of path that form its folder, trailing "/" included
    int32_t rootLength = 0; // bytes of the search root (with its trailing "/") at the start
    // The number of the entry's folder in the run's FolderHandles, which opens the file
    // relative to the folder; 0 for none (the file is opened by its full path).
    uint32_t folderNumber = 0;
    uint32_t headCrc = 0;
    uint32_t fullCrc = 0;
    // One byte for the five flags keeps the record within its size. An entry is written by one
    // thread at a time (a checksum helper only in the groups it claimed), so flags sharing a
    // byte are never written at once.
    bool matched : 1 = false;
    bool active : 1 = true;
    bool headCrcValid : 1 = false;
    bool fullCrcValid : 1 = false;
    bool crcFromArchive : 1 = false;
    // Why the entry left the pairing after reading its file failed (ContentComparer::kLeft...), or
    // 0 while it has not.
    int8_t leftOut = 0;
    int8_t archiveKind = kPlainFile; // one of the kinds above (-3 to 5); a byte beside the flags

    // Archive member: its path inside the archive. Empty for plain files and whole archives.
    const std::string& memberPath() const;
    void setMemberPath(std::string memberPath);
    // The member list of a whole archive; null for plain files and members.
    MemberList* members() const { return m_extras ? m_extras->members.get() : nullptr; }
    // Gives the entry a new, empty member list and returns it.
    MemberList& makeMembers();
    // Entries already proven identical to this one; null before the first appendKnownEqual.
    const KnownEqualList* knownEqual() const
    {
        return m_extras && m_extras->knownEqual.count() != 0 ? &m_extras->knownEqual : nullptr;
    }
    void dropKnownEqual();

    bool isPlainFile() const { return archiveKind == kPlainFile; }
    bool isMember() const { return archiveKind >= 0 && !memberPath().empty(); }
    bool isWholeArchive() const { return archiveKind >= 0 && memberPath().empty() && members(); }

    // Derived strings (views into path, valid while path is unchanged).
    // path without its first dirLength bytes; all of path when dirLength < 1, empty when
    // dirLength >= its length.
    std::string_view fileName() const;
    // The first dirLength bytes of path (trailing "/" included); all of path when dirLength >=
    // its length, empty when dirLength < 1.
    std::string_view folder() const;
    // path without its first rootLength bytes, with the same boundary rules as fileName.
    std::string_view relativePath() const;

    void appendKnownEqual(const FileEntry* other);
    bool knownEqualTo(const FileEntry* other) const;

private:
    // What only archives and big groups of identical files need, out of line: a plain file's
    // entry holds one pointer for all three (a million entries are 40 MB smaller so).
    struct Extras
    {
        std::string memberPath;
        std::unique_ptr<MemberList> members;
        KnownEqualList knownEqual;
    };
    Extras& extras();

    std::unique_ptr<Extras> m_extras;
};

} // namespace vesk
