#pragma once

// Well-formed UTF-8, the one definition the program uses: no overlong forms, no surrogates,
// nothing above U+10FFFF. File names may hold any bytes; these tell which of them are text.

#include <cstddef>
#include <string_view>

namespace vesk {

// Bytes of the well-formed UTF-8 sequence starting at `pos` (1 for an ASCII byte, 2 to 4
// otherwise), or 0 when the bytes there do not form one. `pos` must be inside `text`.
size_t validUtf8Length(std::string_view text, size_t pos);

// Whether the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace vesk
