/*
 * Checks LibarchiveBackend against the shared fixtures and against archives written on the fly.
 * ListingCases and BadCases are table-driven, covering listing and extraction of good archives and
 * of damaged, encrypted and path-traversal ones. The single tests probe the member, solid and tar
 * caches, the argument checks and cleanup. Most expectations watch the backend's counters
 * (extractionCount, tarUnpackCount, memberHeaderReadCount) and cache sizes, and use ScopedTmpdir
 * with tempFilesIn to see which temporary files exist at each step. Tests that read fixtures start
 * with REQUIRE_FIXTURES, and all but the last two build a backend of their own.
 */
#include "archive/LibarchiveBackend.h"

#include "archive/LibarchiveApi.h"
#include "archive/TempFolder.h"
#include "base/Ascii.h"
#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "base/Paths.h"
#include "model/FileEntry.h"
#include "model/Mask.h"
#include "tests/archive/ArchiveTestUtil.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace vesk::test {
namespace {

// One expected member of a fixture; crc 0 is both the CRC-32 of empty contents and the mark of a
// member with no recorded CRC.
struct Member
{
    std::string path;
    uint64_t size;
    uint32_t crc; // CRC-32 of the contents
};

struct ListingCase
{
    const char* file;
    int kind;
    bool recordsCrcs; // the format records CRC-32s (zip, rar, 7z)
    // Compared as sorted (path, size) pairs, so the order within a row does not matter.
    std::vector<Member> members;
};

// Lets gtest print a failing parameter as its file and kind.
std::ostream& operator<<(std::ostream& os, const ListingCase& c)
{
    return os << c.file << " as kind " << c.kind;
}

// hello.txt and sub/deep/hello-copy.txt share a size and CRC because both hold "hello, world\n",
// 13 bytes.
const std::vector<Member> kOwnSet = {{"hello.txt", 13, 0xF4247453},
                                     {"empty.txt", 0, 0},
                                     {"日本語.txt", 8, 0xD579CA9E},
                                     {"sub/data.bin", 3000, 0x57081DF1},
                                     {"sub/deep/hello-copy.txt", 13, 0xF4247453}};
// The same set without the member whose name is not ASCII.
const std::vector<Member> kOwnSetLzh = {{"hello.txt", 13, 0xF4247453},
                                        {"empty.txt", 0, 0},
                                        {"sub/data.bin", 3000, 0x57081DF1},
                                        {"sub/deep/hello-copy.txt", 13, 0xF4247453}};
const std::vector<Member> kLhaSet = {{"file1", 60, 0x0FDE1DAA}, {"file2", 78, 0x82049B62}};
// cab-none.cab takes this set by index, leaving out entry 1, "zero".
const std::vector<Member> kCabSet = {{"empty", 0, 0},
                                     {"zero", 33000, 0x23B8CFB6},
                                     {"dir1/file1", 60, 0x0FDE1DAA},
                                     {"dir2/file2", 78, 0x82049B62}};
const std::vector<Member> kTarSet = {{"f1", 3, 0x9593802C},
                                     {"f2", 3, 0xBEBED3EF},
                                     {"f3", 3, 0xA7A5E2AE},
                                     {"d1/f1", 3, 0x9593802C},
                                     {"d1/f2", 3, 0xBEBED3EF},
                                     {"d1/f3", 3, 0xA7A5E2AE}};
const std::vector<Member> kJapaneseSet = {{"表だよ/一覧表.txt", 5, 0xF7D18982},
                                          {"表だよ/漢字.txt", 5, 0x426F9DDC}};
const std::vector<Member> k7zFiles = {{"dir1/file1", 13, 0x8B473190},
                                      {"file2", 26, 0x35B13E21},
                                      {"file3", 39, 0x8F695E33},
                                      {"file4", 52, 0x4EDBDC84}};
const std::vector<Member> kRar5Tests = {{"test1.bin", 4096, 0x7E13B2C6},
                                        {"test2.bin", 4096, 0xF166AFCB},
                                        {"test3.bin", 4096, 0x9FB123D9},
                                        {"test4.bin", 4096, 0x10C43ED4}};

// Takes a by value so the result is a fresh concatenation that leaves both inputs untouched.
std::vector<Member> plus(std::vector<Member> a, const std::vector<Member>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each row is one fixture under the kind it must open as; self-extracting .exe files sit under the
// kind of the archive they carry.
const ListingCase kListingCases[] = {
    // lzh: folders and symbolic links are not listed; the CRC-16 it records is no CRC-32.
    {"lzh-lv0.lzh", kArchiveLzh, false, kLhaSet},
    {"lzh-lv1.lzh", kArchiveLzh, false, kLhaSet},
    {"lzh-lv2.lzh", kArchiveLzh, false, kLhaSet},
    {"lzh-lv3.lzh", kArchiveLzh, false, kLhaSet},
    {"lzh-lh6.lzh", kArchiveLzh, false, kLhaSet},
    {"lzh-lh7.lzh", kArchiveLzh, false, kLhaSet},
    {"lzh-cp932.lzh", kArchiveLzh, false, {{"漢字.txt", 8, 0xC31B9B3F}, {"表.txt", 4, 0x44C8F818}}},
    {"lzh-utf16.lzh",
     kArchiveLzh,
     false,
     {{"ÜÖÄüöä/äöüÄÖÜ.txt", 12, 0xF153C8F0},
      {"ÜÖÄüöä/テスト.txt", 25, 0x9461218A},
      {"テスト/äöüÄÖÜ.txt", 12, 0xF153C8F0},
      {"äöüÄÖÜ.txt", 12, 0xF153C8F0}}},
    {"own-set.lzh", kArchiveLzh, false, kOwnSetLzh},
    // zip
    {"own-set.zip", kArchiveZip, true, kOwnSet},
    {"zip-utf8-jp.zip", kArchiveZip, true, kJapaneseSet},
    {"zip-cp932.zip", kArchiveZip, true, kJapaneseSet},
    {"sfx-zip-prefix.exe", kArchiveZip, true, {{"file0", 0, 0}, {"build.sh", 23, 0x7DEA58EA}}},
    // rar: RAR4 and RAR5
    {"rar4-store.rar",
     kArchiveRar,
     true,
     {{"test.txt", 20, 0xBEC8A242}, {"testdir/test.txt", 20, 0xBEC8A242}}},
    {"rar4-compressed.rar",
     kArchiveRar,
     true,
     {{"LibarchiveAddingTest.html", 20111, 0x5E05A663},
      {"testdir/test.txt", 20, 0xBEC8A242},
      {"testdir/LibarchiveAddingTest.html", 20111, 0x5E05A663}}},
    {"rar4-unicode.rar",
     kArchiveRar,
     true,
     {{"表だよ/新しいフォルダ/新規テキスト ドキュメント.txt", 0, 0},
      {"表だよ/漢字長いファイル名long-filename-in-漢字.txt", 5, 0x426F9DDC},
      {"abcdefghijklmnopqrsテスト.txt", 16, 0x15B6D005}}},
    {"sfx-rar4.exe",
     kArchiveRar,
     true,
     {{"test.txt", 16, 0x97D612F1},
      {"testshortcut.lnk", 441, 0x5B5CD737},
      {"testdir/test.txt", 16, 0x97D612F1}}},
    {"rar5-stored.rar", kArchiveRar, true, {{"helloworld.txt", 29, 0x95A043B4}}},
    {"rar5-multi.rar", kArchiveRar, true, kRar5Tests},
    {"rar5-solid.rar",
     kArchiveRar,
     true,
     plus({{"test.bin", 1200, 0x7CCA70CD}},
          plus(kRar5Tests, {{"test5.bin", 4096, 0xB9D155F2}, {"test6.bin", 4096, 0x36A448FF}}))},
    // Read as RAR5 only: libarchive with every format enabled lists the zip stored inside.
    {"rar5-subdir.rar",
     kArchiveRar,
     true,
     {{"payload/inner.zip", 165, 0x8571E12E}, {"payload/real_after.txt", 21, 0xF64DA62E}}},
    {"sfx-rar5.exe", kArchiveRar, true, {{"test.txt.txt", 3, 0x884863D2}}},
    // cab
    {"cab-none.cab", kArchiveCab, false, {kCabSet[0], kCabSet[2], kCabSet[3]}},
    {"cab-mszip.cab", kArchiveCab, false, kCabSet},
    {"cab-lzx.cab", kArchiveCab, false, kCabSet},
    {"cab-cp932.cab", kArchiveCab, false, kJapaneseSet},
    {"own-set.cab", kArchiveCab, false, kOwnSet},
    {"own-cab-2folders.cab",
     kArchiveCab,
     false,
     {{"a/none1.txt", 13, 0xF4247453},
      {"a/none2.txt", 24, 0x67AACC9F},
      {"b/zip1.txt", 31, 0xC1E4898F},
      {"b/big.bin", 40000, 0xBB423311}}},
    // tar, plain and compressed
    {"own-set.tar", kArchiveTar, false, kOwnSet},
    {"own-set.tar.gz", kArchiveTar, false, kOwnSet},
    {"own-set.tgz", kArchiveTar, false, kOwnSet},
    {"own-set.tar.bz2", kArchiveTar, false, kOwnSet},
    {"own-set.tbz2", kArchiveTar, false, kOwnSet},
    {"own-set.tar.xz", kArchiveTar, false, kOwnSet},
    {"own-set.txz", kArchiveTar, false, kOwnSet},
    {"tgz-multimember.tgz", kArchiveTar, false, kTarSet},
    {"tgz-trailing-garbage.tgz", kArchiveTar, false, kTarSet},
    {"tbz-multistream.tbz", kArchiveTar, false, kTarSet},
    {"txz-basic.txz", kArchiveTar, false, kTarSet},
    // The symbolic link with a long target is not listed.
    {"tar-gnu-longname.tar", kArchiveTar, false, {{std::string(20, '\0'), 0, 0}}},
    // 7z
    {"7z-solid.7z",
     kArchive7z,
     true,
     plus(k7zFiles,
          {{"dir1/zfile1", 13, 0x8B473190},
           {"zfile2", 26, 0x35B13E21},
           {"zfile3", 39, 0x8F695E33},
           {"zfile4", 52, 0x4EDBDC84}})},
    {"7z-nonsolid.7z", kArchive7z, true, k7zFiles},
    {"7z-solid-second.7z",
     kArchive7z,
     true,
     {{"first.txt", 65536, 0x5EAA083F}, {"second.txt", 23, 0x8A01BAC5}}},
    {"7z-empty-file.7z", kArchive7z, true, {{"empty", 0, 0}}},
    {"7z-empty-archive.7z", kArchive7z, true, {}},
    {"own-set.7z", kArchive7z, true, kOwnSet},
    {"sfx-7z.exe", kArchive7z, true, {{"test.txt.txt", 3, 0x884863D2}}},
};

// A path of twenty NUL characters marks the GNU long-name member; it becomes "1234567890" repeated
// twenty times, a 200-character path, so the table need not spell it out.
std::vector<Member> fixedUp(std::vector<Member> members)
{
    for (Member& m : members) {
        if (m.path == std::string(20, '\0')) {
            m.path.clear();
            for (int i = 0; i < 20; ++i) {
                m.path += "1234567890";
            }
        }
    }
    return members;
}

// Both overloads sort their pairs, so a backend's listing order and a table's order compare equal
// when they hold the same members; duplicates are kept and would show up as a difference.
std::vector<std::tuple<std::string, uint64_t>> pathsAndSizes(const std::vector<ArchiveItem>& items)
{
    std::vector<std::tuple<std::string, uint64_t>> out;
    for (const ArchiveItem& i : items) {
        out.emplace_back(i.path, i.size);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::tuple<std::string, uint64_t>> pathsAndSizes(const std::vector<Member>& members)
{
    std::vector<std::tuple<std::string, uint64_t>> out;
    for (const Member& m : members) {
        out.emplace_back(m.path, m.size);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ListingCases : public ::testing::TestWithParam<ListingCase>
{
};

TEST_P(ListingCases, ListsFilesAndExtractsEachMember)
{
    REQUIRE_FIXTURES();
    const ListingCase& c = GetParam();
    const std::vector<Member> expected = fixedUp(c.members);
    const std::string path = fixture(c.file);
    LibarchiveBackend backend;
    std::vector<ArchiveItem> items;
    // Every row must open; an unreadable fixture fails here rather than comparing empty listings.
    ASSERT_TRUE(listArchive(backend, c.kind, path, items));
    EXPECT_EQ(pathsAndSizes(items), pathsAndSizes(expected));

    for (const ArchiveItem& item : items) {
        SCOPED_TRACE(item.path);
        // The lookup is by exact path; the ASSERT stops the test before dereferencing end() for a
        // listed path missing from the row.
        auto m = std::find_if(
            expected.begin(), expected.end(), [&](const Member& e) { return e.path == item.path; });
        ASSERT_NE(m, expected.end());
        // The CRC-32 the archive records, for the formats that record one; a 0 is none.
        if (c.recordsCrcs && m->crc != 0) {
            EXPECT_TRUE(item.crcValid);
            EXPECT_EQ(item.crc, m->crc);
        } else {
            EXPECT_FALSE(item.crcValid);
            EXPECT_EQ(item.crc, 0u);
        }
        std::optional<std::string> bytes = memberBytes(backend, c.kind, path, item.path);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), m->size);
        // The extracted bytes are checked against the row's CRC even for formats that record none;
        // for an empty member crc32 of nothing is 0, which matches the table's 0.
        EXPECT_EQ(crc32(bytes->data(), bytes->size()), m->crc);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures,
                         ListingCases,
                         ::testing::ValuesIn(kListingCases),
                         [](const ::testing::TestParamInfo<ListingCase>& p) {
                             // gtest names take only letters, digits and underscores, so
                             // "own-set.tar.gz" becomes "own_set_tar_gz".
                             std::string name = p.param.file;
                             std::replace_if(
                                 name.begin(),
                                 name.end(),
                                 [](char ch) { return !std::isalnum(ch); },
                                 '_');
                             return name;
                         });

// A self-extracting archive is tried kind by kind; only its own kind opens it.
TEST(LibarchiveBackendTest, SelfExtractingArchivesOpenAsTheirKindOnly)
{
    REQUIRE_FIXTURES();
    const std::pair<const char*, int> cases[] = {{"sfx-zip-prefix.exe", kArchiveZip},
                                                 {"sfx-rar4.exe", kArchiveRar},
                                                 {"sfx-rar5.exe", kArchiveRar},
                                                 {"sfx-7z.exe", kArchive7z}};
    LibarchiveBackend backend;
    for (const auto& [file, kind] : cases) {
        // Every kind is tried on every file, and only the matching kind may report true.
        for (int k = 0; k < kArchiveKindCount; ++k) {
            EXPECT_EQ(backend.canOpen(k, fixture(file)), k == kind) << file << " as kind " << k;
        }
    }
    EXPECT_EQ(backend.tarUnpackCount(), 0u); // no exe was taken for a compressed tar
}

// A member is extracted once and then served from the member cache until it is cleared, as
// after each size group.
TEST(LibarchiveBackendTest, MemberIsExtractedOncePerSizeGroup)
{
    REQUIRE_FIXTURES();
    LibarchiveBackend backend;
    const std::string archive = fixture("own-set.zip");
    std::unique_ptr<ByteReader> first = backend.openMemberReader(kArchiveZip, archive, "hello.txt");
    std::unique_ptr<ByteReader> second =
        backend.openMemberReader(kArchiveZip, archive, "hello.txt");
    ASSERT_TRUE(first && second);
    // Two readers of one member cost one extraction; the second is served from the member cache.
    EXPECT_EQ(backend.extractionCount(), 1u);
    EXPECT_EQ(readAll(*first).bytes, "hello, world\n");
    // Each reader starts at the first byte on its own, so draining the first does not empty the
    // second.
    EXPECT_EQ(readAll(*second).bytes, "hello, world\n");
    // Both readers are released before more members are extracted.
    first.reset();
    second.reset();
    // Another member, and the same name in another archive, are extracted on their own.
    EXPECT_EQ(memberBytes(backend, kArchiveZip, archive, "sub/deep/hello-copy.txt"),
              "hello, world\n");
    EXPECT_EQ(memberBytes(backend, kArchiveTar, fixture("own-set.tar"), "hello.txt"),
              "hello, world\n");
    // The count of 3 is hello.txt once, hello-copy.txt, and hello.txt of the tar, which is a cache
    // entry of its own despite the shared name.
    EXPECT_EQ(backend.extractionCount(), 3u);
    EXPECT_EQ(backend.memberCacheSize(), 3u);

    backend.clearMemberCache();
    EXPECT_EQ(backend.memberCacheSize(), 0u);
    // Clearing the member cache also returns its memory count to zero.
    EXPECT_EQ(backend.memoryInUse(), 0u);
    EXPECT_EQ(memberBytes(backend, kArchiveZip, archive, "hello.txt"), "hello, world\n");
    // After the clear, hello.txt is extracted again, raising the count from 3 to 4.
    EXPECT_EQ(backend.extractionCount(), 4u);
}

// 7z and cab archives are read forward only: every member is decoded at most once per run,
// whatever order the members are asked for in, and kept until all caches go.
TEST(LibarchiveBackendTest, SolidKindsAreDecodedOncePerRun)
{
    REQUIRE_FIXTURES();
    for (const auto& [kind, name] :
         {std::pair{kArchive7z, "own-set.7z"}, std::pair{kArchiveCab, "own-set.cab"}}) {
        SCOPED_TRACE(name);
        LibarchiveBackend backend;
        const std::string archive = fixture(name);
        std::vector<ArchiveItem> items;
        ASSERT_TRUE(listArchive(backend, kind, archive, items));
        // Five members, as in kOwnSet.
        ASSERT_EQ(items.size(), 5u);
        // The last member first: the ones before it are decoded on the way and kept.
        EXPECT_TRUE(memberBytes(backend, kind, archive, items.back().path));
        // Asking for the last member decodes all five on the way, so one request costs five
        // extractions.
        EXPECT_EQ(backend.extractionCount(), 5u);
        // Clearing the member cache keeps the solid cache: every later read below is served
        // without decoding.
        backend.clearMemberCache();
        for (const ArchiveItem& item : items) {
            EXPECT_TRUE(memberBytes(backend, kind, archive, item.path)) << item.path;
        }
        EXPECT_EQ(memberBytes(backend, kind, archive, "sub/deep/hello-copy.txt"), "hello, world\n");
        EXPECT_EQ(backend.extractionCount(), 5u);
        EXPECT_EQ(backend.solidCacheSize(), 5u);
        // An unknown member gives no reader and does not change the counters checked above.
        EXPECT_FALSE(memberBytes(backend, kind, archive, "no/such/member"));

        // Only clearAllCaches empties the solid cache, so the next read decodes again and the
        // count passes 5.
        backend.clearAllCaches();
        EXPECT_EQ(backend.solidCacheSize(), 0u);
        EXPECT_EQ(backend.memoryInUse(), 0u);
        EXPECT_TRUE(memberBytes(backend, kind, archive, "hello.txt"));
        EXPECT_GT(backend.extractionCount(), 5u);
    }
}

// Only a few solid cursors stay open: making room reads the oldest to its end, so none of its
// members is decoded again later.
TEST(LibarchiveBackendTest, SolidCursorsMakeRoomByReadingToTheEnd)
{
    ScopedTmpdir tmp;
    LibarchiveBackend backend;
    std::vector<std::string> archives;
    // One archive more than the cursors allowed, each holding three members; i runs from 0 to
    // kMaxOpenSolidArchives inclusive.
    for (size_t i = 0; i <= LibarchiveBackend::kMaxOpenSolidArchives; ++i) {
        archives.push_back(tmp.path() + "a" + std::to_string(i) + ".7z");
        writeArchive(archives.back(),
                     "7zip",
                     "",
                     {{"m0", "first " + std::to_string(i)},
                      {"m1", "second " + std::to_string(i)},
                      {"m2", "third " + std::to_string(i)}});
    }
    // Each m0 costs one extraction; opening the last archive forces the oldest cursor to read on
    // to its end.
    for (const std::string& archive : archives) {
        EXPECT_TRUE(memberBytes(backend, kArchive7z, archive, "m0"));
    }
    // The first archive made room for the last: its two other members were decoded then.
    const uint64_t opened = LibarchiveBackend::kMaxOpenSolidArchives + 1;
    // With N cursors allowed, N+1 m0 reads plus m1 and m2 of archive 0, decoded when it made room,
    // give N+3.
    EXPECT_EQ(backend.extractionCount(), opened + 2);
    // Archive 0's m2 was decoded while making room, so reading it costs nothing.
    EXPECT_EQ(memberBytes(backend, kArchive7z, archives[0], "m2"), "third 0");
    EXPECT_EQ(backend.extractionCount(), opened + 2);
    // An archive still open goes on from where it stopped.
    EXPECT_EQ(memberBytes(backend, kArchive7z, archives[1], "m2"), "third 1");
    EXPECT_EQ(backend.extractionCount(), opened + 4);
    // m1 was decoded on the way to m2 and is served without decoding.
    EXPECT_EQ(memberBytes(backend, kArchive7z, archives[1], "m1"), "second 1");
    EXPECT_EQ(backend.extractionCount(), opened + 4);
}

// Members up to 32 MiB stay in memory, larger ones go to a temporary file of the private folder;
// readers of one member each read from the start on their own.
TEST(LibarchiveBackendTest, MemberOver32MiBIsHeldInATemporaryFile)
{
    REQUIRE_FIXTURES();
    ScopedTmpdir tmp;
    LibarchiveBackend backend;
    const std::string archive = fixture("own-big-32MiB.zip");
    std::unique_ptr<ByteReader> exact =
        backend.openMemberReader(kArchiveZip, archive, "exact-32MiB.bin");
    ASSERT_TRUE(exact);
    // Exactly 32 MiB is still held in memory: the limit is inclusive.
    EXPECT_FALSE(backend.memberCachedInFile(archive, "exact-32MiB.bin"));
    EXPECT_NE(dynamic_cast<MemoryReader*>(exact.get()), nullptr);
    // 32 << 20 is 33,554,432 bytes, all of it the one member.
    EXPECT_EQ(backend.memoryInUse(), 32u << 20);

    std::unique_ptr<ByteReader> over1 =
        backend.openMemberReader(kArchiveZip, archive, "over-32MiB.bin");
    std::unique_ptr<ByteReader> over2 =
        backend.openMemberReader(kArchiveZip, archive, "over-32MiB.bin");
    ASSERT_TRUE(over1 && over2);
    EXPECT_TRUE(backend.memberCachedInFile(archive, "over-32MiB.bin"));
    // Two extractions in all: the 32 MiB member once and the larger one once, despite its two
    // readers.
    EXPECT_EQ(backend.extractionCount(), 2u);
    ASSERT_NE(dynamic_cast<FileReader*>(over1.get()), nullptr);
    // Each reader has a handle of its own, so each keeps its own file position.
    EXPECT_NE(over1->handle(), over2->handle());
    EXPECT_EQ(tempFilesIn(tempFolderPath()).size(), 1u);

    // Interleaved reads: each reader keeps its own position.
    std::string head1(100, '\0');
    int32_t got = 0;
    // The first reader takes 100 bytes before the second is drained to the end.
    ASSERT_TRUE(over1->read(head1.data(), 100, got));
    ReadBack all2 = readAll(*over2);
    ReadBack rest1 = readAll(*over1);
    EXPECT_EQ(all2.bytes.size(), (32u << 20) + 1);
    EXPECT_EQ(crc32(all2.bytes.data(), all2.bytes.size()), 0xD4ED1F96u);
    // If the readers shared a position, the second read would have moved the first; its remainder
    // must be 33,554,433 − 100 = 33,554,333 bytes.
    EXPECT_EQ(rest1.bytes.size(), (32u << 20) + 1 - 100) << "the second reader moved the first";
    ReadBack exactBytes = readAll(*exact);
    EXPECT_EQ(crc32(exactBytes.bytes.data(), exactBytes.bytes.size()), 0x59450445u);

    // The readers are released before the cache is cleared, and after the clear no temporary file
    // remains.
    over1.reset();
    over2.reset();
    exact.reset();
    backend.clearMemberCache();
    EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
}

// A compressed tar is unpacked once per run however often it is listed or read; the unpacked
// copy outlives the member cache and goes with all caches at the end of the run.
TEST(LibarchiveBackendTest, CompressedTarIsUnpackedOncePerRun)
{
    REQUIRE_FIXTURES();
    // The default budget keeps everything in memory; a budget of 0 sends the unpacked tar and each
    // member to temporary files.
    for (uint64_t budget : {LibarchiveBackend::kDefaultMemoryBudget, uint64_t(0)}) {
        SCOPED_TRACE(budget == 0 ? "unpacked into a temporary file" : "unpacked in memory");
        ScopedTmpdir tmp;
        LibarchiveBackend backend;
        backend.setMemoryBudget(budget);
        const std::string archive = fixture("own-set.tar.gz");
        std::vector<ArchiveItem> items;
        ASSERT_TRUE(listArchive(backend, kArchiveTar, archive, items));
        EXPECT_EQ(items.size(), 5u);
        for (const char* member : {"hello.txt", "sub/data.bin", "sub/deep/hello-copy.txt"}) {
            EXPECT_TRUE(memberBytes(backend, kArchiveTar, archive, member)) << member;
        }
        // With budget 0 there are four files: three members plus the unpacked tar; with the
        // default budget there are none.
        EXPECT_EQ(tempFilesIn(tmp.path()).size(), budget == 0 ? 4u : 0u); // 3 members + the tar
        backend.clearMemberCache();
        // The member files go with the member cache, while the unpacked tar stays.
        EXPECT_EQ(tempFilesIn(tmp.path()).size(), budget == 0 ? 1u : 0u);
        // empty.txt and canOpen both use the kept copy, so the tar is unpacked only once while
        // extractions rise to 4.
        EXPECT_TRUE(memberBytes(backend, kArchiveTar, archive, "empty.txt"));
        EXPECT_TRUE(backend.canOpen(kArchiveTar, archive));
        EXPECT_EQ(backend.tarUnpackCount(), 1u);
        EXPECT_EQ(backend.extractionCount(), 4u);

        backend.clearAllCaches();
        EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
        EXPECT_TRUE(memberBytes(backend, kArchiveTar, archive, "hello.txt"));
        // Once all caches are cleared, the next read unpacks the tar again.
        EXPECT_EQ(backend.tarUnpackCount(), 2u);
    }
}

// The members of a tar are read from their own headers, as the listing found them, not by
// reading every header before them again; a tar that changed since is searched from the start.
TEST(LibarchiveBackendTest, TarMembersAreReadFromWhereTheListingFoundThem)
{
    struct Case
    {
        const char* file;
        const char* format;
        const char* filter;
        uint64_t budget;
    };
    // The pax and GNU writers put different extra headers before long names; the last case sets
    // budget 0 to keep the unpacked copy in a temporary file.
    const Case cases[] = {
        {"plain.tar", "pax", "", LibarchiveBackend::kDefaultMemoryBudget},
        {"packed.tgz", "gnutar", "gzip", LibarchiveBackend::kDefaultMemoryBudget},
        {"packed-in-a-file.tgz", "pax", "gzip", 0}, // the unpacked copy in a temporary file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScopedTmpdir tmp;
        TempTree tree;
        std::vector<WriteEntry> entries;
        for (int i = 0; i < 120; ++i) {
            // Long names take extra headers (pax or GNU) before the member's own.
            const std::string name = i % 3 == 0
                                         ? "long/" + std::string(120, 'n') + std::to_string(i)
                                         : "m" + std::to_string(i);
            entries.push_back(
                {name, std::string(static_cast<size_t>(i) * 37 % 2000, char('a' + i % 26))});
        }
        const std::string path = tree.path(c.file);
        writeArchive(path, c.format, c.filter, entries);
        LibarchiveBackend backend;
        backend.setMemoryBudget(c.budget);
        std::vector<ArchiveItem> items;
        ASSERT_TRUE(listArchive(backend, kArchiveTar, path, items));
        ASSERT_EQ(items.size(), entries.size());
        // Reading back to front stops any read from reusing a position reached by an earlier read.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            EXPECT_EQ(memberBytes(backend, kArchiveTar, path, entry->path), entry->data);
        }
        // 120 members give 120 header reads, so no read went through the headers before its
        // member.
        EXPECT_EQ(backend.memberHeaderReadCount(), entries.size()); // one header each
        backend.clearMemberCache();

        // Only the plain tar is rewritten and read again.
        if (std::string(c.filter).empty()) {
            // The same members in another order: each is found again from the start.
            std::reverse(entries.begin(), entries.end());
            writeArchive(path, c.format, c.filter, entries);
            // Every seventh member (0, 7, …, 119) is read: 18 members in all.
            for (size_t i = 0; i < entries.size(); i += 7) {
                EXPECT_EQ(memberBytes(backend, kArchiveTar, path, entries[i].path),
                          entries[i].data);
            }
        }
        backend.clearAllCaches();
        // No temporary file survives clearAllCaches, including the unpacked copy of the budget-0
        // case.
        EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
    }
}

// A zip member is read from its local header, where the central directory says it begins,
// with no walk through the headers before it; a zip that changed since is searched from the
// start.
TEST(LibarchiveBackendTest, ZipMembersAreReadFromTheirLocalHeaders)
{
    ScopedTmpdir tmp;
    TempTree tree;
    std::vector<WriteEntry> entries;
    // 90 members spread over folders d0 to d3, each body i·53 mod 3000 bytes of one letter.
    for (int i = 0; i < 90; ++i) {
        WriteEntry entry{"d" + std::to_string(i % 4) + "/m" + std::to_string(i),
                         std::string(static_cast<size_t>(i) * 53 % 3000, char('a' + i % 26))};
        entry.sizeAtEnd = i % 3 == 0; // sizes and CRC in a data descriptor after the data
        entries.push_back(entry);
    }
    const std::string zip = tree.path("many.zip");
    // Each pass writes the zip again, first deflated (the default) and then stored, and lists it
    // with a fresh backend.
    for (const char* options : {"", "zip:compression=store"}) {
        SCOPED_TRACE(*options ? options : "deflate");
        writeArchive(zip, "zip", "", entries, options);
        LibarchiveBackend backend;
        std::vector<ArchiveItem> items;
        ASSERT_TRUE(listArchive(backend, kArchiveZip, zip, items));
        ASSERT_EQ(items.size(), entries.size());
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            EXPECT_EQ(memberBytes(backend, kArchiveZip, zip, entry->path), entry->data);
        }
        // No header is walked: every member is reached at the offset from the central directory.
        EXPECT_EQ(backend.memberHeaderReadCount(), 0u);
        backend.clearMemberCache();

        // The same members in another order: the recorded places are wrong now.
        std::vector<WriteEntry> reordered(entries.rbegin(), entries.rend());
        writeArchive(zip, "zip", "", reordered, options);
        // Every eleventh member (0, 11, …, 88) is read: 9 members.
        for (size_t i = 0; i < entries.size(); i += 11) {
            EXPECT_EQ(memberBytes(backend, kArchiveZip, zip, entries[i].path), entries[i].data);
        }
        // Finding these members again has to read headers from the start.
        EXPECT_GT(backend.memberHeaderReadCount(), 0u);
        backend.clearAllCaches();
    }
    EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
}

// Only gzip, bzip2 and xz around a tar count; a plain tar is read in place.
TEST(LibarchiveBackendTest, Kind4OpensTarAndCompressedTarOnly)
{
    REQUIRE_FIXTURES();
    TempTree tree;
    // A text file with a tar name has to be refused.
    tree.file("text.tar", "not a tar at all\n");
    // The "raw" format wraps one file in gzip with no tar inside.
    writeArchive(tree.path("notar.tar.gz"), "raw", "gzip", {{"data", "plain text, no tar\n"}});
    // lzip is not among the accepted compressions, so it is refused without unpacking.
    writeArchive(tree.path("lzip.tar.lz"), "ustar", "lzip", {{"a.txt", "a"}});
    LibarchiveBackend backend;
    EXPECT_TRUE(backend.canOpen(kArchiveTar, fixture("own-set.tar")));
    // A plain tar opens in place, so nothing is unpacked.
    EXPECT_EQ(backend.tarUnpackCount(), 0u);
    EXPECT_FALSE(backend.openArchive(kArchiveTar, tree.path("text.tar")));
    EXPECT_FALSE(backend.openArchive(kArchiveTar, tree.path("lzip.tar.lz")));
    EXPECT_EQ(backend.tarUnpackCount(), 0u);
    // A compressed file holding no tar is unpacked once as well, then refused from the copy.
    EXPECT_FALSE(backend.openArchive(kArchiveTar, tree.path("notar.tar.gz")));
    EXPECT_FALSE(backend.canOpen(kArchiveTar, tree.path("notar.tar.gz")));
    EXPECT_EQ(backend.tarUnpackCount(), 1u);
}

TEST(LibarchiveBackendTest, ListingSkipsLinksAndRepeatedPathsAndNormalizesSeparators)
{
    TempTree tree;
    const std::string tar = tree.path("t.tar");
    // The written entries cover a folder, a symbolic link, a hard link, a repeated path, backslash
    // separators and a "./" prefix.
    writeArchive(tar,
                 "gnutar",
                 "",
                 {{"a.txt", "first"},
                  {"dir", "", 0, 'd'},
                  {"link", "", 0, 'l', "a.txt"},
                  {"hard", "", 0, 'h', "a.txt"},
                  {"a.txt", "second!"},
                  {"win\\style\\name.txt", "backslashes"},
                  {"./dot.txt", "dot"}});
    LibarchiveBackend backend;
    std::vector<ArchiveItem> items;
    ASSERT_TRUE(listArchive(backend, kArchiveTar, tar, items));
    // The folder, both links and the second a.txt are dropped; the size 5 shows the first a.txt
    // ("first") is the one kept, backslashes become '/', and "./dot.txt" stays as written.
    EXPECT_EQ(pathsAndSizes(items),
              (std::vector<std::tuple<std::string, uint64_t>>{
                  {"./dot.txt", 3}, {"a.txt", 5}, {"win/style/name.txt", 11}}));
    // The member read is the one listed: the first of its path.
    EXPECT_EQ(memberBytes(backend, kArchiveTar, tar, "a.txt"), "first");
    EXPECT_EQ(memberBytes(backend, kArchiveTar, tar, "win/style/name.txt"), "backslashes");
    // A lookup in the backslash form finds the same member.
    EXPECT_EQ(memberBytes(backend, kArchiveTar, tar, "win\\style\\name.txt"), "backslashes");
    // Links and folders get no reader even though they are entries of the tar.
    EXPECT_EQ(memberBytes(backend, kArchiveTar, tar, "link"), std::nullopt);
    EXPECT_EQ(memberBytes(backend, kArchiveTar, tar, "dir"), std::nullopt);
}

// Member paths are matched exactly: names that differ only in case are two members.
TEST(LibarchiveBackendTest, NamesDifferingInCaseAreDifferentMembers)
{
    TempTree tree;
    const std::string zip = tree.path("case.zip");
    writeArchive(zip, "zip", "", {{"Read.me", "upper"}, {"READ.ME", "shout"}, {"empty", ""}});
    LibarchiveBackend backend;
    std::vector<ArchiveItem> items;
    ASSERT_TRUE(listArchive(backend, kArchiveZip, zip, items));
    // The sort is by bytes, so "READ.ME" comes before "Read.me": 'E' (0x45) is less than 'e'
    // (0x65).
    EXPECT_EQ(pathsOf(items), (std::vector<std::string>{"READ.ME", "Read.me", "empty"}));
    EXPECT_EQ(memberBytes(backend, kArchiveZip, zip, "Read.me"), "upper");
    EXPECT_EQ(memberBytes(backend, kArchiveZip, zip, "READ.ME"), "shout");
    // A name that matches only without case finds nothing.
    EXPECT_EQ(memberBytes(backend, kArchiveZip, zip, "read.me"), std::nullopt);
    // A member of 0 bytes gives an empty reader over memory.
    std::unique_ptr<ByteReader> empty = backend.openMemberReader(kArchiveZip, zip, "empty");
    ASSERT_TRUE(empty);
    // An empty member gets a reader over memory, whose first read returns 0, so readAll reports ok
    // with no bytes.
    EXPECT_NE(dynamic_cast<MemoryReader*>(empty.get()), nullptr);
    ReadBack back = readAll(*empty);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.bytes, "");
}

TEST(LibarchiveBackendTest, ListingStateAndRefusedArguments)
{
    REQUIRE_FIXTURES();
    LibarchiveBackend backend;
    ArchiveItem item;
    // With no archive open, neither call gives an item.
    EXPECT_FALSE(backend.firstItem(item));
    EXPECT_FALSE(backend.nextItem(item));

    // firstItem starts again; opening another archive closes the first.
    ASSERT_TRUE(backend.openArchive(kArchive7z, fixture("7z-nonsolid.7z")));
    ASSERT_TRUE(backend.firstItem(item));
    const std::string firstPath = item.path;
    ASSERT_TRUE(backend.nextItem(item));
    // Calling firstItem again restarts the walk at the first path.
    ASSERT_TRUE(backend.firstItem(item));
    EXPECT_EQ(item.path, firstPath);
    // Opening the lzh needs no closeArchive for the 7z first.
    ASSERT_TRUE(backend.openArchive(kArchiveLzh, fixture("lzh-lv2.lzh")));
    std::vector<std::string> paths;
    for (bool more = backend.firstItem(item); more; more = backend.nextItem(item)) {
        paths.push_back(item.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"file1", "file2"}));
    // A walk that has ended stays ended, and closing the archive keeps nextItem false.
    EXPECT_FALSE(backend.nextItem(item));
    backend.closeArchive();
    EXPECT_FALSE(backend.nextItem(item));

    TempTree tree;
    // A named pipe and a symbolic link to a valid zip, each under a zip name.
    tree.fifo("pipe.zip").symlink("link.zip", fixture("own-set.zip"));
    // -1 and kArchiveKindCount lie just outside the valid kinds, 0 to kArchiveKindCount − 1.
    for (int kind : {-1, int(kArchiveKindCount)}) {
        EXPECT_FALSE(backend.isTypeSupported(kind));
        EXPECT_FALSE(backend.openArchive(kind, fixture("own-set.zip")));
        EXPECT_FALSE(backend.canOpen(kind, fixture("own-set.zip")));
        EXPECT_EQ(backend.openMemberReader(kind, fixture("own-set.zip"), "hello.txt"), nullptr);
    }
    EXPECT_FALSE(backend.openArchive(kArchiveZip, ""));
    EXPECT_FALSE(backend.openArchive(kArchiveZip, tree.path("missing.zip")));
    EXPECT_FALSE(backend.openArchive(kArchiveZip, tree.path("pipe.zip"))); // never waits
    // A symbolic link is refused even though its target is a valid zip.
    EXPECT_FALSE(backend.openArchive(kArchiveZip, tree.path("link.zip")));
    // An empty member name gives no reader.
    EXPECT_EQ(backend.openMemberReader(kArchiveZip, fixture("own-set.zip"), ""), nullptr);
    EXPECT_EQ(backend.openMemberReader(kArchiveZip, fixture("own-set.zip"), "nothere"), nullptr);
    // The wrong kind for the file.
    EXPECT_FALSE(backend.openArchive(kArchiveRar, fixture("own-set.zip")));
    // Nothing in this test got as far as extracting a member.
    EXPECT_EQ(backend.extractionCount(), 0u);
}

// Names from Japanese Windows show and match masks in UTF-8.
TEST(LibarchiveBackendTest, Cp932NamesMatchMasks)
{
    REQUIRE_FIXTURES();
    LibarchiveBackend backend;
    for (const auto& [file, kind] : {std::pair{"zip-cp932.zip", kArchiveZip},
                                     std::pair{"cab-cp932.cab", kArchiveCab},
                                     std::pair{"lzh-cp932.lzh", kArchiveLzh}}) {
        std::vector<ArchiveItem> items;
        ASSERT_TRUE(listArchive(backend, kind, fixture(file), items)) << file;
        int matched = 0;
        for (const ArchiveItem& item : items) {
            // For a path with no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path
            // is used.
            const std::string name = item.path.substr(item.path.rfind('/') + 1);
            // Both sides are upper-cased by asciiUppered before matching.
            matched += matchMaskList(asciiUppered("漢字.TXT;"), asciiUppered(name)) ? 1 : 0;
        }
        // Each archive holds exactly one 漢字.txt, so exactly one name matches.
        EXPECT_EQ(matched, 1) << file;
    }
}

// One hostile fixture: whether listArchive succeeds, the sorted paths it must list, and the sorted
// subset that must give a reader.
struct BadCase
{
    const char* file;
    int kind;
    bool opens;
    std::vector<std::string> listed;
    std::vector<std::string> readable;
};

std::ostream& operator<<(std::ostream& os, const BadCase& c)
{
    return os << c.file;
}

const BadCase kBadCases[] = {
    {"7z-malformed.7z", kArchive7z, false, {}, {}},
    {"rar4-encrypted-headers.rar", kArchiveRar, false, {}, {}},
    {"zip-malformed.zip", kArchiveZip, true, {"0000"}, {}},
    {"rar4-corrupt.rar", kArchiveRar, true, {"test"}, {}},
    {"rar4-encrypted.rar",
     kArchiveRar,
     true,
     {"a.txt", "b.txt", "c.txt", "d.txt"},
     {"a.txt", "c.txt"}},
    {"rar5-encrypted.rar",
     kArchiveRar,
     true,
     {"a.txt", "b.txt", "c.txt", "d.txt"},
     {"a.txt", "c.txt"}},
    {"zip-encrypted.zip", kArchiveZip, true, {"bar.txt", "foo.txt"}, {}},
    {"7z-encrypted.7z", kArchive7z, true, {"bar.txt"}, {}},
    {"7z-zstd.7z", kArchive7z, true, {"dir1/file1", "file2", "file3", "file4"}, {}},
    {"zip-badcrc.zip", kArchiveZip, true, {"file1", "file2"}, {"file1"}},
    {"own-zip-truncated.zip",
     kArchiveZip,
     true,
     {"empty.txt", "hello.txt", "sub/data.bin", "日本語.txt"},
     {"empty.txt", "hello.txt", "sub/data.bin", "日本語.txt"}},
    {"own-cab-truncated.cab",
     kArchiveCab,
     true,
     {"a/none1.txt", "a/none2.txt", "b/big.bin", "b/zip1.txt"},
     {"a/none1.txt", "a/none2.txt", "b/zip1.txt"}},
    {"own-zip-slip.zip",
     kArchiveZip,
     true,
     {"ok.txt", "sub/..notparent.txt", "sub/ok2.txt"},
     {"ok.txt", "sub/..notparent.txt", "sub/ok2.txt"}},
    {"own-tar-slip.tar", kArchiveTar, true, {"ok.txt"}, {"ok.txt"}},
};

class BadCases : public ::testing::TestWithParam<BadCase>
{
};

// Damaged, truncated, encrypted and path-traversal archives list what can be listed safely,
// give readers only for members that extract intact, and leave nothing behind.
TEST_P(BadCases, ListWhatIsSafeAndExtractOnlyIntactMembers)
{
    REQUIRE_FIXTURES();
    const BadCase& c = GetParam();
    ScopedTmpdir tmp;
    LibarchiveBackend backend;
    const std::string path = fixture(c.file);
    std::vector<ArchiveItem> items;
    // A failed open leaves items empty, since listArchive clears it, so those rows list nothing.
    ASSERT_EQ(listArchive(backend, c.kind, path, items), c.opens);
    EXPECT_EQ(pathsOf(items), c.listed);
    std::vector<std::string> readable;
    for (const ArchiveItem& item : items) {
        if (memberBytes(backend, c.kind, path, item.path)) {
            readable.push_back(item.path);
        }
    }
    // Sorted to compare with the row, as pathsOf sorts the listed paths.
    std::sort(readable.begin(), readable.end());
    EXPECT_EQ(readable, c.readable);
    // Unsafe paths are never members, even when asked for by name.
    for (const char* unsafe :
         {"../evil.txt", "sub/../../evil2.txt", "/abs.txt", "C:/drive.txt", "..\\evil3.txt"}) {
        EXPECT_EQ(backend.openMemberReader(c.kind, path, unsafe), nullptr) << unsafe;
    }
    // The caches and the private folder are cleared before checking that the test's TMPDIR is
    // empty.
    backend.clearAllCaches();
    TempFolder::instance().clear();
    EXPECT_TRUE(holdsNothing(tmp));
}

INSTANTIATE_TEST_SUITE_P(Fixtures,
                         BadCases,
                         ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& p) {
                             std::string name = p.param.file;
                             std::replace_if(
                                 name.begin(),
                                 name.end(),
                                 [](char ch) { return !std::isalnum(ch); },
                                 '_');
                             return name;
                         });

// Every fixture opened as every kind, each listed member read: nothing crashes, nothing is
// written or removed outside the private folder, and the folder empties with the caches.
// A member larger than the room left in the temporary folder fails to extract, and its partial
// file goes; once there is room it extracts. The file-size limit stands in for a full disk.
TEST(LibarchiveBackendTest, FullTemporaryFolderFailsTheExtraction)
{
    REQUIRE_FIXTURES();
    ScopedTmpdir tmp;
    LibarchiveBackend backend;
    const std::string archive = fixture("own-big-32MiB.zip");
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the file-size limit fail with an error instead of ending
    // the process.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit small = saved;
    // A 1 MiB limit cannot hold the 32 MiB + 1 member.
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::unique_ptr<ByteReader> reader =
        backend.openMemberReader(kArchiveZip, archive, "over-32MiB.bin");
    // The leftovers are listed while the limit still holds, before anything else can write.
    const std::vector<std::string> leftAfterFailure = tempFilesIn(tmp.path());
    // The limit and the signal action are put back before the expectations, so the retry below
    // runs with no limit.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(::sigaction(SIGXFSZ, &previous, nullptr), 0);

    EXPECT_EQ(reader, nullptr);
    EXPECT_TRUE(leftAfterFailure.empty());
    // A failed extraction leaves no entry in the member cache.
    EXPECT_EQ(backend.memberCacheSize(), 0u);
    // The retry extracts afresh and gives a reader.
    reader = backend.openMemberReader(kArchiveZip, archive, "over-32MiB.bin");
    EXPECT_NE(reader, nullptr);
}

// The end of a run leaves nothing in the temporary folder: members and unpacked tars in
// temporary files, and the work folders, all go.
TEST(LibarchiveBackendTest, CleanUpAfterARunLeavesNothing)
{
    REQUIRE_FIXTURES();
    ScopedTmpdir tmp;
    std::array<std::string, 2> work;
    // Two work folders are prepared first, so the cleanup has them to remove.
    ASSERT_TRUE(prepareWorkFolders(work, nullptr));
    auto* backend = dynamic_cast<LibarchiveBackend*>(&archiveBackend());
    ASSERT_NE(backend, nullptr);
    // Budget 0 sends both members and the unpacked tar to temporary files.
    backend->setMemoryBudget(0);
    EXPECT_TRUE(memberBytes(*backend, kArchiveTar, fixture("own-set.tbz2"), "sub/data.bin"));
    EXPECT_TRUE(memberBytes(*backend, kArchiveZip, fixture("own-big-32MiB.zip"), "over-32MiB.bin"));
    // Three files: the unpacked copy of own-set.tbz2, sub/data.bin, and over-32MiB.bin.
    EXPECT_EQ(tempFilesIn(tmp.path()).size(), 3u);
    // This is the process-wide backend, so its budget is put back for the tests after this one.
    backend->setMemoryBudget(LibarchiveBackend::kDefaultMemoryBudget);

    cleanUpTemporaryFiles();
    // Only the empty per-user folder "vesk-<euid>/" remains after cleanUpTemporaryFiles.
    EXPECT_EQ(tmp.contents(),
              std::vector<std::string>{"vesk-" + std::to_string(::geteuid()) + "/"});
    EXPECT_EQ(backend->memberCacheSize(), 0u);
    EXPECT_EQ(backend->tarCacheSize(), 0u);
}

TEST(LibarchiveBackendTest, TheProcessBackendCanBeReplaced)
{
    IArchiveBackend* original = &archiveBackend();
    EXPECT_TRUE(original->isLoaded()) << libarchiveError();
    // load on a backend that is already loaded succeeds again and leaves libarchiveError empty.
    EXPECT_TRUE(original->load());
    EXPECT_EQ(libarchiveError(), "");
    // setArchiveBackend hands back ownership of the backend it replaces.
    std::unique_ptr<IArchiveBackend> previous =
        setArchiveBackend(std::make_unique<LibarchiveBackend>());
    EXPECT_EQ(previous.get(), original);
    EXPECT_NE(&archiveBackend(), original);
    // The original is put back so later tests in the process use it.
    setArchiveBackend(std::move(previous));
    EXPECT_EQ(&archiveBackend(), original);
}

} // namespace
} // namespace vesk::test
