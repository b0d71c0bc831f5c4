#pragma once

// The command line of `vesk`: parsed into ConsoleOptions first (syntax only), then applied to
// the options of a settings file (or to the reset values), and those turned into the engine's
// CompareJob by the same job builder the desktop program uses, once the language is set, since
// some refusals use the message table.

#include "archive/IArchiveBackend.h"
#include "settings/Options.h"
#include "text/Messages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct CompareJob;
struct RunDisplaySettings;

// Flags only switch an option on; an option not given keeps the settings file's value.
struct ConsoleOptions
{
    std::string settingsFile;               // -f: start from this settings file
    std::string saveFile;                   // --save: write the options there instead of running
    std::vector<std::string> folders;       // positional: same-options mode
    std::vector<std::string> sourceFolders; // -s
    std::vector<std::string> destFolders;   // -d
    bool recursive = false;
    std::vector<std::string> include; // each --include, joined with ";"
    std::vector<std::string> exclude;
    std::optional<uint64_t> minSize;
    std::optional<uint64_t> maxSize;
    bool zero = false;
    std::optional<int> nameMatch;
    bool hidden = false;
    std::vector<int32_t> priorityRules; // --priority: the named rules, top first
    std::optional<Language> lang;
    bool deleteFiles = false;
    bool yes = false;
    bool trash = false;
    bool deleteEmptyFolders = false;
    bool quiet = false;
    std::string logFile;
    std::string csvFile;
    std::string jsonFile;
    bool unmatched = false; // --unmatched: the JSON also lists the files identical to no other
    // Archives: the kinds (lzh, zip, rar, cab, tar, 7z) searched inside on each side; not set
    // when the side does not search archives. With folders as arguments (one set of folders)
    // either option searches that set, with the kinds of both.
    std::optional<std::array<bool, 6>> sourceArchives;
    std::optional<std::array<bool, 6>> destArchives;
    bool membersIndividually = false;
    bool sfx = false;
    bool stopOnExtractError = false;
    // --archive-backend: what reads the archives; libarchive when not given.
    ArchiveBackendKind archiveBackend = ArchiveBackendKind::Libarchive;

    // Whether any side searches inside archives.
    bool searchesArchives() const { return sourceArchives || destArchives; }
};

enum class ConsoleAction
{
    Run,
    Help,
    Version,
    UsageError
};

struct ParsedArguments
{
    ConsoleAction action = ConsoleAction::Run;
    ConsoleOptions options;
    std::string error; // for UsageError: what is wrong, naming the argument
};

// Parses the arguments after the program name. Long options take their value as the next
// argument or after "="; short ones as the next argument or the rest of the same one ("-sdir").
// Flags without values may be grouped ("-rq"). "--" ends the options. --help and --version win
// over everything else on the line. Values that need no message table are checked here: sizes,
// --name-match, --lang, --priority (rule names as parseRuleName reads them, unnamed rules keeping
// the default order below), and that positional folders and -s/-d are not mixed.
ParsedArguments parseArguments(const std::vector<std::string>& args);

// The language of the run: --lang when given, else the locale's (see localeLanguageOf).
Language consoleLanguage(const ConsoleOptions& options);

// The interface language of a locale: the first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG (null when unset); Japanese when it names Japanese ("ja", "ja_JP.UTF-8", "ja:en"),
// otherwise English.
Language
localeLanguageOf(const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// A folder argument as the engine takes it: a relative path is put below `cwd`, runs of "/"
// become one, "." components are dropped, and a "/" is appended. ".." and symbolic links are
// left as typed.
std::string absoluteFolder(std::string_view argument, std::string_view cwd);

// The options a run starts from without a settings file: the desktop program's reset values,
// except that no folder is chosen (a tree at the "Computer" level) and no size range is in
// force (the range, when --min-size or --max-size switches it on, is 0 to 999999999999).
Options consoleBaseOptions();

// The options of a run: those of the settings file (-f) or consoleBaseOptions, then every option
// given on the command line.
struct ConsoleSettings
{
    Options values;
    // Per side, a tree folder the settings file names that does not exist (the tree was set to
    // "/"); unset when the file's folder was taken or the command line names the side's folders.
    std::array<std::optional<std::string>, 2> missingTreeFolder;
    // Per side, the settings file names no tree folder (the tree stayed at "/"); false when
    // the command line names the side's folders.
    std::array<bool, 2> treeFolderUnnamed{};
};

// Loads the settings file, when given, and applies the command line. Folders given on the
// command line are made absolute below `cwd` and must be existing folders; they go into the
// folder lists, positional ones into both sides with same-options mode on, -s and -d into one
// side each with it off. Returns the reason, naming the file or folder, when this fails (a
// missing settings file gives kSettingsFileNotFound); empty on success.
std::string
prepareSettings(const ConsoleOptions& options, const std::string& cwd, ConsoleSettings& settings);

// The options --save writes: the settings, with the tree of a side whose folder the settings file
// named but this machine lacks left at the "Computer" level rather than at "/", so that a run of
// the saved file asks for folders instead of searching the whole disk.
Options optionsToSave(const ConsoleSettings& settings);

// Fills `job` and `display` from the settings through buildCompareJob and checks that every
// folder the run searches is an existing absolute folder. Returns the reason, in the current
// language where the message table has one (jobRefusalText), when no run can start; it may
// hold a second line with a hint. Empty on success.
std::string buildJob(const ConsoleOptions& options,
                     const ConsoleSettings& settings,
                     CompareJob& job,
                     RunDisplaySettings& display);

// Whether a run of this job may have to ask a question on the terminal: deleting with
// confirmation, removing empty folders, or an archive member that cannot be extracted while
// errors are not ignored; --yes answers the last two without asking.
bool mayAskQuestions(const CompareJob& job, const ConsoleOptions& options);

// The archive kinds of a KINDS value: names from lzh, zip, rar, cab, tar, 7z separated by
// commas (ASCII case ignored); nothing when a name is unknown or missing.
std::optional<std::array<bool, 6>> parseArchiveKinds(std::string_view text);

} // namespace vesk
