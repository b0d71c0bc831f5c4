#pragma once

// What the main window's edits accept, without Qt. The two size edits take digits only, at
// most 12 of them (999999999999 is the largest size the window can hold); the eight mask edits
// take everything but the eight characters that cannot be part of a file-name mask here:
// space, '"', ',', '/', ':', '<', '>' and '\'. The rules apply to typed, pasted and
// input-method text alike: the edit keeps what the filter returns.

#include <string>
#include <string_view>

namespace vesk {

inline constexpr size_t kMaxSizeDigits = 12;

// Whether a typed character may stand in a size edit / a mask edit. Characters beyond ASCII
// are whole code points here.
bool sizeCharAllowed(char32_t c);
bool maskCharAllowed(char32_t c);

// The text with every character the edit refuses taken out (UTF-8 in and out; bytes that are
// not UTF-8 pass a mask edit unchanged and are taken out of a size edit). A size text is cut to
// kMaxSizeDigits digits.
std::string filterSizeText(std::string_view text);
std::string filterMaskText(std::string_view text);

} // namespace vesk
