#include "model/Mask.h"

#include "base/Ascii.h"
#include "base/Utf8.h"

#include <algorithm>
#include <cstddef>

// Matching runs once per scanned file, so it works on views and one stack buffer: no heap.
//
// Character boundaries: a byte that is not a UTF-8 continuation byte (10xxxxxx) always starts a
// character, because a multi-byte character is only ever its lead byte followed by continuation
// bytes. A literal run that starts with such a byte can therefore be searched for byte by byte;
// only a run starting with a continuation byte (from a mask that is not valid UTF-8) needs the
// text walked character by character.

namespace vesk {

namespace {

constexpr size_t kMaxNameBytes = 254;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Where `run` first occurs in `text` at or after `from`, starting on a character boundary.
size_t findRun(std::string_view text, size_t from, std::string_view run)
{
    if (!isContinuation(static_cast<unsigned char>(run.front()))) {
        return text.find(run, from);
    }
    for (size_t pos = from; pos + run.size() <= text.size(); pos += utf8CharLength(text, pos)) {
        if (text.compare(pos, run.size(), run) == 0) {
            return pos;
        }
    }
    return std::string_view::npos;
}

// The length to which a name is cut: at most 254 bytes, never inside a character.
size_t cutLength(std::string_view name)
{
    if (name.size() <= kMaxNameBytes) {
        return name.size();
    }
    const size_t cut = kMaxNameBytes;
    // A character crossing the cut starts at most three bytes before it, on a byte that is not a
    // continuation byte.
    for (size_t back = 1; back <= 3; ++back) {
        const size_t lead = cut - back;
        if (!isContinuation(static_cast<unsigned char>(name[lead]))) {
            return lead + utf8CharLength(name, lead) > cut ? lead : cut;
        }
    }
    return cut;
}

bool matchItem(std::string_view item,
               std::string_view name,
               size_t nameDot,
               std::string_view base,
               std::string_view extension)
{
    const size_t itemDot = item.rfind('.');
    if (itemDot == std::string_view::npos) {
        return wildcard(item, name);
    }
    const std::string_view itemBase = item.substr(0, itemDot);
    const std::string_view itemExtension = item.substr(itemDot + 1);
    if (nameDot == std::string_view::npos) {
        return (itemExtension.empty() || itemExtension == "*") && wildcard(itemBase, name);
    }
    return !itemExtension.empty() && wildcard(itemExtension, extension) && wildcard(itemBase, base);
}

} // namespace

size_t utf8CharLength(std::string_view text, size_t pos)
{
    const size_t length = validUtf8Length(text, pos);
    return length == 0 ? 1 : length;
}

bool wildcard(std::string_view pattern, std::string_view text)
{
    bool anchored = true;
    size_t p = 0;
    size_t t = 0;
    while (t <= text.size()) {
        const size_t runEnd = std::min(pattern.find_first_of("*?", p), pattern.size());
        const std::string_view run = pattern.substr(p, runEnd - p);
        if (run.empty()) {
            if (p == pattern.size()) {
                return !anchored || t == text.size();
            }
            if (pattern[p] == '?') {
                if (t == text.size()) {
                    return false;
                }
                t += utf8CharLength(text, t);
                ++p;
            } else {
                ++p;
                anchored = false;
            }
            continue;
        }
        if (anchored) {
            if (text.compare(t, run.size(), run) != 0) {
                return false;
            }
        } else {
            const size_t found = findRun(text, t, run);
            if (found == std::string_view::npos) {
                return false;
            }
            t = found;
            anchored = true;
        }
        t += run.size();
        p += run.size();
    }
    return false;
}

bool matchMaskList(std::string_view masks, std::string_view name)
{
    if (masks.empty()) {
        return false;
    }
    if (masks == "*;") {
        return true; // the usual include mask: every name
    }

    char buffer[kMaxNameBytes];
    const size_t length = cutLength(name);
    std::transform(
        name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), buffer, asciiUpper);
    const std::string_view upper(buffer, length);
    const size_t dot = upper.rfind('.');
    std::string_view base;
    std::string_view extension;
    if (dot != std::string_view::npos) {
        base = upper.substr(0, dot);
        extension = upper.substr(dot + 1);
    }

    size_t start = 0;
    while (start < masks.size()) {
        size_t end = masks.find(';', start);
        if (end == std::string_view::npos) {
            end = masks.size();
        }
        if (matchItem(masks.substr(start, end - start), upper, dot, base, extension)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace vesk
