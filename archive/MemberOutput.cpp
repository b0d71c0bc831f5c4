/*
 * Keeps the bytes written to it either in a malloc buffer or in a temporary file, never both at
 * once. MemberOutput::write appends to the buffer while it stays within the limit, and moveToFile
 * copies what is held into a new temporary file once it would not. Any failed step calls fail,
 * which drops everything for good. take hands the result over as a StoredBytes, which owns either
 * the buffer or the closed file's name and opens a new descriptor for each reader.
 */
#include "archive/MemberOutput.h"

#include "base/ByteReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vesk {

// The source is left empty, so its destructor frees nothing and deletes no file that now belongs
// to this object.
StoredBytes& StoredBytes::operator=(StoredBytes&& other) noexcept
{
    if (this != &other) {
        reset();
        m_buffer = std::move(other.m_buffer);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_length = std::exchange(other.m_length, 0);
        m_fileName = std::exchange(other.m_fileName, std::string());
    }
    return *this;
}

void StoredBytes::reset()
{
    m_buffer.reset();
    m_capacity = 0;
    m_length = 0;
    if (!m_fileName.empty()) {
        TempFolder::instance().removeFile(m_fileName);
        m_fileName.clear();
    }
}

Result<UniqueFd> StoredBytes::openFile() const
{
    if (m_fileName.empty()) {
        return Error{EINVAL, "bytes in memory"};
    }
    return TempFolder::instance().reopenFile(m_fileName);
}

// Null is returned only when the temporary file cannot be reopened; bytes in memory always get a
// reader.
std::unique_ptr<ByteReader> StoredBytes::reader() const
{
    if (!inFile()) {
        return std::make_unique<MemoryReader>(data(), length());
    }
    Result<UniqueFd> fd = openFile();
    if (!fd) {
        return nullptr;
    }
    auto reader = std::make_unique<FileReader>();
    reader->attach(fd->release(), true);
    return reader;
}

MemberOutput::MemberOutput(uint64_t expectedSize, uint64_t memoryLimit)
    : m_expectedSize(expectedSize)
    , m_memoryLimit(std::min(memoryLimit, kMemoryLimit))
{}

// take resets the descriptor, so a file already handed over is not deleted here.
MemberOutput::~MemberOutput()
{
    if (m_file.fd.valid()) {
        m_file.fd.reset();
        TempFolder::instance().removeFile(m_file.name);
    }
}

bool MemberOutput::write(const void* data, size_t size)
{
    if (m_failed) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (inFile()) {
        return appendToFile(data, size);
    }
    const uint64_t needed = m_length + size;
    // The check needed < m_length catches a sum that wrapped around. With the default 32 MiB
    // limit, a member listed at 40 MiB goes to a file on its first write.
    if (needed < m_length || m_expectedSize > m_memoryLimit || needed > m_memoryLimit) {
        return moveToFile() && appendToFile(data, size);
    }
    if (needed > m_memory.m_capacity) {
        // For example, a first write of 200,000 bytes gives 65,536, then 131,072, then 262,144.
        uint64_t capacity = m_memory.m_capacity == 0 ? kFirstCapacity : m_memory.m_capacity;
        while (capacity < needed) {
            capacity *= 2; // far from overflow: needed is at most kMemoryLimit
        }
        void* grown = std::realloc(m_memory.m_buffer.get(), capacity);
        if (!grown) {
            // Short of memory: the bytes go to a file instead.
            return moveToFile() && appendToFile(data, size);
        }
        (void)m_memory.m_buffer.release(); // realloc has freed or kept it
        m_memory.m_buffer.reset(static_cast<uint8_t*>(grown));
        m_memory.m_capacity = capacity;
    }
    std::memcpy(m_memory.m_buffer.get() + m_length, data, size);
    m_length = needed;
    // Both lengths are kept equal so that take can move m_memory out as it stands.
    m_memory.m_length = needed;
    return true;
}

bool MemberOutput::moveToFile()
{
    Result<TempFile> file = TempFolder::instance().createFile();
    if (!file) {
        fail();
        return false;
    }
    m_file = std::move(*file);
    const uint64_t held = m_length;
    // appendToFile adds each size to m_length, so it is zeroed first and the held bytes are
    // counted once.
    m_length = 0;
    if (held != 0 && !appendToFile(m_memory.data(), held)) {
        return false;
    }
    m_memory.reset();
    return true;
}

bool MemberOutput::appendToFile(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(m_file.fd.get(), p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 is taken as a failure, so the loop cannot spin forever.
        if (n <= 0) {
            fail();
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    m_length += size;
    return true;
}

void MemberOutput::fail()
{
    m_failed = true;
    m_memory.reset();
    m_length = 0;
    if (m_file.fd.valid()) {
        // A partial file goes at once.
        m_file.fd.reset();
        TempFolder::instance().removeFile(m_file.name);
    }
    m_file.name.clear();
}

StoredBytes MemberOutput::take()
{
    if (m_failed) {
        return {};
    }
    if (!inFile()) {
        return std::move(m_memory);
    }
    StoredBytes bytes;
    bytes.m_length = m_length;
    // The name moves to the StoredBytes, which from then on deletes the file, and closing the
    // descriptor leaves it holding none.
    bytes.m_fileName = std::exchange(m_file.name, std::string());
    m_file.fd.reset();
    m_length = 0;
    return bytes;
}

} // namespace vesk
