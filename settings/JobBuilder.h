#pragma once

// Turning the main window's options into a run: the CompareJob the engine reads, and what the
// progress window takes from the main window when the run starts. Shared by the Start button
// and the console program, so both build the same job from the same options.

#include "settings/Options.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

struct CompareJob;

// The progress window's state for one run.
struct RunDisplaySettings
{
    std::string logFilePath; // empty: no log file
    int32_t logLineLimit = 0;
    int32_t sameListLimit = 0;
    int32_t diffListLimit = 0;
    bool showDiffList = false;
    bool sameOptionsRun = false;
    bool autoRunMode = false;
    // Whether the same-files list shows files on disk (false when it lists archive members).
    bool realFilesListed = true;
};

// What the job takes from outside the options.
struct JobEnvironment
{
    // Per archive type index (lzh, zip, rar, cab, tar, 7z), whether the archive backend
    // supports it: a type box counts only while enabled, which needs its type supported.
    std::array<bool, kArchiveTypeCount> supportedArchiveTypes{true, true, true, true, true, true};
    // The run was started from the command line and ends the program when it finishes.
    bool autoRun = false;
    // The log file a run writes when CheckLog is set.
    std::string logFilePath;
};

// Why a run cannot start. The first three are shown with texts of the message table, the others
// with texts of the program's own. jobRefusalText gives the text of each.
enum class JobRefusal : int
{
    None,
    SizeRangeInvalid,            // "The file size range is invalid."
    NoSourceFolder,              // "My Computer cannot be used as the source folder."
    NoDestinationFolder,         // "My Computer cannot be used as the destination folder."
    NoReadableSourceFolder,      // none of the source folders exists or can be read
    NoReadableDestinationFolder, // the same for the destination folders
};

// The text shown for a refusal, in the current language; empty for None.
std::string jobRefusalText(JobRefusal refusal);

// Fills `job` and `display` from the options, in the order of the Start button. On a refusal
// the fields set before the refusal keep their new values and the rest are left as they were.
// Sizes: with SizeBox1, SizeMin and SizeMax are the edits' texts read by textToInt64 and seen
// unsigned (so "-1" is the largest size), refused when the minimum is above the maximum;
// without it, 0 (SizeZeroChk) or 1 up to 999999999999. Folders: the list entries in list mode,
// else the tree's folder (refused when empty, the "Computer" level), each given a trailing "/".
// A folder that does not exist (a disk not mounted) stays in the list: the search skips it with
// a log line. The run is refused only when no folder of a side can be opened (the destination's
// are not searched with the same options for both sides, so only the source's count then); this
// is checked last, so every field is filled by then.
// Masks are normalized; an exclude mask that normalizes to "*;" becomes empty. finishSound is
// SndFName when such a file exists, "beep" when it reads "beep" in any case, else empty. The
// search attribute mask follows CheckHidden and CheckSystem. The allocation of the compare
// buffer, the one refusal left, is the caller's.
JobRefusal buildCompareJob(const Options& options,
                           const JobEnvironment& environment,
                           CompareJob& job,
                           RunDisplaySettings& display);

// A number as the size edits and drop-downs are read: leading blanks, an optional sign, decimal
// digits up to the first other character; 0 when there are none. The value is a signed 64-bit
// number returned as its two's complement bits, so "-1" gives the largest unsigned value. A
// magnitude beyond 64 bits counts as the largest one.
uint64_t textToInt64(std::string_view text);

// The log file of a run with CheckLog set: VeskWin.log in the folder of programIniFile. Empty
// when no home folder is known.
std::string programLogFile();

} // namespace vesk
