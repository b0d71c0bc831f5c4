#include "archive/ArchiveCrcs.h"

#include "archive/LibarchiveBackend.h"
#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "model/FileEntry.h"
#include "tests/archive/ArchiveTestUtil.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace vesk::test {
namespace {

// Lists an archive and checks every item against its extracted bytes: a CRC is claimed only
// where the archive records one, and it is the CRC of the bytes. Returns how many items had one.
int checkedCrcs(LibarchiveBackend& backend, int kind, const std::string& path)
{
    std::vector<ArchiveItem> items;
    EXPECT_TRUE(listArchive(backend, kind, path, items)) << path;
    int withCrc = 0;
    for (const ArchiveItem& item : items) {
        std::unique_ptr<ByteReader> reader = backend.openMemberReader(kind, path, item.path);
        EXPECT_TRUE(reader) << item.path;
        if (!reader) {
            continue;
        }
        const ReadBack back = readAll(*reader);
        const uint32_t crc = crc32(back.bytes.data(), back.bytes.size());
        EXPECT_EQ(item.crcValid, crc != 0) << item.path;
        if (item.crcValid) {
            EXPECT_EQ(item.crc, crc) << item.path;
            ++withCrc;
        }
    }
    return withCrc;
}

std::vector<WriteEntry> sampleEntries()
{
    std::string big;
    for (int i = 0; i < 5000; ++i) {
        big += "line " + std::to_string(i * 7919 % 1000) + "\n";
    }
    return {{"a.txt", "alpha"},
            {"folder", "", 0, 'd'},
            {"folder/b.bin", big},
            {"empty.txt", ""},
            {"日本語/名前.txt", "japanese name"},
            {"folder/c.txt", "alpha"}};
}

// 7z archives as libarchive writes them (header not packed), with every coder it offers.
TEST(ArchiveCrcsTest, SevenZipHeadersOfEveryCompression)
{
    TempTree tree;
    LibarchiveBackend backend;
    for (const char* compression : {"store", "deflate", "bzip2", "lzma1", "lzma2", "ppmd"}) {
        SCOPED_TRACE(compression);
        const std::string path = tree.path(std::string(compression) + ".7z");
        writeArchive(path, "7zip", "", sampleEntries(), std::string("compression=") + compression);
        EXPECT_EQ(checkedCrcs(backend, kArchive7z, path), 4);
    }
}

TEST(ArchiveCrcsTest, ZipCentralDirectoryVariants)
{
    TempTree tree;
    LibarchiveBackend backend;
    const std::string plain = tree.path("plain.zip");
    writeArchive(plain, "zip", "", sampleEntries());
    EXPECT_EQ(checkedCrcs(backend, kArchiveZip, plain), 4);

    const std::string zip64 = tree.path("zip64.zip");
    writeArchive(zip64, "zip", "", sampleEntries(), "zip64");
    EXPECT_EQ(checkedCrcs(backend, kArchiveZip, zip64), 4);

    // CRCs after the data, in data descriptors.
    std::vector<WriteEntry> atEnd = sampleEntries();
    for (WriteEntry& e : atEnd) {
        e.sizeAtEnd = true;
    }
    const std::string descriptors = tree.path("descriptors.zip");
    writeArchive(descriptors, "zip", "", atEnd);
    EXPECT_EQ(checkedCrcs(backend, kArchiveZip, descriptors), 4);

    // A program stuck before the archive, as in a self-extracting one.
    const std::string prefixed = tree.path("prefixed.exe");
    {
        std::ofstream out(prefixed, std::ios::binary);
        out << "MZ" << std::string(5000, '\x90') << readFile(plain);
    }
    EXPECT_EQ(checkedCrcs(backend, kArchiveZip, prefixed), 4);

    // A comment after the end record.
    const std::string commented = tree.path("commented.zip");
    writeArchive(commented, "zip", "", {{"x.txt", "x"}});
    std::string bytes = readFile(commented);
    ASSERT_GE(bytes.size(), 22u);
    bytes[bytes.size() - 2] = 7; // comment length
    bytes += "comment";
    std::ofstream(commented, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(checkedCrcs(backend, kArchiveZip, commented), 1);
}

// Damaged archives never get a CRC that their bytes do not have: each fixture is cut short at
// several lengths and has single bytes changed all over, and whatever still lists and extracts
// must agree with the CRCs claimed.
TEST(ArchiveCrcsTest, DamagedHeadersNeverGiveWrongCrcs)
{
    REQUIRE_FIXTURES();
    TempTree tree;
    const std::pair<const char*, int> files[] = {{"own-set.zip", kArchiveZip},
                                                 {"sfx-zip-prefix.exe", kArchiveZip},
                                                 {"rar4-compressed.rar", kArchiveRar},
                                                 {"rar4-unicode.rar", kArchiveRar},
                                                 {"rar5-solid.rar", kArchiveRar},
                                                 {"rar5-encrypted.rar", kArchiveRar},
                                                 {"own-set.7z", kArchive7z},
                                                 {"7z-nonsolid.7z", kArchive7z}};
    for (const auto& [file, kind] : files) {
        const std::string original = readFile(fixture(file));
        ASSERT_FALSE(original.empty()) << file;
        std::vector<std::string> variants;
        for (int part = 1; part < 10; ++part) {
            variants.push_back(original.substr(0, original.size() * part / 10));
        }
        const size_t step = std::max<size_t>(1, original.size() / 40);
        for (size_t pos = 0; pos < original.size(); pos += step) {
            std::string changed = original;
            changed[pos] = static_cast<char>(changed[pos] ^ 0x5A);
            variants.push_back(changed);
        }
        for (size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(std::string(file) + " variant " + std::to_string(v));
            const std::string path = tree.path("damaged");
            std::ofstream(path, std::ios::binary | std::ios::trunc) << variants[v];
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            (void)readMemberCrcs(kind, fd);
            ::close(fd);
            LibarchiveBackend backend;
            std::vector<ArchiveItem> items;
            if (!listArchive(backend, kind, path, items)) {
                continue;
            }
            for (const ArchiveItem& item : items) {
                std::unique_ptr<ByteReader> reader =
                    backend.openMemberReader(kind, path, item.path);
                if (reader && item.crcValid) {
                    const ReadBack back = readAll(*reader);
                    EXPECT_EQ(crc32(back.bytes.data(), back.bytes.size()), item.crc) << item.path;
                }
            }
        }
    }
}

TEST(ArchiveCrcsTest, AmbiguousPathsGiveNoCrc)
{
    MemberCrcs crcs;
    crcs.add("a", 3, 0x11111111);
    crcs.add("b", 3, 0x22222222);
    crcs.add("b", 3, 0x22222222); // the same again is no doubt
    crcs.add("c", 3, 0x33333333);
    crcs.add("c", 3, 0x44444444);
    EXPECT_EQ(crcs.find("a", 3), 0x11111111u);
    EXPECT_EQ(crcs.find("a", 4), std::nullopt); // another size: another member
    EXPECT_EQ(crcs.find("b", 3), 0x22222222u);
    EXPECT_EQ(crcs.find("c", 3), std::nullopt);
    EXPECT_EQ(crcs.find("d", 3), std::nullopt);
    EXPECT_TRUE(readMemberCrcs(kArchiveZip, -1).empty());
}

} // namespace
} // namespace vesk::test
