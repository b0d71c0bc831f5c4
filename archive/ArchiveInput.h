#pragma once

// The bytes an archive backend reads an archive from: an archive file, or bytes kept by a cache
// record (an unpacked tar stream in memory or in a temporary file). A file is read with pread from
// a position of the input's own, so two inputs over one descriptor never disturb each other.

#include "base/Result.h"
#include "base/UniqueFd.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct archive;

namespace vesk {

class StoredBytes;

class ArchiveInput
{
public:
    // Opens an archive file for reading. Symbolic links and anything but a regular file are
    // refused (a FIFO is never waited on).
    static Result<std::unique_ptr<ArchiveInput>> openFile(const std::string& path);
    // Reads bytes owned by someone else, who keeps them while the input exists. Null when
    // their file cannot be opened.
    static std::unique_ptr<ArchiveInput> overStored(const StoredBytes& bytes);

    ~ArchiveInput();
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    // Leaves out the first `offset` bytes: the input starts there (before attachTo only).
    void startAt(uint64_t offset);

    // Makes this input the source of a new libarchive reader and opens it from the first byte.
    // Returns libarchive's status of archive_read_open1.
    int attachTo(archive* reader);

    // The descriptor read from; -1 in memory mode.
    int fd() const { return m_fd; }
    // The bytes in memory mode; null in file mode.
    const uint8_t* memory() const { return m_data; }
    // The size of the source in bytes.
    uint64_t length() const { return m_length; }

private:
    ArchiveInput() = default;

    static ssize_t readCallback(archive* a, void* self, const void** buffer);
    static int64_t skipCallback(archive* a, void* self, int64_t request);
    static int64_t seekCallback(archive* a, void* self, int64_t offset, int whence);

    UniqueFd m_ownedFd;
    int m_fd = -1;                   // -1 in memory mode
    const uint8_t* m_data = nullptr; // memory mode
    uint64_t m_length = 0;           // bytes in the source
    uint64_t m_position = 0;
    uint64_t m_start = 0;          // file mode: where the input starts in the file
    std::vector<uint8_t> m_buffer; // file mode
};

} // namespace vesk
