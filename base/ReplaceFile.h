#pragma once

// Replacing a small file as a whole, so that a reader sees either the old or the new contents
// and a failure leaves the old file as it was.

#include "base/Result.h"

#include <string>
#include <string_view>

namespace vesk {

enum class CreateFolders
{
    No,
    Yes
};

// Writes `content` to a new file beside `path` and renames it over `path`. A symbolic link at
// `path` is followed, so the link stays and its target is replaced; an existing file keeps its
// permission bits, a new one gets 0666 less the umask. With CreateFolders::Yes, missing parent
// folders are created first. The error names the path that failed; the temporary file is
// removed on every failure.
Status replaceFile(const std::string& path,
                   std::string_view content,
                   CreateFolders createFolders = CreateFolders::No);

} // namespace vesk
