#pragma once

// Helpers of the archive tests: fixture paths, a TMPDIR of the test's own, reading a member
// back, listing an archive, and archives written with libarchive.

#include "archive/IArchiveBackend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk {
class ByteReader;
}

namespace vesk::test {

// The path of a file of the archive fixtures in tests/fixtures ($VESK_FIXTURES/archives/<name>);
// empty when VESK_FIXTURES is not set.
std::string fixture(const std::string& name);

// Skips the test unless the fixtures are there.
#define REQUIRE_FIXTURES()                                                                         \
    do {                                                                                           \
        if (::vesk::test::fixture("MANIFEST.md").empty()) {                                        \
            GTEST_SKIP() << "VESK_FIXTURES is not set";                                            \
        }                                                                                          \
    } while (0)

// Points TMPDIR at a folder of its own for the life of the object, so a test sees only the
// temporary files it caused. The process's private folder is cleared on entry and on exit.
class ScopedTmpdir
{
public:
    ScopedTmpdir();
    ~ScopedTmpdir();
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

    // The folder, ending in "/".
    const std::string& path() const { return m_path; }
    // Every path below the folder (relative, folders ending in "/"), sorted.
    std::vector<std::string> contents() const;

private:
    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Every path below a folder (relative, folders ending in "/"), sorted; empty when it is missing.
std::vector<std::string> treeOf(const std::string& folder);

struct ReadBack
{
    bool ok = false; // read to the end without an error
    std::string bytes;
};
// Reads a reader to its end.
ReadBack readAll(ByteReader& reader);

// The paths of listed items, sorted.
std::vector<std::string> pathsOf(const std::vector<ArchiveItem>& items);

// The contents of a member read through a new reader; nullopt when none is returned.
std::optional<std::string> memberBytes(IArchiveBackend& backend,
                                       int kind,
                                       const std::string& archive,
                                       const std::string& member);

// The program's temporary files below a folder (relative paths).
std::vector<std::string> tempFilesIn(const std::string& folder);

// Whether the test's TMPDIR holds nothing but, perhaps, the empty per-user parent.
bool holdsNothing(const ScopedTmpdir& tmp);

// Lists an archive: false when it does not open.
bool listArchive(IArchiveBackend& backend,
                 int kind,
                 const std::string& path,
                 std::vector<ArchiveItem>& items);

// One entry of an archive written by writeArchive.
struct WriteEntry
{
    std::string path = {};
    std::string data = {};   // regular file contents
    uint64_t zeroBytes = 0;  // instead of data: this many zero bytes
    char type = 'f';         // 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link
    std::string target = {}; // link target
    bool sizeAtEnd = false;  // leave the size out of the header (a zip then uses a data descriptor)
};

// Writes an archive with libarchive: format "zip", "7zip", "ustar", "gnutar"...; filter "",
// "gzip", "bzip2" or "xz"; options as archive_write_set_options takes them. Throws on failure.
void writeArchive(const std::string& path,
                  const std::string& format,
                  const std::string& filter,
                  const std::vector<WriteEntry>& entries,
                  const std::string& options = {});

} // namespace vesk::test
