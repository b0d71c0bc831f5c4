#include "settings/Normalize.h"

#include "base/Ascii.h"
#include "model/Mask.h"

namespace vesk {

std::string normalize(std::string_view text)
{
    std::string s(text);
    s += ';';
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '*') {
            ++i;
            while (i < s.size() && (s[i] == '*' || s[i] == '?')) {
                if (s[i] == '?') {
                    out += '?';
                }
                ++i;
            }
            out += '*';
        } else if (c == ';') {
            while (i < s.size() && s[i] == ';') {
                ++i;
            }
            out += ';';
        } else {
            // Bytes of a multi-byte UTF-8 character never equal "*", "?" or ";", so copying
            // byte by byte keeps every character whole.
            out += c;
            ++i;
        }
    }
    if (!out.empty() && out.front() == ';') {
        out.erase(0, 1);
    }
    if (out.empty() || out == "*.*;") {
        out = "*;";
    }
    return asciiUppered(out);
}

} // namespace vesk
