#include "archive/SevenZipBackend.h"

#include "archive/ArchiveInput.h"
#include "archive/MemberNames.h"
#include "archive/SevenZipApi.h"
#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "base/Paths.h"
#include "base/ThreadLocale.h"
#include "model/FileEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <optional>

namespace vesk {

using namespace sevenzip;

namespace {

// The library turns legacy 8-bit names into text through the thread's locale. In the C locale
// every byte comes back as one code unit of the same value, so the name's bytes can be decoded
// here exactly as the libarchive backend decodes them.
constexpr CtypeLocale kNameLocale = CtypeLocale::C;

// How far into a file a handler looks for an archive behind a self-extracting stub.
constexpr uint64_t kStubWindow = 8u << 20;

// Reference counting and QueryInterface for the objects the library is handed. An object
// starts with one reference, its creator's, and deletes itself when the last one goes.
template <typename Interface> class ComObject : public Interface
{
public:
    HResult queryInterface(const Guid* iid, void** object) override
    {
        if (object == nullptr) {
            return kInvalidArgument;
        }
        if (iid != nullptr && (*iid == kIUnknownId || answers(*iid))) {
            addRef();
            *object = this;
            return kOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return m_references.fetch_add(1) + 1; }
    uint32_t release() override
    {
        const uint32_t left = m_references.fetch_sub(1) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    // Whether the object implements the interface `iid` (besides IUnknown).
    virtual bool answers(const Guid& iid) const = 0;

private:
    std::atomic<uint32_t> m_references{1};
};

// An archive for the library to read, from an input the creator keeps while the stream exists:
// a file (read with pread, so the descriptor's position does not matter) or bytes in memory.
class InStream final : public ComObject<IInStream>
{
public:
    explicit InStream(const ArchiveInput& input)
        : m_fd(input.fd())
        , m_data(input.memory())
        , m_length(input.length())
    {}

    HResult read(void* data, uint32_t size, uint32_t* processed) override
    {
        if (processed) {
            *processed = 0;
        }
        if (m_position >= m_length || size == 0) {
            return kOk;
        }
        const uint64_t wanted = std::min<uint64_t>(size, m_length - m_position);
        uint64_t got = 0;
        if (m_fd < 0) {
            std::memcpy(data, m_data + m_position, wanted);
            got = wanted;
        } else {
            while (got < wanted) {
                const ssize_t n = ::pread(m_fd,
                                          static_cast<char*>(data) + got,
                                          wanted - got,
                                          static_cast<off_t>(m_position + got));
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0) {
                    return kFail;
                }
                if (n == 0) {
                    break; // the file became shorter
                }
                got += static_cast<uint64_t>(n);
            }
        }
        m_position += got;
        if (processed) {
            *processed = static_cast<uint32_t>(got);
        }
        return kOk;
    }

    HResult seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override
    {
        int64_t base = 0;
        switch (origin) {
        case 0:
            break;
        case 1:
            base = static_cast<int64_t>(m_position);
            break;
        case 2:
            base = static_cast<int64_t>(m_length);
            break;
        default:
            return kInvalidArgument;
        }
        int64_t target = 0;
        if (__builtin_add_overflow(base, offset, &target) || target < 0) {
            return kInvalidArgument;
        }
        m_position = static_cast<uint64_t>(target);
        if (newPosition) {
            *newPosition = m_position;
        }
        return kOk;
    }

private:
    bool answers(const Guid& iid) const override
    {
        return iid == kIInStreamId || iid == kISequentialInStreamId;
    }

    int m_fd = -1;
    const uint8_t* m_data = nullptr;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
};

// Where the library writes one extracted member: the member output, with its CRC-32 taken on
// the way. More bytes than the listed size are refused, so a member far larger than its
// listing is not written out to the end.
class OutStream final : public ComObject<ISequentialOutStream>
{
public:
    OutStream(std::optional<uint64_t> listedSize, uint64_t memoryLimit)
        : m_output(listedSize.value_or(0), memoryLimit)
        , m_listedSize(listedSize)
    {}

    HResult write(const void* data, uint32_t size, uint32_t* processed) override
    {
        if (processed) {
            *processed = 0;
        }
        if (m_listedSize && m_output.length() + size > *m_listedSize) {
            m_failed = true;
            return kFail;
        }
        if (!m_output.write(data, size)) {
            m_failed = true;
            return kFail;
        }
        m_crc = crc32Update(m_crc, data, size);
        if (processed) {
            *processed = size;
        }
        return kOk;
    }

    bool failed() const { return m_failed || m_output.failed(); }
    uint64_t length() const { return m_output.length(); }
    uint32_t crc() const { return m_crc; }
    StoredBytes take() { return m_output.take(); }

private:
    bool answers(const Guid& iid) const override { return iid == kISequentialOutStreamId; }

    MemberOutput m_output;
    std::optional<uint64_t> m_listedSize;
    uint32_t m_crc = 0;
    bool m_failed = false;
};

// What the listing says of a member to be extracted, to check the extracted bytes against.
struct Expected
{
    std::optional<uint64_t> size;
    std::optional<uint32_t> crc;
};

// Hands the library an out-stream for each wanted member, and each member that extracted
// without a fault to `keep`. Every other item (one the caller does not want, or one a solid
// block decodes on the way) gets no stream. The outcome the library reports after a wanted
// item's stream belongs to that item; a failed write fails it too.
class ExtractCallback final : public ComObject<IArchiveExtractCallback>
{
public:
    using Keep = std::function<void(uint32_t index, StoredBytes bytes)>;

    ExtractCallback(const std::map<uint32_t, Expected>& wanted,
                    std::function<uint64_t()> memoryLimit,
                    Keep keep)
        : m_wanted(wanted)
        , m_memoryLimit(std::move(memoryLimit))
        , m_keep(std::move(keep))
    {}

    HResult setTotal(uint64_t) override { return kOk; }
    HResult setCompleted(const uint64_t*) override { return kOk; }

    HResult getStream(uint32_t index, ISequentialOutStream** stream, int32_t askMode) override
    {
        if (stream == nullptr) {
            return kInvalidArgument;
        }
        *stream = nullptr;
        m_current.reset();
        auto wanted = m_wanted.find(index);
        if (askMode != kAskExtract || wanted == m_wanted.end()) {
            return kOk;
        }
        m_current.emplace(
            index, wanted->second, new OutStream(wanted->second.size, m_memoryLimit()));
        m_current->stream->addRef(); // the library's reference
        *stream = m_current->stream.get();
        return kOk;
    }

    HResult prepareOperation(int32_t) override { return kOk; }

    HResult setOperationResult(int32_t result) override
    {
        if (!m_current) {
            return kOk;
        }
        Current item = std::move(*m_current);
        m_current.reset();
        OutStream& out = *item.stream;
        const bool whole = !item.expected.size || out.length() == *item.expected.size;
        const bool crcMatches = !item.expected.crc || out.crc() == *item.expected.crc;
        if (result == kResultOk && !out.failed() && whole && crcMatches) {
            StoredBytes bytes = out.take();
            if (!out.failed()) {
                m_keep(item.index, std::move(bytes));
            }
        }
        return kOk;
    }

private:
    bool answers(const Guid& iid) const override
    {
        return iid == kIArchiveExtractCallbackId || iid == kIProgressId;
    }

    struct Current
    {
        Current(uint32_t i, const Expected& e, OutStream* s)
            : index(i)
            , expected(e)
            , stream(s)
        {}
        uint32_t index;
        Expected expected;
        ComPtr<OutStream> stream;
    };

    const std::map<uint32_t, Expected>& m_wanted;
    std::function<uint64_t()> m_memoryLimit;
    Keep m_keep;
    std::optional<Current> m_current;
};

// The handlers that may open an archive of `kind`, in the order they are tried.
std::vector<Handler> handlersOf(int kind)
{
    switch (kind) {
    case kArchiveLzh:
        return {Handler::Lzh};
    case kArchiveZip:
        return {Handler::Zip};
    case kArchiveRar:
        return {Handler::Rar, Handler::Rar5};
    case kArchiveCab:
        return {Handler::Cab};
    case kArchiveTar:
        return {Handler::Tar};
    case kArchive7z:
        return {Handler::SevenZip};
    default:
        return {};
    }
}

bool statesCrc32(int kind)
{
    return kind == kArchiveZip || kind == kArchiveRar || kind == kArchive7z;
}

std::optional<uint64_t> numberProperty(IInArchive& handler, uint32_t index, uint32_t id)
{
    PropVariant value;
    uint64_t number = 0;
    if (handler.property(index, id, &value) == kOk && value.number(number)) {
        return number;
    }
    return std::nullopt;
}

bool boolProperty(IInArchive& handler, uint32_t index, uint32_t id)
{
    PropVariant value;
    return handler.property(index, id, &value) == kOk && value.isTrue();
}

// A string property's UTF-16 code units; empty when there is none.
std::wstring unitsProperty(IInArchive& handler, uint32_t index, uint32_t id)
{
    PropVariant value;
    if (handler.property(index, id, &value) != kOk) {
        return {};
    }
    size_t count = 0;
    const wchar_t* units = value.bstrUnits(count);
    return units ? std::wstring(units, count) : std::wstring();
}

bool isCp932LeadByte(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The name's text as UTF-8, with the bytes the library could not decode put back: names it
// reads as UTF-8 (tar, zip with the UTF-8 flag) come with each undecodable byte b as the
// private-use unit U+EF00 + b.
std::string unitsToBytes(const std::wstring& units)
{
    std::string out;
    std::wstring run;
    auto flush = [&] {
        out += utf8FromUnits(run.data(), run.size());
        run.clear();
    };
    for (wchar_t unit : units) {
        const uint32_t value = static_cast<uint32_t>(unit);
        if (value >= 0xEF80 && value <= 0xEFFF) {
            flush();
            out += static_cast<char>(value & 0xFF);
        } else {
            run += unit;
        }
    }
    flush();
    return out;
}

// The member path of a name the library gives, made as the libarchive backend makes it from
// the name's bytes.
// - 7z and RAR5 store Unicode names, and the tar handler decodes UTF-8 with the escapes above:
//   the text, with the escaped bytes, is the name.
// - Legacy 8-bit names (zip without the UTF-8 flag, RAR4, cab, lzh) come one unit per byte
//   (see kNameLocale). A name of these kinds whose units are all at most 0xFF is taken as
//   bytes: valid UTF-8 stays, and code page 932 is decoded, after the library's change of "\"
//   into "/" is undone where "\" was the second byte of a character. A name that is neither
//   was a Unicode name holding only Latin-1 letters (as "café" in a zip with the UTF-8 flag):
//   its units are the text.
std::string memberName(int kind, Handler handler, const std::wstring& units)
{
    const bool legacyKind = handler == Handler::Zip || handler == Handler::Rar
                            || handler == Handler::Cab || handler == Handler::Lzh;
    const bool byteUnits = std::all_of(units.begin(), units.end(), [](wchar_t unit) {
        return static_cast<uint32_t>(unit) <= 0xFF;
    });
    if (!legacyKind || !byteUnits) {
        return memberPathFromArchive(kind, unitsToBytes(units));
    }
    std::string raw;
    raw.reserve(units.size());
    for (wchar_t unit : units) {
        raw += static_cast<char>(static_cast<uint8_t>(unit));
    }
    if (isValidUtf8(raw)) {
        return memberPathFromArchive(kind, raw);
    }
    for (size_t i = 0; i + 1 < raw.size(); ++i) {
        if (isCp932LeadByte(static_cast<uint8_t>(raw[i]))) {
            if (raw[i + 1] == '/') {
                raw[i + 1] = '\\';
            }
            ++i;
        }
    }
    std::string decoded = memberPathFromArchive(kind, raw);
    if (isValidUtf8(decoded)) {
        return decoded;
    }
    return normalizeSeparators(utf8FromUnits(units.data(), units.size()));
}

// Whether the item is a symbolic link, by its attributes or its link target.
bool isSymbolicLink(IInArchive& handler, uint32_t index)
{
    if (!unitsProperty(handler, index, kpidSymLink).empty()) {
        return true;
    }
    if (std::optional<uint64_t> mode = numberProperty(handler, index, kpidPosixAttrib)) {
        return (*mode & S_IFMT) == S_IFLNK;
    }
    if (std::optional<uint64_t> attributes = numberProperty(handler, index, kpidAttrib)) {
        // The high half holds the Unix mode when the low half's 0x8000 bit says so.
        constexpr uint64_t kUnixExtension = 0x8000;
        if ((*attributes & kUnixExtension) != 0) {
            return ((*attributes >> 16) & S_IFMT) == S_IFLNK;
        }
    }
    return false;
}

} // namespace

// An archive open in the library, with its listing.
struct SevenZipBackend::OpenedArchive
{
    struct Entry
    {
        uint32_t index = 0;
        ArchiveItem item;
        Expected expected;
    };

    OpenedArchive(int archiveKind, std::unique_ptr<ArchiveInput> input)
        : kind(archiveKind)
        , file(std::move(input))
        , stream(new InStream(*file))
    {}
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    int kind = 0;
    Handler format = Handler::Zip;      // the handler that opened the archive
    std::unique_ptr<ArchiveInput> file; // what the stream reads
    ComPtr<InStream> stream;
    ComPtr<IInArchive> handler;
    std::vector<Entry> entries; // the files delivered, in the archive's order
    std::map<std::string, size_t> byPath;
    bool intact = true; // nothing but folders and hard links to delivered files was left out

    ~OpenedArchive()
    {
        if (handler) {
            handler->close(); // releases the handler's reference to the stream
        }
        handler.reset();
        stream.reset();
    }

    const Entry* find(const std::string& path) const
    {
        auto found = byPath.find(path);
        return found == byPath.end() ? nullptr : &entries[found->second];
    }

    // Reads the listing: the rules of the libarchive backend's (see the header).
    void list()
    {
        uint32_t count = 0;
        if (handler->numberOfItems(&count) != kOk) {
            intact = false;
            return;
        }
        {
            PropVariant errors;
            PropVariant warnings;
            uint64_t flags = 0;
            if ((handler->archiveProperty(kpidErrorFlags, &errors) == kOk && errors.number(flags)
                 && flags != 0)
                || (handler->archiveProperty(kpidWarningFlags, &warnings) == kOk
                    && warnings.number(flags) && flags != 0)) {
                intact = false;
            }
        }
        std::vector<std::string> hardLinkTargets;
        for (uint32_t index = 0; index < count; ++index) {
            IInArchive& h = *handler;
            const std::wstring units = unitsProperty(h, index, kpidPath);
            const std::string path = memberName(kind, format, units);
            if (boolProperty(h, index, kpidIsDir)) {
                // An lzh symbolic link is listed as a folder named "name|target".
                if (kind == kArchiveLzh && path.find('|') != std::string::npos) {
                    intact = false;
                }
                continue;
            }
            const std::wstring hardLink = unitsProperty(h, index, kpidHardLink);
            if (!hardLink.empty()) {
                hardLinkTargets.push_back(memberName(kind, format, hardLink));
                continue;
            }
            if (boolProperty(h, index, kpidIsAltStream) || boolProperty(h, index, kpidIsAnti)
                || isSymbolicLink(h, index) || path.empty() || !isSafeMemberPath(path)) {
                intact = false;
                continue;
            }
            if (byPath.count(path) != 0) {
                intact = false; // a later file of the same path
                continue;
            }
            Entry entry;
            entry.index = index;
            entry.item.path = path;
            entry.expected.size = numberProperty(h, index, kpidSize);
            entry.item.size = entry.expected.size.value_or(0);
            if (statesCrc32(kind)) {
                if (std::optional<uint64_t> crc = numberProperty(h, index, kpidCrc)) {
                    entry.expected.crc = static_cast<uint32_t>(*crc);
                    entry.item.crc = static_cast<uint32_t>(*crc);
                    entry.item.crcValid = entry.item.crc != 0;
                }
            }
            byPath.emplace(path, entries.size());
            entries.push_back(std::move(entry));
        }
        for (const std::string& target : hardLinkTargets) {
            if (byPath.count(target) == 0) {
                intact = false;
            }
        }
    }
};

namespace {

// Opens `stream` with the first of `handlers` that takes it, and tells which in `opened`; null
// when none does.
ComPtr<IInArchive> openWith(const SevenZipApi& api,
                            const std::vector<Handler>& handlers,
                            InStream& stream,
                            uint64_t stubWindow,
                            Handler& opened)
{
    for (Handler format : handlers) {
        ComPtr<IInArchive> handler = createHandler(api, format);
        if (!handler) {
            continue;
        }
        uint64_t rewound = 0;
        if (stream.seek(0, 0, &rewound) != kOk) {
            return {};
        }
        if (handler->open(&stream, &stubWindow, nullptr) == kOk) {
            opened = format;
            return handler;
        }
        handler->close();
    }
    return {};
}

} // namespace

SevenZipBackend::SevenZipBackend(std::string libraryPath)
    : m_libraryPath(libraryPath.empty() ? std::string(kSevenZipLibraryPath)
                                        : std::move(libraryPath))
{}

SevenZipBackend::~SevenZipBackend()
{
    unload();
}

const SevenZipApi* SevenZipBackend::api() const
{
    return sevenZip(m_libraryPath);
}

void SevenZipBackend::unload()
{
    closeArchive();
    clearAllCaches();
}

bool SevenZipBackend::isLoaded() const
{
    return api() != nullptr;
}

std::string SevenZipBackend::loadError() const
{
    return sevenZipError(m_libraryPath);
}

uint64_t SevenZipBackend::memoryLimit() const
{
    return m_memoryInUse < m_memoryBudget ? m_memoryBudget - m_memoryInUse : 0;
}

std::unique_ptr<SevenZipBackend::OpenedArchive> SevenZipBackend::openByKind(int kind,
                                                                            const std::string& path)
{
    if (!isTypeSupported(kind) || path.empty()) {
        return nullptr;
    }
    Result<std::unique_ptr<ArchiveInput>> file = ArchiveInput::openFile(path);
    if (!file) {
        return nullptr;
    }
    auto arc = std::make_unique<OpenedArchive>(kind, std::move(*file));
    ScopedCtypeLocale names(kNameLocale);
    const uint64_t window = kind == kArchiveTar ? 0 : kStubWindow;
    arc->handler = openWith(*api(), handlersOf(kind), *arc->stream, window, arc->format);
    if (!arc->handler) {
        if (kind != kArchiveTar) {
            return nullptr;
        }
        arc.reset();
        return openCompressedTar(path);
    }
    arc->list();
    return arc;
}

std::unique_ptr<SevenZipBackend::OpenedArchive>
SevenZipBackend::openCompressedTar(const std::string& path)
{
    auto cached = m_tarCache.find(path);
    if (cached == m_tarCache.end()) {
        Result<std::unique_ptr<ArchiveInput>> file = ArchiveInput::openFile(path);
        if (!file) {
            return nullptr;
        }
        OpenedArchive packed(kArchiveTar, std::move(*file));
        packed.handler = openWith(
            *api(), {Handler::GZip, Handler::BZip2, Handler::Xz}, *packed.stream, 0, packed.format);
        if (!packed.handler) {
            return nullptr;
        }
        // The stream's size as the compressed file states it is not to be trusted (gzip keeps
        // only the last member's, modulo 4 GiB): the unpacked bytes are taken as they come.
        ++m_tarUnpacks;
        std::optional<StoredBytes> unpacked;
        std::map<uint32_t, Expected> wanted{{0, Expected{}}};
        ComPtr<ExtractCallback> callback(new ExtractCallback(
            wanted,
            [this] { return memoryLimit(); },
            [&unpacked](uint32_t, StoredBytes bytes) { unpacked.emplace(std::move(bytes)); }));
        const uint32_t first = 0;
        ++m_extractions;
        if (packed.handler->extract(&first, 1, 0, callback.get()) != kOk || !unpacked) {
            return nullptr;
        }
        m_memoryInUse += unpacked->memoryUsed();
        cached = m_tarCache.emplace(path, std::move(*unpacked)).first;
    }
    // A copy that is no tar stays cached: it is not unpacked again this run.
    std::unique_ptr<ArchiveInput> copy = ArchiveInput::overStored(cached->second);
    if (!copy) {
        return nullptr;
    }
    auto arc = std::make_unique<OpenedArchive>(kArchiveTar, std::move(copy));
    ScopedCtypeLocale names(kNameLocale);
    arc->handler = openWith(*api(), {Handler::Tar}, *arc->stream, 0, arc->format);
    if (!arc->handler) {
        return nullptr;
    }
    arc->list();
    return arc;
}

bool SevenZipBackend::canOpen(int kind, const std::string& path)
{
    return openByKind(kind, path) != nullptr;
}

bool SevenZipBackend::openArchive(int kind, const std::string& path)
{
    closeArchive();
    m_listing = openByKind(kind, path);
    m_nextItem = 0;
    m_listingEnded = false;
    return m_listing != nullptr;
}

bool SevenZipBackend::firstItem(ArchiveItem& item)
{
    if (!m_listing) {
        return false;
    }
    m_nextItem = 0;
    m_listingEnded = false;
    return nextItem(item);
}

bool SevenZipBackend::nextItem(ArchiveItem& item)
{
    if (!m_listing || m_listingEnded) {
        return false;
    }
    if (m_nextItem >= m_listing->entries.size()) {
        m_listingEnded = true;
        return false;
    }
    item = m_listing->entries[m_nextItem++].item;
    return true;
}

void SevenZipBackend::closeArchive()
{
    m_listing.reset();
    m_listingEnded = false;
}

bool SevenZipBackend::listingComplete() const
{
    return m_listing && m_listingEnded && m_listing->intact;
}

void SevenZipBackend::extract(OpenedArchive& arc,
                              const std::vector<size_t>& positions,
                              const std::function<void(size_t position, StoredBytes bytes)>& keep)
{
    std::map<uint32_t, Expected> wanted;
    std::map<uint32_t, size_t> positionOf;
    for (size_t position : positions) {
        const OpenedArchive::Entry& entry = arc.entries[position];
        wanted.emplace(entry.index, entry.expected);
        positionOf.emplace(entry.index, position);
    }
    std::vector<uint32_t> indices; // ascending, as the library wants them
    indices.reserve(wanted.size());
    for (const auto& [index, expected] : wanted) {
        indices.push_back(index);
    }
    ComPtr<ExtractCallback> callback(new ExtractCallback(
        wanted,
        [this] { return memoryLimit(); },
        [&](uint32_t index, StoredBytes bytes) { keep(positionOf.at(index), std::move(bytes)); }));
    ++m_extractions;
    // The outcome of each member is the callback's: Extract itself succeeds when a member fails.
    (void)arc.handler->extract(
        indices.data(), static_cast<uint32_t>(indices.size()), 0, callback.get());
}

std::unique_ptr<ByteReader> SevenZipBackend::solidMemberReader(int kind,
                                                               const std::string& archivePath,
                                                               const std::string& memberPath)
{
    auto known = m_solidCache.find(archivePath);
    if (known == m_solidCache.end()) {
        // The first member asked for decodes the whole archive, keeping each file's bytes.
        SolidArchive solid;
        solid.kind = kind;
        if (std::unique_ptr<OpenedArchive> arc = openByKind(kind, archivePath)) {
            std::vector<size_t> all(arc->entries.size());
            std::iota(all.begin(), all.end(), size_t{0});
            extract(*arc, all, [&](size_t position, StoredBytes bytes) {
                m_memoryInUse += bytes.memoryUsed();
                solid.members.emplace(arc->entries[position].item.path, std::move(bytes));
            });
        }
        known = m_solidCache.emplace(archivePath, std::move(solid)).first;
    }
    if (known->second.kind != kind) {
        return nullptr;
    }
    auto member = known->second.members.find(normalizeSeparators(memberPath));
    return member == known->second.members.end() ? nullptr : member->second.reader();
}

std::unique_ptr<ByteReader> SevenZipBackend::openMemberReader(int kind,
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
    OpenedArchive* arc = openForExtraction(kind, archivePath);
    if (!arc) {
        return nullptr;
    }
    const OpenedArchive::Entry* entry = arc->find(key.second);
    if (!entry) {
        return nullptr;
    }
    std::optional<StoredBytes> extracted;
    const auto position = static_cast<size_t>(entry - arc->entries.data());
    extract(*arc, {position}, [&extracted](size_t, StoredBytes bytes) {
        extracted.emplace(std::move(bytes));
    });
    if (!extracted) {
        return nullptr;
    }
    m_memoryInUse += extracted->memoryUsed();
    auto stored = m_memberCache.emplace(std::move(key), std::move(*extracted)).first;
    return stored->second.reader();
}

SevenZipBackend::OpenedArchive* SevenZipBackend::openForExtraction(int kind,
                                                                   const std::string& path)
{
    for (auto open = m_openArchives.begin(); open != m_openArchives.end(); ++open) {
        if (open->first == path && open->second->kind == kind) {
            m_openArchives.splice(m_openArchives.begin(), m_openArchives, open);
            return m_openArchives.front().second.get();
        }
    }
    std::unique_ptr<OpenedArchive> arc = openByKind(kind, path);
    ++m_extractionOpens;
    if (!arc) {
        return nullptr;
    }
    if (m_openArchives.size() >= kMaxOpenArchives) {
        m_openArchives.pop_back();
    }
    m_openArchives.emplace_front(path, std::move(arc));
    return m_openArchives.front().second.get();
}

void SevenZipBackend::clearMemberCache()
{
    for (const auto& [key, bytes] : m_memberCache) {
        m_memoryInUse -= bytes.memoryUsed();
    }
    m_memberCache.clear();
}

void SevenZipBackend::clearAllCaches()
{
    clearMemberCache();
    m_openArchives.clear(); // before the tar cache, whose bytes they may read
    // A listing may be reading an unpacked tar.
    closeArchive();
    for (const auto& [path, bytes] : m_tarCache) {
        m_memoryInUse -= bytes.memoryUsed();
    }
    m_tarCache.clear();
    for (const auto& [path, solid] : m_solidCache) {
        for (const auto& [member, bytes] : solid.members) {
            m_memoryInUse -= bytes.memoryUsed();
        }
    }
    m_solidCache.clear();
}

} // namespace vesk
