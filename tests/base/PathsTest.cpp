/*
 * Checks path helpers: the test for safe archive member paths, separator normalizing, splitting
 * into folder and name, adding a trailing slash, and volumeRoot, which finds the mount point
 * holding a path. realPath and deviceOf let the test compare volumeRoot's answer with the resolved
 * path and its device.
 */
#include "base/Paths.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace vesk {
namespace {

using test::TempTree;

TEST(PathsTest, IsSafeMemberPath)
{
    // Rejected: any ".." component, a leading slash or backslash, any colon and the empty path;
    // ".." inside a longer name and empty or "." components pass.
    const struct
    {
        const char* path;
        bool safe;
    } cases[] = {
        {"a/b.txt", true},
        {"a/../b", false},
        {"../b", false},
        {"a/..", false},
        {"..", false},
        {"/a", false},
        {"\\a", false},
        {"C:x", false},
        {"a/b:c", false},
        {"a//b", true},
        {"a/./b/", true},
        {"a/..b/c..", true},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSafeMemberPath(c.path), c.safe) << c.path;
    }
    // Member paths from Windows archives are normalized first.
    EXPECT_TRUE(isSafeMemberPath(normalizeSeparators("a\\b.txt")));
    EXPECT_FALSE(isSafeMemberPath(normalizeSeparators("a\\..\\b")));
}

TEST(PathsTest, NormalizeSeparatorsTurnsBackslashesIntoSlashes)
{
    EXPECT_EQ(normalizeSeparators("a\\b/c\\\\d"), "a/b/c//d");
}

TEST(PathsTest, SplitFolderAndName)
{
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/home/u/a.txt", "/home/u", "a.txt"},
        {"/a.txt", "/", "a.txt"},
        {"/x/y/", "/x/y", ""},
        {"a.txt", "", "a.txt"},
        {"/x/c:d.txt", "/x", "c:d.txt"},
    };
    for (const auto& c : cases) {
        const auto [folder, name] = splitFolderAndName(c.path);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(PathsTest, WithTrailingSeparator)
{
    EXPECT_EQ(withTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(withTrailingSeparator("/a/"), "/a/");
    EXPECT_EQ(withTrailingSeparator("/"), "/");
    EXPECT_EQ(withTrailingSeparator(""), "");
}

std::string realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which free() releases; a failed resolve
    // gives an empty string.
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real ? real : "";
    std::free(real);
    return out;
}

dev_t deviceOf(const std::string& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_dev;
}

TEST(PathsTest, VolumeRootIsTheMountPointHoldingThePath)
{
    TempTree tree;
    tree.file("d/f.txt", "x").symlink("link", "d");
    const std::string file = tree.path("d/f.txt");

    const auto root = volumeRoot(file);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->back(), '/');
    EXPECT_EQ(realPath(file).rfind(*root, 0), 0u) << *root;
    EXPECT_EQ(deviceOf(*root), deviceOf(file));

    // Through a symbolic link the same volume is found.
    EXPECT_EQ(volumeRoot(tree.path("link/f.txt")), root);
    EXPECT_EQ(volumeRoot("/"), std::optional<std::string>("/"));
}

TEST(PathsTest, VolumeRootOfAMissingPathIsNotFound)
{
    TempTree tree;
    // A missing folder gives no root even though its parent exists.
    EXPECT_FALSE(volumeRoot(tree.path("missing/f.txt")).has_value());
    EXPECT_FALSE(volumeRoot("").has_value());
}

} // namespace
} // namespace vesk
