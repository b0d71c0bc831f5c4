#include "ui/model/DroppedPaths.h"

#include "base/CHandles.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;

TEST(DroppedPathsTest, LinksResolveToTheirTargetsAndEverythingElseStays)
{
    TempTree tree;
    const std::string odd = "f\xFF\xFEo"; // not UTF-8
    tree.mkdir("photos/2024")
        .file("photos/a.jpg", "a")
        .file(odd + "/b.txt", "b")
        .symlink("toFolder", "photos/2024")
        .symlink("toFile", "photos/a.jpg")
        .symlink("toLink", "toFolder")
        .symlink("toOdd", odd)
        .symlink(odd + "/up", "../photos")
        .symlink("dangling", "missing/x")
        .symlink("loop1", "loop2")
        .symlink("loop2", "loop1");
    // Targets come back by their real path, which the temporary folder may not be.
    const MallocedString realRoot(::realpath(tree.root().c_str(), nullptr));
    ASSERT_TRUE(realRoot);
    const auto real = [&](const std::string& rel) {
        return std::string(realRoot.get()) + "/" + rel;
    };
    struct Case
    {
        std::string dropped;
        std::string taken;
    };
    const std::vector<Case> cases = {
        {tree.path("toFolder"), real("photos/2024")},
        {tree.path("toFile"), real("photos/a.jpg")},
        {tree.path("toLink"), real("photos/2024")}, // a chain of links, to its end
        {tree.path("toOdd"), real(odd)},
        {tree.path(odd + "/up"), real("photos")},
        {tree.path("dangling"), tree.path("dangling")},
        {tree.path("loop1"), tree.path("loop1")},
        {tree.path("photos"), tree.path("photos")},
        {tree.path("photos/a.jpg"), tree.path("photos/a.jpg")},
        {tree.path(odd + "/b.txt"), tree.path(odd + "/b.txt")},
        // A folder reached through a link is not itself a link: taken as dropped.
        {tree.path("toFolder/"), tree.path("toFolder/")},
        {tree.path("missing"), tree.path("missing")},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveDroppedPath(c.dropped), c.taken) << c.dropped;
    }
}

} // namespace
} // namespace vesk
