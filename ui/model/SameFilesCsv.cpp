/*
 * Builds CSV text from the same-files list and writes it out. csvField quotes each cell,
 * sameFilesCsv joins five columns of each row in list order, and saveSameFilesCsv passes the whole
 * text to replaceFile. csvPathFor only shapes the target path.
 */
#include "ui/model/SameFilesCsv.h"

#include "base/ReplaceFile.h"
#include "ui/model/SameFilesList.h"

namespace vesk {

std::string csvPathFor(std::string chosen)
{
    const size_t slash = chosen.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Only the part after the last slash is searched, so "/a.b/list" still gets ".csv" while
    // "/tmp/list.txt" stays as given.
    if (chosen.find('.', nameStart) == std::string::npos) {
        chosen += ".csv";
    }
    return chosen;
}

std::string csvField(std::string_view text)
{
    std::string field;
    field.reserve(text.size() + 2);
    field += '"';
    for (char c : text) {
        // Example: say "x" is written as """x""".
        if (c == '"') {
            field += '"';
        }
        field += c;
    }
    field += '"';
    return field;
}

std::string sameFilesCsv(const SameFilesList& list)
{
    static constexpr int kColumns[] = {
        kSameDeleteName, kSameDeleteFolder, kSameKeepName, kSameKeepFolder, kSameKeepTime};
    std::string out = "\xEF\xBB\xBF";
    for (const SameRow& row : list.rows()) {
        bool first = true;
        for (int column : kColumns) {
            if (!first) {
                out += ',';
            }
            first = false;
            out += csvField(SameFilesList::text(row, column));
        }
        out += "\r\n";
    }
    return out;
}

Status saveSameFilesCsv(const SameFilesList& list, const std::string& path)
{
    return replaceFile(path, sameFilesCsv(list));
}

} // namespace vesk
