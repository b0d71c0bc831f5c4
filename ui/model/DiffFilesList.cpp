/*
 * Builds and serves the different-files rows. build first gives each unmatched destination entry a
 * row, up to the limit. It then indexes those rows by ASCII-lowered name and lets each unmatched
 * source entry fill the earliest waiting namesake or append a row of its own. text maps a column
 * to one side and one field, and sortBy hands the rows and that text to the shared sorter.
 */
#include "ui/model/DiffFilesList.h"

#include "base/Ascii.h"
#include "base/Paths.h"
#include "model/FileList.h"

#include <algorithm>
#include <unordered_map>

namespace vesk {

namespace {

// A member shows its path inside the archive as its name and the archive's path as its folder. A
// plain file's path is split into folder and file name.
DiffSide sideOf(const FileEntry& entry, uint64_t size)
{
    DiffSide side;
    side.present = true;
    side.size = size;
    if (!entry.memberPath().empty()) {
        side.name = entry.memberPath();
        side.folder = entry.path;
    } else {
        std::tie(side.folder, side.name) = splitFolderAndName(entry.path);
    }
    return side;
}

// Calls `visit` with each unmatched active entry and its size key, group by group in ascending
// size order, until it returns false.
template <typename Visit> void forEachUnmatched(FileList& list, Visit visit)
{
    for (const SizeGroup& group : list.groupsBySize()) {
        for (const FileEntry& entry : group.activeEntries()) {
            if (!entry.matched && !visit(entry, group.size)) {
                return;
            }
        }
    }
}

} // namespace

void DiffFilesList::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_sort.reset();
}

void DiffFilesList::build(FileList& source, FileList& dest, int limit)
{
    clear();
    // A negative limit counts as 0, so no rows are built.
    const size_t cap = static_cast<size_t>(std::max(limit, 0));
    forEachUnmatched(dest, [&](const FileEntry& entry, uint64_t size) {
        if (m_rows.size() >= cap) {
            return false;
        }
        m_rows.push_back(DiffRow{.dest = sideOf(entry, size), .source = {}});
        return m_rows.size() < cap;
    });

    // The destination rows still waiting for a source file, by folded name, first row first;
    // each list is consumed from its front, so a source file joins the first free namesake.
    std::unordered_map<std::string, std::vector<size_t>> waiting;
    // Indices are pushed from last to first, so back() holds the lowest row. If rows 2 and 5 are
    // both named a.txt, the list is [5, 2], and the first source a.txt fills row 2.
    for (size_t i = m_rows.size(); i-- > 0;) {
        waiting[asciiLowered(m_rows[i].dest.name)].push_back(i);
    }
    forEachUnmatched(source, [&](const FileEntry& entry, uint64_t size) {
        // Source rows count against the same cap; a cap already reached by destination rows stops
        // this pass at once.
        if (m_rows.size() >= cap) {
            return false;
        }
        DiffSide side = sideOf(entry, size);
        const auto it = waiting.find(asciiLowered(side.name));
        if (it != waiting.end() && !it->second.empty()) {
            m_rows[it->second.back()].source = std::move(side);
            it->second.pop_back();
        } else {
            m_rows.push_back(DiffRow{.dest = {}, .source = std::move(side)});
        }
        return true;
    });
}

std::string DiffFilesList::text(size_t row, int column) const
{
    return text(m_rows[row], column);
}

std::string DiffFilesList::text(const DiffRow& row, int column)
{
    // Columns 0 to 2 read the destination side and 3 to 5 the source side. The column modulo 3
    // picks name, folder or size, so column 4 gives the source folder.
    const DiffSide& side = column < kDiffSourceName ? row.dest : row.source;
    if (!side.present) {
        return {};
    }
    switch (column % kDiffSourceName) {
    case kDiffDestName:
        return side.name;
    case kDiffDestFolder:
        return side.folder;
    default:
        return sizeColumnText(side.size);
    }
}

int DiffFilesList::sortBy(int column)
{
    const int direction = m_sort.click(column);
    sortRowsByColumn(
        m_rows, column, direction, [](const DiffRow& row, int c) { return text(row, c); });
    return direction;
}

} // namespace vesk
