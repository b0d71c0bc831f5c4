// Checksums that rule pairs out before their contents are compared.
//
// Every plain file of a size group gets the CRC-32 of its head, read into the head pool of the
// compare buffer so that the comparison later reuses it. Whole-file CRCs are spent only where
// they pay: when an archive member with a recorded CRC is in the group (it can then be ruled
// out without extracting it), or for a class of equal heads that would otherwise cost more than
// four comparisons. Classes are found by sorting the heads once, so large groups stay cheap.
// Checksums never prove equality; they only prove difference.
//
// A file that cannot be read, or is no longer the file scanned, gets no checksum and leaves the
// pairing here (FileEntry::leftOut). Nothing is logged: helper threads have no host, so the
// pairing walk reports such entries when it reaches their group.

#include "files/Checksums.h"

#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "files/ContentComparer.h"
#include "files/ScanRecord.h"
#include "model/FileList.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace vesk {

namespace {

constexpr uint64_t kHeadMax = 2048;
// Full CRCs are read in steps of this size.
constexpr uint32_t kCrcStep = 128 * 1024;

// Copies the checksums of one entry of a file to another entry of the same file.
void shareChecksums(const FileEntry& from, FileEntry& to)
{
    to.headCrc = from.headCrc;
    to.headCrcValid = from.headCrcValid;
    to.fullCrc = from.fullCrc;
    to.fullCrcValid = from.fullCrcValid;
    if (!to.headCache) {
        to.headCache = from.headCache;
    }
}

} // namespace

int8_t
Checksums::readFailureOf(const FileReader& reader, const FileEntry& entry, uint64_t size) const
{
    const Result<FileIdentity> id = fileIdentity(reader.handle());
    return id && m_record.unchangedSinceScan(entry, *id, size) ? ContentComparer::kLeftUnreadable
                                                               : ContentComparer::kLeftChanged;
}

bool Checksums::openAsScanned(FileReader& reader, FileEntry& entry, uint64_t size)
{
    if (!m_record.openFile(reader, entry)) {
        leavePairing(entry, ContentComparer::openFailureReason(errno));
        return false;
    }
    if (!m_record.openedAsScanned(reader, entry, size)) {
        leavePairing(entry, ContentComparer::kLeftChanged);
        return false;
    }
    return true;
}

void Checksums::leavePairing(FileEntry& entry, int8_t reason)
{
    if (m_pool) {
        m_pool->leavePairing(entry, reason, false);
    } else {
        ContentComparer::markLeftOut(entry, reason);
    }
}

void Checksums::computeHeadCrc(FileEntry* entry, uint64_t size)
{
    if (!entry || !entry->isPlainFile() || entry->headCrcValid || entry->leftOut != 0
        || m_stop->requested() || size == 0) {
        return;
    }
    FileReader reader;
    if (!openAsScanned(reader, *entry, size)) {
        return;
    }
    const uint32_t head = static_cast<uint32_t>(std::min(size, kHeadMax));
    uint8_t local[kHeadMax];
    uint8_t* buffer = nullptr;
    bool keep = true;
    if (m_pool && m_pool->usableHead(entry->headCache, &entry->headCache)) {
        // The entry's own cached head, refreshed in place; the pointer leads into the pool.
        buffer = m_pool->bufferA() + (entry->headCache - m_pool->bufferA());
    } else {
        entry->headCache = nullptr;
        buffer = m_pool && head <= m_pool->headSize() ? m_pool->takeHeadSlot() : nullptr;
        if (!buffer) {
            buffer = local;
            keep = false;
        }
    }
    // A small file is read whole at once into the CRC buffer (one read instead of two), its
    // head then copied to where heads go; any other file is read up to its head.
    const bool whole = size > kHeadMax && size <= kWholeReadMax && crcBuffer();
    uint8_t* const target = whole ? m_crcBuffer.get() : buffer;
    const uint32_t want = whole ? static_cast<uint32_t>(size) : head;
    uint32_t got = 0;
    while (got < want) {
        int32_t n = 0;
        if (!reader.read(target + got, want - got, n) || n <= 0) {
            break;
        }
        got += static_cast<uint32_t>(n);
    }
    if (got < want) {
        if (entry->headCache == buffer) {
            entry->headCache = nullptr; // partly overwritten
        }
        leavePairing(*entry, readFailureOf(reader, *entry, size));
        return;
    }
    if (whole) {
        std::memcpy(buffer, target, head);
    }
    entry->headCrc = crc32(buffer, head);
    entry->headCrcValid = true;
    if (keep) {
        entry->headCache = buffer;
    }
    if (size <= kHeadMax) {
        entry->fullCrc = entry->headCrc;
        entry->fullCrcValid = true;
        return;
    }
    if (whole) {
        entry->fullCrc = crc32Update(entry->headCrc, target + head, size - head);
        entry->fullCrcValid = true;
        return;
    }
    if (size > kWholeReadMax) {
        return;
    }
    // A small file without the CRC buffer: the rest is read now and the full CRC comes with
    // the head.
    uint32_t crc = entry->headCrc;
    if (crcToEnd(reader, crc, head, size)) {
        entry->fullCrc = crc;
        entry->fullCrcValid = true;
    } else if (!m_stop->requested()) {
        leavePairing(*entry, readFailureOf(reader, *entry, size));
    }
}

bool Checksums::crcToEnd(FileReader& reader, uint32_t& crc, uint64_t position, uint64_t size)
{
    uint8_t fallback[8192];
    uint8_t* buffer = fallback;
    uint32_t step = sizeof fallback;
    if (crcBuffer()) {
        buffer = m_crcBuffer.get();
        step = kCrcStep;
    }
    while (position < size) {
        if (m_stop->requested()) {
            return false;
        }
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(size - position, step));
        int32_t got = 0;
        if (!reader.read(buffer, want, got) || got <= 0) {
            return false;
        }
        crc = crc32Update(crc, buffer, static_cast<size_t>(got));
        position += static_cast<uint64_t>(got);
    }
    return position == size;
}

bool Checksums::crcBuffer()
{
    if (!m_crcBuffer) {
        m_crcBuffer.reset(new (std::nothrow) uint8_t[kCrcStep]);
    }
    return m_crcBuffer != nullptr;
}

void Checksums::computeFullCrc(FileEntry* entry, uint64_t size)
{
    if (!entry || !entry->isPlainFile() || entry->fullCrcValid || entry->leftOut != 0
        || m_stop->requested() || !entry->headCrcValid) {
        return;
    }
    if (size <= kHeadMax) {
        entry->fullCrc = entry->headCrc;
        entry->fullCrcValid = true;
        return;
    }
    FileReader reader;
    if (!openAsScanned(reader, *entry, size)) {
        return;
    }
    if (size >= 4 * kCrcStep) {
        (void)::posix_fadvise(reader.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    uint32_t crc = 0;
    uint64_t position = 0;
    // The cached head saves reading it again; it is used only while it still gives headCrc.
    if (m_pool && m_pool->headSize() >= kHeadMax
        && m_pool->usableHead(entry->headCache, &entry->headCache)
        && crc32(entry->headCache, kHeadMax) == entry->headCrc) {
        crc = entry->headCrc;
        if (!reader.seek(kHeadMax)) {
            leavePairing(*entry, readFailureOf(reader, *entry, size));
            return;
        }
        position = kHeadMax;
    }
    if (crcToEnd(reader, crc, position, size)) {
        entry->fullCrc = crc;
        entry->fullCrcValid = true;
    } else if (!m_stop->requested()) {
        leavePairing(*entry, readFailureOf(reader, *entry, size));
    }
}

void Checksums::prepareChecksums(FileList* source, FileList* dest, uint64_t size)
{
    if (source && dest) {
        const SizeGroup* sourceGroup = source->findGroup(size);
        const SizeGroup* destGroup = dest->findGroup(size);
        prepareGroupChecksums(sourceGroup ? sourceGroup->first : nullptr,
                              destGroup ? destGroup->first : nullptr,
                              size);
    }
}

void Checksums::prepareGroupChecksums(FileEntry* sourceHead, FileEntry* destHead, uint64_t size)
{
    if (size == 0) {
        return;
    }
    // 1. Every head, source group first. A file listed on both sides (or under two roots) is
    //    read once; its other entries share the result.
    bool recordedCrc = false;
    // The scratch tables are sized for the group at once rather than grown by doubling: in a
    // group of thousands of files they are a good part of the run's memory.
    size_t entries = 0;
    for (FileEntry* head : {sourceHead, destHead}) {
        for (FileEntry* e = head; e; e = e->next) {
            ++entries;
        }
    }
    m_crcByIdentity.clear();
    m_crcByIdentity.reserve(entries);
    for (FileEntry* head : {sourceHead, destHead}) {
        for (FileEntry* e = head; e; e = e->next) {
            if (e->isPlainFile()) {
                m_crcByIdentity.push_back({IdentityKey{e->device, e->inode}, nullptr});
            }
        }
    }
    std::sort(m_crcByIdentity.begin(), m_crcByIdentity.end(), ByIdentity{});
    m_crcByIdentity.erase(
        std::unique(m_crcByIdentity.begin(),
                    m_crcByIdentity.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }),
        m_crcByIdentity.end());
    for (FileEntry* head : {sourceHead, destHead}) {
        for (FileEntry* e = head; e; e = e->next) {
            if (m_stop->requested()) {
                return;
            }
            recordedCrc = recordedCrc || e->crcFromArchive;
            if (!e->isPlainFile()) {
                continue;
            }
            FileEntry*& owner = *crcOwner(*e);
            if (followsFailedTwin(owner, *e)) {
                continue;
            }
            if (owner && owner->headCrcValid) {
                shareChecksums(*owner, *e);
                continue;
            }
            computeHeadCrc(e, size);
            if (!owner || e->headCrcValid) {
                owner = e;
            }
        }
    }
    if (m_stop->requested()) {
        return;
    }
    // 2. A member with a recorded CRC can be ruled out against full CRCs without extracting it.
    if (recordedCrc) {
        for (FileEntry* head : {sourceHead, destHead}) {
            for (FileEntry* e = head; e; e = e->next) {
                if (m_stop->requested()) {
                    return;
                }
                fullCrcShared(e, size);
            }
        }
        return;
    }
    // 3. Classes of equal heads: sorted by CRC, each class lists its source entries in group
    //    order, then its destination entries in group order.
    m_heads.clear();
    m_heads.reserve(entries);
    uint32_t order = 0;
    for (int side = 0; side < 2; ++side) {
        for (FileEntry* e = side == 0 ? sourceHead : destHead; e; e = e->next) {
            if (e->headCrcValid) {
                m_heads.push_back(HeadRef{e->headCrc, order, e, side == 0, false});
            }
            ++order;
        }
    }
    std::sort(m_heads.begin(), m_heads.end(), [](const HeadRef& a, const HeadRef& b) {
        return a.crc != b.crc ? a.crc < b.crc : a.order < b.order;
    });
    // Each class is decided once, at its first source entry still lacking a full CRC. (Asking
    // again for a later entry of the same class would only retry files that already failed.)
    for (FileEntry* e = sourceHead; e; e = e->next) {
        if (!e->headCrcValid || e->fullCrcValid) {
            continue;
        }
        const uint32_t crc = e->headCrc;
        const auto first =
            std::lower_bound(m_heads.begin(), m_heads.end(), crc, [](const HeadRef& r, uint32_t c) {
                return r.crc < c;
            });
        const auto last = std::upper_bound(
            first, m_heads.end(), crc, [](uint32_t c, const HeadRef& r) { return c < r.crc; });
        if (first == last || first->decided) {
            continue;
        }
        first->decided = true;
        if (distinctPairs(first, last) > 4) {
            for (auto it = first; it != last; ++it) {
                if (m_stop->requested()) {
                    return;
                }
                fullCrcShared(it->entry, size);
            }
        }
    }
}

uint64_t Checksums::distinctPairs(std::vector<HeadRef>::const_iterator first,
                                  std::vector<HeadRef>::const_iterator last)
{
    // Each file of the class once, with the sides it is listed on. A source file meets every
    // destination file but itself; a pair of files listed on both sides is compared once.
    m_classFiles.clear();
    for (auto it = first; it != last; ++it) {
        m_classFiles.push_back({IdentityKey{it->entry->device, it->entry->inode}, it->fromSource});
    }
    std::sort(m_classFiles.begin(), m_classFiles.end());
    uint64_t sourceFiles = 0;
    uint64_t destFiles = 0;
    uint64_t bothSides = 0;
    for (size_t i = 0; i < m_classFiles.size();) {
        bool inSource = false;
        bool inDest = false;
        size_t j = i;
        for (; j < m_classFiles.size() && m_classFiles[j].first == m_classFiles[i].first; ++j) {
            (m_classFiles[j].second ? inSource : inDest) = true;
        }
        sourceFiles += inSource ? 1 : 0;
        destFiles += inDest ? 1 : 0;
        bothSides += inSource && inDest ? 1 : 0;
        i = j;
    }
    return sourceFiles * destFiles - bothSides - bothSides * (bothSides - 1) / 2;
}

bool Checksums::followsFailedTwin(const FileEntry* owner, FileEntry& entry)
{
    // The same path in the other list (one set of folders searched as both sides) would only
    // fail again; another name of the file is tried, as it may still be there.
    if (!owner || owner == &entry || owner->leftOut == 0 || owner->path != entry.path) {
        return false;
    }
    leavePairing(entry, owner->leftOut);
    return true;
}

FileEntry** Checksums::crcOwner(const FileEntry& entry)
{
    const std::pair<IdentityKey, FileEntry*> probe{IdentityKey{entry.device, entry.inode}, nullptr};
    auto it = std::lower_bound(m_crcByIdentity.begin(), m_crcByIdentity.end(), probe, ByIdentity{});
    return it != m_crcByIdentity.end() && it->first == probe.first ? &it->second : nullptr;
}

void Checksums::fullCrcShared(FileEntry* entry, uint64_t size)
{
    if (entry->isPlainFile() && !entry->fullCrcValid) {
        FileEntry** owner = crcOwner(*entry);
        if (owner && followsFailedTwin(*owner, *entry)) {
            return;
        }
        if (owner && *owner && *owner != entry && (*owner)->fullCrcValid
            && (*owner)->headCrc == entry->headCrc) {
            shareChecksums(**owner, *entry);
            return;
        }
    }
    computeFullCrc(entry, size);
    if (entry->isPlainFile() && entry->fullCrcValid) {
        if (FileEntry** owner = crcOwner(*entry)) {
            *owner = entry;
        }
    }
}

bool Checksums::mayBeEqual(const FileEntry* a, const FileEntry* b)
{
    if (!a || !b) {
        return true;
    }
    if (a->isWholeArchive()) {
        return b->isWholeArchive() ? sameMemberProfile(*a, *b) : true;
    }
    if (b->isWholeArchive()) {
        return true;
    }
    if (a->headCrcValid && b->headCrcValid && a->headCrc != b->headCrc) {
        return false;
    }
    const bool fullA = a->fullCrcValid || a->crcFromArchive;
    const bool fullB = b->fullCrcValid || b->crcFromArchive;
    return !(fullA && fullB && a->fullCrc != b->fullCrc);
}

bool Checksums::anyCandidate(const FileEntry* entry, const SizeGroup* dest)
{
    if (!entry || !dest) {
        return true;
    }
    for (const FileEntry& x : dest->entries()) {
        if (mayBeEqual(entry, &x)) {
            return true;
        }
    }
    return false;
}

bool Checksums::sameMemberProfile(const FileEntry& a, const FileEntry& b)
{
    if (!a.isWholeArchive() || !b.isWholeArchive()) {
        return false;
    }
    const MemberList& ma = *a.members();
    const MemberList& mb = *b.members();
    if (ma.pendingCount() != mb.pendingCount() || ma.pendingCount() < 1) {
        return false;
    }
    // The pending members of both lists side by side.
    const std::vector<ArchiveMember>& la = ma.members();
    const std::vector<ArchiveMember>& lb = mb.members();
    auto ia = la.begin();
    auto ib = lb.begin();
    while (true) {
        while (ia != la.end() && !ia->pending) {
            ++ia;
        }
        while (ib != lb.end() && !ib->pending) {
            ++ib;
        }
        if (ia == la.end() || ib == lb.end()) {
            return true;
        }
        if (ia->size != ib->size || (ia->crcValid && ib->crcValid && ia->crc != ib->crc)) {
            return false;
        }
        ++ia;
        ++ib;
    }
}

} // namespace vesk
