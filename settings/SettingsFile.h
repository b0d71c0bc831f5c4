#pragma once

// Settings files: every option of the main window, the folder lists, the delete-priority order
// and the progress window's layout in one ini section "VESK". The same format serves the
// program's own file (programIniFile, written at every normal exit) and the user's ".vsk"
// files. Files are written as UTF-8 with a byte-order mark and read in the encoding
// iniEncodingOf detects (UTF-8, UTF-16LE, or code page 932 without a byte-order mark), so files
// of the Windows program load too.
//
// Saving overwrites only the keys it writes: other keys (the language choice among them), other
// sections and unknown lines stay where they were. A key that is missing or whose value does not
// parse leaves the option at its reset value, or at its current value for the options that are
// never reset.

#include "base/Result.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct Options;

// The extension of settings files, and the main window's caption.
inline constexpr std::string_view kSettingsExtension = ".vsk";
inline constexpr std::string_view kProgramTitle = "VeskWin";
// The version a settings file records, which the About box shows too.
inline constexpr std::string_view kSettingsVersion = "Ver2.0";

// At most this many folder-list entries are read from a file, entries named "err" for missing
// keys included; a count above it is taken as this number.
inline constexpr int kMaxFolderListEntries = 100000;

// What a load found in the file that the options do not show.
struct SettingsLoadReport
{
    // Per side, a saved tree folder that is not an existing absolute folder: the tree was set
    // to the root folder instead. Unset when the saved folder was taken or none was saved. An
    // empty saved folder is the tree's "Computer" level and is taken as it is.
    std::array<std::optional<std::string>, 2> missingTreeFolder;
    // Per side, whether the file names the tree's folder (an empty name, the "Computer" level,
    // included). Without it the tree is left at the root folder, a folder no user chose.
    std::array<bool, 2> treeFolderNamed{};
    // Delete-priority entries that named no rule, or a rule whose pair was named before, as
    // written in the file.
    std::vector<std::string> skippedRules;
    // The file is the program's own and "Save settings on exit" was off in it: only saveOnExit
    // and HintChk were read, everything else kept its reset value.
    bool optionsNotRestored = false;
};

// Loads the settings file at `path`, or programIniFile when `path` is empty, into `options`:
// resets them (resetOptions), then reads every key. saveOnExit and HintChk are read only from
// programIniFile, and when its saveOnExit is off nothing else is read. ArcChk1 and ArcChk2 are
// read only when the archive backend is loaded, otherwise they are cleared. A missing file reads as
// empty. A file that exists but cannot be read fails, naming the path, and leaves `options` as
// they were; so does a file other than the program's own that holds no key of the settings in
// a "VESK" section ("not a settings file"), a missing one included.
Result<SettingsLoadReport>
loadSettings(Options& options, const std::string& path, bool archiveBackendLoaded);
// The same with the program's own settings file given (for tests and callers that know it).
Result<SettingsLoadReport> loadSettingsFile(Options& options,
                                            const std::string& path,
                                            const std::string& programIniFile,
                                            bool archiveBackendLoaded);

// Writes every option to the settings file at `path`, or to programIniFile when `path` is empty
// (its folder created when missing), keeping everything else the file holds. The file is
// replaced through a temporary file beside it, so on any failure the old file stays intact.
// Fails, naming the path and the reason, when the existing file cannot be read, when a value
// cannot be stored in the format (a line break, or a folder name with blanks or control
// characters at either end, which a reader would trim) or when writing fails.
Status saveSettings(const Options& options, const std::string& path);

// The main window's caption after a load or a save of `path` as the user gave it: "VeskWin" for
// the empty path (the program's own file), else the path, " - " and "VeskWin".
std::string settingsCaption(const std::string& path);

// The name the settings dialogs use: `path` with ".vsk" appended when it holds no "." anywhere
// (in a folder name either).
std::string withSettingsExtension(const std::string& path);

} // namespace vesk
