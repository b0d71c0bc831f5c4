// What every archive backend must guarantee, whatever it reads archives with: nothing is
// written outside the private temporary folder, member paths are safe, extracted bytes have
// their listed size and CRC, and a member whose data runs past its listed size is refused.

#include "archive/LibarchiveBackend.h"
#include "archive/SevenZipBackend.h"
#include "archive/TempFolder.h"
#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "base/Paths.h"
#include "model/FileEntry.h"
#include "tests/archive/ArchiveTestUtil.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace vesk::test {
namespace {

struct BackendUnderTest
{
    const char* name;
    // A new backend whose caches hold at most `memoryBudget` bytes in memory.
    std::function<std::unique_ptr<IArchiveBackend>(uint64_t memoryBudget)> make;
};

std::ostream& operator<<(std::ostream& os, const BackendUnderTest& b)
{
    return os << b.name;
}

const BackendUnderTest kBackends[] = {
    {"Libarchive",
     [](uint64_t budget) {
         auto backend = std::make_unique<LibarchiveBackend>();
         backend->setMemoryBudget(budget);
         return std::unique_ptr<IArchiveBackend>(std::move(backend));
     }},
    {"SevenZip",
     [](uint64_t budget) {
         auto backend = std::make_unique<SevenZipBackend>();
         backend->setMemoryBudget(budget);
         return std::unique_ptr<IArchiveBackend>(std::move(backend));
     }},
};

class BackendSafety : public ::testing::TestWithParam<BackendUnderTest>
{
};

// Skips the test when the backend's library is not installed.
#define REQUIRE_BACKEND()                                                                          \
    do {                                                                                           \
        if (std::unique_ptr<IArchiveBackend> probe = GetParam().make(0); !probe->isLoaded()) {     \
            GTEST_SKIP() << probe->loadError();                                                    \
        }                                                                                          \
    } while (0)

TEST_P(BackendSafety, EveryFixtureAsEveryKindStaysInsideThePrivateFolder)
{
    REQUIRE_FIXTURES();
    REQUIRE_BACKEND();
    TempTree tree; // made before TMPDIR moves, so outside the test's TMPDIR
    tree.file("evil.txt", "sentinel").file("work/abs.txt", "sentinel");
    ScopedTmpdir tmp;
    const std::string folder = fixture("");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() != ".md") {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 60u);
    const std::vector<std::string> fixturesBefore = treeOf(folder);
    const std::vector<std::string> treeBefore = treeOf(tree.root());
    // Where the unsafe member paths of the fixtures would land if anything ever wrote them out.
    const std::string cwd = std::filesystem::current_path().string() + "/";
    auto strays = [&] {
        std::vector<std::string> found;
        for (const std::string& place : {cwd,
                                         cwd + "../",
                                         folder,
                                         folder + "../",
                                         tmp.path(),
                                         tmp.path() + "../",
                                         std::string("/")}) {
            for (const char* name :
                 {"evil.txt", "evil2.txt", "evil3.txt", "abs.txt", "drive.txt", "C:"}) {
                struct stat st;
                if (::lstat((place + name).c_str(), &st) == 0) {
                    found.push_back(place + name);
                }
            }
        }
        return found;
    };
    const std::vector<std::string> straysBefore = strays();

    for (const std::string& file : files) {
        // A small memory budget exercises temporary files as well.
        std::unique_ptr<IArchiveBackend> made = GetParam().make(1u << 20);
        IArchiveBackend& backend = *made;
        for (int kind = 0; kind < kArchiveKindCount; ++kind) {
            SCOPED_TRACE(file + " as kind " + std::to_string(kind));
            std::vector<ArchiveItem> items;
            if (!listArchive(backend, kind, folder + file, items)) {
                continue;
            }
            for (const ArchiveItem& item : items) {
                EXPECT_TRUE(isSafeMemberPath(item.path)) << item.path;
                std::unique_ptr<ByteReader> reader =
                    backend.openMemberReader(kind, folder + file, item.path);
                if (reader) {
                    ReadBack back = readAll(*reader);
                    EXPECT_EQ(back.bytes.size(), item.size) << item.path;
                    if (item.crcValid) {
                        EXPECT_EQ(crc32(back.bytes.data(), back.bytes.size()), item.crc)
                            << item.path;
                    }
                }
            }
            backend.clearMemberCache();
        }
    }
    EXPECT_EQ(treeOf(folder), fixturesBefore);
    EXPECT_EQ(treeOf(tree.root()), treeBefore);
    EXPECT_EQ(readFile(tree.path("evil.txt")), "sentinel");
    EXPECT_EQ(strays(), straysBefore);
    TempFolder::instance().clear();
    EXPECT_TRUE(holdsNothing(tmp));
}

uint32_t zeroCrc(uint64_t size)
{
    const std::string zeros(1u << 20, '\0');
    uint32_t crc = 0;
    for (uint64_t left = size; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        crc = crc32Update(crc, zeros.data(), n);
        left -= n;
    }
    return crc;
}

// Patches the 32-bit little-endian value at `offset` of a file.
void patch32(const std::string& path, uint64_t offset, uint32_t value)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    const char bytes[4] = {static_cast<char>(value),
                           static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    f.write(bytes, 4);
}

// A member far larger than its archive goes to a temporary file, never to memory beyond the
// limit; one whose data runs past the size its archive lists is not written out to the end.
TEST_P(BackendSafety, ZipBombLikeMembers)
{
    REQUIRE_BACKEND();
    ScopedTmpdir tmp;
    TempTree tree;
    constexpr uint64_t kBig = 200ull << 20;
    const std::string zip = tree.path("bomb.zip");
    writeArchive(zip, "zip", "", {{"zeros.bin", "", kBig}});
    ASSERT_LT(std::filesystem::file_size(zip), kBig / 100);

    std::unique_ptr<IArchiveBackend> made = GetParam().make(0);
    IArchiveBackend& backend = *made;
    std::vector<ArchiveItem> items;
    ASSERT_TRUE(listArchive(backend, kArchiveZip, zip, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, kBig);
    std::unique_ptr<ByteReader> reader = backend.openMemberReader(kArchiveZip, zip, "zeros.bin");
    ASSERT_TRUE(reader);
    EXPECT_EQ(tempFilesIn(tmp.path()).size(), 1u); // in a file, not in memory
    uint32_t crc = 0;
    uint64_t total = 0;
    std::string block(1u << 20, '\0');
    for (int32_t got = 0;
         reader->read(block.data(), static_cast<uint32_t>(block.size()), got) && got > 0;) {
        crc = crc32Update(crc, block.data(), static_cast<size_t>(got));
        total += static_cast<uint64_t>(got);
    }
    EXPECT_EQ(total, kBig);
    EXPECT_EQ(crc, zeroCrc(kBig));
    reader.reset();
    backend.clearAllCaches();

    // The same archive listing 1000 bytes for the member (local and central headers).
    const std::string liar = tree.path("liar.zip");
    std::filesystem::copy_file(zip, liar);
    const std::string bytes = readFile(liar);
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_EQ(bytes.compare(0, 4, std::string("PK\x03\x04", 4)), 0);
    ASSERT_NE(central, std::string::npos);
    patch32(liar, 22, 1000);
    patch32(liar, central + 24, 1000);
    ASSERT_TRUE(listArchive(backend, kArchiveZip, liar, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, 1000u);
    EXPECT_EQ(backend.openMemberReader(kArchiveZip, liar, "zeros.bin"), nullptr);
    EXPECT_TRUE(tempFilesIn(tmp.path()).empty());
}

std::string backendName(const ::testing::TestParamInfo<BackendUnderTest>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendSafety, ::testing::ValuesIn(kBackends), backendName);

} // namespace
} // namespace vesk::test
