/*
 * Gives libarchive its bytes through read, skip and seek callbacks, from a descriptor read with
 * pread or from memory handed over in place. openFile and overStored build the input, startAt may
 * trim its front, and attachTo then registers the callbacks and opens the reader. Every callback
 * keeps m_position within the source's m_length, and in file mode adds m_start to it only when
 * reading.
 */
#include "archive/ArchiveInput.h"

#include "archive/LibarchiveApi.h"
#include "archive/MemberOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vesk {

namespace {

// File mode copies into one buffer of this size, reused by every read callback.
constexpr size_t kReadBlock = 64u << 10;
// Memory mode hands libarchive the bytes in place, in pieces of at most this much.
constexpr uint64_t kMemoryBlock = 1u << 20;

// libarchive's functions: an input is attached only to a reader libarchive made, so the
// library is loaded.
const LibarchiveApi& la()
{
    return loadedLibarchive();
}

} // namespace

Result<std::unique_ptr<ArchiveInput>> ArchiveInput::openFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test then refuses.
    // O_NOFOLLOW makes the open fail on a symbolic link.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        return errnoError(path);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return errnoError(path);
    }
    if (!S_ISREG(st.st_mode)) {
        return Error{EINVAL, path};
    }
    std::unique_ptr<ArchiveInput> input(new ArchiveInput);
    // The raw number is kept in m_fd for reads, while m_ownedFd takes ownership and closes it.
    input->m_fd = fd.get();
    input->m_ownedFd = std::move(fd);
    input->m_length = static_cast<uint64_t>(st.st_size);
    input->m_buffer.resize(kReadBlock);
    return input;
}

std::unique_ptr<ArchiveInput> ArchiveInput::overStored(const StoredBytes& bytes)
{
    std::unique_ptr<ArchiveInput> input(new ArchiveInput);
    input->m_length = bytes.length();
    if (bytes.inFile()) {
        Result<UniqueFd> fd = bytes.openFile();
        if (!fd) {
            return nullptr;
        }
        input->m_fd = fd->get();
        input->m_ownedFd = std::move(*fd);
        input->m_buffer.resize(kReadBlock);
    } else {
        input->m_data = bytes.data();
    }
    return input;
}

ArchiveInput::~ArchiveInput() = default;

void ArchiveInput::startAt(uint64_t offset)
{
    // Clamping keeps m_length from wrapping. For example, length 100 and offset 150 become offset
    // 100 and length 0, so the first read reports the end.
    offset = std::min(offset, m_length);
    m_length -= offset;
    if (m_fd < 0) {
        m_data += offset;
    } else {
        m_start += offset;
    }
}

int ArchiveInput::attachTo(archive* reader)
{
    // The position is reset so that an input attached to a second reader, as for a tar tried plain
    // and then compressed, starts again at its first byte.
    m_position = 0;
    la().archive_read_set_callback_data(reader, this);
    la().archive_read_set_read_callback(reader, &ArchiveInput::readCallback);
    la().archive_read_set_skip_callback(reader, &ArchiveInput::skipCallback);
    la().archive_read_set_seek_callback(reader, &ArchiveInput::seekCallback);
    return la().archive_read_open1(reader);
}

ssize_t ArchiveInput::readCallback(archive* a, void* self, const void** buffer)
{
    auto* in = static_cast<ArchiveInput*>(self);
    *buffer = nullptr;
    if (in->m_position >= in->m_length) {
        return 0;
    }
    if (in->m_fd < 0) {
        // Memory mode copies nothing. For example, 2.5 MiB left is handed over as 1 MiB, 1 MiB,
        // then 0.5 MiB.
        const uint64_t n = std::min(in->m_length - in->m_position, kMemoryBlock);
        *buffer = in->m_data + in->m_position;
        in->m_position += n;
        return static_cast<ssize_t>(n);
    }
    for (;;) {
        // pread at m_start + m_position never moves the descriptor's shared offset. A short read
        // is passed on as it is, and 0 from a file that has shrunk ends the data.
        const ssize_t n = ::pread(in->m_fd,
                                  in->m_buffer.data(),
                                  static_cast<size_t>(std::min<uint64_t>(
                                      in->m_buffer.size(), in->m_length - in->m_position)),
                                  static_cast<off_t>(in->m_start + in->m_position));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            la().archive_set_error(a, errno, "Read error");
            return ARCHIVE_FATAL;
        }
        *buffer = in->m_buffer.data();
        in->m_position += static_cast<uint64_t>(n);
        return n;
    }
}

int64_t ArchiveInput::skipCallback(archive* /*a*/, void* self, int64_t request)
{
    auto* in = static_cast<ArchiveInput*>(self);
    // A skip only moves the position, without I/O. A non-positive request or one at the end skips
    // nothing.
    if (request <= 0 || in->m_position >= in->m_length) {
        return 0;
    }
    const uint64_t n = std::min(in->m_length - in->m_position, static_cast<uint64_t>(request));
    in->m_position += n;
    return static_cast<int64_t>(n);
}

int64_t ArchiveInput::seekCallback(archive* a, void* self, int64_t offset, int whence)
{
    auto* in = static_cast<ArchiveInput*>(self);
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(in->m_position);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(in->m_length);
        break;
    default:
        la().archive_set_error(a, EINVAL, "Invalid seek");
        return ARCHIVE_FATAL;
    }
    // The overflow is tested before adding, and a negative result is refused. A position past
    // m_length is accepted, and the next read then returns 0.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
        la().archive_set_error(a, EINVAL, "Seek out of range");
        return ARCHIVE_FATAL;
    }
    in->m_position = static_cast<uint64_t>(base + offset);
    return base + offset;
}

} // namespace vesk
