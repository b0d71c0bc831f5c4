/*
 * Turns a raw member name into the path the program uses, decoding it from code page 932 for zip,
 * cab, lzh and rar when it is not valid UTF-8.
 */
#include "archive/MemberNames.h"

#include "base/Charset.h"
#include "base/Paths.h"
#include "model/FileEntry.h"

namespace vesk {

std::string memberPathFromArchive(int kind, std::string_view raw)
{
    std::string path(raw);
    const bool windowsNames =
        kind == kArchiveZip || kind == kArchiveCab || kind == kArchiveLzh || kind == kArchiveRar;
    if (windowsNames && !isValidUtf8(path)) {
        // Decoding fails on any byte that is invalid in code page 932, so such a name keeps the
        // bytes it was read with.
        if (Result<std::string> decoded = convertToUtf8(path, Charset::Cp932, OnBadByte::Fail)) {
            path = std::move(*decoded);
        }
    }
    return normalizeSeparators(std::move(path));
}

} // namespace vesk
