#pragma once

// The files a console run writes: the log file (lines appended batch by batch), the same-files
// list as CSV and the run's results as JSON. Each writer returns the failed call's errno and
// the path; nothing here prints.

#include "engine/Records.h"
#include "engine/Result.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Same-files records as the console keeps them: a deque, so that a long list grows without
// ever being copied to a larger block.
using SamePairList = std::deque<SamePair>;

// Opens `path` for writing without changing it, creating it (empty) when missing: run before
// the run starts, so that a file that cannot be written stops the program before anything is
// deleted.
Status checkWritable(const std::string& path);

// Appends the lines to the log file, each followed by CR LF, in one open/close. A file that is
// new or empty first gets the UTF-8 byte-order mark EF BB BF.
Status appendLogLines(const std::string& path, const std::deque<std::string>& lines);

// One line of the same-files CSV: delete-side name, delete-side folder, keep-side name,
// keep-side folder and keep-side modification time, each in double quotes (a quote inside a
// field doubled), separated by commas, ended by CR LF.
std::string csvLine(const SamePair& pair);

// Writes the byte-order mark and one csvLine per pair, replacing any earlier contents.
Status writeCsv(const std::string& path, const SamePairList& pairs);

// A JSON string literal of raw bytes. Valid UTF-8 is written as it is, with '"', '\' and the
// control characters escaped; each byte that is not part of valid UTF-8 (also encoded
// surrogates, overlong forms and code points above U+10FFFF) is written as the lone surrogate
// \udcXX, XX being the byte (0x80-0xFF), the "surrogateescape" convention, so the original
// bytes can be recovered exactly.
std::string jsonString(std::string_view bytes);

// A same-files record's folder and name as one path: joined with "/" unless the folder ends in
// one. Archive modes give folders without the "/" and members as archive path and member path,
// which so become "archive/member".
std::string pairPath(const std::string& folder, const std::string& name);

// {"pairs":[{"kept":...,"deleted":...,"size":n,"mirror":b},...,{"kept":...,"listed":...,...}],
// "unmatched":[...]} followed by a line feed, replacing any earlier contents: the pairs whose
// copy was deleted during the run first, then the pairs only listed. Paths are folder + name.
std::string resultsJson(const SamePairList& pairs,
                        const SamePairList& deleted,
                        const std::vector<std::string_view>& unmatched);
Status writeJson(const std::string& path,
                 const SamePairList& pairs,
                 const SamePairList& deleted,
                 const std::vector<std::string_view>& unmatched);

} // namespace vesk
