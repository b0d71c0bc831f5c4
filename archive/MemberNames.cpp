#include "archive/MemberNames.h"

#include "base/Paths.h"
#include "model/FileEntry.h"

#include <iconv.h>

#include <cerrno>

namespace vesk {

std::optional<std::string> decodeCp932(std::string_view text)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(text.size() * 3 + 4, '\0'); // a CP932 byte never grows past 3 UTF-8 bytes
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    const size_t rc = ::iconv(cd, &in, &inLeft, &dst, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string memberPathFromArchive(int kind, std::string_view raw)
{
    std::string path(raw);
    const bool windowsNames =
        kind == kArchiveZip || kind == kArchiveCab || kind == kArchiveLzh || kind == kArchiveRar;
    if (windowsNames && !isValidUtf8(path)) {
        if (std::optional<std::string> decoded = decodeCp932(path)) {
            path = std::move(*decoded);
        }
    }
    return NormalizeSeparators(std::move(path));
}

} // namespace vesk
