// `vesk` loads libarchive and GIO only when a run needs them: a run over plain files loads
// neither, a run that reads an archive loads libarchive, a run that trashes a file loads GIO.
// The dynamic loader's own report (LD_DEBUG=files, on standard error) tells what was loaded.
// With stand-ins that lack their functions first in LD_LIBRARY_PATH, the program runs as if
// the libraries were missing: a run that would read archives or move files to the trash is
// refused before it starts, with the reason, and nothing is deleted for good instead.

#include "tests/console/RunVesk.h"
#include "tests/engine/ArchiveWriter.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::test {
namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Two identical files and a zip holding a third copy; the trash of the run is inside the tree.
void makeTree(TempTree& tree)
{
    tree.file("data/a.txt", "same bytes\n").file("data/b.txt", "same bytes\n");
    tree.file("data/other.txt", "other bytes\n").mkdir("trash-home");
    writeArchive(tree.path("data/pack.zip"), "zip", {{"inner.txt", "same bytes\n"}});
}

VeskResult runOn(TempTree& tree, std::vector<std::string> args, std::vector<std::string> env = {})
{
    VeskRun run;
    args.push_back(tree.dir("data"));
    run.args = std::move(args);
    run.env = {"LD_DEBUG=files", "XDG_DATA_HOME=" + tree.path("trash-home")};
    run.env.insert(run.env.end(), env.begin(), env.end());
    return runVesk(run);
}

TEST(LazyLibrariesTest, LoadsEachLibraryOnlyForARunThatNeedsIt)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> args;
        bool libarchive;
        bool gio;
    };
    const Case cases[] = {
        {"plain run", {"-r", "--hidden", "-q"}, false, false},
        {"deleting for good", {"-r", "-q", "--delete", "--yes"}, false, false},
        {"source archives", {"-r", "-q", "--src-archives"}, true, false},
        {"trash", {"-r", "-q", "--delete", "--yes", "--trash"}, false, true},
    };
    for (const Case& c : cases) {
        TempTree tree;
        makeTree(tree);
        const VeskResult r = runOn(tree, c.args);
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
        // The loader names every library it loads; a run always loads the C library.
        ASSERT_TRUE(contains(r.err, "file=libc.so.6")) << c.name;
        EXPECT_EQ(contains(r.err, "libarchive"), c.libarchive) << c.name;
        EXPECT_EQ(contains(r.err, "libgio"), c.gio) << c.name;
    }
}

TEST(LazyLibrariesTest, WithoutTheLibrariesRunsThatNeedThemAreRefused)
{
    const std::string standIns = VESK_STAND_IN_LIBS;
    {
        TempTree tree;
        makeTree(tree);
        const VeskResult r = runOn(tree, {"-r", "--src-archives"}, {"LD_LIBRARY_PATH=" + standIns});
        ASSERT_TRUE(contains(r.err, standIns + "/libarchive.so.13")) << r.err;
        // Refused before the run starts, with the reason.
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "vesk: archives cannot be read: ")) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    {
        TempTree tree;
        makeTree(tree);
        const VeskResult r =
            runOn(tree, {"-r", "--delete", "--yes", "--trash"}, {"LD_LIBRARY_PATH=" + standIns});
        ASSERT_TRUE(contains(r.err, standIns + "/libgio-2.0.so.0")) << r.err;
        // Refused before the run starts, with the reason.
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "vesk: the trash cannot be used: ")) << r.err;
        EXPECT_FALSE(contains(r.out, "Deleted")) << r.out;
        EXPECT_TRUE(std::filesystem::exists(tree.path("data/a.txt")));
        EXPECT_TRUE(std::filesystem::exists(tree.path("data/b.txt")));
        EXPECT_FALSE(std::filesystem::exists(tree.path("trash-home/Trash/files")));
    }
}

} // namespace
} // namespace vesk::test
