// Deleting runs keep every file they must keep: a file seen twice through two mounts is never
// deleted for itself, a file rewritten while its deletion waits is never deleted, and every
// deletion that was asked for and did not happen is logged and counted.

#include "engine/CompareEngine.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "tests/support/Undeletable.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace vesk {
namespace {

using test::FakeHost;
using test::makeDeletable;
using test::makeUndeletable;
using test::readFile;
using test::TempTree;

constexpr int64_t kTime = 1700000000;

class DeletionSafetyTest : public ::testing::Test
{
protected:
    DeletionSafetyTest() { setCurrentLanguage(Language::English); }

    void run(const std::vector<std::string>& source, const std::vector<std::string>& dest)
    {
        engine.job().sourceFolders = source;
        engine.job().destFolders = dest;
        engine.job().sameOptions = source == dest;
        engine.job().noDelete = false;
        test::runJob(engine, host);
    }

    // The first log line that starts with `prefix`, or "".
    std::string lineStarting(const std::string& prefix) const
    {
        const auto it = std::find_if(host.lines.begin(), host.lines.end(), [&](const auto& l) {
            return l.rfind(prefix, 0) == 0;
        });
        return it == host.lines.end() ? std::string() : *it;
    }

    TempTree tree;
    CompareEngine engine;
    FakeHost host;
};

// ---- A file rewritten while the delete question waits ----

struct RewriteCase
{
    const char* name;
    const char* rewritten; // the file rewritten while the question waits
    const char* expectedLine;
};

void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RewriteWhileAsking : public DeletionSafetyTest,
                           public ::testing::WithParamInterface<RewriteCase>
{
};

TEST_P(RewriteWhileAsking, DeletesNothingEvenWithTheOldTimePutBack)
{
    tree.file("src/a.txt", "same bytes").file("dst/b.txt", "same bytes");
    tree.setMtime("src/a.txt", kTime).setMtime("dst/b.txt", kTime);
    engine.job().confirmDelete = true;
    host.answers = {Answer::Yes};
    const std::string rewritten = GetParam().rewritten;
    host.onQuestion = [&](const std::string&) {
        // Same size, other bytes, the old modification time put back; the coarse clock of the
        // file system is let tick first, so only the status-change time can tell.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tree.file(rewritten, "other byte").setMtime(rewritten, kTime);
    };

    run({tree.dir("src")}, {tree.dir("dst")});

    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(readFile(tree.path(rewritten)), "other byte");
    EXPECT_EQ(readFile(tree.path("dst/b.txt")).size(), 10u) << "the copy was deleted";
    EXPECT_EQ(lineStarting(GetParam().expectedLine).empty(), false) << GetParam().expectedLine;
    EXPECT_EQ(engine.notDeletedCount(), 1u);
    EXPECT_EQ(host.pairs.size(), 1u); // the pair stays listed
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RewriteWhileAsking,
    ::testing::Values(
        RewriteCase{"Victim", "dst/b.txt", "Not deleted, because it changed after it was compared"},
        RewriteCase{
            "Twin", "src/a.txt", "Not deleted, because the copy to keep changed or is gone"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- One file seen through an overlay mount and through its lower layer ----

class OverlayTest : public DeletionSafetyTest
{
protected:
    void SetUp() override
    {
        tree.file("lower/only.txt", "the only copy").setMtime("lower/only.txt", kTime);
        const std::string options = "lowerdir=" + tree.path("lower") + ",upperdir="
                                    + tree.dir("upper") + ",workdir=" + tree.dir("work");
        merged = tree.dir("merged");
        if (::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0) {
            GTEST_SKIP() << "cannot mount an overlay here: " << std::strerror(errno);
        }
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted) {
            ::umount2(merged.c_str(), MNT_DETACH);
        }
    }

    std::string merged;
    bool mounted = false;
};

TEST_F(OverlayTest, TheOnlyCopyIsNeverDeletedForItself)
{
    const std::string lower = tree.dir("lower");
    struct Layout
    {
        const char* name;
        std::vector<std::string> source;
        std::vector<std::string> dest;
    };
    const Layout layouts[] = {
        {"merged view against its lower layer", {merged}, {lower}},
        {"lower layer against the merged view", {lower}, {merged}},
        {"both in one set of folders", {merged, lower}, {merged, lower}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        host.lines.clear();
        host.pairs.clear();
        run(layout.source, layout.dest);

        EXPECT_EQ(readFile(tree.path("lower/only.txt")), "the only copy");
        EXPECT_EQ(readFile(merged + "only.txt"), "the only copy");
        EXPECT_FALSE(lineStarting("Not deleted, because it may be the same file").empty());
        EXPECT_EQ(lineStarting("Deleted "), "");
        EXPECT_EQ(engine.notDeletedCount(), 1u);
    }
}

// ---- A deletion the system refuses ----

TEST_F(DeletionSafetyTest, AFailedDeletionIsLoggedAndCounted)
{
    tree.file("src/a.txt", "same bytes").file("dst/b.txt", "same bytes");
    const std::string victim = tree.path("dst/b.txt");
    if (!makeUndeletable(victim, tree.dir("dst"))) {
        GTEST_SKIP() << "cannot make a file undeletable here";
    }

    run({tree.dir("src")}, {tree.dir("dst")});
    makeDeletable(victim, tree.dir("dst"));

    EXPECT_EQ(readFile(victim), "same bytes");
    EXPECT_FALSE(lineStarting("Could not delete \"" + victim + "\": ").empty());
    EXPECT_EQ(engine.notDeletedCount(), 1u);
    ASSERT_EQ(engine.notDeletedLines().size(), 1u);
    EXPECT_EQ(engine.notDeletedLines()[0], lineStarting("Could not delete"));
    EXPECT_EQ(host.pairs.size(), 1u);
}

} // namespace
} // namespace vesk
