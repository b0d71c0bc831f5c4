#include "base/Charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace vesk {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

struct IconvClose
{
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
// An open iconv conversion, closed when the owner goes.
using IconvHandle = std::unique_ptr<void, IconvClose>;

const char* iconvName(Charset charset)
{
    return charset == Charset::Utf16Le ? "UTF-16LE" : "CP932";
}

size_t unitSize(Charset charset)
{
    return charset == Charset::Utf16Le ? 2 : 1;
}

} // namespace

Result<std::string> convertToUtf8(std::string_view bytes, Charset from, OnBadByte onBadByte)
{
    const char* name = iconvName(from);
    IconvHandle cd(iconv_open("UTF-8", name));
    if (cd.get() == reinterpret_cast<void*>(-1)) {
        cd.release();
        return Error{errno, std::string("no converter from ") + name};
    }
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    while (inLeft > 0) {
        if (out.size() - used < 16) {
            out.resize(out.size() * 2);
        }
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        const int error = errno;
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (onBadByte == OnBadByte::Fail) {
            return Error{error, std::string("not valid ") + name};
        }
        // The replacement takes the place of scratch bytes beyond `used`.
        out.replace(used, kReplacement.size(), kReplacement);
        used += kReplacement.size();
        if (error != EILSEQ) {
            // An incomplete sequence at the end (EINVAL), or anything else: stop there.
            break;
        }
        // An invalid sequence: go on after one code unit.
        const size_t skip = std::min(unitSize(from), inLeft);
        in += skip;
        inLeft -= skip;
    }
    out.resize(used);
    return out;
}

} // namespace vesk
