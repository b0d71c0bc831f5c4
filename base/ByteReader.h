#pragma once

// Content readers: the byte comparison reads both of its inputs through ByteReader, whether the
// bytes come from a file on disk (FileReader) or from memory (MemoryReader). BlockReadThread
// reads one block of a file on a second thread while the caller reads the other file.

#include "base/PathView.h"
#include "base/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct stat;

namespace vesk {

class FolderHandles;

// What fstat tells about an opened file: enough to notice later that the file at a path is no
// longer the one that was read.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeSeconds = 0;     // since the Unix epoch
    int64_t mtimeNanoseconds = 0; // 0..999999999
    uint64_t changed = 0;         // status-change time, nanoseconds since the Unix epoch

    bool operator==(const FileIdentity&) const = default;
};

// A stat's status-change time in nanoseconds since the Unix epoch (the form the file lists keep).
uint64_t statusChangeTime(const struct stat& st);

// The identity of an open descriptor.
[[nodiscard]] Result<FileIdentity> fileIdentity(int fd);
// The identity of the regular file at `path`, without following a symbolic link; an error for
// anything else.
[[nodiscard]] Result<FileIdentity> pathIdentity(PathView path);
// The same, with the path looked up by FolderHandles::lstat.
[[nodiscard]] Result<FileIdentity>
pathIdentity(const FolderHandles& folders, uint32_t folder, PathView path, size_t dirLength);

class ByteReader
{
public:
    virtual ~ByteReader() = default;

    // Reads up to `count` bytes into `buffer`; `got` is the number read, 0 at the end and on
    // failure. Returns false when nothing could be read because of an error.
    virtual bool read(void* buffer, uint32_t count, int32_t& got) = 0;
    // Moves to `position` bytes from the start.
    virtual bool seek(uint64_t position) = 0;
    virtual void close() = 0;
    // The file descriptor read from, or -1 when the reader has none.
    virtual int handle() const { return -1; }
};

// Reads a file through a descriptor, opened by this reader (and then closed by it) or attached.
class FileReader final : public ByteReader
{
public:
    FileReader() = default;
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Closes what is open, then opens the path for reading. Symbolic links are refused, and so
    // is anything but a regular file (a FIFO is never opened, so no open can hang). Returns
    // whether the file is now open and owned.
    bool open(PathView path);
    // The same, with the path opened through FolderHandles::open (relative to the handle of
    // `folder`, whose path is the first `dirLength` bytes of `path`).
    bool open(const FolderHandles& folders, uint32_t folder, PathView path, size_t dirLength);

    // Closes what is open, then reads from `fd`; with `owned` the reader closes it later.
    void attach(int fd, bool owned);

    bool read(void* buffer, uint32_t count, int32_t& got) override;
    bool seek(uint64_t position) override;
    // Closes the descriptor only when owned; afterwards the reader has none.
    void close() override;
    int handle() const override { return m_handle; }
    bool owned() const { return m_owned; }

    // The identity of the open file: as found when open() opened it, or asked of an attached
    // descriptor. EBADF when nothing is open.
    [[nodiscard]] Result<FileIdentity> identity() const;

private:
    // Takes an opened descriptor (or -1 with errno) when it is a regular file.
    bool adopt(int fd);

    int m_handle = -1;
    bool m_owned = false;
    bool m_identityKnown = false;
    FileIdentity m_identity;
};

// Reads a buffer in memory, which it never owns or frees.
class MemoryReader final : public ByteReader
{
public:
    MemoryReader() = default;
    MemoryReader(const void* data, uint64_t size);

    // Copies the next bytes to `buffer`, or only skips them when `buffer` is null. Fails only
    // when the reader has a size but no data.
    bool read(void* buffer, uint32_t count, int32_t& got) override;
    // Moves to `position`, at most to the end. Always succeeds.
    bool seek(uint64_t position) override;
    // Forgets the buffer: no data, size 0, position 0.
    void close() override;

    const uint8_t* data() const { return m_data; }
    uint64_t size() const { return m_size; }
    uint64_t pos() const { return m_pos; }

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};

// One read of a block on its own thread. The caller must not touch the descriptor, the buffer or
// `got` until waitFor has returned. While the object exists the caller's `busy` is true;
// destroying it waits for the read and sets `busy` to false.
class BlockReadThread
{
public:
    // Starts reading `count` bytes from the current position of `fd` into `buffer`, storing the
    // number read in `got`. Should no thread be available, the read happens before this returns.
    static std::unique_ptr<BlockReadThread>
    startRead(int fd, void* buffer, uint32_t count, int32_t& got, bool& busy);

    ~BlockReadThread();
    BlockReadThread(const BlockReadThread&) = delete;
    BlockReadThread& operator=(const BlockReadThread&) = delete;

    // Waits for the read to end; returns whether it succeeded. May be called more than once.
    bool waitFor();

private:
    BlockReadThread(int fd, void* buffer, uint32_t count, int32_t& got, bool& busy);
    void run();

    int m_fileHandle;
    void* m_buffer;
    uint32_t m_count;
    int32_t& m_gotCount;
    bool& m_busy;
    bool m_result = false;
    std::thread m_thread;
};

} // namespace vesk
