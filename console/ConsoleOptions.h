#pragma once

// The command line of `vesk`: parsed into ConsoleOptions first (syntax only), then turned into
// the engine's CompareJob once the language is set, since some refusals use the message table.

#include "settings/Messages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct CompareJob;

struct ConsoleOptions
{
    std::vector<std::string> Folders;       // positional: same-options mode
    std::vector<std::string> SourceFolders; // -s
    std::vector<std::string> DestFolders;   // -d
    bool Recursive = false;
    std::vector<std::string> Include; // each --include, joined with ";"
    std::vector<std::string> Exclude;
    std::optional<uint64_t> MinSize;
    std::optional<uint64_t> MaxSize;
    bool Zero = false;
    int NameMatch = 0;
    bool Hidden = false;
    std::vector<int32_t> DeletePriority; // empty: the default order
    std::optional<Language> Lang;
    bool Delete = false;
    bool Yes = false;
    bool Trash = false;
    bool DeleteEmptyFolders = false;
    bool Quiet = false;
    std::string LogFile;
    std::string CsvFile;
    std::string JsonFile;
    // Archives: the kinds (lzh, zip, rar, cab, tar, 7z) searched inside on each side; not set
    // when the side does not search archives. With folders as arguments (one set of folders)
    // either option searches that set, with the kinds of both.
    std::optional<std::array<bool, 6>> SourceArchives;
    std::optional<std::array<bool, 6>> DestArchives;
    bool MembersIndividually = false;
    bool Sfx = false;
    bool StopOnExtractError = false;

    // Whether any side searches inside archives.
    bool searchesArchives() const { return SourceArchives || DestArchives; }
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
    ConsoleAction Action = ConsoleAction::Run;
    ConsoleOptions Options;
    std::string Error; // for UsageError: what is wrong, naming the argument
};

// Parses the arguments after the program name. Long options take their value as the next
// argument or after "="; short ones as the next argument or the rest of the same one ("-sdir").
// Flags without values may be grouped ("-rq"). "--" ends the options. --help and --version win
// over everything else on the line. Values that need no message table are checked here: sizes,
// --name-match, --lang, --priority (rule names as ParseRuleName reads them, unnamed rules keeping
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

// Fills `job` from the options (every field the console sets) and checks the folders. Returns
// the reason, in the current language where the message table has one (messages 7, 9, 10), when
// no run can start; it may hold a second line with a hint. Empty on success.
std::string buildJob(const ConsoleOptions& options, const std::string& cwd, CompareJob& job);

// Whether a run with these options may have to ask a question on the terminal.
bool mayAskQuestions(const ConsoleOptions& options);

// The option that makes a run ask on the terminal ("--delete", "--delete-empty-folders" or
// "--stop-on-extract-error"); empty when none does.
std::string_view askingOption(const ConsoleOptions& options);

// The archive kinds of a KINDS value: names from lzh, zip, rar, cab, tar, 7z separated by
// commas (ASCII case ignored); nothing when a name is unknown or missing.
std::optional<std::array<bool, 6>> parseArchiveKinds(std::string_view text);

} // namespace vesk
