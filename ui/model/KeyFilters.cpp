#include "ui/model/KeyFilters.h"

namespace vesk {

bool sizeCharAllowed(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool maskCharAllowed(char32_t c)
{
    switch (c) {
    case U' ':
    case U'"':
    case U',':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'\\':
        return false;
    default:
        return true;
    }
}

std::string filterSizeText(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (digits.size() < kMaxSizeDigits && sizeCharAllowed(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    return digits;
}

std::string filterMaskText(std::string_view text)
{
    // The refused characters are all ASCII, and no byte of a multi-byte UTF-8 sequence is
    // ASCII, so going byte by byte keeps every other character whole.
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || maskCharAllowed(byte)) {
            kept += c;
        }
    }
    return kept;
}

} // namespace vesk
