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

} // namespace vesk
