// Checksums prepared ahead on helper threads must be the ones the walk would compute itself,
// every group must be prepared exactly when the walk reaches it, and a stop must not hang.

#include "engine/ChecksumsAhead.h"

#include "files/FileWorker.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;

struct Sides
{
    FileList source;
    FileList dest;
};

// Size groups of several files each: equal heads with different tails (full CRCs wanted),
// exact copies, and files too large to be read whole with their head; and two groups large
// enough to be read in runs, one of small files and one of files too large for that.
void makeTree(TempTree& tree)
{
    for (int i = 0; i < 300; ++i) {
        const std::string head = test::patternBytes(2048, 500u + static_cast<unsigned>(i % 3));
        tree.file("big/f" + std::to_string(i),
                  head + test::patternBytes(1000, 600u + static_cast<unsigned>(i % 7)));
    }
    for (int i = 0; i < 140; ++i) {
        const std::string head = test::patternBytes(2048, 700u + static_cast<unsigned>(i % 2));
        tree.file("large/f" + std::to_string(i),
                  head + test::patternBytes(70000, 800u + static_cast<unsigned>(i % 5)));
    }
    for (int g = 0; g < 40; ++g) {
        const size_t size = 3000 + static_cast<size_t>(g) * 997 + (g % 4 == 0 ? 70000 : 0);
        const std::string head = test::patternBytes(2048, static_cast<unsigned>(g));
        for (int i = 0; i < 6; ++i) {
            std::string bytes = head + test::patternBytes(size - 2048, i < 2 ? 99u : 100u + i);
            tree.file("s" + std::to_string(g) + "/f" + std::to_string(i), bytes);
        }
    }
}

void scan(TempTree& tree, FileWorker& worker, Sides& sides)
{
    worker.setScanSettings(ScanSettings{.includeSubfolders = true});
    worker.scanFolders({tree.root()}, sides.source);
    worker.scanFolders({tree.root()}, sides.dest);
}

std::vector<ChecksumsAhead::Group> groupsOf(Sides& sides)
{
    std::vector<ChecksumsAhead::Group> groups;
    for (const SizeGroup& group : sides.source.groupsBySize()) {
        if (const SizeGroup* dest = sides.dest.findGroup(group.size)) {
            groups.push_back({group.first, dest->first, group.size});
        }
    }
    return groups;
}

struct Crcs
{
    uint32_t head, full;
    bool headValid, fullValid;
    bool operator==(const Crcs&) const = default;
};

std::vector<Crcs> crcsOf(const std::vector<ChecksumsAhead::Group>& groups)
{
    std::vector<Crcs> out;
    for (const ChecksumsAhead::Group& g : groups) {
        for (const FileEntry* head : {g.source, g.dest}) {
            for (const FileEntry* e = head; e; e = e->next) {
                out.push_back({e->headCrc, e->fullCrc, e->headCrcValid, e->fullCrcValid});
            }
        }
    }
    return out;
}

TEST(ChecksumsAheadTest, HelpersComputeWhatTheWalkComputesAlone)
{
    TempTree tree;
    makeTree(tree);
    FileWorker alone;
    Sides reference;
    scan(tree, alone, reference);
    const std::vector<ChecksumsAhead::Group> referenceGroups = groupsOf(reference);
    ASSERT_EQ(referenceGroups.size(), 42u);
    for (const ChecksumsAhead::Group& g : referenceGroups) {
        alone.checksums().prepareGroupChecksums(g.source, g.dest, g.size);
    }
    const std::vector<Crcs> expected = crcsOf(referenceGroups);
    // Some classes needed full CRCs, some did not.
    EXPECT_NE(
        std::count_if(expected.begin(), expected.end(), [](const Crcs& c) { return c.fullValid; }),
        0);

    for (unsigned helpers : {0u, 1u, 3u}) {
        FileWorker walk;
        Sides sides;
        scan(tree, walk, sides);
        const std::vector<ChecksumsAhead::Group> groups = groupsOf(sides);
        ChecksumsAhead ahead(groups, walk.record(), helpers);
        for (size_t i = 0; i < ahead.size(); ++i) {
            ahead.reach(i, walk.checksums());
            // Once reached, the group is complete whoever prepared it.
            for (const FileEntry* e = groups[i].source; e; e = e->next) {
                EXPECT_TRUE(e->headCrcValid) << e->path;
            }
        }
        EXPECT_EQ(crcsOf(groups), expected) << helpers << " helpers";
    }
}

TEST(ChecksumsAheadTest, AStopRequestEndsTheWaitAndTheHelpers)
{
    TempTree tree;
    makeTree(tree);
    for (unsigned helpers : {0u, 2u}) {
        FileWorker walk;
        Sides sides;
        scan(tree, walk, sides);
        const std::vector<ChecksumsAhead::Group> groups = groupsOf(sides);
        walk.stopToken().request();
        {
            ChecksumsAhead ahead(groups, walk.record(), helpers);
            for (size_t i = 0; i < ahead.size(); ++i) {
                ahead.reach(i, walk.checksums()); // must return, whoever holds the group
            }
        } // and the helpers must be joined here
        if (helpers == 0) {
            // The walk's own preparation honours the stop: nothing was read.
            for (const Crcs& c : crcsOf(groups)) {
                EXPECT_FALSE(c.headValid);
            }
        }
    }
}

TEST(ChecksumsAheadTest, NoHelperWhenTheProcessMayRunOnOneProcessorOnly)
{
    // A run pinned to one core (taskset, a cpuset) would only take turns with its helpers.
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = ChecksumsAhead::helpersForThisMachine();
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 0u);
    EXPECT_EQ(ChecksumsAhead::helpersForThisMachine(),
              std::min(static_cast<unsigned>(CPU_COUNT(&saved)) - 1, 3u));
}

} // namespace
} // namespace vesk
