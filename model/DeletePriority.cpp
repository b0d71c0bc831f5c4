#include "model/DeletePriority.h"

#include "base/Utf8.h"
#include "model/FileEntry.h"

#include <algorithm>
#include <string_view>

// Paths are raw UTF-8 bytes, but the rules measure and order names the way the rest of the
// system sees them: as UTF-16 code units. Texts are therefore walked unit by unit through a small
// decoder, with no conversion buffer. Bytes that are not well-formed UTF-8 must still order and
// measure deterministically: each such byte stands for one unit, the lone low surrogate
// U+DC80..U+DCFF (the escape lossless decoders use), so two different raw names never tie
// merely because both are invalid.
//
// Two case foldings are in use: file names fold a-z to upper case, folders fold A-Z to lower
// case. The characters between "Z" and "a" ("[", "\", "]", "^", "_", "`") therefore sort after
// the letters among file names and before them among folders.

namespace vesk {

namespace {

constexpr uint16_t kEscapeBase = 0xDC00;

// Length of the well-formed UTF-8 sequence starting at text[pos], with its code point in `cp`;
// 0 when the byte there starts none (stray continuation byte, overlong form, encoded surrogate,
// value above U+10FFFF, or a sequence cut short).
size_t decodeAt(std::string_view text, size_t pos, char32_t& cp)
{
    const size_t length = validUtf8Length(text, pos);
    if (length == 0) {
        return 0;
    }
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    cp = static_cast<unsigned char>(text[pos]) & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    return length;
}

// Reads a UTF-8 byte string as a sequence of UTF-16 code units.
class Utf16Reader
{
public:
    explicit Utf16Reader(std::string_view text)
        : m_text(text)
    {}

    bool atEnd() const { return m_pendingLow == 0 && m_pos >= m_text.size(); }

    // The next unit; only while !atEnd().
    uint16_t next()
    {
        if (m_pendingLow != 0) {
            const uint16_t unit = m_pendingLow;
            m_pendingLow = 0;
            return unit;
        }
        char32_t cp = 0;
        const size_t length = decodeAt(m_text, m_pos, cp);
        if (length == 0) {
            const auto raw = static_cast<unsigned char>(m_text[m_pos]);
            ++m_pos;
            return static_cast<uint16_t>(kEscapeBase + raw);
        }
        m_pos += length;
        if (cp < 0x10000) {
            return static_cast<uint16_t>(cp);
        }
        cp -= 0x10000;
        m_pendingLow = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
        return static_cast<uint16_t>(0xD800 + (cp >> 10));
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    uint16_t m_pendingLow = 0; // second unit of a surrogate pair still to deliver
};

size_t utf16Length(std::string_view text)
{
    size_t units = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const size_t length = decodeAt(text, pos, cp);
        if (length == 0) {
            ++units;
            ++pos;
        } else {
            units += cp < 0x10000 ? 1 : 2;
            pos += length;
        }
    }
    return units;
}

enum class Fold
{
    ToUpper, // a-z to A-Z: file names
    ToLower  // A-Z to a-z: folders
};

uint16_t foldUnit(uint16_t unit, Fold fold)
{
    if (fold == Fold::ToUpper) {
        return unit >= 'a' && unit <= 'z' ? static_cast<uint16_t>(unit - ('a' - 'A')) : unit;
    }
    return unit >= 'A' && unit <= 'Z' ? static_cast<uint16_t>(unit + ('a' - 'A')) : unit;
}

// Three-way comparison of two texts as folded UTF-16 code units in order; a proper prefix sorts
// first.
int compareFolded(std::string_view x, std::string_view y, Fold fold)
{
    Utf16Reader rx(x);
    Utf16Reader ry(y);
    while (!rx.atEnd() && !ry.atEnd()) {
        const uint16_t ux = foldUnit(rx.next(), fold);
        const uint16_t uy = foldUnit(ry.next(), fold);
        if (ux != uy) {
            return ux < uy ? -1 : 1;
        }
    }
    if (rx.atEnd() && ry.atEnd()) {
        return 0;
    }
    return rx.atEnd() ? -1 : 1;
}

template <typename T> int compareValues(T x, T y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Derived strings of an entry, with the boundary rules of the file model, computed here so this
// unit depends on nothing but the entry's fields.

// path without its first dirLength bytes; the whole path when dirLength < 1, empty when dirLength
// reaches past its end.
std::string_view fileNameOf(const FileEntry& e)
{
    const std::string_view path = e.path;
    if (e.dirLength < 1) {
        return path;
    }
    if (static_cast<size_t>(e.dirLength) >= path.size()) {
        return {};
    }
    return path.substr(static_cast<size_t>(e.dirLength));
}

// The first dirLength bytes of path, trailing separator included; empty when dirLength < 1, the
// whole path when dirLength reaches past its end.
std::string_view folderOf(const FileEntry& e)
{
    const std::string_view path = e.path;
    if (e.dirLength < 1) {
        return {};
    }
    return path.substr(0, std::min(static_cast<size_t>(e.dirLength), path.size()));
}

// The folder below the search root without its trailing separator: dirLength - rootLength - 1
// bytes of path after the first rootLength; empty for a file directly in its root.
std::string_view relativeFolderOf(const FileEntry& e)
{
    const std::string_view path = e.path;
    const int64_t count = int64_t{e.dirLength} - e.rootLength - 1;
    if (count <= 0) {
        return {};
    }
    size_t start = 0;
    if (e.rootLength >= 1) {
        start = std::min(static_cast<size_t>(e.rootLength), path.size());
    }
    return path.substr(start, static_cast<size_t>(count));
}

// Three-way comparison of the quantity that rule pair `pair` (rule id / 2) looks at; negative
// when a's is the smaller.
int compareForPair(int32_t pair, const FileEntry& a, const FileEntry& b)
{
    switch (pair) {
    case 0: // dtNewDate / dtOldDate
        return compareValues(a.modified, b.modified);
    case 1: // dtLongFile / dtShortFile
        return compareValues(utf16Length(fileNameOf(a)), utf16Length(fileNameOf(b)));
    case 2: // dtBigFile / dtSmallFile
        return compareFolded(fileNameOf(a), fileNameOf(b), Fold::ToUpper);
    case 3: // dtLongAbPath / dtShortAbPath
        return compareValues(a.dirLength, b.dirLength);
    case 4: // dtBigAbPath / dtSmallAbPath
        return compareFolded(folderOf(a), folderOf(b), Fold::ToLower);
    case 5: // dtLongRePath / dtShortRePath
        return compareValues(int64_t{a.dirLength} - a.rootLength,
                             int64_t{b.dirLength} - b.rootLength);
    case 6: // dtBigRePath / dtSmallRePath
        return compareFolded(relativeFolderOf(a), relativeFolderOf(b), Fold::ToLower);
    default:
        return 0;
    }
}

} // namespace

std::vector<int32_t> defaultDeletePriority()
{
    std::vector<int32_t> rules(kDefaultDeleteRuleOrder.begin(), kDefaultDeleteRuleOrder.end());
    rules.push_back(kDeletePriorityEnd);
    return rules;
}

std::vector<int32_t> deletePriorityNamingFirst(std::span<const int32_t> named,
                                               std::span<const int32_t> base,
                                               std::vector<int32_t>* skipped)
{
    std::vector<int32_t> rules;
    for (const int32_t rule : base) {
        if (rule < 0) {
            break;
        }
        rules.push_back(rule);
    }

    size_t placed = 0;
    for (const int32_t rule : named) {
        auto found = rules.end();
        if (isDeleteRule(rule)) {
            found =
                std::find_if(rules.begin() + static_cast<std::ptrdiff_t>(placed),
                             rules.end(),
                             [rule](int32_t r) { return r == rule || r == invertedRule(rule); });
        }
        if (found == rules.end()) {
            if (skipped) {
                skipped->push_back(rule);
            }
            continue;
        }
        // Move the pair's entry up to the next free place; the entries it passes keep their order.
        const auto target = rules.begin() + static_cast<std::ptrdiff_t>(placed);
        std::rotate(target, found, found + 1);
        *target = rule;
        ++placed;
    }

    rules.push_back(kDeletePriorityEnd);
    return rules;
}

CopyToDelete
chooseCopyToDelete(const FileEntry& a, const FileEntry& b, std::span<const int32_t> rules)
{
    for (const int32_t rule : rules) {
        if (rule < 0) {
            break;
        }
        if (!isDeleteRule(rule)) {
            continue;
        }
        const int order = compareForPair(rule / 2, a, b);
        if (order == 0) {
            continue;
        }
        // Even ids select the greater quantity, odd ids (their inverses) the smaller.
        const bool selectGreater = rule % 2 == 0;
        return (order > 0) == selectGreater ? CopyToDelete::A : CopyToDelete::B;
    }
    return CopyToDelete::None;
}

} // namespace vesk
