/*
 * Tests FileWorker's folder scan on temporary trees, with a FakeHost that records log lines and
 * reported file counts. The fixture keeps one worker, host, settings and list; scan() passes the
 * settings again before each scan, so changes a test makes in between take effect. The cases cover
 * which entries are taken, how links, hidden names, masks and size bounds filter them, and which
 * path and time each entry keeps. They also cover skipped roots, cancelling and very deep trees. A
 * scan with a helper listing folders ahead must record exactly what a scan without it does, and
 * archive kinds are picked by file extension.
 */
#include "engine/CompareEngine.h"
#include "files/FileWorker.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

// Every entry of the list as "relative path:size", in list order.
std::vector<std::string> entriesOf(FileList& list)
{
    std::vector<std::string> out;
    // The size printed comes from the entry's size group, and groups are walked before their
    // entries, so the order follows the list's grouping.
    for (const SizeGroup& group : list.groupsBySize()) {
        for (const FileEntry& e : group.activeEntries()) {
            out.push_back(std::string(e.relativePath()) + ":" + std::to_string(group.size));
        }
    }
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    // Used wherever entries from several folders are compared, so the check does not depend on the
    // order the walk visited them in.
    std::sort(v.begin(), v.end());
    return v;
}

class ScanFolderTest : public ::testing::Test
{
protected:
    ScanFolderTest()
    {
        worker.setHost(&host);
        settings.sizeMin = 0;
        worker.setScanSettings(settings);
    }

    std::vector<std::string> scan(const std::vector<std::string>& roots)
    {
        worker.setScanSettings(settings);
        worker.scanFolders(roots, list);
        return entriesOf(list);
    }

    TempTree tree;
    FakeHost host;
    FileWorker worker;
    ScanSettings settings; // given to the worker by scan()
    FileList list;
};

TEST_F(ScanFolderTest, TakesRegularFilesOnlyAndNeverFollowsLinks)
{
    tree.file("src/a.bin", "xyz")
        .file("outside/secret", "12345")
        .symlink("src/link-to-file", "a.bin")
        .symlink("src/link-to-dir", "../outside")
        .fifo("src/pipe");
    settings.includeSubfolders = true;

    // Following "link-to-dir" would add "link-to-dir/secret:5", and following "link-to-file" would
    // add a second entry of size 3.
    EXPECT_EQ(scan({tree.dir("src")}), (std::vector<std::string>{"a.bin:3"}));
}

TEST_F(ScanFolderTest, RootGivenAsSymbolicLinkIsEntered)
{
    tree.file("real/a", "x").symlink("alias", "real");
    const std::string root = tree.path("alias") + "/";

    EXPECT_EQ(scan({root}), (std::vector<std::string>{"a:1"}));
    // The entry keeps the link's path, not the path of the folder it points to.
    EXPECT_EQ(list.activeEntries().begin()->path, root + "a");
}

TEST_F(ScanFolderTest, SubfoldersOnlyWhenAsked)
{
    tree.file("src/top", "1").file("src/sub/deep/inner", "22").file("src/sub/mid", "333");
    EXPECT_EQ(scan({tree.dir("src")}), (std::vector<std::string>{"top:1"}));

    // The list is cleared so the second result holds only the second scan's entries.
    list.clear();
    settings.includeSubfolders = true;
    EXPECT_EQ(sorted(scan({tree.dir("src")})),
              (std::vector<std::string>{"sub/deep/inner:2", "sub/mid:3", "top:1"}));
}

TEST_F(ScanFolderTest, HiddenFilesAndFoldersOnlyWithTheHiddenAttribute)
{
    tree.file("src/.hidden", "1").file("src/.dir/inner", "22").file("src/shown", "333");
    settings.includeSubfolders = true;
    EXPECT_EQ(scan({tree.dir("src")}), (std::vector<std::string>{"shown:3"}));

    list.clear();
    // With 0x02 among the attributes, the dot-named file and the files inside the dot-named folder
    // are scanned too.
    settings.searchAttributes = 0x31 | 0x02;
    EXPECT_EQ(sorted(scan({tree.dir("src")})),
              (std::vector<std::string>{".dir/inner:2", ".hidden:1", "shown:3"}));
}

TEST_F(ScanFolderTest, MasksAndSizeRangeFilterFiles)
{
    struct Case
    {
        std::string include;
        std::string exclude;
        uint64_t sizeMin;
        uint64_t sizeMax;
        std::vector<std::string> expected;
    };
    // Masks are semicolon-ended lists matched without regard to case, and an exclude match wins;
    // in the fourth case "*.TXT;*.LOG;" takes a.txt, b.TXT and c.log, and "B*;" then drops b.TXT.
    const Case cases[] = {
        {"*;", "", 0, 999, {"README:0", "a.txt:4", "b.TXT:5", "c.log:6"}},
        {"*.TXT;", "", 0, 999, {"a.txt:4", "b.TXT:5"}},
        {"*;", "*.TXT;", 0, 999, {"README:0", "c.log:6"}},
        {"*.TXT;*.LOG;", "B*;", 0, 999, {"a.txt:4", "c.log:6"}},
        {"*;", "", 1, 999, {"a.txt:4", "b.TXT:5", "c.log:6"}},
        // Both bounds are inclusive.
        {"*;", "", 5, 6, {"b.TXT:5", "c.log:6"}},
        {"*;", "", 7, 999, {}},
    };
    tree.file("src/README", "")
        .file("src/a.txt", "aaaa")
        .file("src/b.TXT", "bbbbb")
        .file("src/c.log", "cccccc");
    for (const Case& c : cases) {
        list.clear();
        settings.includeMask = c.include;
        settings.excludeMask = c.exclude;
        settings.sizeMin = c.sizeMin;
        settings.sizeMax = c.sizeMax;
        EXPECT_EQ(sorted(scan({tree.dir("src")})), c.expected)
            << "include " << c.include << " exclude " << c.exclude;
    }
}

TEST_F(ScanFolderTest, NonUtf8NamesAreKeptByteForByte)
{
    const std::string name = "caf\xe9-\xff.txt"; // Latin-1 bytes, not UTF-8
    tree.file("src/" + name, "x");
    // The upper-case mask still matches the ".txt" ending of a name whose other bytes are not
    // valid UTF-8.
    settings.includeMask = "*.TXT;";

    EXPECT_EQ(scan({tree.dir("src")}), (std::vector<std::string>{name + ":1"}));
    EXPECT_EQ(list.activeEntries().begin()->path, tree.dir("src") + name);
}

TEST_F(ScanFolderTest, EntriesCarryStampsTimeAndIdentity)
{
    tree.file("root/sub/f", "abc").setMtime("root/sub/f", 1700000000);
    settings.includeSubfolders = true;
    scan({tree.dir("root")});

    ASSERT_FALSE(list.activeEntries().begin() == std::default_sentinel);
    const FileEntry* e = &*list.activeEntries().begin();
    EXPECT_EQ(e->path, tree.dir("root") + "sub/f");
    EXPECT_EQ(e->folder(), tree.dir("root") + "sub/");
    EXPECT_EQ(e->fileName(), "f");
    EXPECT_EQ(e->relativePath(), "sub/f");
    EXPECT_EQ(e->archiveKind, kPlainFile);
    EXPECT_NE(e->inode, 0u);
    // 1700000000 s after 1970 is 17000000000000000 + the 1601 epoch gap, shifted to local time.
    const int64_t offset = static_cast<int64_t>(e->modified / 10000000u) - 1700000000 - 11644473600;
    // Fourteen hours covers the widest offset any time zone has from UTC.
    EXPECT_LE(std::abs(offset), 14 * 3600);
    // The timestamp was set in whole seconds, so no ticks are left below one second.
    EXPECT_EQ(e->modified % 10000000u, 0u);
}

TEST_F(ScanFolderTest, RootsAreScannedInOrderAndMissingOnesSkippedWithALogLine)
{
    tree.file("one/a", "1").file("two/b", "22").file("plain", "333");
    const std::string missing = tree.path("missing") + "/";
    const std::string notAFolder = tree.path("plain") + "/";

    // A single missing root returns false and logs a line, which is why the missing folder appears
    // twice in host.lines.
    EXPECT_FALSE(worker.scanFolder(missing, list));
    // The result 2 counts the roots actually scanned; the plain file given as a folder is skipped
    // with ENOTDIR.
    EXPECT_EQ(worker.scanFolders({tree.dir("one"), missing, notAFolder, tree.dir("two")}, list), 2);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"a:1", "b:2"}));
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{
                  programTextOf(ProgramText::FolderSkipped, missing, std::strerror(ENOENT)),
                  programTextOf(ProgramText::FolderSkipped, missing, std::strerror(ENOENT)),
                  programTextOf(ProgramText::FolderSkipped, notAFolder, std::strerror(ENOTDIR))}));
    // One count is reported per file taken, running across roots: 1 after "a", 2 after "b".
    EXPECT_EQ(host.scanCounts, (std::vector<int32_t>{1, 2}));
}

TEST_F(ScanFolderTest, CancelEndsTheScanAfterTheCurrentEntry)
{
    tree.file("one/a", "1").file("one/b", "2").file("one/sub/c", "3").file("two/d", "4");
    settings.includeSubfolders = true;
    // Stop is requested when the first file is counted, so the list ends with that one file and
    // "two" is never entered.
    host.onScanCount = [this](int32_t count) {
        if (count == 1) {
            worker.stopToken().request();
        }
    };

    scan({tree.dir("one"), tree.dir("two")});
    EXPECT_EQ(list.total(), 1);
    // The request stays in force, so a later scan on the same worker returns false at once.
    EXPECT_FALSE(worker.scanFolder(tree.dir("two"), list));
}

TEST_F(ScanFolderTest, DeepTreesDoNotExhaustTheStack)
{
    std::string rel = "deep";
    // Two hundred nested folders under "deep", with the one file at the bottom.
    for (int i = 0; i < 200; ++i) {
        rel += "/d";
    }
    tree.file(rel + "/leaf", "x");
    settings.includeSubfolders = true;
    EXPECT_EQ(scan({tree.dir("deep")}).size(), 1u);
}

// A tree whose folders hold enough names for the scan to hand folders to its helper: folders
// of 40 files in three levels, with what the scan leaves out among them.
void makeWideTree(TempTree& tree)
{
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 8; ++b) {
            const std::string folder =
                "wide/a" + std::to_string(a) + "/b" + std::to_string(b) + "/";
            for (int f = 0; f < 40; ++f) {
                // Sizes cycle through 0 to 10; for example a=1, b=2, f=5 gives (7 + 6 + 5) % 11 =
                // 7.
                tree.sizedFile(folder + "f" + std::to_string(f) + ".dat",
                               static_cast<uint64_t>((a * 7 + b * 3 + f) % 11),
                               static_cast<unsigned>(f));
            }
            tree.file(folder + ".hidden", "h").file(folder + "skip.tmp", "t");
            tree.symlink(folder + "link", "f0.dat").fifo(folder + "pipe");
        }
        tree.mkdir("wide/a" + std::to_string(a) + "/empty");
    }
    tree.file("wide/a1/b2/deeper/d1/d2/leaf", "leaf");
}

// What the scan recorded of each entry, in list order.
std::vector<std::string> recordsOf(FileList& list)
{
    std::vector<std::string> out;
    for (const SizeGroup& group : list.groupsBySize()) {
        for (const FileEntry& e : group.activeEntries()) {
            // Every recorded field goes into the line, so equal results mean equal paths, sizes,
            // times, identities and path splits.
            out.push_back(e.path + " " + std::to_string(group.size) + " "
                          + std::to_string(e.modified) + " " + std::to_string(e.device) + " "
                          + std::to_string(e.inode) + " " + std::to_string(e.changed) + " "
                          + std::to_string(e.dirLength) + " " + std::to_string(e.rootLength));
        }
    }
    return out;
}

TEST_F(ScanFolderTest, AScanHelperListingFoldersAheadGivesTheSameList)
{
    makeWideTree(tree);
    settings.includeSubfolders = true;
    settings.excludeMask = "*.TMP;";
    // Linking the record to the worker's handle store gives each entry a folder number, checked
    // below.
    worker.record().setFolderHandles(&worker.folderHandles());
    scan({tree.dir("wide")});
    const std::vector<std::string> alone = recordsOf(list);
    // That is 32 folders of 40 files plus "leaf"; the hidden file, the .tmp file, the link, the
    // pipe and the empty folders add nothing.
    ASSERT_EQ(alone.size(), 4u * 8u * 40u + 1u);
    // No helper mode has been set yet, so no folder was listed ahead.
    EXPECT_EQ(worker.foldersListedAhead(), 0u);

    // Several runs, so the walk and the helper meet in different places. (The walk never waits
    // for the helper, so how many folders the helper lists varies from run to run.)
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        // Handles and entries from the previous run are cleared so each run's numbers and records
        // stand alone.
        worker.folderHandles().clear();
        list.clear();
        worker.setScanHelper(run % 2 == 0 ? FileWorker::ScanHelper::WhenWorthIt
                                          : FileWorker::ScanHelper::Always);
        scan({tree.dir("wide")});
        EXPECT_EQ(recordsOf(list), alone);
        // Every file is opened through the handle of its folder, which the helper opened.
        for (const FileEntry& e : list.activeEntries()) {
            ASSERT_NE(e.folderNumber, 0u) << e.path;
            // The folder number and dirLength locate the folder's open handle, and the file is
            // opened relative to it.
            const int fd = worker.folderHandles().open(e.folderNumber,
                                                       e.path.str(),
                                                       static_cast<size_t>(e.dirLength),
                                                       O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << e.path;
            ::close(fd);
        }
    }
    // No line was logged, so no folder was skipped in any run.
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(ScanFolderTest, AScanHelperStopsWithTheScan)
{
    makeWideTree(tree);
    settings.includeSubfolders = true;
    worker.record().setFolderHandles(&worker.folderHandles());
    worker.setScanHelper(FileWorker::ScanHelper::Always);
    host.onScanCount = [this](int32_t count) {
        // Even with a helper listing ahead, the scan stops right after the 700th file.
        if (count == 700) {
            worker.stopToken().request();
        }
    };
    scan({tree.dir("wide")});
    EXPECT_EQ(list.total(), 700);
}

TEST_F(ScanFolderTest, ArchiveKindsByExtension)
{
    // All six kinds are on; the expected numbers follow the kind order, with -1 for no archive.
    // Only the last name's extension counts, so "/x.zip/a" and a bare "zip" give -1, and ".gz"
    // alone is not an archive while ".tar.gz" is a tar.
    settings.archiveTypes = {true, true, true, true, true, true};
    worker.setScanSettings(settings);
    const std::pair<const char*, int> cases[] = {
        {"/x/a.lzh", 0},    {"/x/a.LHA", 0},  {"/x/a.zip", 1},    {"/x/a.rar", 2},
        {"/x/a.cab", 3},    {"/x/a.tar", 4},  {"/x/a.tgz", 4},    {"/x/a.tbz2", 4},
        {"/x/a.txz", 4},    {"/x/a.taz", 4},  {"/x/a.tar.gz", 4}, {"/x/a.TAR.BZ2", 4},
        {"/x/a.tar.xz", 4}, {"/x/a.7z", 5},   {"/x/a.gz", -1},    {"/x/a.exe", -1},
        {"/x/zip", -1},     {"/x.zip/a", -1}, {"/x/a.txt", -1},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(worker.archiveKindOf(path), kind) << path;
    }
    worker.setIncludeSfx(true);
    // With self-extracting archives included, an ".EXE" name becomes a candidate, whatever the
    // case of its extension.
    EXPECT_EQ(worker.archiveKindOf("/x/setup.EXE"), kSfxCandidate);
    settings.archiveTypes = {};
    settings.archiveTypes[kArchiveZip] = true;
    worker.setScanSettings(settings);
    EXPECT_EQ(worker.archiveKindOf("/x/a.rar"), kPlainFile); // kind not enabled
}

TEST_F(ScanFolderTest, SideSearchingArchivesListsNoPlainFiles)
{
    setCurrentLanguage(Language::English);
    tree.file("src/notes.txt", "text").file("src/data.zip", "not really a zip");
    // With an archive kind on, notes.txt is not listed, and the fake zip yields no entries either.
    settings.archiveTypes[kArchiveZip] = true;

    EXPECT_TRUE(scan({tree.dir("src")}).empty());
}

} // namespace
} // namespace vesk
