#include "base/ByteReader.h"

#include "base/FolderHandles.h"
#include "base/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace vesk {

namespace {

// `got` is a signed 32-bit count, so one read asks for at most this much.
constexpr uint32_t kMaxReadCount = INT32_MAX;

FileIdentity identityFromStat(const struct stat& st)
{
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    id.mtimeSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    id.changed = statusChangeTime(st);
    return id;
}

// One read() of up to `count` bytes, repeated only when a signal interrupted it.
bool readOnce(int fd, void* buffer, uint32_t count, int32_t& got)
{
    got = 0;
    const size_t wanted = std::min(count, kMaxReadCount);
    ssize_t n = 0;
    do {
        n = ::read(fd, buffer, wanted);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return false;
    }
    got = static_cast<int32_t>(n);
    return true;
}

} // namespace

uint64_t statusChangeTime(const struct stat& st)
{
    return static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u
           + static_cast<uint64_t>(st.st_ctim.tv_nsec);
}

Result<FileIdentity> fileIdentity(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        return errnoError("fstat");
    }
    return identityFromStat(st);
}

namespace {

// The identity of a regular file that lstat or fstatat (returning `result`) looked up;
// errno's error, or EINVAL for anything but a regular file.
Result<FileIdentity> regularFileIdentity(int result, const struct stat& st, PathView path)
{
    if (result != 0) {
        return errnoError(path.str());
    }
    if (!S_ISREG(st.st_mode)) {
        return Error{EINVAL, path.str()};
    }
    return identityFromStat(st);
}

} // namespace

Result<FileIdentity> pathIdentity(PathView path)
{
    struct stat st
    {
    };
    const int result = ::lstat(path.c_str(), &st);
    return regularFileIdentity(result, st, path);
}

Result<FileIdentity>
pathIdentity(const FolderHandles& folders, uint32_t folder, PathView path, size_t dirLength)
{
    struct stat st
    {
    };
    const int result = folders.lstat(folder, path, dirLength, st);
    return regularFileIdentity(result, st, path);
}

// --- FileReader ---

FileReader::~FileReader()
{
    close();
}

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; adopt() then turns it away
// like every other file that is not a regular one.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

bool FileReader::open(PathView path)
{
    close();
    return adopt(::open(path.c_str(), kReadFlags));
}

bool FileReader::open(const FolderHandles& folders,
                      uint32_t folder,
                      PathView path,
                      size_t dirLength)
{
    close();
    return adopt(folders.open(folder, path, dirLength, kReadFlags));
}

bool FileReader::adopt(int fd)
{
    if (fd < 0) {
        return false;
    }
    struct stat st
    {
    };
    int failure = 0;
    if (::fstat(fd, &st) != 0) {
        failure = errno;
    } else if (!S_ISREG(st.st_mode)) {
        failure = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return false;
    }
    // O_NONBLOCK stays set: it has no effect on reading a regular file.
    m_handle = fd;
    m_owned = true;
    m_identity = identityFromStat(st);
    m_identityKnown = true;
    return true;
}

void FileReader::attach(int fd, bool owned)
{
    close();
    m_handle = fd;
    m_owned = owned;
}

bool FileReader::read(void* buffer, uint32_t count, int32_t& got)
{
    got = 0;
    if (m_handle == -1) {
        return false;
    }
    return readOnce(m_handle, buffer, count, got);
}

bool FileReader::seek(uint64_t position)
{
    if (m_handle == -1 || position > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    return ::lseek(m_handle, static_cast<off_t>(position), SEEK_SET) >= 0;
}

void FileReader::close()
{
    if (m_owned && m_handle != -1) {
        ::close(m_handle);
    }
    m_handle = -1;
    m_owned = false;
    m_identityKnown = false;
}

Result<FileIdentity> FileReader::identity() const
{
    if (m_handle == -1) {
        return Error{EBADF, "no open file"};
    }
    if (m_identityKnown) {
        return m_identity;
    }
    return fileIdentity(m_handle);
}

// --- MemoryReader ---

MemoryReader::MemoryReader(const void* data, uint64_t size)
    : m_data(static_cast<const uint8_t*>(data))
    , m_size(size)
{}

bool MemoryReader::read(void* buffer, uint32_t count, int32_t& got)
{
    got = 0;
    if (m_data == nullptr && m_size != 0) {
        return false;
    }
    const uint64_t left = m_pos >= m_size ? 0 : m_size - m_pos;
    const uint64_t n = std::min<uint64_t>(std::min(count, kMaxReadCount), left);
    if (n > 0 && buffer != nullptr) {
        std::memcpy(buffer, m_data + m_pos, static_cast<size_t>(n));
    }
    m_pos += n;
    got = static_cast<int32_t>(n);
    return true;
}

bool MemoryReader::seek(uint64_t position)
{
    m_pos = std::min(position, m_size);
    return true;
}

void MemoryReader::close()
{
    m_data = nullptr;
    m_size = 0;
    m_pos = 0;
}

// --- BlockReadThread ---

BlockReadThread::BlockReadThread(int fd, void* buffer, uint32_t count, int32_t& got, bool& busy)
    : m_fileHandle(fd)
    , m_buffer(buffer)
    , m_count(count)
    , m_gotCount(got)
    , m_busy(busy)
{}

std::unique_ptr<BlockReadThread>
BlockReadThread::startRead(int fd, void* buffer, uint32_t count, int32_t& got, bool& busy)
{
    std::unique_ptr<BlockReadThread> reader(new BlockReadThread(fd, buffer, count, got, busy));
    busy = true;
    try {
        reader->m_thread = std::thread(&BlockReadThread::run, reader.get());
    } catch (const std::system_error&) {
        // No thread to be had: the read is done here, and waiting returns its result at once.
        reader->run();
    }
    return reader;
}

BlockReadThread::~BlockReadThread()
{
    waitFor();
    m_busy = false;
}

bool BlockReadThread::waitFor()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_result;
}

void BlockReadThread::run()
{
    m_result = readOnce(m_fileHandle, m_buffer, m_count, m_gotCount);
}

} // namespace vesk
