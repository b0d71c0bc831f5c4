#include "ui/model/FolderList.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;
using Paths = std::vector<std::string>;

// A file system of the given folders; everything else is not a folder.
FolderProbe foldersOnly(std::set<std::string> folders)
{
    return FolderProbe{
        [folders = std::move(folders)](const std::string& path) { return folders.contains(path); }};
}

TEST(FolderListTest, ParentFolder)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/c.txt", "/a/b"},
        {"/a", "/"},
        {"/a/b/", "/a"},
        {"/", ""},
        {"relative", ""},
        {"", ""},
    };
    for (const auto& [path, parent] : cases) {
        EXPECT_EQ(parentFolder(path), parent) << path;
    }
}

TEST(FolderListTest, OrderKeepsSubfoldersRightAfterTheirFolder)
{
    // "/a b" and "/a-b" sort after "/a/c" although " " and "-" come before "/" in bytes, so a
    // folder's subfolders always follow it; letters compare folded, then by their bytes.
    Paths paths = {"/a-b", "/b", "/a b", "/a/c", "/A", "/a", "/A/x", "/a/C/d"};
    std::sort(paths.begin(), paths.end(), [](const std::string& x, const std::string& y) {
        return folderOrderLess(x, y);
    });
    EXPECT_EQ(paths, (Paths{"/A", "/A/x", "/a", "/a/C/d", "/a/c", "/a b", "/a-b", "/b"}));
}

struct TidyCase
{
    const char* what;
    Paths entries;
    bool includeSubfolders;
    Paths expected;
};

TEST(FolderListTest, Tidy)
{
    const FolderProbe probe =
        foldersOnly({"/", "/a", "/a/b", "/a/b/c", "/a b", "/A", "/x", "/x/y", "/d/e", "/other"});
    const TidyCase cases[] = {
        {"duplicates go, nested stay without subfolders",
         {"/a/b", "/a", "/a/b", "/a"},
         false,
         {"/a", "/a/b"}},
        {"nested folders go with subfolders",
         {"/a/b/c", "/a", "/a/b", "/x/y"},
         true,
         {"/a", "/x/y"}},
        {"a name that starts like a folder is not under it",
         {"/a b", "/a", "/a/b"},
         true,
         {"/a", "/a b"}},
        {"case matters: /A is not /a", {"/a", "/A", "/a"}, true, {"/A", "/a"}},
        {"a file becomes its folder", {"/a/b/file.txt", "/x/y/z.bin"}, false, {"/a/b", "/x/y"}},
        {"a missing path falls back to its nearest folder",
         {"/d/e/gone/deeper/f", "/nothing/here"},
         false,
         {"/", "/d/e"}},
        {"a file turned folder merges with the same folder", {"/a/b/f", "/a/b"}, false, {"/a/b"}},
        {"the root holds everything", {"/x", "/", "/a/b"}, true, {"/"}},
        {"a trailing slash names the same folder", {"/a/", "/a"}, false, {"/a"}},
        {"nothing left of a relative path", {"relative/file"}, false, {}},
    };
    for (const TidyCase& c : cases) {
        EXPECT_EQ(tidyFolderList(c.entries, c.includeSubfolders, probe), c.expected) << c.what;
    }
}

TEST(FolderListTest, AddRemoveAndModes)
{
    FolderList list(foldersOnly({"/", "/a", "/a/b", "/c"}));
    EXPECT_FALSE(list.listMode());
    list.add({"/c", "", "/a/b/f.txt", "/a"}, true);
    EXPECT_EQ(list.entries(), (Paths{"/a", "/c"}));
    EXPECT_TRUE(list.listMode());

    // Switching subfolders off keeps what is there; a new nested folder then stays.
    list.tidy(false);
    list.add({"/a/b"}, false);
    EXPECT_EQ(list.entries(), (Paths{"/a", "/a/b", "/c"}));
    // ... and goes when subfolders are switched on again.
    list.tidy(true);
    EXPECT_EQ(list.entries(), (Paths{"/a", "/c"}));

    list.remove({1, 7, 1});
    EXPECT_EQ(list.entries(), Paths{"/a"});
    list.remove({0});
    EXPECT_FALSE(list.listMode()); // the last entry gone: back to the tree

    list.add({"/c"}, false);
    list.clear();
    EXPECT_FALSE(list.listMode());
}

TEST(FolderListTest, RealFoldersAndRawBytes)
{
    TempTree tree;
    tree.file("bad\xFF/file.bin", "x").file("ok/sub/f", "y");
    FolderList list;
    list.add({tree.path("bad\xFF/file.bin"),
              tree.path("ok/sub"),
              tree.path("ok"),
              tree.path("missing/thing")},
             true);
    // The temporary folder itself stands for the missing path; it holds the others.
    std::string root = tree.path("");
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    EXPECT_EQ(list.entries(), Paths{root});
    list.clear();
    list.add({tree.path("bad\xFF/file.bin"), tree.path("ok/sub"), tree.path("ok")}, true);
    EXPECT_EQ(list.entries(), (Paths{tree.path("bad\xFF"), tree.path("ok")}));
}

} // namespace
} // namespace vesk
