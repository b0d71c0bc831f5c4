/*
 * Tests listFolder and FolderLister, a helper thread that lists published folders ahead of a walk
 * until the walk takes each listing. The fixture builds ten folders holding regular files, a
 * hidden file, an excluded .tmp file, a link, a pipe and a subfolder. It also keeps an open handle
 * to their parent. The tests check three things: which entries a listing keeps, that a listing
 * from the helper matches the walk's own, and that the helper pauses once kAhead listings wait
 * unread.
 */
#include "files/FolderLister.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;

// A listing as text: error, then each item's name, kind, size and inode.
std::string describe(const FolderListing& listing)
{
    // The result looks like "error 0; a:1@<inode> b:3@<inode> sub/", so two listings compare equal
    // only when their error, names, order, sizes and inodes all match.
    std::string out = "error " + std::to_string(listing.error) + ";";
    for (const FolderListing::Item& item : listing.items) {
        out +=
            " " + listing.names.substr(item.offset, item.length)
            + (item.isFolder ? "/"
                             : ":" + std::to_string(item.size) + "@" + std::to_string(item.inode));
    }
    return out;
}

// Waits (at most ten seconds) until the helper has `count` listings ready.
bool waitUntilReady(const FolderLister& lister, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond rather than blocking, since the lister is only read from outside.
    while (lister.ready() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class FolderListerTest : public ::testing::Test
{
protected:
    FolderListerTest()
    {
        settings.sizeMin = 0;
        settings.includeSubfolders = true;
        // The upper-case mask still matches "x.tmp", as the first test's expected items show.
        settings.excludeMask = "*.TMP;";
        for (int i = 0; i < kFolders; ++i) {
            const std::string folder = "top/f" + std::to_string(i) + "/";
            // File "b" is as long as its folder's index, so folder 3 gives "b:3" and each folder's
            // listing differs.
            tree.file(folder + "b", std::string(static_cast<size_t>(i), 'b'))
                .file(folder + "a", "a")
                .file(folder + ".hidden", "h")
                .file(folder + "x.tmp", "t")
                .symlink(folder + "link", "a")
                .fifo(folder + "pipe")
                .mkdir(folder + "sub");
        }
        // The listings below are made relative to this handle; -1 in its place lists by full path
        // instead.
        top = UniqueFd(::open(tree.dir("top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    std::string folder(int i) { return tree.dir("top") + "f" + std::to_string(i) + "/"; }

    static constexpr int kFolders = 10;
    TempTree tree;
    ScanSettings settings;
    StopToken stop;
    UniqueFd top;
};

TEST_F(FolderListerTest, ListsSortedFoldersAndTheFilesTheMasksLetThrough)
{
    const FolderListing listing = listFolder(settings, folder(3), false, top.get(), true, stop);
    EXPECT_EQ(listing.error, 0);
    std::string items;
    for (const FolderListing::Item& item : listing.items) {
        items += listing.names.substr(item.offset, item.length)
                 + (item.isFolder ? "/ " : ":" + std::to_string(item.size) + " ");
    }
    // No hidden name, no excluded one, no link, no pipe.
    EXPECT_EQ(items, "a:1 b:3 sub/ ");
    EXPECT_TRUE(listing.handle.valid());
    // By full path, the same.
    EXPECT_EQ(describe(listFolder(settings, folder(3), false, -1, false, stop)), describe(listing));
}

TEST_F(FolderListerTest, HelperListingsAreTheWalksOwn)
{
    std::vector<std::string> expected;
    for (int i = 0; i < kFolders; ++i) {
        expected.push_back(describe(listFolder(settings, folder(i), false, top.get(), true, stop)));
    }
    // A folder that goes before the helper lists it is reported as the walk would find it.
    std::filesystem::remove_all(folder(7));
    expected[7] = describe(listFolder(settings, folder(7), false, top.get(), true, stop));
    EXPECT_EQ(expected[7], "error " + std::to_string(ENOENT) + ";");

    FolderLister lister(settings, true, stop);
    std::vector<FolderLister::JobRef> jobs;
    for (int i = 0; i < kFolders; ++i) {
        jobs.push_back(lister.publish(folder(i), top.get()));
    }
    ASSERT_TRUE(waitUntilReady(lister, kFolders));
    // Taking the jobs in reverse order shows each job gets its own folder's listing whatever order
    // they are taken in.
    for (int i = kFolders - 1; i >= 0; --i) {
        const FolderListing listing = lister.take(jobs[static_cast<size_t>(i)]);
        EXPECT_EQ(describe(listing), expected[static_cast<size_t>(i)]) << i;
        // Every listing except the removed folder's carries an open handle to its folder.
        EXPECT_EQ(listing.handle.valid(), i != 7);
    }
    // All ten were listed ahead because the test waited until all were ready before taking any.
    EXPECT_EQ(lister.listedAhead(), static_cast<size_t>(kFolders));
    EXPECT_EQ(lister.ready(), 0u);
}

TEST_F(FolderListerTest, TheHelperStopsWhenEnoughListingsWait)
{
    FolderLister lister(settings, true, stop);
    std::vector<FolderLister::JobRef> jobs;
    // kAhead + 10 jobs reuse the ten folders in turn, so several jobs name the same folder.
    for (size_t i = 0; i < FolderLister::kAhead + 10; ++i) {
        jobs.push_back(lister.publish(folder(static_cast<int>(i % kFolders)), top.get()));
    }
    ASSERT_TRUE(waitUntilReady(lister, FolderLister::kAhead));
    // The pause gives the helper time to pass kAhead if it would; the count must still be exactly
    // kAhead.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lister.ready(), FolderLister::kAhead);
    // Jobs the helper has not started are listed by the walk; the others wait for it.
    for (const FolderLister::JobRef& job : jobs) {
        EXPECT_EQ(describe(lister.take(job)).substr(0, 8), "error 0;");
    }
    // At least the kAhead listings made before any take count; the helper may list more once takes
    // free room.
    EXPECT_GE(lister.listedAhead(), FolderLister::kAhead);
}

} // namespace
} // namespace vesk
