#pragma once

// Texts and ordering shared by the two result lists: the kilobyte form of a size and the
// comparison a click on a column header sorts by.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The size in kilobytes, rounded up (any remainder adds one), with a comma before every group
// of three digits from the right: 1234567 kilobytes are "1,234,567".
std::string kilobytesText(uint64_t bytes);

// kilobytesText followed by the unit of the message table ("KB"), as the size columns show it.
std::string sizeColumnText(uint64_t bytes);

// The column texts are sorted by: -1, 0 or 1 as `a` sorts before, with or after `b`. ASCII
// letters are compared folded, then byte by byte. Column 3 of either list is compared as if
// its texts were padded on the left with blanks to 15 characters, so the same-files list's
// kilobyte texts, all ending in the same unit, sort by value; longer texts are not cut.
int compareColumnTexts(std::string_view a, std::string_view b, int column);

// The column whose texts compareColumnTexts pads.
inline constexpr int kPaddedSortColumn = 3;
inline constexpr size_t kPaddedSortWidth = 15;

// The sort state of one list: a click on the column sorted last reverses the direction, a
// click on another column sorts it ascending.
class SortState
{
public:
    // Records a click on `column`; returns the direction to sort in, +1 or -1.
    int click(int column);
    void reset()
    {
        m_column = -1;
        m_direction = 1;
    }
    int column() const { return m_column; }
    int direction() const { return m_direction; }

private:
    int m_column = -1;
    int m_direction = 1;
};

// Sorts rows by the texts `textOf(row, column)` gives, compared by compareColumnTexts in
// `direction` (+1 ascending, -1 descending); rows that compare equal keep their order.
template <typename Row, typename TextOf>
void sortRowsByColumn(std::vector<Row>& rows, int column, int direction, TextOf textOf)
{
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const Row& row : rows) {
        keys.push_back(textOf(row, column));
    }
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compareColumnTexts(keys[a], keys[b], column) * direction < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (size_t index : order) {
        sorted.push_back(std::move(rows[index]));
    }
    rows = std::move(sorted);
}

} // namespace vesk
