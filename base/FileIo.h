#pragma once

// Reading a small file whole and writing a buffer whole, the way settings and result files are
// read and written.

#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// The contents of the regular file at `path` (a symbolic link is followed), at most `maxSize`
// bytes. Fails with the path as context: EISDIR for a folder, EINVAL for anything else that is
// not a regular file (opened without blocking, so a FIFO never hangs), EFBIG when the file holds
// more than `maxSize` bytes, whatever its size said; otherwise with the errno of open or read.
Result<std::string> readWholeFile(const std::string& path, int64_t maxSize);

// Writes all of `data` to `fd`, again after a short write or an interrupting signal. Fails with
// the errno of the write that failed (context "write"); what came before it stays written.
Status writeAll(int fd, std::string_view data);

// The UTF-8 byte-order mark that begins the text files the program writes.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Appends `text` to the file at `path`, created when missing, in one open, write and close; a
// file that is new or empty first gets kUtf8ByteOrderMark. The file is never emptied. A FIFO
// without a reader fails with ENXIO rather than being waited on; a device such as /dev/stdout
// is written as it is. Fails with the errno of the call that failed and the path; a late write
// error reported at close counts.
Status appendUtf8File(const std::string& path, std::string_view text);

} // namespace vesk
