/*
 * Turns byte counts into the lists' kilobyte texts and decides how header clicks order column
 * texts: comparison folds ASCII case, pads the size column virtually so shorter numbers sort
 * first, and SortState keeps the column and direction between clicks.
 */
#include "ui/model/ListTexts.h"

#include "base/Ascii.h"
#include "text/Messages.h"

#include <algorithm>

namespace vesk {

std::string kilobytesText(uint64_t bytes)
{
    // Rounds up: 1025 bytes give 1 + 1 = 2 kilobytes; 0 bytes give "0".
    const uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    const std::string digits = std::to_string(kilobytes);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each position whose remaining digit count is a multiple of three:
        // for "1234567" that is before index 1 and 4.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string sizeColumnText(uint64_t bytes)
{
    return kilobytesText(bytes) + messageText(MessageId::kKilobytes);
}

int compareColumnTexts(std::string_view a, std::string_view b, int column)
{
    // The padding is virtual: a text shorter than the width is read as blanks, then the text.
    const bool padded = column == kPaddedSortColumn;
    const size_t padA = padded && a.size() < kPaddedSortWidth ? kPaddedSortWidth - a.size() : 0;
    const size_t padB = padded && b.size() < kPaddedSortWidth ? kPaddedSortWidth - b.size() : 0;
    const size_t lengthA = padA + a.size();
    const size_t lengthB = padB + b.size();
    const size_t common = std::min(lengthA, lengthB);
    for (size_t i = 0; i < common; ++i) {
        // With width 15, "9 KB" gets 11 blanks and "10 KB" 10, so at index 10 a blank meets '1'
        // and "9 KB" sorts first.
        const char x = i < padA ? ' ' : asciiLower(a[i - padA]);
        const char y = i < padB ? ' ' : asciiLower(b[i - padB]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        }
    }
    if (lengthA != lengthB) {
        return lengthA < lengthB ? -1 : 1;
    }
    return 0;
}

int SortState::click(int column)
{
    // A new column starts at +1; clicking it again gives -1, then +1.
    m_direction = column == m_column ? -m_direction : 1;
    m_column = column;
    return m_direction;
}

} // namespace vesk
