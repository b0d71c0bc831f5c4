/*
 * Reads a regular file whole into a string and appends text to a file, both on raw descriptors
 * held by UniqueFd, so every return path closes them. readWholeFile checks the file's type and
 * recorded size with fstat, then reads until end of file, so a file that grew after fstat still
 * meets the size limit. appendUtf8File opens without blocking, switches back to blocking mode and
 * puts the byte-order mark in front only when the file is empty. Both write through writeAll.
 */
#include "base/FileIo.h"

#include "base/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {

Result<std::string> readWholeFile(const std::string& path, int64_t maxSize)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return errnoError(path);
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0) {
        return errnoError(path);
    }
    if (S_ISDIR(st.st_mode)) {
        return Error{EISDIR, path};
    }
    if (!S_ISREG(st.st_mode)) {
        return Error{EINVAL, path};
    }
    if (st.st_size > maxSize) {
        return Error{EFBIG, path};
    }
    std::string data;
    // One byte more than the recorded size, so a file that has not grown fills the buffer short of
    // its end and the next read returns 0 without a resize: a 100-byte file gets 101 bytes, reads
    // 100, then 0.
    data.resize(static_cast<size_t>(st.st_size) + 1);
    size_t used = 0;
    for (;;) {
        // A file that grew past its recorded size doubles the buffer, but only while the buffer
        // does not already exceed maxSize.
        if (used == data.size()) {
            if (static_cast<int64_t>(data.size()) > maxSize) {
                return Error{EFBIG, path};
            }
            data.resize(data.size() * 2);
        }
        const ssize_t got = ::read(fd.get(), data.data() + used, data.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errnoError(path);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    // The last doubling can hold more than maxSize, so the bytes actually read are checked again.
    if (static_cast<int64_t>(used) > maxSize) {
        return Error{EFBIG, path};
    }
    data.resize(used);
    return data;
}

Status writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errnoError("write");
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return Success{};
}

Status appendUtf8File(const std::string& path, std::string_view text)
{
    // Opened without blocking, so a FIFO without a reader fails at once (ENXIO) instead of
    // hanging the caller; the writes then block as usual.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        return errnoError(path);
    }
    // Back to blocking mode so the writes wait as usual; fstat then tells whether the file is
    // empty.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    struct stat st = {};
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0
        || ::fstat(fd.get(), &st) != 0) {
        return errnoError(path);
    }
    std::string withMark;
    // An empty or new file gets the mark and the text in one buffer, sent by a single writeAll.
    if (st.st_size == 0) {
        withMark.reserve(kUtf8ByteOrderMark.size() + text.size());
        withMark += kUtf8ByteOrderMark;
        withMark += text;
        text = withMark;
    }
    // close counts too: a write error that the system reports only at close fails the append.
    if (!writeAll(fd.get(), text).ok() || !fd.close()) {
        return errnoError(path);
    }
    return Success{};
}

} // namespace vesk
