#pragma once

// The archive backend on libarchive, which is loaded the first time an archive is opened
// (LibarchiveApi.h), not linked: all six kinds are available once it has loaded. Each kind is
// opened with libarchive limited to that kind's formats (rar: RAR4 and RAR5), because with every
// format enabled libarchive may take an archive for one stored inside it. Kind 4 opens a plain tar,
// or else unpacks a gzip-, bzip2- or xz-compressed file once per run (the tar cache) and reads the
// tar inside the unpacked copy.
//
// Listing delivers regular files only (no folders, links or devices), each path once, and only
// paths that isSafeMemberPath accepts. libarchive does not report the CRC-32 an archive records,
// so it is read from the archive's own headers for zip, rar and 7z (ArchiveCrcs.h).
//
// An extracted member is kept for the rest of its size group (the member cache) in memory when
// it is at most 32 MiB, otherwise in a temporary file of the private folder (TempFolder.h).
//
// A tar member is read from where its header begins, as the listing (or an earlier search)
// found it, so that taking the members of a large tar one by one does not read the headers
// before each of them again and again. When the header there is not the member's (the file
// changed), the member is searched for from the start. A zip member is read the same way from
// its local header, where the central directory (ArchiveCrcs.h) says it begins.
//
// 7z and cab archives are read through from their start to reach a member (libarchive cannot
// skip within them reliably, and a solid block must be decoded from its start anyway), so
// reading their members one by one, group after group, would decode an archive once per
// member. For these kinds the backend keeps, per archive, a reader that moves forward only
// (the solid cursor) and keeps every member it decodes on the way for the rest of the run, like
// the unpacked copy of a compressed tar: each such archive is decoded at most once per run. At
// most kMaxOpenSolidArchives cursors are open at a time; the one used longest ago is read to its
// end and closed to make room.
//
// A member whose data turns out longer or shorter than its listed size, or whose bytes do not
// have the CRC-32 the archive records, fails to extract. The member cache, the tar cache and the
// solid cursors' members together hold at most a memory budget in memory; past it, new data
// goes to temporary files.
//
// Not thread-safe: during a run only the worker thread uses the backend.

#include "archive/ArchiveCrcs.h"
#include "archive/IArchiveBackend.h"
#include "archive/MemberOutput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk {

class ArchiveInput;

class LibarchiveBackend final : public IArchiveBackend
{
public:
    static constexpr uint64_t kDefaultMemoryBudget = 256u << 20;
    // Solid cursors (see above) open at a time.
    static constexpr size_t kMaxOpenSolidArchives = 4;

    LibarchiveBackend();
    ~LibarchiveBackend() override;
    LibarchiveBackend(const LibarchiveBackend&) = delete;
    LibarchiveBackend& operator=(const LibarchiveBackend&) = delete;

    // load(), isLoaded and isTypeSupported load libarchive when it is not yet loaded (trying
    // once per process) and tell whether it could be. When it cannot, every call that reads an
    // archive fails as it does for an archive that cannot be opened. unload() closes the listing
    // and frees the caches; the backend stays usable. unload(), closeArchive and the cache
    // clearing calls never load libarchive, so a run without archives does not.
    void unload() override;
    bool isLoaded() const override;
    std::string loadError() const override;

    bool canOpen(int kind, const std::string& path) override;
    bool openArchive(int kind, const std::string& path) override;
    bool firstItem(ArchiveItem& item) override;
    bool nextItem(ArchiveItem& item) override;
    void closeArchive() override;
    bool listingComplete() const override;

    std::unique_ptr<ByteReader> openMemberReader(int kind,
                                                 const std::string& archivePath,
                                                 const std::string& memberPath) override;
    void clearMemberCache() override;
    void clearAllCaches() override;

    // The bytes both caches may hold in memory together.
    void setMemoryBudget(uint64_t bytes) { m_memoryBudget = bytes; }
    uint64_t memoryInUse() const { return m_memoryInUse; }

    // Counters since construction: member extractions run (a reader served from the member
    // cache runs none) and compressed tar files unpacked.
    uint64_t extractionCount() const { return m_extractions; }
    uint64_t tarUnpackCount() const { return m_tarUnpacks; }
    // Headers looked at to find members outside the solid kinds (the listing's not counted).
    uint64_t memberHeaderReadCount() const { return m_memberHeaderReads; }
    size_t memberCacheSize() const { return m_memberCache.size(); }
    size_t tarCacheSize() const { return m_tarCache.size(); }
    // Members kept by the solid cursors (7z and cab), in all archives.
    size_t solidCacheSize() const;
    // Whether a cached member is held in a temporary file; false when it is in memory or not
    // cached.
    bool memberCachedInFile(const std::string& archivePath, const std::string& memberPath) const;

    struct OpenedArchive;
    struct Listing;

private:
    std::unique_ptr<OpenedArchive> openByKind(int kind, const std::string& path);
    std::unique_ptr<OpenedArchive> openCompressedTar(const std::string& path, ArchiveInput& file);
    // sizeFromListing: listedSize holds even when the header just read states no size.
    bool extract(OpenedArchive& arc,
                 uint64_t listedSize,
                 std::optional<uint32_t> recordedCrc,
                 StoredBytes& out,
                 bool sizeFromListing = false);
    // A zip member read from its local header, where the central directory says it begins;
    // none when it is not recorded there or does not extract from there intact.
    std::optional<StoredBytes> zipMemberAt(const std::string& path, const std::string& member);
    // The CRCs the archive records (and where zip members begin), read once per run: a size
    // group after another takes members of the same archives.
    const MemberCrcs& recordedCrcs(int kind, const std::string& path);
    uint64_t memoryLimit() const;

    std::unique_ptr<Listing> m_listing;
    std::map<std::pair<std::string, std::string>, StoredBytes> m_memberCache;
    std::map<std::string, StoredBytes> m_tarCache;
    // Per tar archive, where the header of each file read past begins (in the file, or in the
    // unpacked copy of a compressed tar); freed with the tar cache.
    std::map<std::string, std::unordered_map<std::string, int64_t>> m_tarOffsets;
    // A reader of the tar at `path` whose first header is the one at `offset`.
    std::unique_ptr<OpenedArchive> openTarAt(const std::string& path, int64_t offset);
    struct SolidCursor;
    // Per 7z or cab archive path; freed with the tar cache.
    std::map<std::string, std::unique_ptr<SolidCursor>> m_solidCache;
    std::unique_ptr<ByteReader>
    solidMemberReader(int kind, const std::string& archivePath, const std::string& memberPath);
    // Decodes the cursor's members in order, keeping each, until `wanted` is kept (its bytes
    // are returned) or the archive ends (null); an empty `wanted` reads to the end.
    const StoredBytes*
    solidAdvance(const std::string& archivePath, SolidCursor& cursor, const std::string& wanted);
    uint64_t m_solidUses = 0;
    std::map<std::string, MemberCrcs> m_crcCache;
    std::vector<uint8_t> m_copyBuffer;
    uint64_t m_memoryBudget = kDefaultMemoryBudget;
    uint64_t m_memoryInUse = 0;
    uint64_t m_extractions = 0;
    uint64_t m_tarUnpacks = 0;
    uint64_t m_memberHeaderReads = 0;
};

} // namespace vesk
