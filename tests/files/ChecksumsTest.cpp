#include "base/Crc32.h"
#include "files/FileWorker.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

std::string pattern(size_t size, unsigned seed)
{
    return test::patternBytes(size, seed);
}

uint32_t crcOf(const std::string& data)
{
    return crc32(data.data(), data.size());
}

// Files of `size` bytes in src/ and dst/, scanned into one list per side; the tests look at
// the groups of that size.
class ChecksumsTest : public ::testing::Test
{
protected:
    ChecksumsTest()
    {
        worker.setHost(&host);
        worker.setScanSettings(ScanSettings{.sizeMin = 0});
        EXPECT_TRUE(worker.comparer().allocateBuffer(1048576));
    }

    void scan(uint64_t size, int64_t heads)
    {
        worker.scanFolders({tree.dir("src")}, source);
        worker.scanFolders({tree.dir("dst")}, dest);
        groupSize = size;
        worker.comparer().prepareGroup(size, heads);
    }

    FileEntry& entry(FileList& list, const std::string& rel)
    {
        const SizeGroup* group = list.findGroup(groupSize);
        for (FileEntry& e : group ? group->entries() : EntryChain<false>(nullptr)) {
            if (e.path == tree.path(rel)) {
                return e;
            }
        }
        ADD_FAILURE() << "not in the group: " << rel;
        static FileEntry none;
        return none;
    }
    FileEntry& src(const std::string& name) { return entry(source, "src/" + name); }
    FileEntry& dst(const std::string& name) { return entry(dest, "dst/" + name); }
    const SizeGroup* destGroup() const { return dest.findGroup(groupSize); }

    TempTree tree;
    FakeHost host;
    FileWorker worker;
    FileList source;
    FileList dest;
    uint64_t groupSize = 0;
};

// Files above Checksums::kWholeReadMax are not read whole with their heads, so these show
// which full CRCs the rules themselves ask for.
constexpr uint64_t kLarge = Checksums::kWholeReadMax + 5000;

TEST_F(ChecksumsTest, OneAgainstOneGetsHeadCrcsKeptForTheComparison)
{
    const std::string data = pattern(kLarge, 1);
    tree.file("src/a", data).file("dst/b", data);
    scan(kLarge, 2);
    worker.checksums().prepareChecksums(&source, &dest, kLarge);

    for (FileEntry* e : {&src("a"), &dst("b")}) {
        EXPECT_TRUE(e->headCrcValid);
        EXPECT_EQ(e->headCrc, crcOf(data.substr(0, 2048)));
        EXPECT_FALSE(e->fullCrcValid);
        ASSERT_NE(e->headCache, nullptr);
        EXPECT_EQ(std::memcmp(e->headCache, data.data(), 2048), 0);
    }
    // The comparison takes the heads from the pool: no slot is taken, no pointer moves.
    const uint8_t* const poolNext = worker.comparer().poolNext();
    const uint8_t* const headA = src("a").headCache;
    EXPECT_TRUE(worker.comparer().comparePlainFiles(src("a"), dst("b"), kLarge));
    EXPECT_EQ(worker.comparer().poolNext(), poolNext);
    EXPECT_EQ(src("a").headCache, headA);
}

TEST_F(ChecksumsTest, SmallFilesGetTheirFullCrcWithTheHead)
{
    const std::string data = pattern(5000, 1);
    const std::string other = data.substr(0, 4999) + "!";
    tree.file("src/a", data).file("dst/b", other);
    scan(5000, 2);
    worker.checksums().prepareChecksums(&source, &dest, 5000);

    EXPECT_TRUE(src("a").fullCrcValid);
    EXPECT_EQ(src("a").fullCrc, crcOf(data));
    EXPECT_EQ(dst("b").fullCrc, crcOf(other));
    // Equal heads, different tails: ruled out without a comparison.
    EXPECT_EQ(src("a").headCrc, dst("b").headCrc);
    EXPECT_FALSE(Checksums::mayBeEqual(&src("a"), &dst("b")));
}

TEST_F(ChecksumsTest, AFileListedOnBothSidesIsReadOnce)
{
    const std::string data = pattern(kLarge, 3);
    tree.file("src/a", data);
    FileWorker w;
    w.setScanSettings(ScanSettings{.sizeMin = 0});
    w.scanFolders({tree.dir("src")}, source);
    w.scanFolders({tree.dir("src")}, dest);
    ASSERT_TRUE(w.comparer().allocateBuffer(1048576));
    w.comparer().prepareGroup(kLarge, 2);
    w.checksums().prepareChecksums(&source, &dest, kLarge);
    ASSERT_NE(source.findGroup(kLarge), nullptr);
    ASSERT_NE(dest.findGroup(kLarge), nullptr);
    // The destination entry shares the source entry's head: one slot taken, not two.
    EXPECT_TRUE(dest.findGroup(kLarge)->first->headCrcValid);
    EXPECT_EQ(dest.findGroup(kLarge)->first->headCache, source.findGroup(kLarge)->first->headCache);
}

TEST_F(ChecksumsTest, FullCrcsOnlyForHeadClassesCostingMoreThanFour)
{
    // Class A: 3 sources x 2 destinations with one head, different tails (6 > 4).
    // Class B: 2 x 2 with another head (4): heads only.
    const std::string headA = pattern(2048, 1);
    const std::string headB = pattern(2048, 2);
    auto file = [](const std::string& head, unsigned seed) {
        return head + pattern(kLarge - 2048, seed);
    };
    tree.file("src/a1", file(headA, 10))
        .file("src/a2", file(headA, 11))
        .file("src/a3", file(headA, 10))
        .file("dst/a4", file(headA, 12))
        .file("dst/a5", file(headA, 10))
        .file("src/b1", file(headB, 20))
        .file("src/b2", file(headB, 21))
        .file("dst/b3", file(headB, 20))
        .file("dst/b4", file(headB, 22));
    scan(kLarge, 5);
    worker.checksums().prepareChecksums(&source, &dest, kLarge);

    const std::pair<FileEntry*, unsigned> classA[] = {
        {&src("a1"), 10}, {&src("a2"), 11}, {&src("a3"), 10}, {&dst("a4"), 12}, {&dst("a5"), 10}};
    for (const auto& [e, seed] : classA) {
        SCOPED_TRACE(e->path);
        EXPECT_TRUE(e->headCrcValid);
        EXPECT_TRUE(e->fullCrcValid);
        EXPECT_EQ(e->fullCrc, crcOf(file(headA, seed)));
    }
    for (FileEntry* e : {&src("b1"), &src("b2"), &dst("b3"), &dst("b4")}) {
        SCOPED_TRACE(e->path);
        EXPECT_TRUE(e->headCrcValid);
        EXPECT_EQ(e->headCrc, crcOf(headB));
        EXPECT_FALSE(e->fullCrcValid);
    }
    // Full CRCs now tell a1 from a2 and a4, but not from a5.
    EXPECT_FALSE(Checksums::mayBeEqual(&src("a1"), &dst("a4")));
    EXPECT_TRUE(Checksums::mayBeEqual(&src("a1"), &dst("a5")));
    EXPECT_FALSE(Checksums::anyCandidate(&src("a2"), destGroup()));
}

TEST(ChecksumsCountTest, FilesListedOnBothSidesCountEachPairOfDifferentFilesOnce)
{
    // One set of folders scanned as both sides: n files with one head cost n(n-1)/2
    // comparisons (a file is never compared with itself, a mirror pair only once), so full
    // CRCs pay from four files on, not from three. A hard link is the same file.
    struct Case
    {
        int files;
        int hardLinks;
        bool fullCrcs;
    };
    const Case cases[] = {{2, 0, false}, {3, 0, false}, {3, 2, false}, {4, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.files << " files, " << c.hardLinks << " links");
        TempTree tree;
        const std::string head = pattern(2048, 1);
        for (int i = 0; i < c.files; ++i) {
            tree.file("set/f" + std::to_string(i), head + pattern(kLarge - 2048, 10 + i));
        }
        for (int i = 0; i < c.hardLinks; ++i) {
            tree.hardlink("set/link" + std::to_string(i), "set/f0");
        }
        FileWorker w;
        FileList source;
        FileList dest;
        w.scanFolders({tree.dir("set")}, source);
        w.scanFolders({tree.dir("set")}, dest);
        ASSERT_NE(source.findGroup(kLarge), nullptr);
        ASSERT_NE(dest.findGroup(kLarge), nullptr);
        w.checksums().prepareChecksums(&source, &dest, kLarge);
        for (const FileEntry* e = source.findGroup(kLarge)->first; e; e = e->next) {
            EXPECT_TRUE(e->headCrcValid) << e->path;
            EXPECT_EQ(e->fullCrcValid, c.fullCrcs) << e->path;
        }
    }
}

TEST_F(ChecksumsTest, SmallFilesTakeTheHeadAsTheWholeFile)
{
    tree.file("src/a", pattern(1000, 1)).file("dst/b", pattern(1000, 2));
    scan(1000, 2);
    worker.checksums().prepareChecksums(&source, &dest, 1000);
    EXPECT_TRUE(src("a").fullCrcValid);
    EXPECT_EQ(src("a").fullCrc, crcOf(pattern(1000, 1)));
    EXPECT_EQ(dst("b").fullCrc, dst("b").headCrc);
    EXPECT_FALSE(Checksums::anyCandidate(&src("a"), destGroup()));
}

TEST_F(ChecksumsTest, RecordedMemberCrcBringsFullCrcsAndRulesOut)
{
    const std::string data = pattern(6000, 3);
    tree.file("src/a", data).file("src/other", pattern(6000, 4));
    scan(6000, 3);
    FileEntry member;
    member.path = tree.path("dst/x.zip");
    member.setMemberPath("inner/a");
    member.archiveKind = kArchiveZip;
    FileEntry& m = dest.add(6000, std::move(member));
    m.crcFromArchive = true;
    m.fullCrc = crcOf(data);

    worker.checksums().prepareChecksums(&source, &dest, 6000);
    EXPECT_TRUE(src("a").fullCrcValid);
    EXPECT_EQ(src("a").fullCrc, crcOf(data));
    EXPECT_FALSE(m.headCrcValid); // members get no computed CRC
    EXPECT_TRUE(Checksums::mayBeEqual(&src("a"), &m));
    EXPECT_FALSE(Checksums::mayBeEqual(&src("other"), &m));
    EXPECT_FALSE(Checksums::anyCandidate(&src("other"), destGroup()));
    EXPECT_TRUE(Checksums::anyCandidate(&src("a"), destGroup()));
}

TEST_F(ChecksumsTest, UnreadableOrChangedFilesGetNoCrc)
{
    const std::string data = pattern(kLarge, 5);
    tree.file("src/gone", data).file("src/changed", data).file("dst/b", data);
    scan(kLarge, 4);
    std::remove(tree.path("src/gone").c_str());
    tree.file("src/changed", pattern(kLarge, 6)).setMtime("src/changed", 1500000000);

    worker.checksums().prepareChecksums(&source, &dest, kLarge);
    for (FileEntry* e : {&src("gone"), &src("changed")}) {
        SCOPED_TRACE(e->path);
        EXPECT_FALSE(e->headCrcValid);
        EXPECT_EQ(e->headCache, nullptr);
        EXPECT_TRUE(Checksums::mayBeEqual(e, &dst("b"))); // still compared by content
        worker.checksums().computeFullCrc(e, kLarge);
        EXPECT_FALSE(e->fullCrcValid);
    }
    // A file changed after its head CRC gets no full CRC either.
    ASSERT_TRUE(dst("b").headCrcValid);
    tree.setMtime("dst/b", 1500000000);
    worker.checksums().computeFullCrc(&dst("b"), kLarge);
    EXPECT_FALSE(dst("b").fullCrcValid);
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(ChecksumsTest, FullCrcWithoutCachedHeadAndCancel)
{
    const std::string data = pattern(300000, 7);
    tree.file("src/a", data).file("dst/b", data);
    scan(300000, 2);
    ASSERT_TRUE(worker.comparer().allocateBuffer(8192)); // no pool slot left for the head
    worker.comparer().prepareGroup(300000, 10);
    ASSERT_NE(worker.comparer().takeHeadSlot(), nullptr);
    worker.checksums().computeHeadCrc(&src("a"), 300000);
    ASSERT_TRUE(src("a").headCrcValid);
    EXPECT_EQ(src("a").headCache, nullptr);
    worker.checksums().computeFullCrc(&src("a"), 300000);
    EXPECT_TRUE(src("a").fullCrcValid);
    EXPECT_EQ(src("a").fullCrc, crcOf(data));

    worker.stopToken().request();
    worker.checksums().prepareChecksums(&source, &dest, 300000);
    EXPECT_FALSE(dst("b").headCrcValid);
}

// Files no longer than a head are compared from the heads the checksums cached. Each file is
// only looked at, so what it may have become since its head was read must still be seen.
TEST_F(ChecksumsTest, FilesWholeInTheirHeadsAreComparedFromTheCacheOnlyWhileUnchanged)
{
    constexpr uint64_t kSmall = 1500;
    const std::string data = pattern(kSmall, 8);
    struct Case
    {
        const char* name;
        std::function<void(TempTree&)> change; // done to dst/b once its head is cached
        bool same;
        int8_t leftOut; // of dst/b
    };
    // The old modification time put back, so only the status-change time tells.
    auto rewrite = [](const std::string& bytes) {
        return [bytes](TempTree& t) {
            struct stat before
            {
            };
            ASSERT_EQ(::stat(t.path("dst/b").c_str(), &before), 0);
            t.file("dst/b", bytes);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, t.path("dst/b").c_str(), times, 0), 0);
        };
    };
    const Case cases[] = {
        {"unchanged", [](TempTree&) {}, true, 0},
        {"other bytes, old time",
         rewrite(pattern(kSmall, 9)),
         false,
         ContentComparer::kLeftChanged},
        {"same bytes written again", rewrite(data), false, ContentComparer::kLeftChanged},
        {"removed",
         [](TempTree& t) { std::remove(t.path("dst/b").c_str()); },
         false,
         ContentComparer::kLeftUnreadable},
        {"a link in its place",
         [](TempTree& t) {
             std::remove(t.path("dst/b").c_str());
             t.symlink("dst/b", "../src/a");
         },
         false,
         ContentComparer::kLeftChanged},
    };
    for (const bool handles : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (handles ? ", folder handles" : ", full paths"));
            TempTree t;
            t.file("src/a", data).file("dst/b", data);
            FileWorker w;
            w.setScanSettings(ScanSettings{.sizeMin = 0});
            w.record().setFolderHandles(handles ? &w.folderHandles() : nullptr);
            FileList from;
            FileList to;
            w.scanFolders({t.dir("src")}, from);
            w.scanFolders({t.dir("dst")}, to);
            ASSERT_TRUE(w.comparer().allocateBuffer(1048576));
            w.comparer().prepareGroup(kSmall, 2);
            w.checksums().prepareChecksums(&from, &to, kSmall);
            FileEntry& a = *from.findGroup(kSmall)->first;
            FileEntry& b = *to.findGroup(kSmall)->first;
            ASSERT_NE(a.headCache, nullptr);
            ASSERT_NE(b.headCache, nullptr);
            EXPECT_EQ(handles, b.folderNumber != 0);
            c.change(t);

            EXPECT_EQ(w.comparer().comparePlainFiles(a, b, kSmall), c.same);
            EXPECT_EQ(b.leftOut, c.leftOut);
            EXPECT_EQ(a.leftOut, 0);
        }
    }
}

// --- Pure tests ---

FileEntry plain(bool headValid, uint32_t head, bool fullValid, uint32_t full, bool fromArchive)
{
    FileEntry e;
    e.headCrcValid = headValid;
    e.headCrc = head;
    e.fullCrcValid = fullValid;
    e.fullCrc = full;
    e.crcFromArchive = fromArchive;
    if (fromArchive) {
        e.archiveKind = kArchiveZip;
        e.setMemberPath("m");
    }
    return e;
}

struct MemberRow
{
    uint64_t size;
    uint32_t crc;
    bool crcValid;
    bool pending = true;
};

FileEntry wholeArchive(const std::vector<MemberRow>& rows)
{
    FileEntry e;
    e.path = "x.zip";
    e.archiveKind = kArchiveZip;
    e.makeMembers();
    for (const MemberRow& s : rows) {
        ArchiveMember m;
        m.name = "m" + std::to_string(s.size);
        m.size = s.size;
        m.crc = s.crc;
        m.crcValid = s.crcValid;
        e.members()->insert(m);
    }
    // Members not pending any more, found by size and CRC.
    for (const MemberRow& s : rows) {
        if (s.pending) {
            continue;
        }
        for (ArchiveMember& m : e.members()->pending()) {
            if (m.size == s.size && m.crc == s.crc) {
                e.members()->clearPending(m);
                break;
            }
        }
    }
    return e;
}

TEST(MayBeEqualTest, OnlyProvenDifferencesRuleOut)
{
    struct Case
    {
        const char* name;
        FileEntry a;
        FileEntry b;
        bool mayBeEqual;
    };
    Case cases[] = {
        {"no CRCs", plain(false, 0, false, 0, false), plain(false, 0, false, 0, false), true},
        {"heads differ", plain(true, 1, false, 0, false), plain(true, 2, false, 0, false), false},
        {"one head", plain(true, 1, false, 0, false), plain(false, 2, false, 0, false), true},
        {"heads agree, fulls differ",
         plain(true, 1, true, 5, false),
         plain(true, 1, true, 6, false),
         false},
        {"heads agree, fulls agree",
         plain(true, 1, true, 5, false),
         plain(true, 1, true, 5, false),
         true},
        {"one full", plain(true, 1, true, 5, false), plain(true, 1, false, 6, false), true},
        {"recorded CRC differs",
         plain(true, 1, true, 5, false),
         plain(false, 0, false, 6, true),
         false},
        {"recorded CRC agrees",
         plain(true, 1, true, 5, false),
         plain(false, 0, false, 5, true),
         true},
        {"archive vs plain", wholeArchive({{10, 1, true}}), plain(true, 1, true, 5, false), true},
        {"plain vs archive", plain(true, 1, true, 5, false), wholeArchive({{10, 1, true}}), true},
        {"archives alike", wholeArchive({{10, 1, true}}), wholeArchive({{10, 1, true}}), true},
        {"archives differ", wholeArchive({{10, 1, true}}), wholeArchive({{10, 2, true}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Checksums::mayBeEqual(&c.a, &c.b), c.mayBeEqual);
        EXPECT_EQ(Checksums::mayBeEqual(&c.b, &c.a), c.mayBeEqual);
    }
    const FileEntry e = plain(true, 1, false, 0, false);
    EXPECT_TRUE(Checksums::mayBeEqual(&e, nullptr));
    EXPECT_TRUE(Checksums::mayBeEqual(nullptr, &e));
}

TEST(AnyCandidateTest, WalksTheWholeDestinationGroup)
{
    FileList dest;
    FileEntry& x = dest.add(100, FileEntry{});
    FileEntry& y = dest.add(100, FileEntry{});
    x.headCrcValid = y.headCrcValid = true;
    x.headCrc = 1;
    y.headCrc = 2;
    x.active = false; // inactive entries count too
    const SizeGroup* group = dest.findGroup(100);
    ASSERT_NE(group, nullptr);

    const FileEntry one = plain(true, 1, false, 0, false);
    const FileEntry three = plain(true, 3, false, 0, false);
    EXPECT_TRUE(Checksums::anyCandidate(&one, group));
    EXPECT_FALSE(Checksums::anyCandidate(&three, group));
    EXPECT_TRUE(Checksums::anyCandidate(nullptr, group));
    EXPECT_TRUE(Checksums::anyCandidate(&three, nullptr));
}

TEST(SameMemberProfileTest, PendingMembersMustLineUp)
{
    struct Case
    {
        const char* name;
        FileEntry a;
        FileEntry b;
        bool same;
    };
    Case cases[] = {
        {"alike",
         wholeArchive({{10, 1, true}, {20, 2, true}}),
         wholeArchive({{20, 2, true}, {10, 1, true}}),
         true},
        {"a CRC differs",
         wholeArchive({{10, 1, true}, {20, 2, true}}),
         wholeArchive({{10, 1, true}, {20, 3, true}}),
         false},
        {"a CRC missing",
         wholeArchive({{10, 1, true}, {20, 2, false}}),
         wholeArchive({{10, 1, true}, {20, 3, true}}),
         true},
        {"a size differs",
         wholeArchive({{10, 1, true}, {20, 2, true}}),
         wholeArchive({{10, 1, true}, {21, 2, true}}),
         false},
        {"counts differ",
         wholeArchive({{10, 1, true}}),
         wholeArchive({{10, 1, true}, {20, 2, true}}),
         false},
        {"paired member skipped",
         wholeArchive({{10, 1, true}, {20, 2, true, false}}),
         wholeArchive({{10, 1, true}}),
         true},
        {"nothing pending",
         wholeArchive({{10, 1, true, false}}),
         wholeArchive({{10, 1, true, false}}),
         false},
        {"a plain file", wholeArchive({{10, 1, true}}), plain(true, 1, true, 1, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Checksums::sameMemberProfile(c.a, c.b), c.same);
        EXPECT_EQ(Checksums::sameMemberProfile(c.b, c.a), c.same);
    }
    // The same archive against itself, in the middle of a walk of its members: the walk goes
    // on where it was.
    FileEntry a = wholeArchive({{10, 1, true}, {20, 2, true}});
    MemberList::PendingRange pending = a.members()->pending();
    auto it = pending.begin();
    ASSERT_TRUE(it != pending.end());
    EXPECT_TRUE(Checksums::sameMemberProfile(a, a));
    ++it;
    ASSERT_TRUE(it != pending.end());
    EXPECT_EQ(it->size, 20u);
}

} // namespace
} // namespace vesk
