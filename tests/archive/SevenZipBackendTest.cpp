#include "archive/SevenZipBackend.h"

#include "archive/LibarchiveBackend.h"
#include "base/ByteReader.h"
#include "model/FileEntry.h"
#include "tests/archive/ArchiveTestUtil.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace vesk::test {
namespace {

#define REQUIRE_SEVEN_ZIP()                                                                        \
    do {                                                                                           \
        if (SevenZipBackend probe; !probe.isLoaded()) {                                            \
            GTEST_SKIP() << probe.loadError();                                                     \
        }                                                                                          \
    } while (0)

// The kind the scanner gives a fixture by its name; -1 for self-extracting candidates.
int kindOfName(const std::string& name)
{
    const std::string ext = std::filesystem::path(name).extension().string();
    if (ext == ".lzh") {
        return kArchiveLzh;
    }
    if (ext == ".zip") {
        return kArchiveZip;
    }
    if (ext == ".rar") {
        return kArchiveRar;
    }
    if (ext == ".cab") {
        return kArchiveCab;
    }
    if (ext == ".7z") {
        return kArchive7z;
    }
    if (ext == ".tar" || ext == ".gz" || ext == ".tgz" || ext == ".bz2" || ext == ".tbz"
        || ext == ".tbz2" || ext == ".xz" || ext == ".txz") {
        return kArchiveTar;
    }
    return -1;
}

struct Listed
{
    bool opened = false;
    bool complete = false;
    std::map<std::string, ArchiveItem> items;
    std::map<std::string, std::optional<std::string>> bytes; // nullopt: does not extract
};

Listed listAndExtract(IArchiveBackend& backend, int kind, const std::string& path)
{
    Listed out;
    out.opened = backend.openArchive(kind, path);
    if (!out.opened) {
        return out;
    }
    ArchiveItem item;
    for (bool more = backend.firstItem(item); more; more = backend.nextItem(item)) {
        out.items.emplace(item.path, item);
    }
    out.complete = backend.listingComplete();
    backend.closeArchive();
    for (const auto& [path2, listed] : out.items) {
        out.bytes[path2] = memberBytes(backend, kind, path, path2);
    }
    backend.clearAllCaches();
    return out;
}

// What the two backends disagree on, one line per difference.
std::vector<std::string> differences(const Listed& a, const Listed& b)
{
    std::vector<std::string> found;
    if (a.opened != b.opened) {
        return {std::string("opens: ") + (a.opened ? "libarchive only" : "7-Zip only")};
    }
    if (a.complete != b.complete) {
        found.push_back(std::string("complete: ")
                        + (a.complete ? "libarchive only" : "7-Zip only"));
    }
    for (const auto& [path, item] : a.items) {
        auto other = b.items.find(path);
        if (other == b.items.end()) {
            found.push_back(path + ": libarchive only");
            continue;
        }
        if (item.size != other->second.size) {
            found.push_back(path + ": size");
        }
        if (item.crcValid && other->second.crcValid && item.crc != other->second.crc) {
            found.push_back(path + ": CRC");
        } else if (item.crcValid != other->second.crcValid) {
            found.push_back(path + ": CRC stated by " + (item.crcValid ? "libarchive" : "7-Zip"));
        }
        const auto& mine = a.bytes.at(path);
        const auto& theirs = b.bytes.at(path);
        if (mine.has_value() != theirs.has_value()) {
            found.push_back(path + ": extracts with " + (mine ? "libarchive" : "7-Zip") + " only");
        } else if (mine && *mine != *theirs) {
            found.push_back(path + ": bytes");
        }
    }
    for (const auto& [path, item] : b.items) {
        if (a.items.count(path) == 0) {
            found.push_back(path + ": 7-Zip only");
        }
    }
    return found;
}

// Where the backends are known to differ, and why. Everything else must be the same.
const std::map<std::string, std::vector<std::string>> kKnownDifferences = {
    // The 7-Zip library reads no header level 3.
    {"lzh-lv3.lzh", {"opens: libarchive only"}},
    // The 7-Zip library ignores the lzh extension that holds Unicode names.
    {"lzh-utf16.lzh",
     {"ÜÖÄüöä/äöüÄÖÜ.txt: libarchive only",
      "ÜÖÄüöä/テスト.txt: libarchive only",
      "äöüÄÖÜ.txt: libarchive only",
      "テスト/äöüÄÖÜ.txt: libarchive only",
      "______.txt: 7-Zip only",
      "______/______.txt: 7-Zip only",
      "______/テスト.txt: 7-Zip only",
      "テスト/______.txt: 7-Zip only"}},
    // Without the central directory the libarchive backend has no CRCs; 7-Zip states the
    // local headers'.
    {"own-zip-truncated.zip",
     {"hello.txt: CRC stated by 7-Zip",
      "sub/data.bin: CRC stated by 7-Zip",
      "日本語.txt: CRC stated by 7-Zip"}},
    // Debian's 7-Zip library has no RAR decoders: only stored members extract.
    {"rar4-compressed.rar",
     {"LibarchiveAddingTest.html: extracts with libarchive only",
      "testdir/LibarchiveAddingTest.html: extracts with libarchive only",
      "testdir/test.txt: extracts with libarchive only"}},
    {"sfx-rar4.exe as kind 2", {"testshortcut.lnk: extracts with libarchive only"}},
    {"rar4-unicode.rar", {"abcdefghijklmnopqrsテスト.txt: extracts with libarchive only"}},
    {"rar5-multi.rar",
     {"test1.bin: extracts with libarchive only",
      "test2.bin: extracts with libarchive only",
      "test3.bin: extracts with libarchive only",
      "test4.bin: extracts with libarchive only"}},
    {"rar5-solid.rar",
     {"test.bin: extracts with libarchive only",
      "test1.bin: extracts with libarchive only",
      "test2.bin: extracts with libarchive only",
      "test3.bin: extracts with libarchive only",
      "test4.bin: extracts with libarchive only",
      "test5.bin: extracts with libarchive only",
      "test6.bin: extracts with libarchive only"}},
    // 7-Zip reports the garbage after the gzip stream as an error: the tar is not opened.
    {"tgz-trailing-garbage.tgz", {"opens: libarchive only"}},
    // file1's local and central headers disagree (7-Zip fails it); file2's CRC is wrong, and
    // the libarchive backend, whose header reader gives up on the archive, states none.
    {"zip-badcrc.zip", {"file1: extracts with libarchive only", "file2: CRC stated by 7-Zip"}},
    // A 62-byte broken zip: libarchive lists a bogus entry that does not extract.
    {"zip-malformed.zip", {"opens: libarchive only"}},
    // libarchive 3.6 does not find a 7z behind this stub.
    {"sfx-7z-modified.exe as kind 5", {"opens: 7-Zip only"}},
};

// Every fixture is listed and extracted by both backends: the same member paths, sizes, CRCs
// and bytes, the same completeness, except the differences listed above.
TEST(SevenZipBackendTest, AgreesWithLibarchiveOnEveryFixture)
{
    REQUIRE_FIXTURES();
    REQUIRE_SEVEN_ZIP();
    ScopedTmpdir tmp;
    LibarchiveBackend libarchive;
    SevenZipBackend sevenZip;
    std::map<std::string, std::vector<std::string>> found;
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixture(""))) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.path().extension() == ".md") {
            continue;
        }
        std::vector<std::pair<std::string, int>> cases;
        if (const int byName = kindOfName(name); byName >= 0) {
            cases.emplace_back(name, byName);
        } else {
            for (int kind = 0; kind < kArchiveKindCount; ++kind) {
                if (libarchive.canOpen(kind, entry.path())
                    || sevenZip.canOpen(kind, entry.path())) {
                    cases.emplace_back(name + " as kind " + std::to_string(kind), kind);
                }
            }
        }
        for (const auto& [label, kind] : cases) {
            std::vector<std::string> lines =
                differences(listAndExtract(libarchive, kind, entry.path()),
                            listAndExtract(sevenZip, kind, entry.path()));
            ++compared;
            if (!lines.empty()) {
                std::sort(lines.begin(), lines.end());
                found[label] = lines;
            }
        }
    }
    EXPECT_GE(compared, 60u);
    std::set<std::string> labels;
    for (const auto& [label, lines] : found) {
        labels.insert(label);
    }
    for (const auto& [label, lines] : kKnownDifferences) {
        labels.insert(label);
    }
    for (const std::string& label : labels) {
        std::vector<std::string> known;
        if (auto k = kKnownDifferences.find(label); k != kKnownDifferences.end()) {
            known = k->second;
            std::sort(known.begin(), known.end());
        }
        EXPECT_EQ(found[label], known) << label;
    }
    EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
}

// Names the libarchive backend reads as bytes and the 7-Zip library decodes come out the same:
// Unicode names with only Latin-1 letters, and undecodable bytes in a tar.
TEST(SevenZipBackendTest, NamesAgreeWithLibarchiveOnWrittenArchives)
{
    REQUIRE_SEVEN_ZIP();
    ScopedTmpdir tmp;
    TempTree tree;
    struct Case
    {
        const char* file;
        const char* format;
        const char* filter;
        int kind;
        std::string name;
    };
    const Case cases[] = {
        {"latin.zip", "zip", "", kArchiveZip, "café/Müller.txt"},
        {"latin.7z", "7zip", "", kArchive7z, "café/Müller.txt"},
        {"latin.tar", "pax", "", kArchiveTar, "café/Müller.txt"},
        {"bytes.tar", "ustar", "", kArchiveTar, "caf\xE9.txt"},
        {"bytes.tgz", "gnutar", "gzip", kArchiveTar, "\x95\x5C.txt"},
        {"mixed.zip", "zip", "", kArchiveZip, "Ω/テスト😀.txt"},
    };
    LibarchiveBackend libarchive;
    SevenZipBackend sevenZip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = tree.path(c.file);
        writeArchive(path, c.format, c.filter, {{c.name, "x"}});
        std::vector<ArchiveItem> mine;
        std::vector<ArchiveItem> theirs;
        ASSERT_TRUE(listArchive(libarchive, c.kind, path, mine));
        ASSERT_TRUE(listArchive(sevenZip, c.kind, path, theirs));
        EXPECT_EQ(pathsOf(theirs), pathsOf(mine));
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_EQ(memberBytes(sevenZip, c.kind, path, theirs[0].path), "x");
    }
}

// A library that is missing, or whose interface layout is not the expected one, is refused
// with a reason, and nothing is opened through it.
TEST(SevenZipBackendTest, MissingOrIncompatibleLibraryIsRefused)
{
    REQUIRE_FIXTURES();
    const std::string standIns = VESK_SEVEN_ZIP_STAND_INS;
    struct Case
    {
        std::string library;
        bool loads;
        std::string reason; // a part of the reason
    };
    const Case cases[] = {
        {standIns + "/missing.so", false, "missing.so"},
        {standIns + "/7z-old.so", false, "incompatible 7-Zip library (IInArchive has 15 methods"},
        {standIns + "/7z-novtable.so", false, "no readable vtable"},
        // The right layout, but no handlers: loads, and opens nothing.
        {standIns + "/7z-right.so", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        SevenZipBackend backend(c.library);
        EXPECT_EQ(backend.isLoaded(), c.loads);
        EXPECT_EQ(backend.load(), c.loads);
        EXPECT_NE(backend.loadError().find(c.reason), std::string::npos) << backend.loadError();
        EXPECT_EQ(backend.loadError().empty(), c.loads);
        EXPECT_EQ(backend.isTypeSupported(kArchiveZip), c.loads);
        EXPECT_FALSE(backend.openArchive(kArchiveZip, fixture("own-set.zip")));
        EXPECT_FALSE(backend.canOpen(kArchive7z, fixture("own-set.7z")));
        EXPECT_EQ(backend.openMemberReader(kArchiveZip, fixture("own-set.zip"), "hello.txt"),
                  nullptr);
    }
}

// A solid 7z and a cab are decoded once for all their members; a compressed tar is unpacked
// once per run; a zip member is extracted once per size group.
TEST(SevenZipBackendTest, EachArchiveIsDecodedOnce)
{
    REQUIRE_FIXTURES();
    REQUIRE_SEVEN_ZIP();
    ScopedTmpdir tmp;
    SevenZipBackend backend;
    for (const auto& [file, kind] :
         {std::pair{"7z-solid.7z", kArchive7z}, std::pair{"own-cab-2folders.cab", kArchiveCab}}) {
        SCOPED_TRACE(file);
        std::vector<ArchiveItem> items;
        ASSERT_TRUE(listArchive(backend, kind, fixture(file), items));
        ASSERT_GE(items.size(), 4u);
        const uint64_t before = backend.extractionCount();
        // Backwards, so that a decoder that went forward only would start again.
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            EXPECT_TRUE(memberBytes(backend, kind, fixture(file), item->path)) << item->path;
        }
        EXPECT_EQ(backend.extractionCount(), before + 1);
    }

    const std::string tgz = fixture("own-set.tgz");
    EXPECT_EQ(memberBytes(backend, kArchiveTar, tgz, "hello.txt"), "hello, world\n");
    EXPECT_TRUE(memberBytes(backend, kArchiveTar, tgz, "sub/data.bin"));
    backend.clearMemberCache();
    EXPECT_TRUE(memberBytes(backend, kArchiveTar, tgz, "sub/data.bin"));
    EXPECT_EQ(backend.tarUnpackCount(), 1u);

    const std::string zip = fixture("own-set.zip");
    const uint64_t before = backend.extractionCount();
    EXPECT_TRUE(memberBytes(backend, kArchiveZip, zip, "hello.txt"));
    EXPECT_TRUE(memberBytes(backend, kArchiveZip, zip, "hello.txt"));
    EXPECT_EQ(backend.extractionCount(), before + 1);
    backend.clearMemberCache();
    EXPECT_TRUE(memberBytes(backend, kArchiveZip, zip, "hello.txt"));
    EXPECT_EQ(backend.extractionCount(), before + 2);
    // Members taken by turns from two archives, over several size groups: each archive is
    // opened and listed once for the run.
    const uint64_t opens = backend.extractionOpenCount();
    for (const char* member : {"sub/data.bin", "empty.txt", "sub/deep/hello-copy.txt"}) {
        EXPECT_TRUE(memberBytes(backend, kArchiveZip, zip, member));
        EXPECT_TRUE(memberBytes(backend, kArchiveTar, tgz, member));
        backend.clearMemberCache();
    }
    EXPECT_EQ(backend.extractionOpenCount(), opens);

    backend.clearAllCaches();
    EXPECT_EQ(backend.memoryInUse(), 0u);
    EXPECT_TRUE(holdsNothing(tmp) || tempFilesIn(tmp.path()).empty());
}

// bzip2 and xz streams of several blocks are decoded on the library's own threads, which call
// the streams from there: the bytes arrive whole and in order.
TEST(SevenZipBackendTest, MultiBlockCompressedTarsExtractWhole)
{
    REQUIRE_SEVEN_ZIP();
    ScopedTmpdir tmp;
    TempTree tree;
    std::string data;
    uint32_t state = 12345;
    while (data.size() < (6u << 20)) {
        state = state * 1103515245u + 12345u;
        data += "line " + std::to_string(state >> 8) + "\n";
    }
    SevenZipBackend backend;
    for (const char* filter : {"bzip2", "xz"}) {
        SCOPED_TRACE(filter);
        const std::string path = tree.path(std::string("big.tar.") + filter);
        writeArchive(path,
                     "ustar",
                     filter,
                     {{"big.txt", data}, {"small.txt", "small"}},
                     std::string(filter) == "xz" ? "xz:threads=2" : "");
        EXPECT_EQ(memberBytes(backend, kArchiveTar, path, "big.txt"), data);
        EXPECT_EQ(memberBytes(backend, kArchiveTar, path, "small.txt"), "small");
        EXPECT_EQ(backend.openMemberReader(kArchiveTar, path, "other.txt"), nullptr);
    }
    backend.clearAllCaches();
    EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
}

// Encrypted, zstd-coded and damaged members fail to extract, as with libarchive; the others
// of the same archive still do.
TEST(SevenZipBackendTest, UndecodableMembersAreExtractionErrors)
{
    REQUIRE_FIXTURES();
    REQUIRE_SEVEN_ZIP();
    ScopedTmpdir tmp;
    SevenZipBackend backend;
    struct Case
    {
        const char* file;
        int kind;
        std::vector<std::string> readable;
        std::vector<std::string> failing;
    };
    const Case cases[] = {
        {"7z-encrypted.7z", kArchive7z, {}, {"bar.txt"}},
        {"7z-zstd.7z", kArchive7z, {}, {"dir1/file1", "file2"}},
        {"zip-encrypted.zip", kArchiveZip, {}, {"bar.txt", "foo.txt"}},
        {"rar5-encrypted.rar", kArchiveRar, {"a.txt", "c.txt"}, {"b.txt", "d.txt"}},
        {"own-cab-truncated.cab", kArchiveCab, {"a/none1.txt", "b/zip1.txt"}, {"b/big.bin"}},
        {"zip-badcrc.zip", kArchiveZip, {}, {"file1", "file2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const std::string& member : c.readable) {
            EXPECT_TRUE(memberBytes(backend, c.kind, fixture(c.file), member)) << member;
        }
        for (const std::string& member : c.failing) {
            EXPECT_FALSE(memberBytes(backend, c.kind, fixture(c.file), member)) << member;
        }
        backend.clearAllCaches();
    }
    EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
}

// The backend a user names becomes the process's backend; naming the current one keeps it.
TEST(SevenZipBackendTest, TheProcessBackendFollowsTheChoice)
{
    const std::pair<const char*, std::optional<ArchiveBackendKind>> names[] = {
        {"libarchive", ArchiveBackendKind::Libarchive},
        {"LibArchive", ArchiveBackendKind::Libarchive},
        {"7zip", ArchiveBackendKind::SevenZip},
        {"7ZIP", ArchiveBackendKind::SevenZip},
        {"", std::nullopt},
        {"7z", std::nullopt},
        {"7zip ", std::nullopt},
    };
    for (const auto& [name, kind] : names) {
        EXPECT_EQ(archiveBackendNamed(name), kind) << name;
    }
    useArchiveBackend(ArchiveBackendKind::SevenZip);
    IArchiveBackend* chosen = &archiveBackend();
    EXPECT_NE(dynamic_cast<SevenZipBackend*>(chosen), nullptr);
    EXPECT_EQ(currentArchiveBackendKind(), ArchiveBackendKind::SevenZip);
    useArchiveBackend(ArchiveBackendKind::SevenZip);
    EXPECT_EQ(&archiveBackend(), chosen);
    useArchiveBackend(ArchiveBackendKind::Libarchive);
    EXPECT_NE(dynamic_cast<LibarchiveBackend*>(&archiveBackend()), nullptr);
}

} // namespace
} // namespace vesk::test
