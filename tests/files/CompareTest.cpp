#include "base/ByteReader.h"
#include "files/DiskIdentity.h"
#include "files/FileWorker.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;
using Outcome = ContentComparer::CompareOutcome;

constexpr uint64_t kMiB = 1048576;

std::string pattern(size_t size, unsigned seed)
{
    return test::patternBytes(size, seed);
}

std::string withByte(std::string data, size_t at, char value)
{
    data[at] = value;
    return data;
}

// A reader over a string that records the size of every read asked of it and can fail from
// a given read on.
class RecordingReader final : public ByteReader
{
public:
    explicit RecordingReader(std::string data, int failFromRead = -1)
        : m_data(std::move(data))
        , m_mem(m_data.data(), m_data.size())
        , m_failFrom(failFromRead)
    {}
    bool read(void* buffer, uint32_t count, int32_t& got) override
    {
        reads.push_back(count);
        if (m_failFrom >= 0 && static_cast<int>(reads.size()) > m_failFrom) {
            got = 0;
            return false;
        }
        return m_mem.read(buffer, count, got);
    }
    bool seek(uint64_t position) override { return m_mem.seek(position); }
    void close() override {}

    std::vector<uint32_t> reads;

private:
    std::string m_data;
    MemoryReader m_mem;
    int m_failFrom;
};

class CompareTest : public ::testing::Test
{
protected:
    CompareTest()
    {
        worker.setHost(&host);
        worker.setScanSettings(ScanSettings{.sizeMin = 0, .includeSubfolders = true});
        EXPECT_TRUE(worker.comparer().allocateBuffer(kMiB));
    }

    // Scans the whole tree, so entries carry the identity the scan saw.
    void scan() { worker.scanFolders({tree.root()}, list); }

    FileEntry& entry(const std::string& rel)
    {
        for (const SizeGroup& group : list.groupsBySize()) {
            for (FileEntry& e : group.entries()) {
                if (e.path == tree.path(rel)) {
                    return e;
                }
            }
        }
        ADD_FAILURE() << "not scanned: " << rel;
        static FileEntry none;
        return none;
    }

    bool compare(const std::string& rel1, const std::string& rel2, uint64_t size)
    {
        return worker.comparer().comparePlainFiles(entry(rel1), entry(rel2), size);
    }

    // Compares two strings through recording readers.
    Outcome compareReaders(RecordingReader& r1, RecordingReader& r2, uint64_t size)
    {
        return worker.comparer().compareReaders({.first = {&r1, entry1.headCache, entry1},
                                                 .second = {&r2, entry2.headCache, entry2},
                                                 .size = size,
                                                 .useSpare = true});
    }

    TempTree tree;
    FakeHost host;
    FileWorker worker;
    FileList list;
    FileEntry entry1;
    FileEntry entry2;
};

// --- Buffer layout ---

TEST_F(CompareTest, PrepareGroupLaysOutBlocksSpareAndPool)
{
    struct Case
    {
        uint64_t size;
        int64_t count;
        uint64_t maxBlock;
    };
    const Case cases[] = {
        {10000, 100, 10000},                     // everything fits
        {10 * kMiB, 40, (kMiB - 40 * 2048) / 2}, // heads first, blocks share the rest
        {10 * kMiB, 300, 262144},                // heads take half: blocks a quarter each
        {10 * kMiB, 0, (kMiB - 2048) / 2},       // the spare head is always reserved
        {100, 5, 100},                           // small files: whole-file blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.count));
        worker.comparer().prepareGroup(c.size, c.count);
        const uint64_t head = std::min<uint64_t>(c.size, 2048);
        EXPECT_EQ(worker.comparer().maxBlock(), c.maxBlock);
        EXPECT_EQ(worker.comparer().blockSize(), head);
        EXPECT_EQ(worker.comparer().bufferB() - worker.comparer().bufferA(),
                  static_cast<ptrdiff_t>(c.maxBlock));
        EXPECT_EQ(worker.comparer().spareHead() - worker.comparer().bufferA(),
                  static_cast<ptrdiff_t>(2 * c.maxBlock));
        EXPECT_EQ(worker.comparer().poolNext() - worker.comparer().spareHead(),
                  static_cast<ptrdiff_t>(head));

        // Slots follow one another up to the end of the buffer and never beyond.
        uint8_t* expected = worker.comparer().poolNext();
        int64_t slots = 0;
        while (uint8_t* slot = worker.comparer().takeHeadSlot()) {
            EXPECT_EQ(slot, expected);
            expected += head;
            ++slots;
        }
        EXPECT_LE(static_cast<uint64_t>(expected - worker.comparer().bufferA()), kMiB);
        EXPECT_GT(static_cast<uint64_t>(expected - worker.comparer().bufferA()) + head, kMiB);
        if (c.count > 0 && c.count * head + 2 * c.maxBlock <= kMiB) {
            EXPECT_GE(slots, c.count - 1); // every head beside the spare one has a slot
        }
    }
}

TEST_F(CompareTest, AllocateBufferKeepsFreesAndRefusesTooSmall)
{
    uint8_t* const start = worker.comparer().bufferA();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(worker.comparer().allocateBuffer(kMiB));
    EXPECT_EQ(worker.comparer().bufferA(), start); // same size: kept
    EXPECT_EQ(worker.comparer().halfSize(), kMiB / 2);

    EXPECT_FALSE(worker.comparer().allocateBuffer(4096)); // cannot hold two blocks and two heads
    EXPECT_EQ(worker.comparer().bufferSize(), 0u);
    EXPECT_EQ(worker.comparer().bufferA(), nullptr);

    EXPECT_TRUE(worker.comparer().allocateBuffer(8192));
    EXPECT_EQ(worker.comparer().bufferSize(), 8192u);
    worker.comparer().releaseBuffer();
    EXPECT_EQ(worker.comparer().bufferSize(), 0u);
    EXPECT_EQ(worker.comparer().bufferA(), nullptr);
    EXPECT_EQ(worker.comparer().poolNext(), nullptr);

    // Without a buffer nothing can be compared, and nothing crashes.
    worker.comparer().prepareGroup(5000, 2);
    EXPECT_EQ(worker.comparer().takeHeadSlot(), nullptr);
    RecordingReader r1(pattern(5000, 1));
    RecordingReader r2(pattern(5000, 1));
    EXPECT_EQ(compareReaders(r1, r2, 5000), Outcome::Different);
}

// --- The comparison loop ---

TEST_F(CompareTest, HeadsDecideSmallFilesAndLaterBlocksGrowByFour)
{
    const std::string big = pattern(700000, 7);
    const std::vector<uint32_t> bigReads = {2048, 2048, 8192, 32768, 131072, 522240, 1632};
    struct Case
    {
        const char* name;
        std::string a;
        std::string b;
        bool same;
        std::vector<uint32_t> reads; // of each input
    };
    const Case cases[] = {
        {"2048 equal", pattern(2048, 1), pattern(2048, 1), true, {2048}},
        {"2048 first byte", pattern(2048, 1), withByte(pattern(2048, 1), 0, 'x'), false, {2048}},
        {"2049 equal", pattern(2049, 1), pattern(2049, 1), true, {2048, 1}},
        {"2049 last byte",
         pattern(2049, 1),
         withByte(pattern(2049, 1), 2048, 'x'),
         false,
         {2048, 1}},
        {"700000 equal", big, big, true, bigReads},
        {"700000 last byte", big, withByte(big, 699999, big[699999] ^ 1), false, bigReads},
        {"700000 middle",
         big,
         withByte(big, 40000, big[40000] ^ 1),
         false,
         {2048, 2048, 8192, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker.comparer().prepareGroup(c.a.size(), 2);
        entry1.headCache = entry2.headCache = nullptr;
        host.publishCount = 0;
        RecordingReader r1(c.a);
        RecordingReader r2(c.b);
        EXPECT_EQ(compareReaders(r1, r2, c.a.size()),
                  c.same ? Outcome::Identical : Outcome::Different);
        EXPECT_EQ(r1.reads, c.reads);
        EXPECT_EQ(r2.reads, c.reads);
        EXPECT_EQ(worker.comparer().activity(), 0);
        if (c.same) {
            EXPECT_EQ(worker.comparer().bytesCompared(), c.a.size());
        }
        // Once at the start, then after every block past the head that matched.
        const bool differsAfterHead = !c.same && c.reads.size() > 1;
        EXPECT_EQ(host.publishCount, static_cast<int>(c.reads.size()) - (differsAfterHead ? 1 : 0));
    }
}

TEST_F(CompareTest, CachedHeadsAreNotReadAgain)
{
    const std::string data = pattern(5000, 3);
    worker.comparer().prepareGroup(5000, 3);
    RecordingReader first1(data);
    RecordingReader first2(data);
    ASSERT_EQ(compareReaders(first1, first2, 5000), Outcome::Identical);
    EXPECT_EQ(entry1.headCache, worker.comparer().spareHead()); // first input: the spare head
    ASSERT_NE(entry2.headCache, nullptr);                       // second input: a pool slot
    EXPECT_NE(entry2.headCache, worker.comparer().spareHead());

    RecordingReader again1(data);
    RecordingReader again2(data);
    ASSERT_EQ(compareReaders(again1, again2, 5000), Outcome::Identical);
    // Head, then blocks of 2048 and the rest: the head is not read again.
    EXPECT_EQ(first1.reads, (std::vector<uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(again1.reads, (std::vector<uint32_t>{2048, 904}));
    EXPECT_EQ(again2.reads, (std::vector<uint32_t>{2048, 904}));
}

TEST_F(CompareTest, ReadFailuresNameTheInputAndClearItsCache)
{
    const std::string data = pattern(10000, 4);
    entry1.path = "/first";
    entry2.path = "/second";
    struct Case
    {
        int fail1; // read number from which input 1 fails, -1 never
        int fail2;
        Outcome outcome;
        const char* path;
    };
    const Case cases[] = {
        {0, -1, Outcome::FirstUnreadable, "/first"},   // head of input 1
        {-1, 0, Outcome::SecondUnreadable, "/second"}, // head of input 2
        {1, -1, Outcome::FirstUnreadable, "/first"},   // a later block
        {-1, 2, Outcome::SecondUnreadable, "/second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::to_string(c.fail1) + std::to_string(c.fail2));
        worker.comparer().prepareGroup(data.size(), 2);
        entry1.headCache = entry2.headCache = nullptr;
        host.lines.clear();
        RecordingReader r1(data, c.fail1);
        RecordingReader r2(data, c.fail2);
        EXPECT_EQ(compareReaders(r1, r2, data.size()), c.outcome);
        EXPECT_EQ(host.lines,
                  std::vector<std::string>{messageText(MessageId::kReadFailed, c.path)});
        EXPECT_EQ(c.outcome == Outcome::FirstUnreadable ? entry1.headCache : entry2.headCache,
                  nullptr);
        EXPECT_EQ(worker.comparer().activity(), 0);
    }
}

TEST_F(CompareTest, CancelEndsTheComparisonAsDifferent)
{
    const std::string data = pattern(10000, 5);
    worker.comparer().prepareGroup(data.size(), 2);
    worker.stopToken().request();
    RecordingReader r1(data);
    RecordingReader r2(data);
    EXPECT_EQ(compareReaders(r1, r2, data.size()), Outcome::Different);
    EXPECT_EQ(r1.reads.size(), 2u); // the head and one block
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(CompareTest, FullPoolReadsHeadsIntoTheBlockBuffersEveryTime)
{
    ASSERT_TRUE(worker.comparer().allocateBuffer(8192));
    worker.comparer().prepareGroup(3000, 10); // blocks of 2048, a spare head and one pool slot
    ASSERT_EQ(worker.comparer().maxBlock(), 2048u);
    const std::string a = pattern(3000, 6);
    const std::string other = withByte(a, 2999, 'x');

    const std::vector<std::pair<std::string, bool>> seconds = {
        {a, true}, {a, true}, {other, false}, {a, true}};
    std::vector<FileEntry> dests(seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(i);
        RecordingReader r1(a);
        RecordingReader r2(seconds[i].first);
        EXPECT_EQ(worker.comparer().compareReaders({.first = {&r1, entry1.headCache, entry1},
                                                    .second = {&r2, dests[i].headCache, dests[i]},
                                                    .size = 3000,
                                                    .useSpare = true}),
                  seconds[i].second ? Outcome::Identical : Outcome::Different);
        EXPECT_EQ(r1.reads.front(), i == 0 ? 2048u : 952u); // the first head stays in the spare
    }
    EXPECT_EQ(entry1.headCache, worker.comparer().spareHead());
    EXPECT_NE(dests[0].headCache, nullptr); // took the only slot
    EXPECT_EQ(dests[1].headCache, nullptr);
    EXPECT_EQ(dests[3].headCache, nullptr);

    // A first input without spare and without slot is read into BufferA and not kept.
    FileEntry third;
    RecordingReader r1(a);
    RecordingReader r2(a);
    EXPECT_EQ(worker.comparer().compareReaders({.first = {&r1, third.headCache, third},
                                                .second = {&r2, entry2.headCache, entry2},
                                                .size = 3000}),
              Outcome::Identical);
    EXPECT_EQ(third.headCache, nullptr);
}

TEST_F(CompareTest, SpareHeadLeftInAnotherEntryIsNotTrusted)
{
    // x and z differ only in their heads; y's head equals z's. Once y's head has replaced x's
    // in the spare slot, x's stale pointer must not be taken for x's head.
    const std::string tail = pattern(3000, 8).substr(2048);
    const std::string x = std::string(2048, 'x') + tail;
    const std::string y = std::string(2048, 'z') + pattern(952, 9);
    const std::string z = std::string(2048, 'z') + tail;
    worker.comparer().prepareGroup(3000, 4);
    FileEntry ex, ey, ez, ew;
    size_t headReads = 0; // head reads of the first input in the last run
    auto run = [&](FileEntry& e1, const std::string& d1, FileEntry& e2, const std::string& d2) {
        RecordingReader r1(d1);
        RecordingReader r2(d2);
        const bool same = worker.comparer().compareReaders({.first = {&r1, e1.headCache, e1},
                                                            .second = {&r2, e2.headCache, e2},
                                                            .size = 3000,
                                                            .useSpare = true})
                          == Outcome::Identical;
        headReads = r1.reads.empty() || r1.reads.front() != 2048 ? 0 : 1;
        return same;
    };
    EXPECT_FALSE(run(ex, x, ew, y));
    EXPECT_TRUE(run(ey, y, ew, y));
    ASSERT_EQ(ex.headCache, worker.comparer().spareHead());
    EXPECT_FALSE(run(ex, x, ez, z));
    EXPECT_EQ(headReads, 1u);
    // The input whose head is in the spare slot keeps using it.
    EXPECT_FALSE(run(ex, x, ez, z));
    EXPECT_EQ(headReads, 0u);
}

// --- Plain files ---

TEST_F(CompareTest, PlainFilesSequentialAndParallelAgree)
{
    // A small buffer forces many blocks: 2048, 2048, 8192, then 27648 at a time.
    ASSERT_TRUE(worker.comparer().allocateBuffer(65536));
    const std::string data = pattern(200000, 10);
    tree.file("a/same", data)
        .file("b/same", data)
        .file("b/last", withByte(data, 199999, data[199999] ^ 0x55))
        .file("b/middle", withByte(data, 100000, data[100000] ^ 0x55))
        .file("b/head", withByte(data, 5, data[5] ^ 0x55));
    scan();
    const std::pair<const char*, bool> cases[] = {
        {"b/same", true}, {"b/last", false}, {"b/middle", false}, {"b/head", false}};
    for (bool parallel : {false, true}) {
        worker.comparer().setForceParallelReads(parallel);
        // One size group: one source file against every destination file.
        for (const char* rel : {"a/same", "b/same", "b/last", "b/middle", "b/head"}) {
            entry(rel).headCache = nullptr;
        }
        worker.comparer().prepareGroup(200000, 5);
        ASSERT_EQ(worker.comparer().maxBlock(), 27648u);
        for (const auto& [rel, same] : cases) {
            SCOPED_TRACE(std::string(rel) + (parallel ? " parallel" : " sequential"));
            EXPECT_EQ(compare("a/same", rel, 200000), same);
            if (same) {
                EXPECT_EQ(worker.comparer().bytesCompared(), 200000u);
            }
            EXPECT_EQ(worker.comparer().activity(), 0);
        }
    }
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(CompareTest, ZeroByteFilesAreIdenticalWhileBothExist)
{
    tree.file("a/empty", "").file("b/empty", "").file("b/gone", "");
    scan();
    worker.comparer().prepareGroup(0, 2);
    EXPECT_TRUE(compare("a/empty", "b/empty", 0));
    EXPECT_TRUE(host.lines.empty());
    std::remove(tree.path("b/gone").c_str());
    EXPECT_FALSE(compare("a/empty", "b/gone", 0));
    tree.file("b/empty", "now with content");
    EXPECT_FALSE(compare("a/empty", "b/empty", 0));
    EXPECT_FALSE(compare("a/empty", "b/empty", 0)); // not looked at again
    EXPECT_TRUE(entry("a/empty").active);
    EXPECT_EQ(entry("b/gone").leftOut, ContentComparer::kLeftUnreadable);
    EXPECT_EQ(entry("b/empty").leftOut, ContentComparer::kLeftChanged);
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{
                  messageText(MessageId::kReadFailed, tree.path("b/gone")),
                  programTextOf(ProgramText::LeftOutChanged, tree.path("b/empty"))}));
}

TEST_F(CompareTest, UnreadableFileIsReportedOnceAndLeavesPairing)
{
    const std::string data = pattern(5000, 11);
    tree.file("a/one", data).file("a/two", data).file("b/one", data).file("b/two", data);
    scan();
    worker.comparer().prepareGroup(5000, 3);

    std::remove(tree.path("b/one").c_str());
    EXPECT_FALSE(compare("a/one", "b/one", 5000));
    EXPECT_FALSE(entry("b/one").active);
    EXPECT_EQ(entry("b/one").headCache, nullptr);
    EXPECT_TRUE(entry("a/one").active);

    std::remove(tree.path("a/two").c_str());
    EXPECT_FALSE(compare("a/two", "b/two", 5000));
    EXPECT_FALSE(compare("a/two", "b/one", 5000));
    EXPECT_FALSE(entry("a/two").active);
    EXPECT_TRUE(entry("b/two").active);
    // Each file is reported once, however often it is met afterwards.
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{messageText(MessageId::kReadFailed, tree.path("b/one")),
                                        messageText(MessageId::kReadFailed, tree.path("a/two"))}));
}

TEST_F(CompareTest, FileChangedSinceTheScanIsNeverIdentical)
{
    const std::string data = pattern(5000, 12);
    const std::string other = pattern(5000, 13);
    tree.file("a/file", data)
        .file("b/rewritten", other)
        .file("b/replaced", data)
        .file("b/touched", data)
        .file("b/kept", data);
    tree.setMtime("b/rewritten", 1600000000)
        .setMtime("b/replaced", 1600000000)
        .setMtime("b/touched", 1600000000);
    scan();
    worker.comparer().prepareGroup(5000, 5);
    ASSERT_FALSE(compare("a/file", "b/rewritten", 5000));

    // Rewritten in place with the contents of a/file: the same inode, a new mtime.
    tree.file("b/rewritten", data);
    // Replaced by another file with equal contents and the scanned mtime: a new inode.
    tree.file("b/new", data).setMtime("b/new", 1600000000);
    ASSERT_EQ(std::rename(tree.path("b/new").c_str(), tree.path("b/replaced").c_str()), 0);
    // Same contents, only the mtime moved.
    tree.setMtime("b/touched", 1600000001);

    std::vector<std::string> expected;
    for (const char* rel : {"b/rewritten", "b/replaced", "b/touched"}) {
        SCOPED_TRACE(rel);
        entry(rel).headCache = nullptr;
        EXPECT_FALSE(compare("a/file", rel, 5000));
        EXPECT_FALSE(compare(rel, "a/file", 5000));
        EXPECT_EQ(entry(rel).leftOut, ContentComparer::kLeftChanged);
        EXPECT_FALSE(entry(rel).active);
        expected.push_back(programTextOf(ProgramText::LeftOutChanged, tree.path(rel)));
    }
    EXPECT_TRUE(compare("a/file", "b/kept", 5000));
    EXPECT_EQ(host.lines, expected);
    EXPECT_FALSE(compare("a/file", "b/kept", 4999)); // not the size it was scanned with
}

TEST_F(CompareTest, FileWrittenWhileComparedIsNeverIdentical)
{
    // Rewritten with the very bytes it held while the comparison is between two blocks: what
    // was read matches, but the file is no longer the one scanned.
    const std::string data = pattern(700000, 15);
    tree.file("a/file", data).file("b/file", data);
    scan();
    worker.comparer().prepareGroup(700000, 3);
    bool written = false;
    host.onPublish = [&] {
        if (!written && worker.comparer().bytesCompared() > 0) {
            written = true;
            tree.file("b/file", data);
        }
    };
    EXPECT_FALSE(compare("a/file", "b/file", 700000));
    EXPECT_TRUE(written);
    EXPECT_TRUE(entry("a/file").active);
    EXPECT_EQ(entry("b/file").leftOut, ContentComparer::kLeftChanged);
    EXPECT_EQ(
        host.lines,
        std::vector<std::string>{programTextOf(ProgramText::LeftOutChanged, tree.path("b/file"))});
}

TEST_F(CompareTest, ReaderAgainstFile)
{
    const std::string data = pattern(5000, 14);
    tree.file("b/same", data).file("b/other", withByte(data, 4000, 'q')).file("b/empty", "");
    scan();
    worker.comparer().prepareGroup(5000, 3);
    entry1.path = "archive.zip";
    struct Case
    {
        const char* rel;
        uint64_t size;
        bool same;
    };
    for (const Case& c : {Case{"b/same", 5000, true}, Case{"b/other", 5000, false}}) {
        SCOPED_TRACE(c.rel);
        RecordingReader r1(data);
        entry1.headCache = nullptr;
        EXPECT_EQ(worker.comparer().compareReaderWithFile(
                      &r1, entry1.headCache, entry1, entry(c.rel), c.size),
                  c.same);
    }
    RecordingReader r1(data);
    EXPECT_TRUE(worker.comparer().compareReaderWithFile(
        &r1, entry1.headCache, entry1, entry("b/empty"), 0));
    EXPECT_FALSE(worker.comparer().compareReaderWithFile(
        nullptr, entry1.headCache, entry1, entry("b/empty"), 0));

    std::remove(tree.path("b/same").c_str());
    RecordingReader r2(data);
    EXPECT_FALSE(worker.comparer().compareReaderWithFile(
        &r2, entry1.headCache, entry1, entry("b/same"), 5000));
    EXPECT_FALSE(entry("b/same").active);
    EXPECT_EQ(host.lines,
              std::vector<std::string>{messageText(MessageId::kReadFailed, tree.path("b/same"))});
}

// --- Disk identity ---

TEST_F(CompareTest, FilesOfOneVolumeAreOnOneDiskAskedOnce)
{
    tree.file("a/x", "1").file("b/y", "2");
    scan();
    const DiskId x = worker.comparer().diskIdentity(entry("a/x"), -1);
    EXPECT_EQ(worker.comparer().volumeCache().count(), 1u);
    FileReader reader;
    ASSERT_TRUE(reader.open(entry("b/y").path.str()));
    EXPECT_TRUE(sameDisk(x, worker.comparer().diskIdentity(entry("b/y"), reader.handle())));
    EXPECT_EQ(worker.comparer().volumeCache().count(), 1u);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(tree.root().c_str(), &st), 0);
    EXPECT_EQ(x, diskOfVolume(st.st_dev));
}

} // namespace
} // namespace vesk
