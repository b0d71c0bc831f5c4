#pragma once

// The same-files list saved as a CSV file: UTF-8 with a byte-order mark, one line per row in
// the list's current order, ended by CR LF, five fields each in double quotes: the name and
// folder of the copy to delete, the name, folder and modification time of the copy to keep.
// A double quote inside a field is doubled. There is no header line.

#include "base/Result.h"

#include <string>
#include <string_view>

namespace vesk {

class SameFilesList;

// The path a save goes to: the chosen path, with ".csv" added when its file name holds no
// period.
std::string csvPathFor(std::string chosen);

// One field as the file holds it: in double quotes, its own double quotes doubled.
std::string csvField(std::string_view text);

// The whole file: the byte-order mark, then one line per row.
std::string sameFilesCsv(const SameFilesList& list);

// Writes sameFilesCsv to `path`: into a new file beside it, then renamed over it, so a write
// that fails leaves no half file and an existing file as it was. The error names what failed.
Status saveSameFilesCsv(const SameFilesList& list, const std::string& path);

} // namespace vesk
