#include "archive/MemberNames.h"

#include "files/FileEntry.h"
#include "files/Paths.h"

#include <iconv.h>

#include <cerrno>

namespace vesk {

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) {
                low = 0xA0; // no overlong forms
            } else if (c == 0xED) {
                high = 0x9F; // no surrogates
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F; // nothing past U+10FFFF
            }
        } else {
            return false;
        }
        if (n - i <= extra) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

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
