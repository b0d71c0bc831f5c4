/*
 * Tests FileWorker's deleter and the EmptyFolders helper against real files in a TempTree, with a
 * FakeHost attached to the worker to collect its output lines. DeleteTest supplies the tree, host
 * and worker. TrashTest points XDG_DATA_HOME at a private folder so trashed files land in a trash
 * the tests own, finds their .trashinfo records, and unlinks them at teardown.
 * DeleteIfUnchangedTest scans a victim and a twin with the same contents, alters one of them, and
 * checks which SafeDelete result deleteIfUnchanged returns. EmptyFolderTest shares one
 * ScanSettings and StopToken with an EmptyFolders object, so a test that changes them affects the
 * later calls.
 */
#include "base/Paths.h"
#include "files/EmptyFolders.h"
#include "files/FileWorker.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace vesk {
namespace {

using test::FakeHost;
using test::readFile;
using test::TempTree;

// Uses lstat, so a link counts as present even when its target is gone, and the link is never
// followed.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Because of lstat, a link to a folder is not a folder here, so callers check a kept folder
// through its real path.
bool isFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class DeleteTest : public ::testing::Test
{
protected:
    // The host is attached before any test runs, so every message the worker sends lands in
    // host.lines.
    DeleteTest() { worker.setHost(&host); }

    TempTree tree;
    FakeHost host;
    // Members are destroyed in reverse order, so host outlives the worker that holds a pointer to
    // it.
    FileWorker worker;
};

// --- deletePath for good ---

TEST_F(DeleteTest, DeletesFilesForGoodAndReportsWhatFails)
{
    tree.file("d/plain.txt", "abc").file("d/readonly.txt", "abc");
    // Removing a name needs write permission on the folder, not the file, so the read-only file is
    // still expected to go.
    ASSERT_EQ(::chmod(tree.path("d/readonly.txt").c_str(), 0444), 0);

    // An empty path is expected to count as success.
    EXPECT_TRUE(worker.deleter().deletePath(""));
    for (const char* name : {"d/plain.txt", "d/readonly.txt"}) {
        std::string error;
        EXPECT_TRUE(worker.deleter().deletePath(tree.path(name), &error)) << name << ": " << error;
        EXPECT_FALSE(exists(tree.path(name))) << name;
    }

    std::string error;
    EXPECT_FALSE(worker.deleter().deletePath(tree.path("d/missing.txt"), &error));
    // The error text must name the full path that failed.
    EXPECT_NE(error.find(tree.path("d/missing.txt")), std::string::npos) << error;
    // Failures go to the caller's string only, and nothing reaches the host.
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(DeleteTest, RemovesALinkButNotItsTarget)
{
    // The link target is relative to d/, so it resolves to the tree's target.txt.
    tree.file("target.txt", "abc").symlink("d/link", "../target.txt");
    EXPECT_TRUE(worker.deleter().deletePath(tree.path("d/link")));
    EXPECT_FALSE(exists(tree.path("d/link")));
    EXPECT_EQ(readFile(tree.path("target.txt")), "abc");
}

TEST_F(DeleteTest, NeverRemovesAFolderEvenWithTheTrash)
{
    tree.mkdir("empty").file("full/x.txt", "x");
    for (const bool useTrash : {false, true}) {
        worker.deleter().useTrash = useTrash;
        // The trailing separator in "empty/" checks that an alternative spelling of a folder is
        // refused too.
        for (const char* folder : {"empty", "empty/", "full"}) {
            std::string error;
            EXPECT_FALSE(worker.deleter().deletePath(tree.path(folder), &error))
                << folder << (useTrash ? " with the trash" : "");
            EXPECT_FALSE(error.empty());
        }
        EXPECT_TRUE(isFolder(tree.path("empty")));
        EXPECT_EQ(readFile(tree.path("full/x.txt")), "x");
    }
}

// --- deletePath into the trash ---

// A data folder of this process's own, so the trash tests never see another process's trash.
// GIO reads XDG_DATA_HOME once, at its first use, so the folder is made before that and kept
// until the process ends.
class PrivateDataHome
{
public:
    // The function-local static is built on the first call and destroyed at process exit. That
    // first call must come before GIO's first use, which TrashTest::SetUp ensures.
    static const std::string& path()
    {
        static PrivateDataHome home;
        return home.m_path;
    }
    // Removes the whole folder, including any trash and records that teardown did not unlink.
    ~PrivateDataHome()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }

private:
    PrivateDataHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        // For example "/tmp/vesk-data-XXXXXX"; mkdtemp rewrites the six X's in place, which is why
        // the string's own buffer is passed.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-data-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            // Thrown from a static initializer, so the next call to path() tries to build it
            // again.
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        m_path = pattern;
        ::setenv("XDG_DATA_HOME", m_path.c_str(), 1);
    }
    std::string m_path;
};

// Where a trashed file ended up: the trash folder, and the name of its record and of the file.
struct TrashedItem
{
    // Root of the trash folder holding the item, with files/ and info/ below it.
    std::string trash;
    // Name of the file inside files/, and also the base of its record's name in info/.
    std::string name;
    // Full text of the .trashinfo record.
    std::string info;
};

// Strips the ".trashinfo" suffix, for example "doomed.txt.trashinfo" becomes "doomed.txt". Each
// name it is given comes from an info folder.
std::string trashInfoName(const fs::path& info)
{
    return info.filename().string().substr(
        0, info.filename().string().size() - std::string(".trashinfo").size());
}

// Looks for the record naming `original` in the home trash and in the trash at the top of
// the volume holding `tree`, the two places GIO may choose.
std::optional<TrashedItem> findTrashed(const std::string& original, const std::string& tree)
{
    // The home trash records the absolute original path.
    std::vector<std::pair<std::string, std::string>> places{
        {PrivateDataHome::path() + "/Trash", original}};
    // The top-of-volume trash records paths relative to the volume root, so the root is cut off.
    // For example, top "/mnt/" and original "/mnt/t/x" give "t/x". The ".Trash-" concatenation
    // relies on top ending in a separator.
    if (const std::optional<std::string> top = volumeRoot(tree)) {
        places.emplace_back(*top + ".Trash-" + std::to_string(::getuid()),
                            original.substr(top->size()));
    }
    for (const auto& [trash, recorded] : places) {
        std::error_code ec;
        // The error_code turns a missing info folder into an empty loop instead of an exception.
        for (const auto& item : fs::directory_iterator(trash + "/info", ec)) {
            const std::string info = readFile(item.path().string());
            // Matching the whole line between newlines stops "d/a" from matching a record for
            // "d/ab".
            if (info.find("\nPath=" + recorded + "\n") != std::string::npos) {
                return TrashedItem{trash, trashInfoName(item.path()), info};
            }
        }
    }
    return std::nullopt;
}

class TrashTest : public DeleteTest
{
protected:
    void SetUp() override
    {
        // Only where HOME is a test folder: GIO compares the file's volume with HOME's.
        const char* home = std::getenv("HOME");
        const passwd* user = ::getpwuid(::getuid());
        // Skips when HOME is unset, empty, or the user's real home from the password database, so
        // a real trash is never written to.
        if (!home || !*home || (user && std::string(user->pw_dir) == home)) {
            GTEST_SKIP() << "the trash tests run through ctest, which gives them a HOME";
        }
        // Creates the private data folder and sets XDG_DATA_HOME before anything is trashed.
        PrivateDataHome::path();
        worker.deleter().useTrash = true;
    }

    void TearDown() override
    {
        // Only items found through trashed() are unlinked here. An item looked up twice is
        // unlinked twice, and the second unlink simply fails.
        for (const TrashedItem& item : m_trashed) {
            ::unlink((item.trash + "/files/" + item.name).c_str());
            ::unlink((item.trash + "/info/" + item.name + ".trashinfo").c_str());
        }
    }

    // Records each item it finds so that TearDown can remove it.
    std::optional<TrashedItem> trashed(const std::string& original)
    {
        std::optional<TrashedItem> item = findTrashed(original, tree.root());
        if (item) {
            m_trashed.push_back(*item);
        }
        return item;
    }

    // The home trash is the expected destination only when the tree and HOME share a device
    // number.
    bool onHomeVolume()
    {
        struct stat home;
        struct stat file;
        return ::stat(std::getenv("HOME"), &home) == 0 && ::stat(tree.root().c_str(), &file) == 0
               && home.st_dev == file.st_dev;
    }

private:
    std::vector<TrashedItem> m_trashed;
};

TEST_F(TrashTest, MovesFilesAndLinksToTheTrashWithTheirRecord)
{
    tree.file("d/doomed.txt", "doomed")
        .file("d/readonly.txt", "readonly")
        .file("target.txt", "target")
        .symlink("d/link", "../target.txt");
    ASSERT_EQ(::chmod(tree.path("d/readonly.txt").c_str(), 0444), 0);

    for (const char* name : {"d/doomed.txt", "d/readonly.txt", "d/link"}) {
        const std::string path = tree.path(name);
        std::string error;
        ASSERT_TRUE(worker.deleter().deletePath(path, &error)) << name << ": " << error;
        EXPECT_FALSE(exists(path)) << name;
        const std::optional<TrashedItem> item = trashed(path);
        ASSERT_TRUE(item) << "no trash record for " << path;
        // rfind from position 0 checks that the record starts with the header.
        EXPECT_EQ(item->info.rfind("[Trash Info]\n", 0), 0u) << item->info;
        EXPECT_NE(item->info.find("\nDeletionDate="), std::string::npos) << item->info;
        if (onHomeVolume()) {
            EXPECT_EQ(item->trash, PrivateDataHome::path() + "/Trash");
        }
    }
    // The files folder of doomed.txt's trash is used to read all three trashed items.
    const std::string files = trashed(tree.path("d/doomed.txt"))->trash + "/files/";
    EXPECT_EQ(readFile(files + trashed(tree.path("d/doomed.txt"))->name), "doomed");
    EXPECT_EQ(readFile(files + trashed(tree.path("d/readonly.txt"))->name), "readonly");
    struct stat st;
    ASSERT_EQ(::lstat((files + trashed(tree.path("d/link"))->name).c_str(), &st), 0);
    // The link itself was moved into the trash, and its target stays in place.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(tree.path("target.txt")), "target");
}

TEST_F(TrashTest, KeepsTheFileWhenTheTrashCannotTakeIt)
{
    if (!onHomeVolume()) {
        GTEST_SKIP() << "the test folder is not on the home folder's volume";
    }
    tree.file("d/kept.txt", "kept");
    // A plain file where the home trash folder belongs: GIO can make no trash there.
    const std::string trash = PrivateDataHome::path() + "/Trash";
    const std::string saved = PrivateDataHome::path() + "/Trash.saved";
    // hadTrash is false when no Trash folder existed yet, and then there is nothing to restore.
    const bool hadTrash = ::rename(trash.c_str(), saved.c_str()) == 0;
    tree.file("blocker", "");
    // rename needs both paths on one file system, and the ASSERT stops the test if they are not.
    ASSERT_EQ(::rename(tree.path("blocker").c_str(), trash.c_str()), 0);

    std::string error;
    // The result is only checked after the home trash is put back, so every expectation runs with
    // the original layout restored.
    const bool deleted = worker.deleter().deletePath(tree.path("d/kept.txt"), &error);

    ::unlink(trash.c_str());
    if (hadTrash) {
        ::rename(saved.c_str(), trash.c_str());
    }
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(tree.path("d/kept.txt")), "kept");
}

// --- deleteIfUnchanged ---

class DeleteIfUnchangedTest : public DeleteTest
{
protected:
    // Both files get this same modification time, so the scan records matching times.
    static constexpr int64_t kTime = 1700000000;

    DeleteIfUnchangedTest()
    {
        tree.file("dst/victim.bin", "abc").file("src/twin.bin", "abc");
        tree.setMtime("dst/victim.bin", kTime).setMtime("src/twin.bin", kTime);
    }

    // Rewrites a file in place with as many other bytes and puts its old time back, once the
    // file system's coarse clock has moved on.
    void rewriteKeepingTime(const std::string& rel, const std::string& contents)
    {
        // The pause lets a coarse timestamp clock tick, so the status-change time differs from the
        // one recorded at scan time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tree.file(rel, contents).setMtime(rel, kTime);
    }

    // Scans both folders and returns the entries recorded for the victim and its twin.
    void scan()
    {
        // sizeMin 0 lets the three-byte files into the scan.
        worker.setScanSettings(ScanSettings{.sizeMin = 0});
        worker.scanFolders({tree.dir("dst"), tree.dir("src")}, list);
        // Only two files exist, so any entry that is not the victim is taken as the twin.
        for (FileEntry& e : list.activeEntries()) {
            (e.path == tree.path("dst/victim.bin") ? victim : twin) = &e;
        }
        ASSERT_TRUE(victim && twin);
    }

    // Puts a new file with the same name in place of the old one (a new inode).
    void replace(const std::string& rel, const std::string& contents)
    {
        // Writing a new file and renaming it over the old one gives a new inode with the same
        // name, size, contents and time. Only the inode tells the two apart.
        tree.file(rel + ".new", contents).setMtime(rel + ".new", kTime);
        ASSERT_EQ(::rename(tree.path(rel + ".new").c_str(), tree.path(rel).c_str()), 0);
    }

    FileList list;
    FileEntry* victim = nullptr;
    FileEntry* twin = nullptr;
};

TEST_F(DeleteIfUnchangedTest, DeletesOnlyWhileBothFilesAreAsScanned)
{
    using SafeDelete = SafeDelete;
    // Each case names a change made after the scan and the result expected from it.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        SafeDelete expected;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, SafeDelete::Deleted},
        {"victim grew",
         [this] { tree.file("dst/victim.bin", "abcd").setMtime("dst/victim.bin", kTime); },
         SafeDelete::VictimChanged},
        {"victim rewritten",
         [this] { tree.file("dst/victim.bin", "xyz").setMtime("dst/victim.bin", kTime + 1); },
         SafeDelete::VictimChanged},
        {"victim replaced",
         [this] { replace("dst/victim.bin", "abc"); },
         SafeDelete::VictimChanged},
        {"victim gone",
         [this] { ::unlink(tree.path("dst/victim.bin").c_str()); },
         SafeDelete::VictimChanged},
        {"twin gone",
         [this] { ::unlink(tree.path("src/twin.bin").c_str()); },
         SafeDelete::TwinChanged},
        {"twin replaced", [this] { replace("src/twin.bin", "abc"); }, SafeDelete::TwinChanged},
        // The old time put back hides a rewrite from the modification time, never from the
        // status-change time (the file system's clock is let tick first).
        {"victim rewritten, its time put back",
         [this] { rewriteKeepingTime("dst/victim.bin", "xyz"); },
         SafeDelete::VictimChanged},
        {"twin rewritten, its time put back",
         [this] { rewriteKeepingTime("src/twin.bin", "xyz"); },
         SafeDelete::TwinChanged},
        {"twin rewritten",
         [this] { tree.file("src/twin.bin", "xyz").setMtime("src/twin.bin", kTime + 1); },
         SafeDelete::TwinChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair for each case.
        tree.file("dst/victim.bin", "abc").setMtime("dst/victim.bin", kTime);
        tree.file("src/twin.bin", "abc").setMtime("src/twin.bin", kTime);
        list.clear();
        victim = twin = nullptr;
        scan();
        c.change();
        // The snapshot is taken after the change, so a refused case can check that the victim is
        // exactly as the change left it.
        const std::string victimBefore = readFile(tree.path("dst/victim.bin"));
        const bool victimExisted = exists(tree.path("dst/victim.bin"));

        std::string error;
        EXPECT_EQ(worker.deleter().deleteIfUnchanged(*victim, 3, *twin, &error), c.expected)
            << error;
        // Every result other than Deleted must leave the victim's existence and contents
        // unchanged.
        if (c.expected == SafeDelete::Deleted) {
            EXPECT_FALSE(exists(tree.path("dst/victim.bin")));
        } else {
            EXPECT_EQ(exists(tree.path("dst/victim.bin")), victimExisted);
            EXPECT_EQ(readFile(tree.path("dst/victim.bin")), victimBefore);
        }
    }
}

TEST_F(DeleteIfUnchangedTest, OtherNamesOfAFileStayDeletableAfterOneGoes)
{
    // Deleting one name of a file moves its status-change time; the file's other names are
    // still the file that was compared.
    tree.hardlink("dst/second.bin", "dst/victim.bin");
    scan();
    FileEntry* second = nullptr;
    for (FileEntry& e : list.activeEntries()) {
        second = e.path == tree.path("dst/second.bin") ? &e : second;
        twin = e.path == tree.path("src/twin.bin") ? &e : twin;
    }
    ASSERT_NE(second, nullptr);
    // The pause lets the first deletion move the shared inode's status-change time measurably
    // before the second name is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    EXPECT_EQ(worker.deleter().deleteIfUnchanged(*victim, 3, *twin), SafeDelete::Deleted);
    // The second name must still be accepted, even though its status-change time moved after the
    // scan.
    EXPECT_EQ(worker.deleter().deleteIfUnchanged(*second, 3, *twin), SafeDelete::Deleted);
    EXPECT_FALSE(exists(tree.path("dst/second.bin")));
    EXPECT_EQ(readFile(tree.path("src/twin.bin")), "abc");
}

TEST_F(DeleteIfUnchangedTest, NeverDeletesAFileBecauseOfItself)
{
    ::unlink(tree.path("src/twin.bin").c_str());
    // The twin becomes a hard link to the victim, one inode under two names, so deleting the
    // victim would leave no separate copy.
    tree.hardlink("src/twin.bin", "dst/victim.bin");
    scan();
    // SameFile is expected, and the shared contents must survive.
    EXPECT_EQ(worker.deleter().deleteIfUnchanged(*victim, 3, *twin), SafeDelete::SameFile);
    EXPECT_EQ(readFile(tree.path("dst/victim.bin")), "abc");
}

// --- Empty folders ---

class EmptyFolderTest : public DeleteTest
{
protected:
    // Subfolders are included by default here, and WithoutSubfoldersNothingIsCollectedOrRemoved
    // turns this off.
    EmptyFolderTest() { settings.includeSubfolders = true; }

    // Returns a copy of the collected list, and expects collection of root to succeed.
    std::vector<std::string> collected(const std::string& root)
    {
        EXPECT_TRUE(folders.collectSubfolders(root));
        return {folders.folders().begin(), folders.folders().end()};
    }

    ScanSettings settings;
    StopToken stop;
    // The tests change settings and request a stop after this object is built, and expect it to
    // see those changes.
    EmptyFolders folders{settings, stop};
};

TEST_F(EmptyFolderTest, CollectsEveryFolderAfterTheFoldersBelowIt)
{
    tree.mkdir("dst/a/b/c").mkdir("dst/x").file("dst/a/f.txt", "f").file("dst/g.txt", "g");
    const std::string dst = tree.dir("dst");
    // Deeper folders come before the folders holding them, and the root itself is never listed.
    EXPECT_EQ(collected(dst),
              (std::vector<std::string>{dst + "a/b/c", dst + "a/b", dst + "x", dst + "a"}));
    // The same folder without its trailing separator gives the same list.
    EXPECT_EQ(collected(tree.path("dst")), collected(dst));
}

TEST_F(EmptyFolderTest, RemovesAChainOfEmptyFoldersInOneCallButNeverARoot)
{
    tree.mkdir("dst/a/b/c").file("dst/keep/k.txt", "k").mkdir("dst2");
    const std::vector<std::string> roots{tree.dir("dst"), tree.dir("dst2")};
    EXPECT_TRUE(folders.hasEmptySubfolder(roots));

    // One call removes c, then b, then a, because each removal leaves its parent empty.
    folders.removeEmptySubfolders(roots);
    EXPECT_FALSE(exists(tree.path("dst/a")));
    EXPECT_EQ(readFile(tree.path("dst/keep/k.txt")), "k");
    EXPECT_TRUE(isFolder(tree.path("dst")));
    EXPECT_TRUE(isFolder(tree.path("dst2")));
    EXPECT_FALSE(folders.hasEmptySubfolder(roots));
}

TEST_F(EmptyFolderTest, NeverRemovesAFolderTheUserNamed)
{
    tree.mkdir("dst/inner").mkdir("dst/src").mkdir("dst/linked").mkdir("dst/gone");
    tree.symlink("link", "dst/linked");
    // A nested root, a source root inside the destination, and a root named through a link.
    const std::vector<std::string> roots{tree.dir("dst"), tree.dir("dst/inner")};
    // The link path with a trailing separator names dst/linked through the link, and that folder
    // must be kept.
    const std::vector<std::string> named{tree.dir("dst/src"), tree.path("link") + "/"};
    EXPECT_TRUE(folders.hasEmptySubfolder(roots, named));

    folders.removeEmptySubfolders(roots, named);
    EXPECT_FALSE(exists(tree.path("dst/gone")));
    for (const char* kept : {"dst/inner", "dst/src", "dst/linked"}) {
        EXPECT_TRUE(isFolder(tree.path(kept))) << kept;
    }
    EXPECT_FALSE(folders.hasEmptySubfolder(roots, named));
}

TEST_F(EmptyFolderTest, HiddenEntriesCountOnlyWhenHiddenFilesAreSearched)
{
    tree.file("dst/h/.hidden", "h").mkdir("dst/.cache").mkdir("dst/v/.git");
    const std::vector<std::string> roots{tree.dir("dst")};

    // Hidden not searched: h and v look empty, their removal fails silently, and the hidden
    // folder is neither collected nor removed.
    settings.searchAttributes = 0x31;
    // With this setting, the folder holding only a hidden file counts as empty.
    EXPECT_TRUE(folders.isFolderEmpty(tree.path("dst/h")));
    EXPECT_TRUE(folders.hasEmptySubfolder(roots));
    folders.removeEmptySubfolders(roots);
    // The attempt to remove h fails because of its hidden file, and the file survives.
    EXPECT_EQ(readFile(tree.path("dst/h/.hidden")), "h");
    EXPECT_TRUE(isFolder(tree.path("dst/v/.git")));
    EXPECT_TRUE(isFolder(tree.path("dst/.cache")));

    // Hidden searched: the empty hidden folders go, the folder with a hidden file stays.
    settings.searchAttributes = 0x33;
    // With this setting, the hidden file makes h non-empty.
    EXPECT_FALSE(folders.isFolderEmpty(tree.path("dst/h")));
    EXPECT_TRUE(folders.hasEmptySubfolder(roots));
    folders.removeEmptySubfolders(roots);
    EXPECT_FALSE(exists(tree.path("dst/.cache")));
    // v goes once its empty .git is removed in the same call.
    EXPECT_FALSE(exists(tree.path("dst/v")));
    EXPECT_EQ(readFile(tree.path("dst/h/.hidden")), "h");
    EXPECT_FALSE(folders.hasEmptySubfolder(roots));
}

TEST_F(EmptyFolderTest, WithoutSubfoldersNothingIsCollectedOrRemoved)
{
    tree.mkdir("dst/a/b");
    settings.includeSubfolders = false;
    const std::vector<std::string> roots{tree.dir("dst")};
    // With subfolders excluded, collection succeeds but lists nothing.
    EXPECT_TRUE(collected(tree.dir("dst")).empty());
    EXPECT_FALSE(folders.hasEmptySubfolder(roots));
    folders.removeEmptySubfolders(roots);
    EXPECT_TRUE(isFolder(tree.path("dst/a/b")));
}

TEST_F(EmptyFolderTest, NeverEntersOrRemovesALinkedFolder)
{
    tree.mkdir("outside/empty")
        .symlink("dst/link", "../outside")
        .symlink("dst/dangling", "nowhere");
    const std::vector<std::string> roots{tree.dir("dst")};
    // Neither the link to a folder nor the dangling link is entered or collected.
    EXPECT_TRUE(collected(tree.dir("dst")).empty());
    tree.symlink("dst/to-empty", "../outside/empty");
    // A link to an empty folder is not treated as an empty folder, with or without a trailing
    // separator.
    EXPECT_FALSE(folders.isFolderEmpty(tree.path("dst/to-empty")));
    EXPECT_FALSE(folders.isFolderEmpty(tree.path("dst/to-empty") + "/"));
    // The links in dst are entries of their own, so dst is not empty.
    EXPECT_FALSE(folders.isFolderEmpty(tree.path("dst"))); // links are entries
    EXPECT_FALSE(folders.hasEmptySubfolder(roots));
    folders.removeEmptySubfolders(roots);
    EXPECT_TRUE(isFolder(tree.path("outside/empty")));
    EXPECT_TRUE(exists(tree.path("dst/link")));
}

TEST_F(EmptyFolderTest, StopsWhenCancelledOrTheRootIsMissing)
{
    tree.mkdir("dst/a");
    const std::vector<std::string> roots{tree.dir("dst")};

    // A missing root makes collection fail and leaves the list empty.
    EXPECT_FALSE(folders.collectSubfolders(tree.path("missing/")));
    EXPECT_TRUE(folders.folders().empty());
    EXPECT_FALSE(folders.isFolderEmpty(tree.path("missing")));

    // After a stop request, collection and the emptiness check fail and removal leaves the folder
    // alone.
    stop.request();
    EXPECT_FALSE(folders.collectSubfolders(tree.dir("dst")));
    EXPECT_FALSE(folders.hasEmptySubfolder(roots));
    folders.removeEmptySubfolders(roots);
    EXPECT_TRUE(isFolder(tree.path("dst/a")));
}

} // namespace
} // namespace vesk
