#include "base/FolderHandles.h"

#include "base/ByteReader.h"
#include "base/UniqueFd.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

namespace vesk {
namespace {

using test::TempTree;

constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;

UniqueFd openFolder(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The contents read from a descriptor (closed afterwards), or "error N" with open's errno.
std::string readAll(int fd)
{
    if (fd < 0) {
        return "error " + std::to_string(errno);
    }
    UniqueFd owned(fd);
    std::string out;
    std::array<char, 256> buffer{};
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        out.append(buffer.data(), static_cast<size_t>(n));
    }
    return out;
}

TEST(FolderHandlesTest, OpensThroughTheKeptFolderAsTheFullPathWould)
{
    TempTree tree;
    tree.file("a/one", "1").file("a/two", "2").symlink("a/link", "one");
    const std::string folder = tree.dir("a");
    FolderHandles handles(8);
    const uint32_t number = handles.keep(openFolder(folder).get());
    ASSERT_NE(number, 0u);

    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"one", "1"},
        {"two", "2"},
        {"missing", "error " + std::to_string(ENOENT)},
        {"link", "error " + std::to_string(ELOOP)}, // O_NOFOLLOW holds through the handle
    };
    const UniqueFd held = openFolder(folder);
    for (const Case& c : cases) {
        const std::string path = folder + c.name;
        EXPECT_EQ(readAll(handles.open(number, path, folder.size(), kFlags)), c.expected) << c.name;
        EXPECT_EQ(readAll(FolderHandles::openIn(held.get(), path, folder.size(), kFlags)),
                  c.expected)
            << c.name;
        EXPECT_EQ(readAll(::open(path.c_str(), kFlags)), c.expected) << c.name;
    }
}

TEST(FolderHandlesTest, AFolderRenamedAfterTheScanIsStillTheOneOpened)
{
    TempTree tree;
    tree.file("a/f", "scanned");
    const std::string folder = tree.dir("a");
    FolderHandles handles(8);
    const uint32_t number = handles.keep(openFolder(folder).get());
    ASSERT_EQ(std::rename(tree.path("a").c_str(), tree.path("moved").c_str()), 0);
    tree.file("a/f", "new folder");

    // The handle names the folder that was scanned; the caller's identity check after the
    // open is what tells a changed file.
    EXPECT_EQ(readAll(handles.open(number, folder + "f", folder.size(), kFlags)), "scanned");
}

TEST(FolderHandlesTest, WithoutAUsableHandleTheFullPathIsOpened)
{
    TempTree tree;
    tree.file("a/f", "a").file("b/f", "b");
    const std::string a = tree.dir("a");
    const std::string b = tree.dir("b");

    // No room: keep() gives no number.
    FolderHandles none(0);
    EXPECT_EQ(none.keep(openFolder(a).get()), 0u);
    EXPECT_EQ(readAll(none.open(0, a + "f", a.size(), kFlags)), "a");

    // A number from before clear() names no folder, even once another folder has taken its
    // place in the table: the full path decides.
    FolderHandles handles(8);
    const uint32_t before = handles.keep(openFolder(a).get());
    handles.clear();
    const uint32_t after = handles.keep(openFolder(b).get());
    ASSERT_NE(after, 0u);
    EXPECT_NE(before, after);
    EXPECT_EQ(readAll(handles.open(before, a + "f", a.size(), kFlags)), "a");
    EXPECT_EQ(readAll(handles.open(after, b + "f", b.size(), kFlags)), "b");

    // A folder length that does not end at a "/" is not trusted.
    EXPECT_EQ(readAll(handles.open(after, a + "f", a.size() - 1, kFlags)), "a");
}

TEST(FolderHandlesTest, ClearClosesEveryHandle)
{
    TempTree tree;
    FolderHandles handles(4);
    const UniqueFd folder = openFolder(tree.dir("a"));
    int kept = 0;
    for (int i = 0; i < 6; ++i) {
        kept += handles.keep(folder.get()) != 0 ? 1 : 0;
    }
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(handles.folderCount(), 4u);
    // The lowest free descriptor shows whether the kept ones were closed.
    const int probeBefore = ::dup(folder.get());
    ::close(probeBefore);
    handles.clear();
    EXPECT_EQ(handles.folderCount(), 0u);
    const int probeAfter = ::dup(folder.get());
    EXPECT_LT(probeAfter, probeBefore);
    ::close(probeAfter);
}

// The size of this process's descriptor table, from /proc/self/status.
size_t descriptorTableSize()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) {
        return 0;
    }
    size_t size = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "FDSize: %zu", &size) == 1) {
            break;
        }
    }
    std::fclose(status);
    return size;
}

TEST(FolderHandlesTest, ReservingGrowsTheDescriptorTableForTheDefaultCapacity)
{
    const size_t wanted =
        std::min(FolderHandles::defaultCapacity(), FolderHandles::kReservedDescriptors);
    FolderHandles::reserveDescriptors();
    EXPECT_GT(descriptorTableSize(), wanted);
}

TEST(FolderHandlesTest, FileReaderOpensThroughTheHandle)
{
    TempTree tree;
    tree.file("a/f", "through").fifo("a/pipe");
    const std::string folder = tree.dir("a");
    FolderHandles handles(8);
    const uint32_t number = handles.keep(openFolder(folder).get());
    FileReader reader;
    ASSERT_TRUE(reader.open(handles, number, folder + "f", folder.size()));
    std::array<char, 16> buffer{};
    int32_t got = 0;
    ASSERT_TRUE(reader.read(buffer.data(), buffer.size(), got));
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(got)), "through");
    // A FIFO is refused without waiting for a writer, as by the full path.
    EXPECT_FALSE(reader.open(handles, number, folder + "pipe", folder.size()));
}

} // namespace
} // namespace vesk
