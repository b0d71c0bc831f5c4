/*
 * Tests listVolumes over fake VolumeSources, the sysfs and by-label lookups that decide a device's
 * removability and label, resolvePath, and DirectoryChain. fixedVolumes gives every chain the same
 * two volume rows, so only the temporary trees made per test touch the disk. The chains checked
 * hold the Computer row, the folders from "/" down to the current one, then its subfolders;
 * changeDirectory rebuilds them, and a failed move keeps the current folder unless that folder has
 * vanished, which leads to the Computer level.
 */
#include "ui/model/DirectoryChain.h"

#include "model/CompareJob.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;
using Names = std::vector<std::string>;

// Mounts of a desktop: the root, a home partition, a stick, a disc, a RAM disk, network shares,
// a place mounted over, and the kernel's and the session's own file systems.
constexpr const char* kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
    "25 24 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "26 22 0:24 / /run rw,nosuid shared:5 - tmpfs tmpfs rw,mode=755\n"
    "27 22 0:5 / /dev rw - devtmpfs udev rw\n"
    "30 22 8:3 / /home rw,relatime shared:2 - ext4 /dev/sda3 rw\n"
    "31 26 8:17 / /media/ann/My\\040Stick rw - vfat /dev/sdb1 rw\n"
    "32 22 11:0 / /mnt/cd ro - iso9660 /dev/sr0 ro\n"
    "33 22 0:40 / /mnt/ram rw - tmpfs tmpfs rw\n"
    "34 22 0:41 / /srv/nas rw - nfs4 server:/export rw\n"
    "35 22 0:42 / /net/share rw - cifs //server/share rw\n"
    "36 22 8:33 / /mnt/over rw - ext4 /dev/sdc1 rw\n"
    "37 36 0:43 / /mnt/over rw - fuse.sshfs ann@host:/x rw\n"
    "38 26 0:44 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "39 22 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
    "40 22 0:45 / /mnt/proc rw - proc proc rw\n";

// Records each device whose label was asked for, so a test can show that a lookup never happened.
struct LabelLookups
{
    std::set<std::string> asked;
};

// Feeds listVolumes fixed mount text and a home path, with fake removable and label lookups, so
// the result never depends on the machine running the test.
VolumeSources fixtureSources(std::string mountInfo, std::string home, LabelLookups& lookups)
{
    VolumeSources sources;
    sources.mountInfo = std::move(mountInfo);
    sources.home = std::move(home);
    sources.isRemovable = [](const std::string& device) { return device == "/dev/sdb1"; };
    // Every question is recorded before it is answered; devices not named here, such as /dev/sdc1,
    // get an empty label.
    sources.label = [&lookups](const std::string& device) -> std::string {
        lookups.asked.insert(device);
        if (device == "/dev/sda2") {
            return "ROOT";
        }
        if (device == "/dev/sda3") {
            return "Data";
        }
        if (device == "/dev/sr0") {
            return "CD_2024";
        }
        return device == "/dev/sdb1" ? "STICK" : "";
    };
    return sources;
}

TEST(DirectoryChainTest, VolumesOfADesktop)
{
    LabelLookups lookups;
    const std::vector<Volume> volumes =
        listVolumes(fixtureSources(kMountInfo, "/home/ann", lookups));
    // Expected rows come sorted by path: a label shows in brackets, a network source in
    // parentheses, and the mountinfo escape \040 becomes a space. Kernel and session mounts, the
    // read-only squashfs and a proc mounted under /mnt give no row, and /mnt/over shows only the
    // mount lying on top of it.
    const std::vector<Volume> expected = {
        {"/ [ROOT]", "/", DirRowKind::Disk},
        {"/home/ann [Data]", "/home/ann", DirRowKind::Disk},
        {"/media/ann/My Stick", "/media/ann/My Stick", DirRowKind::Removable},
        {"/mnt/cd [CD_2024]", "/mnt/cd", DirRowKind::Optical},
        {"/mnt/over (ann@host:/x)", "/mnt/over", DirRowKind::Network},
        {"/mnt/ram", "/mnt/ram", DirRowKind::Ram},
        {"/net/share (//server/share)", "/net/share", DirRowKind::Network},
        {"/srv/nas (server:/export)", "/srv/nas", DirRowKind::Network},
    };
    EXPECT_EQ(volumes, expected);
    // A removable medium is never asked for its label.
    EXPECT_FALSE(lookups.asked.contains("/dev/sdb1"));
}

TEST(DirectoryChainTest, HomeIsListedOnlyOnAMountOfItsOwn)
{
    LabelLookups lookups;
    // With only the root mounted, the home folder has no mount of its own and gets no row.
    const std::string rootOnly = "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
    EXPECT_EQ(listVolumes(fixtureSources(rootOnly, "/home/ann", lookups)),
              (std::vector<Volume>{{"/ [ROOT]", "/", DirRowKind::Disk}}));
    // Home on a stick is reached through the stick's row.
    const std::string onStick = rootOnly + "31 22 8:17 / /media/ann rw - vfat /dev/sdb1 rw\n";
    // Two rows, the root and the stick, with no separate row for the home folder.
    EXPECT_EQ(listVolumes(fixtureSources(onStick, "/media/ann", lookups)).size(), 2u);
    // Without any mount information "/" is still there to start from.
    EXPECT_EQ(listVolumes(fixtureSources("", "", lookups)),
              (std::vector<Volume>{{"/", "/", DirRowKind::Disk}}));
}

TEST(DirectoryChainTest, DeviceRemovableFromSysfs)
{
    TempTree sys;
    // A fake sysfs: class/block links lead to device folders, and only whole disks carry a
    // removable file.
    sys.file("devices/usb/sdy/removable", "1\n")
        .mkdir("devices/usb/sdy/sdy1")
        .file("devices/pci/vdy/removable", "0\n")
        .mkdir("devices/pci/vdy/vdy1")
        .symlink("class/block/sdy", "../../devices/usb/sdy")
        .symlink("class/block/sdy1", "../../devices/usb/sdy/sdy1")
        .symlink("class/block/vdy1", "../../devices/pci/vdy/vdy1");
    const std::string root = sys.path("");
    EXPECT_TRUE(deviceIsRemovable("/dev/sdy", root));
    // The partition sdy1 has no removable file, yet counts as removable through its parent sdy;
    // vdy1's parent holds 0, and xdy9 has no entry at all.
    EXPECT_TRUE(deviceIsRemovable("/dev/sdy1", root));
    EXPECT_FALSE(deviceIsRemovable("/dev/vdy1", root));
    EXPECT_FALSE(deviceIsRemovable("/dev/xdy9", root));
}

TEST(DirectoryChainTest, DeviceLabelFromLinks)
{
    TempTree dev;
    // A label is found when a by-label link and the device resolve to the same file; vg-home is
    // itself a link to dm-0, which the home label names.
    dev.file("sdy1", "")
        .file("sdy2", "")
        .file("dm-0", "")
        .symlink("mapper/vg-home", "../dm-0")
        .symlink("by-label/My\\x20Stick", "../sdy1")
        .symlink("by-label/home", "../dm-0");
    const std::string labels = dev.path("by-label");
    EXPECT_EQ(deviceLabel(dev.path("sdy1"), labels), "My Stick");
    EXPECT_EQ(deviceLabel(dev.path("mapper/vg-home"), labels), "home");
    EXPECT_EQ(deviceLabel(dev.path("sdy2"), labels), "");
    // A missing labels folder gives an empty label rather than an error.
    EXPECT_EQ(deviceLabel(dev.path("sdy1"), dev.path("missing")), "");

    const std::vector<std::pair<std::string, std::string>> names = {
        {"My\\x20Stick", "My Stick"},
        {"a\\x5Cb", "a\\b"},
        {"end\\x2", "end\\x2"},
        {"\\xZZ", "\\xZZ"},
        {"plain", "plain"},
    };
    // Per the cases, only a complete \xHH escape is decoded; a short or non-hex one stays as
    // written.
    for (const auto& [name, decoded] : names) {
        EXPECT_EQ(decodeLabelName(name), decoded) << name;
    }
}

TEST(DirectoryChainTest, ResolvePath)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* resolved;
    };
    // Dot segments and repeated or trailing slashes collapse, ".." never climbs above "/", and a
    // relative path with an empty base, or an empty path, gives an empty result.
    const Case cases[] = {
        {"..", "/a/b", "/a"},
        {"../..", "/a", "/"},
        {"..", "/", "/"},
        {"c", "/a", "/a/c"},
        {"./c/../d/", "/a", "/a/d"},
        {"/x//y/./z/", "", "/x/y/z"},
        {"/..", "/a", "/"},
        {"c", "", ""},
        {"", "/a", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolvePath(c.path, c.base), c.resolved) << c.path << " against " << c.base;
    }
}

DirectoryChain::VolumeLister fixedVolumes()
{
    // Two fixed volumes, so Computer-level rows never depend on the machine's mounts.
    return [] {
        return std::vector<Volume>{{"/ [ROOT]", "/", DirRowKind::Disk},
                                   {"/mnt/nas (srv:/x)", "/mnt/nas", DirRowKind::Network}};
    };
}

Names texts(const std::vector<DirRow>& rows, size_t from)
{
    Names names;
    for (size_t i = from; i < rows.size(); ++i) {
        names.push_back(rows[i].text);
    }
    return names;
}

TEST(DirectoryChainTest, ComputerLevel)
{
    // An empty directory puts the chain at the Computer level: row 0 is the caption, and each
    // volume is a row at level 1.
    DirectoryChain chain("", fixedVolumes());
    EXPECT_EQ(chain.directory(), "");
    EXPECT_EQ(chain.currentRow(), 0);
    const std::vector<DirRow> expected = {
        {"Computer", DirRowKind::Computer, 0, ""},
        {"/ [ROOT]", DirRowKind::Disk, 1, "/"},
        {"/mnt/nas (srv:/x)", DirRowKind::Network, 1, "/mnt/nas"},
    };
    EXPECT_EQ(chain.rows(), expected);
    EXPECT_EQ(chain.itemPath(2), "/mnt/nas");
    // Indexes past the end or below zero give an empty path.
    EXPECT_EQ(chain.itemPath(3), "");
    EXPECT_EQ(chain.itemPath(-1), "");

    chain.setComputerCaption("My Computer");
    EXPECT_EQ(chain.rows()[0].text, "My Computer");
    chain.setComputerCaption("");
    EXPECT_EQ(chain.rows()[0].text, "Computer");
}

TEST(DirectoryChainTest, ChainAndSubfoldersOfANestedFolder)
{
    TempTree tree;
    // Siblings mix letter cases, a hidden folder, a file and three links: one to a folder, one to
    // a file and one dangling.
    tree.mkdir("a/b/c/Zeta")
        .mkdir("a/b/c/alpha")
        .mkdir("a/b/c/Beta")
        .mkdir("a/b/c/beta")
        .mkdir("a/b/c/.hidden")
        .file("a/b/c/file.txt", "x")
        .symlink("a/b/c/toFolder", "../..")
        .symlink("a/b/c/toFile", "file.txt")
        .symlink("a/b/c/dangling", "nowhere");
    const std::string current = tree.path("a/b/c");
    // The trailing slash given here is gone from directory().
    DirectoryChain chain(current + "/", fixedVolumes());
    ASSERT_EQ(chain.directory(), current);

    // Row 0, "/", then one row per component of the path, each one level deeper.
    const std::vector<DirRow>& rows = chain.rows();
    EXPECT_EQ(rows[0], (DirRow{"Computer", DirRowKind::Computer, 0, ""}));
    EXPECT_EQ(rows[1], (DirRow{"/", DirRowKind::OpenFolder, 1, "/"}));
    size_t row = 2;
    // Walks each slash of current: the prefix before it is one chain row whose level equals its
    // row index, and the final component, reached when no slash is left, is the CurrentFolder. For
    // "/t/a", rows 2 and 3 would be "t" at "/t" and "a" at "/t/a".
    for (size_t slash = current.find('/', 1); row < rows.size(); ++row) {
        const std::string path = current.substr(0, slash);
        const size_t nameStart = path.rfind('/') + 1;
        const DirRowKind kind =
            slash == std::string::npos ? DirRowKind::CurrentFolder : DirRowKind::OpenFolder;
        EXPECT_EQ(rows[row], (DirRow{path.substr(nameStart), kind, static_cast<int>(row), path}));
        if (slash == std::string::npos) {
            break;
        }
        slash = current.find('/', slash + 1);
    }
    ASSERT_LT(row, rows.size());
    EXPECT_EQ(chain.currentRow(), static_cast<int>(row));

    // Folders and links to folders, letters folded, ties by bytes; files and dead links left out.
    EXPECT_EQ(texts(rows, row + 1),
              (Names{".hidden", "alpha", "Beta", "beta", "toFolder", "Zeta"}));
    // Beta precedes beta since 'B' is the smaller byte; every subfolder is a ClosedFolder one
    // level below the current row, with the current folder plus its name as item path.
    for (size_t i = row + 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, DirRowKind::ClosedFolder);
        EXPECT_EQ(rows[i].level, static_cast<int>(row) + 1);
        EXPECT_EQ(chain.itemPath(static_cast<int>(i)), current + "/" + rows[i].text);
    }

    // Without the hidden bit the folder starting with "." goes.
    chain.setFolderAttributes(kAttrBase);
    EXPECT_EQ(texts(chain.rows(), row + 1), (Names{"alpha", "Beta", "beta", "toFolder", "Zeta"}));
    // The wider mask lets .hidden back in, first in the folded order.
    chain.setFolderAttributes(0x1FF);
    EXPECT_EQ(texts(chain.rows(), row + 1).front(), ".hidden");
}

TEST(DirectoryChainTest, NonUtf8NameKeepsItsBytes)
{
    TempTree tree;
    const std::string name = "bad\xff\xfe name";
    tree.mkdir(name + "/inner");
    // The odd-named folder is the tree's only subfolder, so it is the last row.
    DirectoryChain chain(tree.path(""), fixedVolumes());
    const std::vector<DirRow>& rows = chain.rows();
    ASSERT_EQ(rows.back().text, name);
    // Entering it through its item path must keep every byte, both in directory() and in the rows
    // rebuilt for it.
    chain.changeDirectory(chain.itemPath(static_cast<int>(rows.size()) - 1));
    EXPECT_EQ(chain.directory(), tree.path(name));
    EXPECT_EQ(chain.rows()[static_cast<size_t>(chain.currentRow())].text, name);
    EXPECT_EQ(chain.rows().back().itemPath, tree.path(name + "/inner"));
}

TEST(DirectoryChainTest, ChangingFolder)
{
    TempTree tree;
    tree.mkdir("a/b/c").mkdir("gone").file("a/file", "x");
    const std::string a = tree.path("a");

    DirectoryChain chain(tree.path("a/b/c"), fixedVolumes());
    chain.changeDirectory("..");
    EXPECT_EQ(chain.directory(), tree.path("a/b"));
    chain.changeDirectory("../b/./c/..");
    EXPECT_EQ(chain.directory(), tree.path("a/b"));

    // A missing folder or a file cannot be entered: the current folder stays.
    chain.changeDirectory(tree.path("a/missing"));
    EXPECT_EQ(chain.directory(), tree.path("a/b"));
    chain.changeDirectory(a + "/file");
    EXPECT_EQ(chain.directory(), tree.path("a/b"));

    // When the current folder itself has vanished, a failed move lands on the Computer level.
    chain.changeDirectory(tree.path("gone"));
    // The chain now sits in a folder that no longer exists.
    ASSERT_EQ(::rmdir(tree.path("gone").c_str()), 0);
    chain.changeDirectory(tree.path("a/missing"));
    EXPECT_EQ(chain.directory(), "");
    // Three rows: the Computer row and the two fixed volumes.
    EXPECT_EQ(chain.rows().size(), 3u);

    // A relative move from the Computer level has nothing to start from; ".." at "/" stays.
    chain.changeDirectory("..");
    EXPECT_EQ(chain.directory(), "");
    chain.changeDirectory("/");
    // At "/" the ".." stays put and the root row becomes the current one.
    chain.changeDirectory("..");
    EXPECT_EQ(chain.directory(), "/");
    EXPECT_EQ(chain.rows()[1].kind, DirRowKind::CurrentFolder);
    chain.changeDirectory("");
    EXPECT_EQ(chain.directory(), "");
}

TEST(DirectoryChainTest, UnreadableFolderCannotBeEntered)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens folders whatever their permissions";
    }
    TempTree tree;
    tree.mkdir("locked/inner");
    // Mode 0 keeps the folder listed as a subfolder but not openable.
    ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
    DirectoryChain chain(tree.path(""), fixedVolumes());
    EXPECT_EQ(texts(chain.rows(), chain.rows().size() - 1), (Names{"locked"}));
    chain.changeDirectory(tree.path("locked"));
    // The failed move keeps the tree root, compared after resolvePath drops its trailing slash.
    EXPECT_EQ(chain.directory(), resolvePath(tree.root(), ""));
}

TEST(DirectoryChainTest, LongPath)
{
    TempTree tree;
    std::string rel;
    for (int i = 0; i < 6; ++i) {
        // Six 60-byte components push the path past 300 bytes, checked below.
        rel += std::string(60, static_cast<char>('a' + i)) + "/";
    }
    tree.mkdir(rel + "leaf");
    const std::string deep = tree.path(rel.substr(0, rel.size() - 1));
    ASSERT_GT(deep.size(), 300u);
    DirectoryChain chain(deep, fixedVolumes());
    EXPECT_EQ(chain.directory(), deep);
    // The whole long path is entered and its subfolder listed with its full item path.
    EXPECT_EQ(chain.rows().back().text, "leaf");
    EXPECT_EQ(chain.rows().back().itemPath, deep + "/leaf");
}

} // namespace
} // namespace vesk
