#pragma once

// The archive backend on the 7-Zip shared library (SevenZipApi.h), loaded on first use. Each
// kind is opened with its own handlers, tried in this order: lzh, zip, rar (RAR4, then RAR5),
// cab, tar, 7z; archives behind a self-extracting stub are found within the first 8 MiB. Kind
// 4 opens a plain tar, or else unpacks a gzip-, bzip2- or xz-compressed file once per run (the
// tar cache) and opens the tar inside the unpacked copy.
//
// The listing follows the libarchive backend's rules, so both give the same members: regular
// files only (no folders, links or alternate streams), each path once, only safe paths, names
// decoded the same way (see memberName in the source). A CRC-32 comes from the handler's
// listing for zip, rar and 7z (lzh states a CRC-16, which is not used).
//
// Extraction goes into the same member output as the libarchive backend's: memory, or a
// temporary file past the memory budget. A member is extracted once per size group (the member
// cache); 7z and cab archives, whose solid blocks decode from their start, are decoded once per
// run, keeping every member on the way (the solid cache). A member whose bytes are longer or
// shorter than listed, whose CRC-32 differs from the listed one, or that the library reports
// as failed (an unsupported method, an encrypted member, damaged data), fails to extract.
//
// Not thread-safe: during a run only the worker thread uses the backend. The library may call
// the stream objects from its own decoder threads during one call; they are safe for that.

#include "archive/IArchiveBackend.h"
#include "archive/MemberOutput.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

namespace sevenzip {
struct SevenZipApi;
}

class SevenZipBackend final : public IArchiveBackend
{
public:
    static constexpr uint64_t kDefaultMemoryBudget = 256u << 20;
    // Archives kept open for extraction at a time.
    static constexpr size_t kMaxOpenArchives = 8;

    // The library is looked for at `libraryPath` (Debian's p7zip-full by default).
    explicit SevenZipBackend(std::string libraryPath = std::string());
    ~SevenZipBackend() override;
    SevenZipBackend(const SevenZipBackend&) = delete;
    SevenZipBackend& operator=(const SevenZipBackend&) = delete;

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

    void setMemoryBudget(uint64_t bytes) { m_memoryBudget = bytes; }
    uint64_t memoryInUse() const { return m_memoryInUse; }
    // Calls of the library's Extract since construction, and compressed tar files unpacked.
    uint64_t extractionCount() const { return m_extractions; }
    uint64_t tarUnpackCount() const { return m_tarUnpacks; }
    // Archives opened (and listed) to extract members from, 7z and cab aside.
    uint64_t extractionOpenCount() const { return m_extractionOpens; }

    struct OpenedArchive;

private:
    const sevenzip::SevenZipApi* api() const;
    std::unique_ptr<OpenedArchive> openByKind(int kind, const std::string& path);
    std::unique_ptr<OpenedArchive> openCompressedTar(const std::string& path);
    // Extracts the listed members at these positions of the listing in one call of the
    // library; each one that extracts and checks out is handed to `keep` with its position.
    void extract(OpenedArchive& arc,
                 const std::vector<size_t>& positions,
                 const std::function<void(size_t position, StoredBytes bytes)>& keep);
    uint64_t memoryLimit() const;
    // The archive open for extraction, opened (and listed) when it is not yet.
    OpenedArchive* openForExtraction(int kind, const std::string& path);
    std::unique_ptr<ByteReader>
    solidMemberReader(int kind, const std::string& archivePath, const std::string& memberPath);

    std::string m_libraryPath;
    std::unique_ptr<OpenedArchive> m_listing;
    size_t m_nextItem = 0;
    bool m_listingEnded = false;
    // Archives members are extracted from (not 7z or cab), kept open for the run, the one used
    // last first: a size group takes members from a few archives by turns, and opening one
    // reads its whole listing.
    std::list<std::pair<std::string, std::unique_ptr<OpenedArchive>>> m_openArchives;
    std::map<std::pair<std::string, std::string>, StoredBytes> m_memberCache;
    std::map<std::string, StoredBytes> m_tarCache;
    struct SolidArchive
    {
        int kind = 0;
        std::map<std::string, StoredBytes> members;
    };
    std::map<std::string, SolidArchive> m_solidCache;
    uint64_t m_memoryBudget = kDefaultMemoryBudget;
    uint64_t m_memoryInUse = 0;
    uint64_t m_extractions = 0;
    uint64_t m_tarUnpacks = 0;
    uint64_t m_extractionOpens = 0;
};

} // namespace vesk
