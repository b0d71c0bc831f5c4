#pragma once

// Text in the other encodings the program reads, turned into UTF-8 through iconv: code page 932
// (names in archives made on Japanese Windows, settings files without a byte-order mark) and
// UTF-16LE (settings files with its mark, names in 7z and RAR4 headers).

#include "base/Result.h"

#include <string>
#include <string_view>

namespace vesk {

enum class Charset
{
    Cp932,
    Utf16Le
};

// What a conversion does with bytes that are not valid in the source encoding.
enum class OnBadByte
{
    // The whole conversion fails (EILSEQ for an invalid sequence, EINVAL for one cut short at
    // the end; an unpaired UTF-16 surrogate is invalid).
    Fail,
    // U+FFFD stands for each invalid code unit (one byte of code page 932, two of UTF-16LE) and
    // the conversion goes on after it; a sequence cut short at the end becomes one U+FFFD.
    Replace
};

// `bytes` in `from`, as UTF-8. Also fails when the system has no converter for `from`.
Result<std::string> convertToUtf8(std::string_view bytes, Charset from, OnBadByte onBadByte);

} // namespace vesk
