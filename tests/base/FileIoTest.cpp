/*
 * Checks readWholeFile, writeAll and appendUtf8File against a temporary tree and special files.
 * readWholeFile takes a path and a byte limit and gives the contents, or an error carrying an
 * errno code and the path as context. appendUtf8File writes a UTF-8 byte-order mark first only
 * when the file it appends to is empty or new.
 */
#include "base/FileIo.h"

#include "base/UniqueFd.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace vesk {
namespace {

using test::TempTree;

TEST(FileIoTest, ReadsRegularFilesUpToTheLimit)
{
    TempTree tree;
    tree.file("empty", "")
        .file("four", "abcd")
        .file("five", "abcde")
        .symlink("link", "four")
        .mkdir("folder")
        .fifo("pipe");
    const struct
    {
        const char* name;
        int code; // 0: read
        const char* contents;
    } cases[] = {
        {"empty", 0, ""},
        {"four", 0, "abcd"},
        {"link", 0, "abcd"},
        {"five", EFBIG, ""},
        {"folder", EISDIR, ""},
        {"pipe", EINVAL, ""}, // must not block
        {"missing", ENOENT, ""},
    };
    for (const auto& c : cases) {
        // With a limit of 4, "four" fits exactly while "five" is one byte over and fails with
        // EFBIG instead of being cut short; "link" is followed to its target.
        const Result<std::string> read = readWholeFile(tree.path(c.name), 4);
        if (c.code == 0) {
            ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().message();
            EXPECT_EQ(*read, c.contents) << c.name;
        } else {
            ASSERT_FALSE(read.ok()) << c.name;
            EXPECT_EQ(read.error().code, c.code) << c.name;
            EXPECT_EQ(read.error().context, tree.path(c.name));
        }
    }
}

// Files of the proc file system say they are empty; the limit holds for what is read.
TEST(FileIoTest, ReadsPastTheSizeTheFileGives)
{
    const Result<std::string> status = readWholeFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.ok()) << status.error().message();
    // Starting with "Name:" and holding a "Pid:" line shows the whole text came through although
    // the file reports a size of 0.
    EXPECT_EQ(status->rfind("Name:", 0), 0u);
    EXPECT_NE(status->find("\nPid:"), std::string::npos);

    const Result<std::string> cut = readWholeFile("/proc/self/status", 8);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().code, EFBIG);
}

TEST(FileIoTest, WritesAllOrReportsTheFailedWrite)
{
    TempTree tree;
    const std::string path = tree.path("out.bin");
    const std::string data = test::patternBytes(3 << 20, 7);
    {
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd.valid());
        ASSERT_TRUE(writeAll(fd.get(), data).ok());
        ASSERT_TRUE(writeAll(fd.get(), "").ok());
    }
    EXPECT_EQ(test::readFile(path), data);

    // /dev/full opens for writing, but every write to it fails with ENOSPC, which writeAll must
    // pass on.
    UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    const Status failed = writeAll(full.get(), "x");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, ENOSPC);
}

TEST(FileIoTest, AppendingMarksOnlyAnEmptyFileAsUtf8)
{
    TempTree tree;
    tree.file("old.log", "kept\r\n").file("empty.log", "");
    EXPECT_TRUE(appendUtf8File(tree.path("old.log"), "new\r\n").ok());
    EXPECT_EQ(test::readFile(tree.path("old.log")), "kept\r\nnew\r\n");
    // empty.log exists with no bytes and so gets the mark; the second append to new.log adds none.
    EXPECT_TRUE(appendUtf8File(tree.path("empty.log"), "new\r\n").ok());
    EXPECT_TRUE(appendUtf8File(tree.path("new.log"), "a").ok());
    EXPECT_TRUE(appendUtf8File(tree.path("new.log"), "b").ok());
    EXPECT_EQ(test::readFile(tree.path("empty.log")), std::string(kUtf8ByteOrderMark) + "new\r\n");
    EXPECT_EQ(test::readFile(tree.path("new.log")), std::string(kUtf8ByteOrderMark) + "ab");
    EXPECT_FALSE(appendUtf8File(tree.path(""), "x").ok()); // a folder
}

} // namespace
} // namespace vesk
