#pragma once

// Case folding of the ASCII letters only, as ini keys, section names, rule names and the paths
// of the file lists are compared. Bytes outside A-Z and a-z (UTF-8 sequences included) stay as
// they are, whatever the locale.

#include <string>
#include <string_view>

namespace vesk {

constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with A-Z turned into a-z.
inline std::string asciiLowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        c = asciiLower(c);
    }
    return lowered;
}

// The text with a-z turned into A-Z.
inline std::string asciiUppered(std::string_view text)
{
    std::string uppered(text);
    for (char& c : uppered) {
        c = asciiUpper(c);
    }
    return uppered;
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
