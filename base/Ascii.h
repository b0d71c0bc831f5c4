#pragma once

// Case folding of the ASCII letters only, as ini keys, section names and rule names are compared.
// Bytes outside A-Z (UTF-8 sequences included) compare as they are.

#include <string_view>

namespace vesk {

constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace vesk
