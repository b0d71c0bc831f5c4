#pragma once

// Where the bytes of one extracted member, or of one unpacked tar stream, are kept: in memory
// while they stay within a limit of at most 32 MiB, otherwise in a temporary file of the private
// folder (TempFolder). The memory buffer starts at 64 KiB and doubles as it fills; the write
// that would cross the limit moves what is held to a file, and a member listed larger than the
// limit goes to a file from its first byte. The bytes are never split between the two.

#include "archive/TempFolder.h"
#include "base/CHandles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace vesk {

class ByteReader;

// Bytes held in memory or in a closed temporary file, owned: destroying them frees the buffer
// or deletes the file. A file is read through descriptors of its own (openFile), so holding
// many costs no descriptors.
class StoredBytes
{
public:
    StoredBytes() = default;
    ~StoredBytes() { reset(); }
    StoredBytes(StoredBytes&& other) noexcept { *this = std::move(other); }
    StoredBytes& operator=(StoredBytes&& other) noexcept;
    StoredBytes(const StoredBytes&) = delete;
    StoredBytes& operator=(const StoredBytes&) = delete;

    // Frees the buffer, or deletes the file.
    void reset();

    uint64_t length() const { return m_length; }
    bool inFile() const { return !m_fileName.empty(); }
    // The bytes in memory; null in file mode or when there are none.
    const uint8_t* data() const { return m_buffer.get(); }
    // Memory held, in bytes (the buffer's capacity); 0 in file mode.
    uint64_t memoryUsed() const { return m_capacity; }
    // The temporary file's name in the private folder (file mode only).
    const std::string& fileName() const { return m_fileName; }
    // A new read-only descriptor of the file, positioned at its start (file mode only).
    Result<UniqueFd> openFile() const;
    // A new reader over the bytes, with a descriptor of its own in file mode, so readers never
    // move each other's position; null when the file cannot be opened.
    std::unique_ptr<ByteReader> reader() const;

private:
    friend class MemberOutput;

    std::unique_ptr<uint8_t, FreeDeleter> m_buffer;
    uint64_t m_capacity = 0;
    uint64_t m_length = 0;
    std::string m_fileName;
};

class MemberOutput
{
public:
    static constexpr uint64_t kMemoryLimit = 32u << 20;   // 33,554,432 bytes
    static constexpr uint64_t kFirstCapacity = 64u << 10; // 65,536 bytes

    // expectedSize: the member's size as listed, 0 when the listing gives none. memoryLimit:
    // the most to hold in memory, capped at kMemoryLimit.
    explicit MemberOutput(uint64_t expectedSize, uint64_t memoryLimit = kMemoryLimit);
    ~MemberOutput();
    MemberOutput(const MemberOutput&) = delete;
    MemberOutput& operator=(const MemberOutput&) = delete;

    // Appends bytes. False when they could not be stored (no temporary file, a failed or short
    // write: a full disk, a file-size limit); the output is then failed for good, and its
    // partial temporary file is already deleted.
    bool write(const void* data, size_t size);

    bool failed() const { return m_failed; }
    uint64_t length() const { return m_length; }
    bool inFile() const { return m_file.fd.valid(); }

    // Hands the bytes over, closing the file; a failed output hands over nothing.
    StoredBytes take();

private:
    bool moveToFile();
    bool appendToFile(const void* data, size_t size);
    void fail();

    StoredBytes m_memory; // the bytes while in memory
    TempFile m_file;      // the file, once moved there
    uint64_t m_length = 0;
    uint64_t m_expectedSize;
    uint64_t m_memoryLimit;
    bool m_failed = false;
};

} // namespace vesk
