/*
 * Exercises three byte readers: MemoryReader over a caller's buffer, FileReader over a descriptor
 * it opens or is handed, and BlockReadThread, which reads one block on another thread. read
 * returns false on failure and true otherwise, and reports its count through an int32_t
 * out-parameter, so the end of the data shows as true with a count of 0. Whether close() releases
 * a descriptor depends on who owns it, which fdIsOpen checks by asking the kernel for the
 * descriptor's flags.
 */
#include "base/ByteReader.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace vesk {
namespace {

using test::TempTree;

bool fdIsOpen(int fd)
{
    // F_GETFD fails with -1 for a descriptor that is not open, so this shows whether close()
    // released it.
    return ::fcntl(fd, F_GETFD) != -1;
}

// --- MemoryReader ---

TEST(MemoryReaderTest, ReadsFromThePositionAndStopsAtTheEnd)
{
    const char data[] = "0123456789";
    MemoryReader reader(data, 10);
    std::array<char, 100> buffer{};
    int32_t got = -1;

    ASSERT_TRUE(reader.seek(4));
    // Asking for 100 bytes from position 4 gives the 6 that remain; a short read is a success.
    ASSERT_TRUE(reader.read(buffer.data(), 100, got));
    EXPECT_EQ(got, 6);
    EXPECT_EQ(std::string(buffer.data(), 6), "456789");

    got = -1;
    EXPECT_TRUE(reader.read(buffer.data(), 100, got));
    EXPECT_EQ(got, 0);

    // Seeking past the end succeeds and clamps the position to the size: 50 becomes 10.
    EXPECT_TRUE(reader.seek(50));
    EXPECT_EQ(reader.pos(), 10u);
}

TEST(MemoryReaderTest, NullBufferSkipsBytes)
{
    const char data[] = "abcdef";
    MemoryReader reader(data, 6);
    int32_t got = 0;
    ASSERT_TRUE(reader.read(nullptr, 4, got));
    EXPECT_EQ(got, 4);
    EXPECT_EQ(reader.pos(), 4u);
    char buffer[4] = {};
    ASSERT_TRUE(reader.read(buffer, 4, got));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "ef");
}

TEST(MemoryReaderTest, MissingData)
{
    char buffer[8];
    int32_t got = -1;
    MemoryReader empty(nullptr, 0);
    EXPECT_TRUE(empty.read(buffer, 8, got));
    EXPECT_EQ(got, 0);

    got = -1;
    MemoryReader broken(nullptr, 5);
    // A null pointer with a nonzero size fails the read, yet got is still set to 0 rather than
    // left at -1.
    EXPECT_FALSE(broken.read(buffer, 8, got));
    EXPECT_EQ(got, 0);
}

TEST(MemoryReaderTest, CloseForgetsTheBuffer)
{
    const char data[] = "abc";
    MemoryReader reader(data, 3);
    ASSERT_TRUE(reader.seek(2));
    // close() also resets the position and size and forgets the caller's buffer, and handle()
    // gives -1.
    reader.close();
    EXPECT_EQ(reader.data(), nullptr);
    EXPECT_EQ(reader.size(), 0u);
    EXPECT_EQ(reader.pos(), 0u);
    EXPECT_EQ(reader.handle(), -1);
}

// --- FileReader ---

TEST(FileReaderTest, OpensReadsAndSeeks)
{
    TempTree tree;
    tree.file("a.bin", "hello world");
    FileReader reader;
    // open() makes the reader own the descriptor, so close() must close it, as checked at the end.
    ASSERT_TRUE(reader.open(tree.path("a.bin")));
    EXPECT_TRUE(reader.owned());
    EXPECT_NE(reader.handle(), -1);

    char buffer[32] = {};
    int32_t got = 0;
    ASSERT_TRUE(reader.read(buffer, 5, got));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "hello");
    ASSERT_TRUE(reader.seek(6));
    ASSERT_TRUE(reader.read(buffer, 32, got));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "world");
    ASSERT_TRUE(reader.read(buffer, 32, got));
    EXPECT_EQ(got, 0);

    const int fd = reader.handle();
    reader.close();
    EXPECT_EQ(reader.handle(), -1);
    EXPECT_FALSE(reader.owned());
    EXPECT_FALSE(fdIsOpen(fd));
}

TEST(FileReaderTest, NeverOpenedFails)
{
    FileReader reader;
    char buffer[4];
    int32_t got = -1;
    EXPECT_FALSE(reader.read(buffer, 4, got));
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(reader.seek(0));
    EXPECT_EQ(reader.handle(), -1);
    EXPECT_FALSE(reader.identity().ok());
}

TEST(FileReaderTest, RefusesWhatIsNotARegularFile)
{
    TempTree tree;
    tree.file("a.bin", "x").symlink("link", "a.bin").fifo("pipe").mkdir("sub");
    FileReader reader;
    // One reader is reused, so each refused name must leave no descriptor or ownership behind from
    // the one before; the symbolic link is refused although its target is a regular file.
    for (const char* name : {"missing", "link", "pipe", "sub"}) {
        EXPECT_FALSE(reader.open(tree.path(name))) << name;
        EXPECT_EQ(reader.handle(), -1) << name;
        EXPECT_FALSE(reader.owned()) << name;
    }
}

TEST(FileReaderTest, FailedOpenClosesThePreviousFile)
{
    TempTree tree;
    tree.file("a.bin", "x");
    FileReader reader;
    ASSERT_TRUE(reader.open(tree.path("a.bin")));
    const int fd = reader.handle();
    EXPECT_FALSE(reader.open(tree.path("missing")));
    EXPECT_FALSE(fdIsOpen(fd));
}

TEST(FileReaderTest, AttachedWithoutOwnershipLeavesTheDescriptorOpen)
{
    TempTree tree;
    tree.file("a.bin", "abc");
    const int fd = ::open(tree.path("a.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        FileReader reader;
        // Attached with false, the descriptor is borrowed: reads work, but close() and the
        // destructor leave it open.
        reader.attach(fd, false);
        EXPECT_EQ(reader.handle(), fd);
        char buffer[3];
        int32_t got = 0;
        ASSERT_TRUE(reader.read(buffer, 3, got));
        EXPECT_EQ(got, 3);
        reader.close();
        EXPECT_EQ(reader.handle(), -1);
        EXPECT_TRUE(fdIsOpen(fd));
        reader.attach(fd, false);
    } // the destructor leaves it open as well
    EXPECT_TRUE(fdIsOpen(fd));

    FileReader owner;
    owner.attach(fd, true);
    owner.close();
    EXPECT_FALSE(fdIsOpen(fd));
}

TEST(FileReaderTest, IdentityDescribesTheOpenedFile)
{
    TempTree tree;
    // b.bin is a hard link to a.bin, so both opens reach the same file, with size 5 and the
    // modification time set here.
    tree.file("a.bin", "12345").setMtime("a.bin", 1700000000).hardlink("b.bin", "a.bin");
    FileReader a;
    FileReader b;
    ASSERT_TRUE(a.open(tree.path("a.bin")));
    ASSERT_TRUE(b.open(tree.path("b.bin")));
    const auto id = a.identity();
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(id->size, 5u);
    EXPECT_EQ(id->mtimeSeconds, 1700000000);
    ASSERT_TRUE(b.identity().ok());
    EXPECT_EQ(*b.identity(), *id); // a hard link is the same file

    const int fd = ::open(tree.path("a.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FileReader attached;
    attached.attach(fd, true);
    ASSERT_TRUE(attached.identity().ok());
    EXPECT_EQ(*attached.identity(), *id);
}

// --- BlockReadThread ---

TEST(BlockReadThreadTest, ReadsOneBlockFromTheCurrentPosition)
{
    TempTree tree;
    tree.file("a.bin", "0123456789");
    FileReader reader;
    ASSERT_TRUE(reader.open(tree.path("a.bin")));
    // The thread reads from the descriptor's current offset, here 2, so five bytes give "23456".
    ASSERT_TRUE(reader.seek(2));

    char buffer[5] = {};
    int32_t got = -1;
    bool busy = false;
    // busy turns true at once and stays true after the read until the thread object is destroyed;
    // buffer, got and busy must outlive it.
    auto thread = BlockReadThread::startRead(reader.handle(), buffer, 5, got, busy);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(thread->waitFor());
    EXPECT_EQ(got, 5);
    EXPECT_EQ(std::string(buffer, 5), "23456");
    EXPECT_TRUE(busy);
    thread.reset();
    EXPECT_FALSE(busy);
}

TEST(BlockReadThreadTest, FailedReadAndDestroyWithoutWaiting)
{
    char buffer[4];
    int32_t got = -1;
    bool busy = false;
    auto failing = BlockReadThread::startRead(-1, buffer, 4, got, busy);
    EXPECT_FALSE(failing->waitFor());
    EXPECT_EQ(got, 0);
    failing.reset();
    EXPECT_FALSE(busy);

    // Destroying an unwaited thread waits for the read itself.
    TempTree tree;
    tree.file("a.bin", "abcd");
    FileReader reader;
    ASSERT_TRUE(reader.open(tree.path("a.bin")));
    got = -1;
    // Destroyed without waitFor(), the thread still finishes its read first, so got is 4 once
    // reset() returns.
    BlockReadThread::startRead(reader.handle(), buffer, 4, got, busy).reset();
    EXPECT_FALSE(busy);
    EXPECT_EQ(got, 4);
}

} // namespace
} // namespace vesk
