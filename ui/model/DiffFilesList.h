#pragma once

// The different-files list without Qt: built once at the end of a finished run from the two
// FileLists, it holds every file that matched nothing. Each unmatched destination file gets a
// row; each unmatched source file joins the first row whose destination name equals its name
// (ASCII case ignored) and that has no source file yet, or gets a row of its own. At most
// `limit` rows: the pass that reaches it stops.

#include "ui/model/ListTexts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

class FileList;

enum DiffColumn : int
{
    kDiffDestName = 0,
    kDiffDestFolder = 1,
    kDiffDestSize = 2,
    kDiffSourceName = 3,
    kDiffSourceFolder = 4,
    kDiffSourceSize = 5,
    kDiffColumnCount = 6
};

// One side of a row: a plain file by its file name and folder (without the trailing "/"), a
// member by its path inside the archive and the archive's path. Size is the entry's size key.
struct DiffSide
{
    bool present = false;
    std::string name;
    std::string folder;
    uint64_t size = 0;

    bool operator==(const DiffSide&) const = default;
};

struct DiffRow
{
    DiffSide dest;
    DiffSide source;

    bool operator==(const DiffRow&) const = default;
};

class DiffFilesList
{
public:
    void clear();
    // Builds the list from the unmatched active entries of both lists, each walked size group
    // by size group in ascending size order.
    void build(FileList& source, FileList& dest, int limit);

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const std::vector<DiffRow>& rows() const { return m_rows; }
    const DiffRow& row(size_t index) const { return m_rows[index]; }

    // The text of a cell as the list shows it; empty for a side without a file.
    std::string text(size_t row, int column) const;
    static std::string text(const DiffRow& row, int column);

    // Sorts by a column as the same-files list does (the size columns sort as text).
    int sortBy(int column);
    int sortColumn() const { return m_sort.column(); }

private:
    std::vector<DiffRow> m_rows;
    SortState m_sort;
};

} // namespace vesk
