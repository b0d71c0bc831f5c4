// Deletion keeps exactly the copy the delete-priority rules choose and never deletes the last
// copy of a content, whatever the layout of the copies.

#include "engine/CompareEngine.h"
#include "model/DeletePriority.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

struct Layout
{
    // content id → (relative path, mtime) of each copy
    std::map<int, std::vector<std::pair<std::string, int64_t>>> copies;
};

Layout randomLayout(unsigned seed)
{
    std::mt19937 rng(seed);
    Layout layout;
    const int contents = 12;
    int file = 0;
    for (int c = 0; c < contents; ++c) {
        const int count = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < count; ++k) {
            const std::string folder =
                std::string(1, static_cast<char>('a' + rng() % 3)) + (rng() % 2 ? "/sub" : "");
            layout.copies[c].push_back(
                {folder + "/n" + std::to_string(file), 1000000000 + 1000 * file});
            ++file;
        }
    }
    return layout;
}

std::string contentOf(int id)
{
    // Contents of a few sizes so groups hold several contents; equal heads, late differences.
    std::string s(3000 + 100 * (id % 3), 'c');
    s += std::to_string(id);
    return s;
}

TEST(DeletionModesTest, SameOptionsKeepsExactlyTheOldestCopyOfEachContent)
{
    setCurrentLanguage(Language::English);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (bool trash : {false, true}) {
            TempTree tree;
            const Layout layout = randomLayout(seed);
            for (const auto& [id, copies] : layout.copies) {
                for (const auto& [rel, mtime] : copies) {
                    tree.file(rel, contentOf(id)).setMtime(rel, mtime);
                }
            }
            CompareEngine engine;
            FakeHost host;
            CompareJob& job = engine.job();
            job.sameOptions = true;
            job.includeSubfolders = {true, true};
            job.sourceFolders = {tree.dir("a"), tree.dir("b"), tree.dir("c")};
            job.destFolders = job.sourceFolders;
            job.noDelete = false;
            job.useTrash = trash;
            job.deletePriority = defaultDeletePriority(); // newer copies go first
            test::runJob(engine, host);

            for (const auto& [id, copies] : layout.copies) {
                // The layout gives every copy its own time; the oldest is listed first.
                for (size_t k = 0; k < copies.size(); ++k) {
                    const bool kept = std::filesystem::exists(tree.path(copies[k].first));
                    EXPECT_EQ(kept, k == 0) << "seed " << seed << " trash " << trash << " content "
                                            << id << " copy " << copies[k].first;
                }
            }
            EXPECT_TRUE(host.pairs.empty()); // every pair was deleted, none listed
        }
    }
}

TEST(DeletionModesTest, SourceCopiesAreNeverDeletedAcrossSides)
{
    setCurrentLanguage(Language::English);
    TempTree tree;
    // Two identical files inside the source: not a pair across sides, both stay.
    tree.file("src/a", "dup").file("src/b", "dup").file("dst/c", "dup").file("dst/d", "dup");
    CompareEngine engine;
    FakeHost host;
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("dst")};
    engine.job().noDelete = false;
    test::runJob(engine, host);

    EXPECT_TRUE(std::filesystem::exists(tree.path("src/a")));
    EXPECT_TRUE(std::filesystem::exists(tree.path("src/b")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("dst/c")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("dst/d")));
}

} // namespace
} // namespace vesk
