/*
 * Tests MemberOutput, which gathers a member's written bytes in memory or in a temporary file,
 * depending on the size handed to it and on a memory limit, and hands them over through take() as
 * StoredBytes. The parameterized cases drive write sequences and check where the bytes ended up,
 * how much memory is held, that the bytes read back match by CRC-32, and that reset() leaves no
 * temporary file. Two further tests make the move to a file fail, once through a file-size limit
 * and once through an unusable temporary folder, and check that the failure sticks.
 */
#include "archive/MemberOutput.h"

#include "base/Crc32.h"
#include "tests/archive/ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vesk::test {
namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr uint64_t kLimit = MemberOutput::kMemoryLimit;

// A byte pattern that differs from block to block, so a misplaced block shows.
std::string pattern(uint64_t size, uint64_t offset)
{
    std::string s(size, '\0');
    for (uint64_t i = 0; i < size; ++i) {
        const uint64_t x = offset + i;
        // Each byte depends on its absolute offset, and x >> 11 changes every 2048 bytes, so a
        // block written at the wrong place reads back differently.
        s[i] = static_cast<char>((x * 131) ^ (x >> 11));
    }
    return s;
}

// The bytes handed over, read back from memory or from the temporary file.
std::string contentsOf(const StoredBytes& bytes)
{
    if (!bytes.inFile()) {
        return bytes.data()
                   ? std::string(reinterpret_cast<const char*>(bytes.data()), bytes.length())
                   : std::string();
    }
    Result<UniqueFd> fd = bytes.openFile();
    EXPECT_TRUE(fd);
    if (!fd) {
        return {};
    }
    // The buffer is one byte longer than expected, so a file longer than length() shows up as a
    // larger n.
    std::string s(bytes.length() + 1, '\0');
    const ssize_t n = ::read(fd->get(), s.data(), s.size());
    EXPECT_EQ(n, static_cast<ssize_t>(bytes.length()));
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
}

std::vector<std::string> tempFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const std::string& p : treeOf(folder)) {
        // rfind with position 0 is a prefix test, so only names starting with "vsk" count as
        // temporary files.
        if (p.rfind("vsk", 0) == 0) {
            files.push_back(p);
        }
    }
    return files;
}

struct OutputCase
{
    const char* name;
    uint64_t listed; // expected size handed to the output
    uint64_t memoryLimit;
    std::vector<uint64_t> writes; // sizes of the writes, in order
    bool inFile;
    uint64_t capacity; // memory held when in memory
};

class MemberOutputCases : public ::testing::TestWithParam<OutputCase>
{
};

TEST_P(MemberOutputCases, KeepsTheBytesWhereTheLimitsSay)
{
    const OutputCase& c = GetParam();
    ScopedTmpdir tmp;
    MemberOutput out(c.listed, c.memoryLimit);
    std::string all;
    for (uint64_t size : c.writes) {
        const std::string block = pattern(size, all.size());
        ASSERT_TRUE(out.write(block.data(), block.size()));
        all += block;
    }
    EXPECT_EQ(out.length(), all.size());
    StoredBytes bytes = out.take();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(bytes.inFile(), c.inFile);
    EXPECT_EQ(bytes.length(), all.size());
    // memoryUsed is capacity, not length: in GrowsByDoubling, 380000 bytes need 64 KiB doubled to
    // 128, 256 and then 512 KiB, the first size at or above 380000.
    EXPECT_EQ(bytes.memoryUsed(), c.inFile ? 0 : c.capacity);
    const std::string back = contentsOf(bytes);
    EXPECT_EQ(crc32(back.data(), back.size()), crc32(all.data(), all.size()));
    if (c.inFile) {
        // Exactly one temporary file exists, and it is the one the StoredBytes names.
        EXPECT_EQ(tempFilesIn(tempFolderPath()), std::vector<std::string>{bytes.fileName()});
    }
    bytes.reset();
    EXPECT_TRUE(tempFilesIn(tempFolderPath()).empty());
}

// A listed size of kLimit stays in memory, while kLimit + 1 goes to a file even when only 5 bytes
// follow. Unlisted writes of kLimit - 5, 3 and 2 reach exactly kLimit; the next byte crosses it.
// The last case shows that a limit of 4 * kLimit acts as kLimit.
INSTANTIATE_TEST_SUITE_P(
    Limits,
    MemberOutputCases,
    ::testing::Values(
        OutputCase{"Nothing", 0, kLimit, {}, false, 0},
        OutputCase{"SmallStartsAt64KiB", 10, kLimit, {10}, false, 64 << 10},
        OutputCase{"GrowsByDoubling", 0, kLimit, {40000, 40000, 300000}, false, 512 << 10},
        OutputCase{
            "Exactly32MiBStaysInMemory", kLimit, kLimit, {kLimit / 2, kLimit / 2}, false, kLimit},
        OutputCase{
            "OneByteMoreGoesToAFile", kLimit + 1, kLimit, {kLimit / 2, kLimit / 2 + 1}, true, 0},
        OutputCase{
            "UnlistedMovesAtTheCrossingWrite", 0, kLimit, {kLimit - 5, 3, 2, 1, kMiB}, true, 0},
        OutputCase{"ListedLargeGoesToAFileEvenWhenSmall", kLimit + 1, kLimit, {5}, true, 0},
        OutputCase{"LowerLimitOfTheCaches", 0, kMiB, {kMiB, 1}, true, 0},
        OutputCase{"NoMemoryLeft", 0, 0, {1}, true, 0},
        OutputCase{"LimitAbove32MiBIsCapped", 0, 4 * kLimit, {kLimit + 1}, true, 0}),
    [](const ::testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.name); });

// A member larger than the room the temporary folder has fails, and its partial file goes at
// once. The file-size limit stands in for a full disk.
TEST(MemberOutputTest, FullDiskFailsAndRemovesThePartialFile)
{
    ScopedTmpdir tmp;
    const std::string folder = tempFolderPath();
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that going past RLIMIT_FSIZE fails the write instead of ending the
    // process.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit small = saved;
    small.rlim_cur = kMiB;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    // A memory limit of 0 sends the first write to a file. Two half-MiB writes fill the 1 MiB file
    // limit exactly, so the third write fails.
    MemberOutput out(0, 0);
    const std::string block = pattern(kMiB / 2, 0);
    const bool first = out.write(block.data(), block.size());
    const bool second = out.write(block.data(), block.size());
    const bool third = out.write(block.data(), block.size());
    const bool afterwards = out.write(block.data(), 1);

    // The limits and the handler are restored before the checks, so a failed check does not leave
    // the process limited.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(::sigaction(SIGXFSZ, &previous, nullptr), 0);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(third);
    EXPECT_FALSE(afterwards); // failed for good
    EXPECT_TRUE(out.failed());
    EXPECT_TRUE(tempFilesIn(folder).empty());
    // After a failure, take() gives empty bytes held in memory.
    StoredBytes bytes = out.take();
    EXPECT_EQ(bytes.length(), 0u);
    EXPECT_FALSE(bytes.inFile());
}

TEST(MemberOutputTest, NoTemporaryFolderFailsTheMoveToAFile)
{
    ScopedTmpdir tmp;
    // A parent that is not a folder of ours: no private folder can be made.
    ASSERT_EQ(::symlink("/", (tmp.path() + "vesk-" + std::to_string(::geteuid())).c_str()), 0);
    MemberOutput out(0, 100);
    const std::string block = pattern(100, 0);
    EXPECT_TRUE(out.write(block.data(), block.size())); // still in memory
    // With a limit of 100, the 101st byte forces the move to a file, and that move fails.
    EXPECT_FALSE(out.write(block.data(), 1));
    EXPECT_TRUE(out.failed());
}

} // namespace
} // namespace vesk::test
