#include "archive/LibarchiveBackend.h"

#include "archive/ArchiveCrcs.h"
#include "archive/ArchiveInput.h"
#include "archive/LibarchiveApi.h"
#include "archive/MemberNames.h"
#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "base/Paths.h"
#include "base/ThreadLocale.h"
#include "model/FileEntry.h"


#include <unordered_set>

namespace vesk {

namespace {

constexpr size_t kCopyBlock = 64u << 10;
// libarchive asks to retry a header read now and then; a damaged archive must not loop forever.
constexpr int kMaxHeaderRetries = 16;

// libarchive's functions. Everything below that calls them runs on a reader, made only once
// openByKind has found the library loaded.
const LibarchiveApi& la()
{
    return loadedLibarchive();
}

struct ArchiveReadFree
{
    void operator()(archive* a) const { la().archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

// libarchive converts names through the thread's locale. Within the backend the thread uses
// UTF-8, whatever the program's locale, so names come out the same in every environment.
constexpr CtypeLocale kNameLocale = CtypeLocale::Utf8;

void enableFormats(archive* a, int kind)
{
    switch (kind) {
    case kArchiveLzh:
        la().archive_read_support_format_lha(a);
        break;
    case kArchiveZip:
        la().archive_read_support_format_zip(a); // with and without the central directory
        break;
    case kArchiveRar:
        la().archive_read_support_format_rar(a);
        la().archive_read_support_format_rar5(a);
        break;
    case kArchiveCab:
        la().archive_read_support_format_cab(a);
        break;
    case kArchiveTar:
        la().archive_read_support_format_tar(a);
        break;
    case kArchive7z:
        la().archive_read_support_format_7zip(a);
        break;
    default:
        break;
    }
}

bool headerRead(int status)
{
    return status == ARCHIVE_OK || status == ARCHIVE_WARN;
}

} // namespace

// An archive open in libarchive, with the header read last.
struct LibarchiveBackend::OpenedArchive
{
    std::unique_ptr<ArchiveInput> input; // declared first: outlives the reader
    ArchiveReader reader;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_EOF;
    bool delivered = false; // the header read last has been looked at

    // Reads the next header into entry and status.
    void advance()
    {
        for (int attempt = 0;; ++attempt) {
            status = la().archive_read_next_header(reader.get(), &entry);
            if (status != ARCHIVE_RETRY || attempt >= kMaxHeaderRetries) {
                break;
            }
        }
        if (status == ARCHIVE_RETRY) {
            status = ARCHIVE_FATAL;
        }
        delivered = false;
    }

    // Opens `in` with the formats of `kind` and reads the first header. Null unless the open
    // succeeds and the first read gives a header or the end of an empty archive.
    static std::unique_ptr<OpenedArchive> open(std::unique_ptr<ArchiveInput> in, int kind)
    {
        auto arc = std::make_unique<OpenedArchive>();
        arc->input = std::move(in);
        arc->reader.reset(la().archive_read_new());
        if (!arc->reader) {
            return nullptr;
        }
        enableFormats(arc->reader.get(), kind);
        if (arc->input->attachTo(arc->reader.get()) != ARCHIVE_OK) {
            return nullptr;
        }
        arc->advance();
        if (!headerRead(arc->status) && arc->status != ARCHIVE_EOF) {
            return nullptr;
        }
        return arc;
    }
};

// The archive open for listing.
struct LibarchiveBackend::Listing
{
    int kind = 0;
    std::string path;
    std::unique_ptr<OpenedArchive> arc;
    std::unordered_set<std::string> seen; // paths delivered
    MemberCrcs crcs;
    bool ended = false;
    bool intact = true; // nothing but folders and hard links to delivered files was left out
};

namespace {

// The item of a header, unless the listing skips it: anything but a regular file (folders,
// links, devices), a hard link to an earlier member, a missing or unsafe path.
std::optional<ArchiveItem> itemOf(int kind, archive_entry* entry)
{
    if (la().archive_entry_filetype(entry) != AE_IFREG
        || la().archive_entry_hardlink(entry) != nullptr) {
        return std::nullopt;
    }
    const char* raw = la().archive_entry_pathname(entry);
    if (!raw || !*raw) {
        return std::nullopt;
    }
    ArchiveItem item;
    item.path = memberPathFromArchive(kind, raw);
    if (!isSafeMemberPath(item.path)) {
        return std::nullopt;
    }
    if (la().archive_entry_size_is_set(entry) && la().archive_entry_size(entry) > 0) {
        item.size = static_cast<uint64_t>(la().archive_entry_size(entry));
    }
    return item;
}

// Whether leaving out a header the listing does not deliver loses nothing of the archive's
// contents: a folder, or a hard link to a file already delivered.
bool skippedWithoutLoss(int kind, archive_entry* entry, const std::unordered_set<std::string>& seen)
{
    if (const char* target = la().archive_entry_hardlink(entry)) {
        return seen.count(memberPathFromArchive(kind, target)) != 0;
    }
    return la().archive_entry_filetype(entry) == AE_IFDIR;
}

bool recordsCrcs(int kind)
{
    return kind == kArchiveZip || kind == kArchiveRar || kind == kArchive7z;
}

// The CRCs the archive file records; none for kinds that record none.
MemberCrcs crcsOfFile(int kind, const std::string& path)
{
    if (recordsCrcs(kind)) {
        if (Result<std::unique_ptr<ArchiveInput>> file = ArchiveInput::openFile(path)) {
            return readMemberCrcs(kind, (*file)->fd());
        }
    }
    return {};
}

} // namespace

LibarchiveBackend::LibarchiveBackend()
    : m_copyBuffer(kCopyBlock)
{}

LibarchiveBackend::~LibarchiveBackend()
{
    unload();
}

void LibarchiveBackend::unload()
{
    closeArchive();
    clearAllCaches();
}

bool LibarchiveBackend::isLoaded() const
{
    return libarchive() != nullptr;
}

std::string LibarchiveBackend::loadError() const
{
    return libarchiveError();
}

std::unique_ptr<LibarchiveBackend::OpenedArchive>
LibarchiveBackend::openByKind(int kind, const std::string& path)
{
    if (!isTypeSupported(kind) || path.empty()) {
        return nullptr;
    }
    Result<std::unique_ptr<ArchiveInput>> file = ArchiveInput::openFile(path);
    if (!file) {
        return nullptr;
    }
    if (kind != kArchiveTar) {
        return OpenedArchive::open(std::move(*file), kind);
    }
    // A plain tar first; the same input is then read again for a compressed one.
    ArchiveInput& input = **file;
    auto plain = std::make_unique<OpenedArchive>();
    plain->reader.reset(la().archive_read_new());
    if (plain->reader) {
        enableFormats(plain->reader.get(), kArchiveTar);
        if (input.attachTo(plain->reader.get()) == ARCHIVE_OK) {
            plain->advance();
            if (headerRead(plain->status) || plain->status == ARCHIVE_EOF) {
                plain->input = std::move(*file);
                return plain;
            }
        }
    }
    plain.reset(); // frees the reader before the input is read again
    return openCompressedTar(path, input);
}

std::unique_ptr<LibarchiveBackend::OpenedArchive>
LibarchiveBackend::openCompressedTar(const std::string& path, ArchiveInput& file)
{
    auto cached = m_tarCache.find(path);
    if (cached == m_tarCache.end()) {
        ArchiveReader raw(la().archive_read_new());
        if (!raw) {
            return nullptr;
        }
        la().archive_read_support_filter_gzip(raw.get());
        la().archive_read_support_filter_bzip2(raw.get());
        la().archive_read_support_filter_xz(raw.get());
        la().archive_read_support_format_raw(raw.get());
        // The raw format takes any file: only a file that one of the three filters unpacks is
        // a compressed tar.
        if (file.attachTo(raw.get()) != ARCHIVE_OK || la().archive_filter_count(raw.get()) < 2
            || la().archive_filter_code(raw.get(), 0) == ARCHIVE_FILTER_NONE) {
            return nullptr;
        }
        archive_entry* entry = nullptr;
        if (!headerRead(la().archive_read_next_header(raw.get(), &entry))) {
            return nullptr;
        }
        ++m_tarUnpacks;
        MemberOutput out(0, memoryLimit());
        for (;;) {
            const la_ssize_t n =
                la().archive_read_data(raw.get(), m_copyBuffer.data(), m_copyBuffer.size());
            if (n == 0) {
                break;
            }
            if (n < 0 || !out.write(m_copyBuffer.data(), static_cast<size_t>(n))) {
                return nullptr;
            }
        }
        StoredBytes bytes = out.take();
        if (out.failed()) {
            return nullptr;
        }
        m_memoryInUse += bytes.memoryUsed();
        cached = m_tarCache.emplace(path, std::move(bytes)).first;
    }
    // A copy that is no tar stays cached: it is not unpacked again this run.
    std::unique_ptr<ArchiveInput> copy = ArchiveInput::overStored(cached->second);
    return copy ? OpenedArchive::open(std::move(copy), kArchiveTar) : nullptr;
}

bool LibarchiveBackend::canOpen(int kind, const std::string& path)
{
    ScopedCtypeLocale utf8(kNameLocale);
    return openByKind(kind, path) != nullptr;
}

bool LibarchiveBackend::openArchive(int kind, const std::string& path)
{
    closeArchive();
    ScopedCtypeLocale utf8(kNameLocale);
    std::unique_ptr<OpenedArchive> arc = openByKind(kind, path);
    if (!arc) {
        return false;
    }
    auto listing = std::make_unique<Listing>();
    listing->kind = kind;
    listing->path = path;
    listing->arc = std::move(arc);
    listing->crcs = crcsOfFile(kind, path);
    m_listing = std::move(listing);
    return true;
}

bool LibarchiveBackend::firstItem(ArchiveItem& item)
{
    if (!m_listing) {
        return false;
    }
    OpenedArchive& arc = *m_listing->arc;
    if (arc.delivered || m_listing->ended || !m_listing->seen.empty()) {
        // The listing has moved on: start it again from a new open.
        ScopedCtypeLocale utf8(kNameLocale);
        std::unique_ptr<OpenedArchive> again = openByKind(m_listing->kind, m_listing->path);
        if (!again) {
            closeArchive();
            return false;
        }
        m_listing->arc = std::move(again);
        m_listing->seen.clear();
        m_listing->ended = false;
        m_listing->intact = true;
    }
    return nextItem(item);
}

bool LibarchiveBackend::nextItem(ArchiveItem& item)
{
    if (!m_listing || m_listing->ended) {
        return false;
    }
    ScopedCtypeLocale utf8(kNameLocale);
    OpenedArchive& arc = *m_listing->arc;
    for (;;) {
        if (arc.delivered) {
            arc.advance();
        }
        arc.delivered = true;
        if (!headerRead(arc.status)) {
            m_listing->ended = true; // the end, or a damaged archive: what came before stands
            if (arc.status != ARCHIVE_EOF) {
                m_listing->intact = false;
            }
            return false;
        }
        std::optional<ArchiveItem> next = itemOf(m_listing->kind, arc.entry);
        if (!next) {
            if (!skippedWithoutLoss(m_listing->kind, arc.entry, m_listing->seen)) {
                m_listing->intact = false;
            }
            continue;
        }
        if (!m_listing->seen.insert(next->path).second) {
            m_listing->intact = false; // a later file of the same path
            continue;
        }
        if (m_listing->kind == kArchiveTar) {
            m_tarOffsets[m_listing->path].emplace(
                next->path, la().archive_read_header_position(arc.reader.get()));
        }
        if (std::optional<uint32_t> crc = m_listing->crcs.find(next->path, next->size)) {
            next->crc = *crc;
            next->crcValid = *crc != 0;
        }
        item = std::move(*next);
        return true;
    }
}

void LibarchiveBackend::closeArchive()
{
    m_listing.reset();
}

bool LibarchiveBackend::listingComplete() const
{
    return m_listing && m_listing->ended && m_listing->intact;
}

uint64_t LibarchiveBackend::memoryLimit() const
{
    return m_memoryInUse < m_memoryBudget ? m_memoryBudget - m_memoryInUse : 0;
}

bool LibarchiveBackend::extract(OpenedArchive& arc,
                                uint64_t listedSize,
                                std::optional<uint32_t> recordedCrc,
                                StoredBytes& out,
                                bool sizeFromListing)
{
    ++m_extractions;
    const bool sizeKnown = sizeFromListing || la().archive_entry_size_is_set(arc.entry) != 0;
    MemberOutput output(listedSize, memoryLimit());
    uint32_t crc = 0;
    for (;;) {
        const la_ssize_t n =
            la().archive_read_data(arc.reader.get(), m_copyBuffer.data(), m_copyBuffer.size());
        if (n == 0) {
            break;
        }
        // An error (a warning too: a bad CRC is one), or more data than listed: a member far
        // larger than its listing is not written out to the end.
        if (n < 0 || (sizeKnown && output.length() + static_cast<uint64_t>(n) > listedSize)
            || !output.write(m_copyBuffer.data(), static_cast<size_t>(n))) {
            return false;
        }
        if (recordedCrc) {
            crc = crc32Update(crc, m_copyBuffer.data(), static_cast<size_t>(n));
        }
    }
    // libarchive does not check every CRC it could (a stored RAR5 member's, for one): the
    // bytes must have the CRC the archive records.
    if ((sizeKnown && output.length() != listedSize) || (recordedCrc && crc != *recordedCrc)) {
        return false;
    }
    out = output.take();
    return !output.failed();
}

const MemberCrcs& LibarchiveBackend::recordedCrcs(int kind, const std::string& path)
{
    static const MemberCrcs kNone;
    if (!recordsCrcs(kind)) {
        return kNone;
    }
    auto known = m_crcCache.find(path);
    if (known == m_crcCache.end()) {
        known = m_crcCache.emplace(path, crcsOfFile(kind, path)).first;
    }
    return known->second;
}

// The forward-only reader of one 7z or cab archive and the members it decoded on the way.
struct LibarchiveBackend::SolidCursor
{
    int kind = 0;
    std::unique_ptr<OpenedArchive> arc; // null before the first read and after the end
    bool ended = false;
    uint64_t lastUse = 0;
    std::map<std::string, StoredBytes> members; // first file of each path, decoded
    std::unordered_set<std::string> failed;     // files that could not be decoded
};

size_t LibarchiveBackend::solidCacheSize() const
{
    size_t n = 0;
    for (const auto& [path, cursor] : m_solidCache) {
        n += cursor->members.size();
    }
    return n;
}

const StoredBytes* LibarchiveBackend::solidAdvance(const std::string& archivePath,
                                                   SolidCursor& cursor,
                                                   const std::string& wanted)
{
    if (cursor.ended) {
        return nullptr;
    }
    ScopedCtypeLocale utf8(kNameLocale);
    if (!cursor.arc) {
        cursor.arc = openByKind(cursor.kind, archivePath);
        if (!cursor.arc) {
            cursor.ended = true;
            return nullptr;
        }
    }
    OpenedArchive& arc = *cursor.arc;
    for (;;) {
        if (arc.delivered) {
            // libarchive 3.6 skips badly in these kinds: a member of a compressed CAB folder
            // after a skipped folder comes out wrong, and a 7z member after a skipped one of
            // its solid block fails. Reading what is left of an entry through instead keeps
            // the decoder in step (in a solid block a skip decodes it anyway).
            while (
                la().archive_read_data(arc.reader.get(), m_copyBuffer.data(), m_copyBuffer.size())
                > 0) {
            }
            arc.advance();
        }
        arc.delivered = true;
        if (!headerRead(arc.status)) {
            cursor.ended = true;
            cursor.arc.reset();
            return nullptr;
        }
        std::optional<ArchiveItem> item = itemOf(cursor.kind, arc.entry);
        if (!item || cursor.members.count(item->path) != 0
            || cursor.failed.count(item->path) != 0) {
            continue;
        }
        StoredBytes bytes;
        if (!extract(arc,
                     item->size,
                     recordedCrcs(cursor.kind, archivePath).find(item->path, item->size),
                     bytes)) {
            cursor.failed.insert(item->path);
            if (item->path == wanted) {
                return nullptr;
            }
            continue;
        }
        m_memoryInUse += bytes.memoryUsed();
        auto stored = cursor.members.emplace(item->path, std::move(bytes)).first;
        if (item->path == wanted) {
            return &stored->second;
        }
    }
}

std::unique_ptr<ByteReader> LibarchiveBackend::solidMemberReader(int kind,
                                                                 const std::string& archivePath,
                                                                 const std::string& memberPath)
{
    std::unique_ptr<SolidCursor>& slot = m_solidCache[archivePath];
    if (!slot) {
        slot = std::make_unique<SolidCursor>();
        slot->kind = kind;
    }
    SolidCursor& cursor = *slot;
    cursor.lastUse = ++m_solidUses;
    const std::string wanted = normalizeSeparators(memberPath);
    if (auto kept = cursor.members.find(wanted); kept != cursor.members.end()) {
        return kept->second.reader();
    }
    if (cursor.kind != kind || cursor.failed.count(wanted) != 0 || cursor.ended) {
        return nullptr;
    }
    if (!cursor.arc) {
        // Each open cursor holds a file and a decoder: past the limit, the one used longest
        // ago is read to its end and closed, so no archive is decoded twice.
        size_t open = 0;
        SolidCursor* oldest = nullptr;
        std::string oldestPath;
        for (auto& [path, other] : m_solidCache) {
            if (other->arc) {
                ++open;
                if (!oldest || other->lastUse < oldest->lastUse) {
                    oldest = other.get();
                    oldestPath = path;
                }
            }
        }
        if (open >= kMaxOpenSolidArchives && oldest) {
            solidAdvance(oldestPath, *oldest, std::string());
        }
    }
    const StoredBytes* bytes = solidAdvance(archivePath, cursor, wanted);
    return bytes ? bytes->reader() : nullptr;
}

std::unique_ptr<ByteReader> LibarchiveBackend::openMemberReader(int kind,
                                                                const std::string& archivePath,
                                                                const std::string& memberPath)
{
    if (!isTypeSupported(kind) || memberPath.empty()) {
        return nullptr;
    }
    if (kind == kArchiveCab || kind == kArchive7z) {
        return solidMemberReader(kind, archivePath, memberPath);
    }
    std::pair<std::string, std::string> key(archivePath, normalizeSeparators(memberPath));
    if (auto cached = m_memberCache.find(key); cached != m_memberCache.end()) {
        return cached->second.reader();
    }
    ScopedCtypeLocale utf8(kNameLocale);
    // A tar member whose header was passed before is read from there; any other member is
    // found by reading the headers from the start, noting where each file's header begins.
    std::unique_ptr<OpenedArchive> arc;
    std::unordered_map<std::string, int64_t>* offsets = nullptr;
    if (kind == kArchiveTar) {
        offsets = &m_tarOffsets[archivePath];
        if (auto known = offsets->find(key.second); known != offsets->end()) {
            arc = openTarAt(archivePath, known->second);
            std::optional<ArchiveItem> first =
                arc && headerRead(arc->status) ? itemOf(kind, arc->entry) : std::nullopt;
            if (!first || first->path != key.second) {
                arc.reset(); // the file is not what it was: read it from the start
                offsets->erase(known);
            }
        }
    }
    if (kind == kArchiveZip) {
        if (std::optional<StoredBytes> bytes = zipMemberAt(archivePath, key.second)) {
            m_memoryInUse += bytes->memoryUsed();
            auto stored = m_memberCache.emplace(std::move(key), std::move(*bytes)).first;
            return stored->second.reader();
        }
    }
    const bool fromStart = !arc;
    if (fromStart) {
        arc = openByKind(kind, archivePath);
    }
    if (!arc) {
        return nullptr;
    }
    for (;;) {
        if (arc->delivered) {
            arc->advance();
        }
        arc->delivered = true;
        ++m_memberHeaderReads;
        if (!headerRead(arc->status)) {
            return nullptr;
        }
        // The first listed item of that path is the member (the listing skips later ones).
        std::optional<ArchiveItem> item = itemOf(kind, arc->entry);
        if (item && offsets && fromStart) {
            offsets->emplace(item->path, la().archive_read_header_position(arc->reader.get()));
        }
        if (!item || item->path != key.second) {
            continue;
        }
        StoredBytes bytes;
        if (!extract(*arc,
                     item->size,
                     recordedCrcs(kind, archivePath).find(item->path, item->size),
                     bytes)) {
            return nullptr;
        }
        m_memoryInUse += bytes.memoryUsed();
        auto stored = m_memberCache.emplace(std::move(key), std::move(bytes)).first;
        return stored->second.reader();
    }
}

std::optional<StoredBytes> LibarchiveBackend::zipMemberAt(const std::string& path,
                                                          const std::string& member)
{
    const std::optional<MemberCrcs::Location> at = recordedCrcs(kArchiveZip, path).location(member);
    if (!at) {
        return std::nullopt;
    }
    Result<std::unique_ptr<ArchiveInput>> file = ArchiveInput::openFile(path);
    if (!file) {
        return std::nullopt;
    }
    (*file)->startAt(at->localHeader);
    auto arc = std::make_unique<OpenedArchive>();
    arc->input = std::move(*file);
    arc->reader.reset(la().archive_read_new());
    if (!arc->reader) {
        return std::nullopt;
    }
    // From a local header on, the zip is read as a stream: that header's member comes first.
    la().archive_read_support_format_zip_streamable(arc->reader.get());
    if (arc->input->attachTo(arc->reader.get()) != ARCHIVE_OK) {
        return std::nullopt;
    }
    arc->advance();
    arc->delivered = true;
    std::optional<ArchiveItem> item =
        headerRead(arc->status) ? itemOf(kArchiveZip, arc->entry) : std::nullopt;
    if (!item || item->path != member) {
        return std::nullopt;
    }
    // The central directory's size and CRC, which the listing gave too, must hold.
    StoredBytes bytes;
    if (!extract(*arc, at->size, at->crc, bytes, true) || bytes.length() != at->size) {
        return std::nullopt;
    }
    return bytes;
}

std::unique_ptr<LibarchiveBackend::OpenedArchive>
LibarchiveBackend::openTarAt(const std::string& path, int64_t offset)
{
    std::unique_ptr<ArchiveInput> input;
    if (auto cached = m_tarCache.find(path); cached != m_tarCache.end()) {
        input = ArchiveInput::overStored(cached->second); // a compressed tar's unpacked copy
    } else if (Result<std::unique_ptr<ArchiveInput>> file = ArchiveInput::openFile(path)) {
        input = std::move(*file);
    }
    if (!input || offset < 0) {
        return nullptr;
    }
    input->startAt(static_cast<uint64_t>(offset));
    return OpenedArchive::open(std::move(input), kArchiveTar);
}

void LibarchiveBackend::clearMemberCache()
{
    for (const auto& [key, bytes] : m_memberCache) {
        m_memoryInUse -= bytes.memoryUsed();
    }
    m_memberCache.clear();
}

void LibarchiveBackend::clearAllCaches()
{
    clearMemberCache();
    // A listing may be reading an unpacked tar.
    closeArchive();
    for (const auto& [path, bytes] : m_tarCache) {
        m_memoryInUse -= bytes.memoryUsed();
    }
    m_tarCache.clear();
    m_tarOffsets.clear();
    m_crcCache.clear();
    for (const auto& [path, cursor] : m_solidCache) {
        for (const auto& [member, bytes] : cursor->members) {
            m_memoryInUse -= bytes.memoryUsed();
        }
    }
    m_solidCache.clear();
}

bool LibarchiveBackend::memberCachedInFile(const std::string& archivePath,
                                           const std::string& memberPath) const
{
    auto cached = m_memberCache.find({archivePath, normalizeSeparators(memberPath)});
    return cached != m_memberCache.end() && cached->second.inFile();
}

} // namespace vesk
