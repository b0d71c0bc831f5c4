#pragma once

// Checksums that rule pairs out before their contents are compared: the CRC-32 of every plain
// file's head and, where they pay, of whole files (see Checksums.cpp).
//
// A Checksums object owns only what computing them needs: its read buffers and scratch lists.
// It checks files against a ScanRecord and reads a stop token, both owned elsewhere. The
// pairing walk's object keeps heads in the head pool of its ContentComparer, so that the
// comparison reuses them; a helper thread's object has no pool, keeps no heads and logs
// nothing.

#include "base/StopToken.h"
#include "model/FileEntry.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vesk {

class ContentComparer;
class FileList;
class FileReader;
class ScanRecord;
struct SizeGroup;

class Checksums
{
public:
    // Checks files against `record`; keeps heads in `pool` when given. Both must outlive it.
    explicit Checksums(const ScanRecord& record, ContentComparer* pool = nullptr)
        : m_record(record)
        , m_pool(pool)
    {}
    Checksums(const Checksums&) = delete;
    Checksums& operator=(const Checksums&) = delete;

    // The stop token read between files and blocks; must outlive this object.
    void setStopToken(const StopToken& token) { m_stop = &token; }
    const StopToken& stopToken() const { return *m_stop; }

    // A file up to this size is read whole when its head is read: one more read call costs
    // less than opening the file again should its full CRC be wanted.
    static constexpr uint64_t kWholeReadMax = 64 * 1024;

    // CRC-32 of a plain file's head (kept in the pool, when there is one, while a slot is left) and
    // of the whole file. A file that cannot be read or is not the one scanned gets no checksum and
    // leaves the pairing (leftOut, not logged here: the pairing walk reports it); an entry that has
    // left is not read.
    void computeHeadCrc(FileEntry* entry, uint64_t size);
    void computeFullCrc(FileEntry* entry, uint64_t size);
    // Checksums for the groups of `size` of both lists, before their pairs are
    // compared: every head; full CRCs for all when a member with a recorded CRC is in the group,
    // otherwise for each head class that would cost more than four comparisons.
    void prepareChecksums(FileList* source, FileList* dest, uint64_t size);
    // The same for the groups that start at the two entries (either may be null). Touches
    // nothing but those groups' entries, this object and its pool, so objects of their own
    // (without a pool) may prepare different groups at once.
    void prepareGroupChecksums(FileEntry* sourceHead, FileEntry* destHead, uint64_t size);
    // False only when the checksums prove the two entries different.
    static bool mayBeEqual(const FileEntry* a, const FileEntry* b);
    // Whether some entry of the destination group may equal `entry` (true without either).
    static bool anyCandidate(const FileEntry* entry, const SizeGroup* dest);
    // Whether two whole archives' pending members can hold the same contents.
    static bool sameMemberProfile(const FileEntry& a, const FileEntry& b);

private:
    // Why reading the open file of the entry stopped short: it changed, or it could not be read.
    int8_t readFailureOf(const FileReader& reader, const FileEntry& entry, uint64_t size) const;
    // Takes the entry out of the pairing for `reason`, unlogged (the walk reports it).
    void leavePairing(FileEntry& entry, int8_t reason);
    // Opens the entry's file and checks that it is still the file scanned; otherwise the entry
    // leaves the pairing and the answer is false.
    bool openAsScanned(FileReader& reader, FileEntry& entry, uint64_t size);

    const ScanRecord& m_record;
    ContentComparer* m_pool;
    StopToken m_ownStop;
    const StopToken* m_stop = &m_ownStop;
    std::unique_ptr<uint8_t[]> m_crcBuffer; // read buffer of full CRCs, made once
    struct HeadRef
    {
        uint32_t crc;
        uint32_t order; // walk position: source group first, then destination group
        FileEntry* entry;
        bool fromSource;
        bool decided; // on a class's first item: the class was looked at
    };
    std::vector<HeadRef> m_heads; // scratch of prepareChecksums
    // The comparisons a class of equal heads can cost: pairs of two different files, one
    // listed as source and the other as destination, each unordered pair counted once.
    uint64_t distinctPairs(std::vector<HeadRef>::const_iterator first,
                           std::vector<HeadRef>::const_iterator last);
    std::vector<std::pair<IdentityKey, bool>> m_classFiles; // scratch of distinctPairs
    // One entry with checksums per file of the group being prepared (sorted by identity), so
    // that a file listed more than once is read once.
    std::vector<std::pair<IdentityKey, FileEntry*>> m_crcByIdentity;
    // The slot of the entry's file in m_crcByIdentity; null for a file not in it.
    FileEntry** crcOwner(const FileEntry& entry);
    // Whether the entry left the pairing with the entry holding its checksums (owner), which
    // left it for a failure under the same path.
    bool followsFailedTwin(const FileEntry* owner, FileEntry& entry);
    bool crcBuffer(); // makes m_crcBuffer; false when it cannot be had
    // Continues `crc` over the file from `position` to `size` (through m_crcBuffer, or a small
    // buffer of its own without one). True when the file held exactly that much and no stop
    // came: crc then covers it to the end.
    bool crcToEnd(FileReader& reader, uint32_t& crc, uint64_t position, uint64_t size);
    void fullCrcShared(FileEntry* entry, uint64_t size);
};

} // namespace vesk
