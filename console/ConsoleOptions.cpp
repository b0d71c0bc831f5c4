/*
 * Turns the vesk command line into a compare job in three stages. parseArguments walks the
 * arguments with parseOne, which splits long, short and grouped options and hands each one to
 * apply to fill a ConsoleOptions. It then checks combinations that syntax alone cannot catch.
 * prepareSettings starts from a settings file or from consoleBaseOptions, lays every given option
 * over it, and resolves folders against the working folder with absoluteFolder and checkFolders.
 * buildJob runs the shared job builder on the result and turns its refusals and bad folders into
 * messages, while optionsToSave and mayAskQuestions read the same results for --save and for
 * terminal questions.
 */
#include "console/ConsoleOptions.h"

#include "base/Ascii.h"
#include "console/Terminal.h"
#include "model/CompareJob.h"
#include "model/DeletePriority.h"
#include "settings/JobBuilder.h"
#include "settings/SettingsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vesk {

namespace {

// Names the case apply switches on; every value here appears in exactly one row of kOptions.
enum class Opt
{
    Settings,
    Save,
    Source,
    Dest,
    Recursive,
    Include,
    Exclude,
    MinSize,
    MaxSize,
    Zero,
    NameMatch,
    Hidden,
    Priority,
    Lang,
    Delete,
    Yes,
    Trash,
    DeleteEmptyFolders,
    Quiet,
    Log,
    Csv,
    Json,
    Unmatched,
    Help,
    Version,
    SourceArchives,
    DestArchives,
    MembersIndividually,
    Sfx,
    StopOnExtractError,
    ArchiveBackend
};

struct OptionInfo
{
    // Stored without the leading "--"; findLong compares it exactly, so "--Quiet" is an unknown
    // option.
    std::string_view longName;
    // Zero when there is no one-letter form; findShort skips such rows, so a zero character never
    // matches.
    char shortName;
    // When false and optionalValue is false, parseOne refuses "--flag=value" with "takes no
    // value".
    bool takesValue;
    Opt id;
    // The value may be left out; it is then taken after "=", or from the next argument when
    // that argument reads as one (see parseOne).
    bool optionalValue = false;
};

// Searched linearly by findLong and findShort, so the first matching row wins. Only the two
// archive rows have an optional value, and that value must read as an archive-kind list.
constexpr OptionInfo kOptions[] = {
    {"settings", 'f', true, Opt::Settings},
    {"save", 0, true, Opt::Save},
    {"source", 's', true, Opt::Source},
    {"dest", 'd', true, Opt::Dest},
    {"recursive", 'r', false, Opt::Recursive},
    {"include", 0, true, Opt::Include},
    {"exclude", 0, true, Opt::Exclude},
    {"min-size", 0, true, Opt::MinSize},
    {"max-size", 0, true, Opt::MaxSize},
    {"zero", 0, false, Opt::Zero},
    {"name-match", 0, true, Opt::NameMatch},
    {"hidden", 0, false, Opt::Hidden},
    {"priority", 0, true, Opt::Priority},
    {"lang", 0, true, Opt::Lang},
    {"delete", 0, false, Opt::Delete},
    {"yes", 0, false, Opt::Yes},
    {"trash", 0, false, Opt::Trash},
    {"delete-empty-folders", 0, false, Opt::DeleteEmptyFolders},
    {"quiet", 'q', false, Opt::Quiet},
    {"log", 0, true, Opt::Log},
    {"csv", 0, true, Opt::Csv},
    {"json", 0, true, Opt::Json},
    {"unmatched", 0, false, Opt::Unmatched},
    {"help", 'h', false, Opt::Help},
    {"version", 0, false, Opt::Version},
    {"src-archives", 0, false, Opt::SourceArchives, true},
    {"dest-archives", 0, false, Opt::DestArchives, true},
    {"members-individually", 0, false, Opt::MembersIndividually},
    {"sfx", 0, false, Opt::Sfx},
    {"stop-on-extract-error", 0, false, Opt::StopOnExtractError},
    {"archive-backend", 0, true, Opt::ArchiveBackend},
};

// Position k here is the slot of every six-flag archive array in this file: parseArchiveKinds sets
// slot k for the name at k, and prepareSettings copies the arrays into ArcTypeChk unchanged, so
// "7z" sets slot 5.
constexpr std::string_view kArchiveKindNames[6] = {"lzh", "zip", "rar", "cab", "tar", "7z"};

// Returns a pointer into kOptions, or null for an unknown name, which parseOne reports as an
// unknown option.
const OptionInfo* findLong(std::string_view name)
{
    for (const OptionInfo& option : kOptions) {
        if (option.longName == name) {
            return &option;
        }
    }
    return nullptr;
}

// Same lookup by letter: 'r' finds recursive, and a letter with no row gives null.
const OptionInfo* findShort(char name)
{
    for (const OptionInfo& option : kOptions) {
        if (option.shortName != 0 && option.shortName == name) {
            return &option;
        }
    }
    return nullptr;
}

// An argument, file or folder named in a message for the terminal, escaped as names are there.
std::string quoted(std::string_view text)
{
    return "'" + terminalText(text) + "'";
}

// Decimal digits only, at least one, within 64 bits.
std::optional<uint64_t> parseSize(std::string_view text)
{
    // Signs, blanks and the empty string are all refused, so "-5", " 5" and "" give nullopt.
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        // Checked before multiplying: value*10+digit fits only while value <=
        // (UINT64_MAX-digit)/10, so "18446744073709551615" parses and "18446744073709551616"
        // fails.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Strips only spaces and tabs at both ends and keeps inner blanks: " zip \t" becomes "zip".
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The --priority list: rule names separated by commas, top first.
std::string parsePriority(std::string_view text, std::vector<int32_t>& named)
{
    // Cleared first, so a later --priority replaces an earlier one rather than adding to it.
    named.clear();
    // Rules 2k and 2k+1 share slot k, so naming rule 0 and then rule 1 is refused as naming both
    // rules of one pair.
    bool pairUsed[kDeleteRuleCount / 2] = {};
    size_t start = 0;
    // The "<=" also reads the item after a final comma, so "a," yields "a" and then an empty item,
    // which is refused. An empty list is refused the same way.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        const std::string_view item = trimBlanks(text.substr(start, comma - start));
        start = comma + 1;
        if (item.empty()) {
            return "--priority: empty rule name in " + quoted(text);
        }
        const std::optional<int> rule = parseRuleName(item);
        if (!rule) {
            return "--priority: unknown delete-priority rule " + quoted(item)
                   + " (see vesk --help for the rule names)";
        }
        if (pairUsed[*rule / 2]) {
            return "--priority: rule " + quoted(item)
                   + " conflicts with a rule named before it (each pair of opposite rules "
                     "may be named once)";
        }
        pairUsed[*rule / 2] = true;
        // Only the named rules are kept, in the order given; prepareSettings fills in the rest of
        // the order.
        named.push_back(*rule);
    }
    return {};
}

// Applies one option; returns the error text or empty.
std::string apply(const OptionInfo& option,
                  std::string_view spelled,
                  const std::string& value,
                  ParsedArguments& parsed)
{
    ConsoleOptions& o = parsed.options;
    // Called only after the field has been assigned, so an empty value is still stored when it is
    // reported as an error.
    const auto needsNonEmpty = [&]() -> std::string {
        return value.empty() ? "option " + quoted(spelled) + " needs a non-empty value"
                             : std::string();
    };
    switch (option.id) {
    case Opt::Settings:
        o.settingsFile = value;
        return needsNonEmpty();
    case Opt::Save:
        o.saveFile = value;
        return needsNonEmpty();
    case Opt::Source:
        // Not checked here; checkFolders later refuses an empty name or a folder that is not
        // there.
        o.sourceFolders.push_back(value);
        break;
    case Opt::Dest:
        o.destFolders.push_back(value);
        break;
    case Opt::Recursive:
        o.recursive = true;
        break;
    case Opt::Include:
        o.include.push_back(value);
        break;
    case Opt::Exclude:
        o.exclude.push_back(value);
        break;
    case Opt::MinSize:
    // A repeated option keeps the last value: "--min-size 5 --min-size 10" gives 10.
    case Opt::MaxSize: {
        const std::optional<uint64_t> size = parseSize(value);
        if (!size) {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": a number of bytes (decimal digits) is expected";
        }
        (option.id == Opt::MinSize ? o.minSize : o.maxSize) = size;
        break;
    }
    case Opt::Zero:
        o.zero = true;
        break;
    case Opt::NameMatch:
        // Compared case-sensitively, unlike --lang, so "Name" is refused.
        if (value == "name") {
            o.nameMatch = kNameMatchFileName;
        } else if (value == "path") {
            o.nameMatch = kNameMatchRelativePath;
        } else {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": 'name' or 'path' is expected";
        }
        break;
    case Opt::Hidden:
        o.hidden = true;
        break;
    case Opt::Priority:
        return parsePriority(value, o.priorityRules);
    case Opt::Lang:
        if (equalsIgnoreAsciiCase(value, "en")) {
            o.lang = Language::English;
        } else if (equalsIgnoreAsciiCase(value, "ja")) {
            o.lang = Language::Japanese;
        } else {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": 'en' or 'ja' is expected";
        }
        break;
    case Opt::Delete:
        o.deleteFiles = true;
        break;
    case Opt::Yes:
        o.yes = true;
        break;
    case Opt::Trash:
        o.trash = true;
        break;
    case Opt::DeleteEmptyFolders:
        o.deleteEmptyFolders = true;
        break;
    case Opt::Quiet:
        o.quiet = true;
        break;
    case Opt::Log:
        o.logFile = value;
        return needsNonEmpty();
    case Opt::Csv:
        o.csvFile = value;
        return needsNonEmpty();
    case Opt::Json:
        o.jsonFile = value;
        return needsNonEmpty();
    case Opt::Unmatched:
        o.unmatched = true;
        break;
    case Opt::Help:
        // Only the first of --help and --version changes the action, so "--version --help" shows
        // the version.
        if (parsed.action == ConsoleAction::Run) {
            parsed.action = ConsoleAction::Help;
        }
        break;
    case Opt::Version:
        if (parsed.action == ConsoleAction::Run) {
            parsed.action = ConsoleAction::Version;
        }
        break;
    case Opt::SourceArchives:
    case Opt::DestArchives: {
        // An empty value comes from a bare "--src-archives" or "--dest-archives" and means every
        // kind.
        std::optional<std::array<bool, 6>> kinds = std::array<bool, 6>{};
        if (value.empty()) {
            kinds->fill(true);
        } else {
            kinds = parseArchiveKinds(value);
        }
        if (!kinds) {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": archive kinds from lzh,zip,rar,cab,tar,7z separated by commas are "
                     "expected";
        }
        // Repeated options add kinds and never remove them: "--src-archives zip --src-archives
        // rar" leaves both zip and rar on.
        auto& side = option.id == Opt::SourceArchives ? o.sourceArchives : o.destArchives;
        if (!side) {
            side = std::array<bool, 6>{};
        }
        for (size_t k = 0; k < kinds->size(); ++k) {
            (*side)[k] = (*side)[k] || (*kinds)[k];
        }
        break;
    }
    case Opt::MembersIndividually:
        o.membersIndividually = true;
        break;
    case Opt::Sfx:
        o.sfx = true;
        break;
    case Opt::StopOnExtractError:
        o.stopOnExtractError = true;
        break;
    case Opt::ArchiveBackend:
        // An unknown name leaves the backend as it was and reports an error.
        if (const std::optional<ArchiveBackendKind> kind = archiveBackendNamed(value)) {
            o.archiveBackend = *kind;
        } else {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": 'libarchive' or '7zip' is expected";
        }
        break;
    }
    return {};
}

} // namespace

namespace {

// Parses args[i] (and the value after it, moving i); returns the error text or empty.
std::string parseOne(const std::vector<std::string>& args,
                     size_t& i,
                     bool& optionsEnded,
                     ParsedArguments& parsed)
{
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters, so it is taken as a folder. After "--", every
    // argument is a folder, even "-r".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        parsed.options.folders.push_back(arg);
        return {};
    }
    if (arg == "--") {
        optionsEnded = true;
        return {};
    }
    if (arg[1] == '-') {
        const size_t equals = arg.find('=');
        // Without "=", the length is npos, which takes the whole rest of the argument. For
        // "--min-size=10" this gives the name "min-size"; the value "10" is taken below.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const std::string spelled = "--" + name;
        const OptionInfo* option = findLong(name);
        if (!option) {
            return "unknown option " + quoted(spelled);
        }
        if (equals != std::string::npos) {
            // "--src-archives=" is refused, while a bare "--src-archives" means all kinds.
            if (option->optionalValue && equals + 1 == arg.size()) {
                return "option " + quoted(spelled) + " needs a non-empty value after '='";
            }
            return option->takesValue || option->optionalValue
                       ? apply(*option, spelled, arg.substr(equals + 1), parsed)
                       : "option " + quoted(spelled) + " takes no value";
        }
        if (option->optionalValue) {
            // The next argument is the value only when it reads as one; a folder named like
            // a kind is written "./zip".
            if (!optionsEnded && i + 1 < args.size() && parseArchiveKinds(args[i + 1])) {
                // For "--src-archives zip,rar /a", the value is "zip,rar" and "/a" is read as a
                // folder on the next turn. For "--src-archives /a", no value is taken.
                return apply(*option, spelled, args[++i], parsed);
            }
            return apply(*option, spelled, std::string(), parsed);
        }
        if (!option->takesValue) {
            return apply(*option, spelled, std::string(), parsed);
        }
        // A value-taking option that is the last argument has nothing to take.
        if (i + 1 >= args.size()) {
            return "option " + quoted(spelled) + " needs a value";
        }
        return apply(*option, spelled, args[++i], parsed);
    }
    // Letters are applied in turn until one takes a value; that letter takes the rest of the
    // argument, or else the next argument. "-rsdir" and "-rs dir" both set recursive and the
    // source folder "dir".
    for (size_t k = 1; k < arg.size(); ++k) {
        const std::string spelled = std::string("-") + arg[k];
        const OptionInfo* option = findShort(arg[k]);
        if (!option) {
            return "unknown option " + quoted(spelled);
        }
        if (option->takesValue) {
            if (k + 1 < arg.size()) {
                return apply(*option, spelled, arg.substr(k + 1), parsed);
            }
            if (i + 1 >= args.size()) {
                return "option " + quoted(spelled) + " needs a value";
            }
            return apply(*option, spelled, args[++i], parsed);
        }
        // The first error ends the group, and later letters are not applied.
        if (std::string error = apply(*option, spelled, std::string(), parsed); !error.empty()) {
            return error;
        }
    }
    return {};
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    std::string error;
    bool optionsEnded = false;
    // Parsing goes on after an error, so that --help and --version are seen anywhere.
    for (size_t i = 0; i < args.size(); ++i) {
        // parseOne may move i past a value it consumed, so the loop's ++i then lands on the
        // argument after it.
        std::string argumentError = parseOne(args, i, optionsEnded, parsed);
        // Only the first error is kept; later ones are dropped, but their arguments are still
        // parsed.
        if (error.empty()) {
            error = std::move(argumentError);
        }
    }
    // Help and Version skip every check below, and any error already found, because the action
    // becomes UsageError only at the end of this function.
    if (parsed.action != ConsoleAction::Run) {
        return parsed;
    }
    const ConsoleOptions& o = parsed.options;
    // Positional folders mean same-options mode, while -s and -d name single sides, so the two
    // cannot be combined.
    if (error.empty() && !o.folders.empty()
        && (!o.sourceFolders.empty() || !o.destFolders.empty())) {
        error = "folder " + quoted(o.folders.front())
                + " given as an argument together with -s/-d: name every folder with -s and -d, "
                  "or all of them as arguments";
    }
    if (error.empty() && !o.searchesArchives()) {
        const std::pair<bool, const char*> needArchives[] = {
            {o.membersIndividually, "--members-individually"},
            {o.sfx, "--sfx"},
            {o.stopOnExtractError, "--stop-on-extract-error"}};
        for (const auto& [given, name] : needArchives) {
            if (given) {
                error = std::string("option '") + name
                        + "' applies only when archives are searched: add --src-archives or "
                          "--dest-archives";
                break;
            }
        }
    }
    if (error.empty() && o.unmatched && o.jsonFile.empty()) {
        error = "option '--unmatched' adds to the JSON file: add --json FILE";
    }
    // With positional folders, one archive option is enough, because prepareSettings gives the
    // single folder set the kinds of both options. With -s and -d, both sides must search
    // archives.
    if (error.empty() && o.membersIndividually && o.folders.empty()
        && (!o.sourceArchives || !o.destArchives)) {
        error = "option '--members-individually' compares members with members: it needs both "
                "--src-archives and --dest-archives";
    }
    if (!error.empty()) {
        parsed.action = ConsoleAction::UsageError;
        parsed.error = error;
    }
    return parsed;
}

std::optional<std::array<bool, 6>> parseArchiveKinds(std::string_view text)
{
    std::array<bool, 6> kinds{};
    size_t start = 0;
    // Split as in parsePriority: an empty text or a final comma gives an empty item, which matches
    // no name and makes the whole value invalid.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        const std::string_view item = trimBlanks(text.substr(start, comma - start));
        start = comma + 1;
        bool known = false;
        // ASCII case is ignored, so "ZIP,7z" sets slots 1 and 5; a name given twice just sets its
        // slot again.
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (equalsIgnoreAsciiCase(item, kArchiveKindNames[k])) {
                kinds[k] = true;
                known = true;
            }
        }
        if (!known) {
            return std::nullopt;
        }
    }
    return kinds;
}

Language
localeLanguageOf(const char* language, const char* lcAll, const char* lcMessages, const char* lang)
{
    // Only the first non-empty variable decides, and a set but empty one is skipped, so
    // LANGUAGE="" falls through to LC_ALL.
    for (const char* value : {language, lcAll, lcMessages, lang}) {
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        const std::string_view name(value);
        // The first two letters are compared without case folding, and the third must be missing
        // or not a letter: "ja_JP.UTF-8" and "ja:en" give Japanese, while "jam" and "JA" give
        // English.
        const bool japanese =
            name.size() >= 2 && name[0] == 'j' && name[1] == 'a'
            && (name.size() == 2 || asciiLower(name[2]) < 'a' || asciiLower(name[2]) > 'z');
        return japanese ? Language::Japanese : Language::English;
    }
    return Language::English;
}

Language consoleLanguage(const ConsoleOptions& options)
{
    if (options.lang) {
        return *options.lang;
    }
    return localeLanguageOf(std::getenv("LANGUAGE"),
                            std::getenv("LC_ALL"),
                            std::getenv("LC_MESSAGES"),
                            std::getenv("LANG"));
}

std::string absoluteFolder(std::string_view argument, std::string_view cwd)
{
    std::string joined;
    // An empty argument is joined to cwd as well, so it names cwd itself.
    if (argument.empty() || argument.front() != '/') {
        joined.assign(cwd);
        joined += '/';
    }
    joined += argument;
    // The result always starts and ends with "/": cwd "/home/u" and "a//./b" give "/home/u/a/b/",
    // and an empty argument with an empty cwd gives "/".
    std::string out = "/";
    size_t i = 0;
    while (i < joined.size()) {
        while (i < joined.size() && joined[i] == '/') {
            ++i;
        }
        size_t end = joined.find('/', i);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string_view component(joined.data() + i, end - i);
        // Empty components come from runs of "/" and are skipped, as is "."; ".." is copied as it
        // stands.
        if (!component.empty() && component != ".") {
            out += component;
            out += '/';
        }
        i = end;
    }
    return out;
}

namespace {

// The folders given for one side, absolute, without a trailing "/" (as the folder lists show
// them); the error names the first bad one.
std::string checkFolders(const std::vector<std::string>& arguments,
                         const std::string& cwd,
                         std::vector<std::string>& folders)
{
    // Cleared first, so the list holds only this call's folders.
    folders.clear();
    for (const std::string& argument : arguments) {
        if (argument.empty()) {
            return "an empty folder name was given";
        }
        // Only a relative path needs cwd; an absolute one is checked even when cwd is empty.
        if (argument.front() != '/' && cwd.empty()) {
            return quoted(argument) + ": the current folder is unknown, give an absolute path";
        }
        const std::string folder = absoluteFolder(argument, cwd);
        // Without the trailing "/", so that a plain file reads as one rather than as ENOTDIR.
        const std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
        struct stat st = {};
        // stat follows symbolic links, so a link to a folder passes; the reason text comes from
        // errno, such as when the path does not exist.
        if (::stat(bare.c_str(), &st) != 0) {
            return quoted(argument) + ": " + std::strerror(errno);
        }
        if (!S_ISDIR(st.st_mode)) {
            return quoted(argument) + ": not a folder";
        }
        folders.push_back(bare);
    }
    return {};
}

// Joins with ";": {"*.txt", "*.md"} gives "*.txt;*.md", and an empty list gives an empty string.
std::string joinedMasks(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) {
            text += ';';
        }
        text += item;
    }
    return text;
}

// A folder of a job built from a settings file: the run refuses folders that are not there.
std::string checkJobFolder(const std::string& folder)
{
    // No cwd is applied here, unlike checkFolders, so every relative path is refused.
    if (folder.empty() || folder.front() != '/') {
        return quoted(folder) + ": not an absolute folder path";
    }
    struct stat st = {};
    if (::stat(folder.c_str(), &st) != 0) {
        return quoted(folder) + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return quoted(folder) + ": not a folder";
    }
    return {};
}

} // namespace

Options consoleBaseOptions()
{
    Options o;
    // The desktop reset values are the base; only the folder lists and the size range are changed
    // after this.
    resetOptions(o);
    for (SideOptions& side : o.Side) {
        side.DirList.clear();
    }
    o.SizeBox1 = false;
    o.SizeMin = "0";
    // The bounds are set while the range stays off, so --min-size alone later gives a range from
    // that size up to kDefaultSizeMax.
    o.SizeMax = std::to_string(kDefaultSizeMax);
    return o;
}

std::string
prepareSettings(const ConsoleOptions& c, const std::string& cwd, ConsoleSettings& settings)
{
    // Reset first, so no missing-folder state from an earlier call survives.
    settings = ConsoleSettings{};
    Options& o = settings.values;
    if (c.settingsFile.empty()) {
        o = consoleBaseOptions();
    } else {
        struct stat st = {};
        // Only a file that does not exist gets the dedicated message; any other stat failure is
        // left to loadSettings to report.
        if (::stat(c.settingsFile.c_str(), &st) != 0 && errno == ENOENT) {
            return messageText(MessageId::kSettingsFileNotFound) + " "
                   + terminalText(c.settingsFile);
        }
        const Result<SettingsLoadReport> loaded = loadSettings(o, c.settingsFile, true);
        if (!loaded) {
            return loaded.error().message();
        }
        settings.missingTreeFolder = loaded->missingTreeFolder;
        for (int side = 0; side < 2; ++side) {
            settings.treeFolderUnnamed[side] = !loaded->treeFolderNamed[side];
        }
    }

    // Folders: positional ones search one set of folders, -s and -d one side each.
    std::vector<std::string> folders;
    if (!c.folders.empty()) {
        if (std::string error = checkFolders(c.folders, cwd, folders); !error.empty()) {
            return error;
        }
        // Positional folders go to both sides with CheckSame on. A later -s or -d would turn it
        // off, but parseArguments refuses that mix.
        o.CheckSame = true;
        for (int side = 0; side < 2; ++side) {
            o.Side[side].DirListBox = folders;
            // The command line replaces the file's folders for this side, so the file's missing or
            // unnamed tree folder no longer counts here.
            settings.missingTreeFolder[side].reset();
            settings.treeFolderUnnamed[side] = false;
        }
    }
    const std::vector<std::string>* sideArguments[2] = {&c.sourceFolders, &c.destFolders};
    // A side named with -s or -d has only its own list replaced; the other side keeps the file's
    // list.
    for (int side = 0; side < 2; ++side) {
        if (sideArguments[side]->empty()) {
            continue;
        }
        if (std::string error = checkFolders(*sideArguments[side], cwd, folders); !error.empty()) {
            return error;
        }
        o.CheckSame = false;
        o.Side[side].DirListBox = folders;
        settings.missingTreeFolder[side].reset();
        settings.treeFolderUnnamed[side] = false;
    }

    // Masks and the recursive flag go to both sides alike, and repeated --include or --exclude
    // values are joined into one mask list.
    for (SideOptions& side : o.Side) {
        if (c.recursive) {
            side.SubDirChk = true;
        }
        if (!c.include.empty()) {
            side.Fmask = joinedMasks(c.include);
        }
        if (!c.exclude.empty()) {
            side.noFmask = joinedMasks(c.exclude);
        }
    }
    // One bound switches the range on and keeps the other from the file or the base: --max-size
    // 1000 alone, with no file, gives 0 to 1000.
    if (c.minSize || c.maxSize) {
        o.SizeBox1 = true;
        if (c.minSize) {
            o.SizeMin = std::to_string(*c.minSize);
        }
        if (c.maxSize) {
            o.SizeMax = std::to_string(*c.maxSize);
        }
    }
    if (c.zero) {
        o.SizeZeroChk = true;
    }
    if (c.nameMatch) {
        // apply stores only the name or path values, so "name" turns on file-name matching alone
        // and "path" turns on both checks.
        o.FileNSameChk = *c.nameMatch != kNameMatchAny;
        o.PathNSameChk = *c.nameMatch == kNameMatchRelativePath;
    }
    if (c.hidden) {
        o.CheckHidden = true;
    }
    if (!c.priorityRules.empty()) {
        // The file's order is the base when it is a valid priority list, otherwise the default
        // order; the named rules are then put first.
        std::vector<int32_t> base = o.DelChkList;
        if (!isDeletePriorityList(base)) {
            base.assign(kDefaultDeleteRuleOrder.begin(), kDefaultDeleteRuleOrder.end());
        }
        o.DelChkList = deletePriorityNamingFirst(c.priorityRules, base);
        o.DelChkList.pop_back(); // the end mark
    }
    if (c.deleteFiles) {
        o.NoDelChk = false;
    }
    if (c.yes) {
        o.DelChk = false;
    }
    if (c.trash) {
        o.CheckTrash = true;
    }
    if (c.deleteEmptyFolders) {
        o.CheckDelDir = true;
    }
    // Archives: a side searches inside the kinds named. One set of folders searches when
    // either side asks, with the kinds of both.
    std::optional<std::array<bool, 6>> kinds[2] = {c.sourceArchives, c.destArchives};
    // CheckSame may also come from the settings file. With it on, --src-archives zip plus
    // --dest-archives rar give both sides zip and rar.
    if (o.CheckSame && (kinds[0] || kinds[1])) {
        std::array<bool, 6> both{};
        for (const auto& side : kinds) {
            // A side that was not given adds nothing to the union.
            for (size_t k = 0; side && k < both.size(); ++k) {
                both[k] = both[k] || (*side)[k];
            }
        }
        kinds[0] = kinds[1] = both;
    }
    for (int side = 0; side < 2; ++side) {
        // A side whose kinds are unset keeps its archive settings from the file.
        if (kinds[side]) {
            o.Side[side].ArcChk = true;
            o.Side[side].ArcTypeChk = *kinds[side];
        }
    }
    if (c.membersIndividually) {
        o.ArcAllChk = true;
    }
    if (c.sfx) {
        o.ArcExeChk = true;
    }
    if (c.stopOnExtractError) {
        o.ArcErrChk = false;
    }
    return {};
}

Options optionsToSave(const ConsoleSettings& settings)
{
    // Works on a copy, so the settings used for the run stay as they are.
    Options o = settings.values;
    for (int side = 0; side < 2; ++side) {
        // A side whose tree folder was missing or unnamed has its folder list cleared, as
        // consoleBaseOptions does.
        if (settings.missingTreeFolder[side] || settings.treeFolderUnnamed[side]) {
            o.Side[side].DirList.clear();
        }
    }
    return o;
}

std::string buildJob(const ConsoleOptions& options,
                     const ConsoleSettings& settings,
                     CompareJob& job,
                     RunDisplaySettings& display)
{
    // Both outputs are reset before building; on the no-readable-folder refusals, the job's folder
    // lists are still read below to name each folder.
    job = CompareJob{};
    display = RunDisplaySettings{};
    JobEnvironment environment;
    environment.logFilePath = programLogFile();
    const JobRefusal refusal = buildCompareJob(settings.values, environment, job, display);
    switch (refusal) {
    case JobRefusal::None:
        break;
    case JobRefusal::NoReadableSourceFolder:
    case JobRefusal::NoReadableDestinationFolder: {
        // Adds one line for each folder of the refused side, with checkJobFolder's reason for it.
        std::string error = jobRefusalText(refusal);
        for (const std::string& folder :
             refusal == JobRefusal::NoReadableSourceFolder ? job.sourceFolders : job.destFolders) {
            error += "\n" + checkJobFolder(folder);
        }
        return error;
    }
    case JobRefusal::SizeRangeInvalid:
        return jobRefusalText(refusal);
    case JobRefusal::NoSourceFolder:
        return jobRefusalText(refusal) + "\nname the folders to search, or source folders with -s";
    case JobRefusal::NoDestinationFolder:
        return jobRefusalText(refusal) + "\nname the destination folders with -d";
    }

    // In same-options mode the destination's folders are not searched.
    const int sides = job.sameOptions ? 1 : 2;
    const char* sideNames[2] = {"source", "destination"};
    for (int side = 0; side < sides; ++side) {
        const std::optional<std::string>& missing = settings.missingTreeFolder[side];
        // A missing or unnamed tree folder stops the run only when the side is not in list mode.
        if (missing && !settings.values.Side[side].listMode()) {
            return std::string("the ") + sideNames[side] + " folder " + quoted(*missing)
                   + " of settings file " + quoted(options.settingsFile) + " does not exist";
        }
        // Never "/" because a file left the folder out: the user names what is searched.
        if (settings.treeFolderUnnamed[side] && !settings.values.Side[side].listMode()) {
            return std::string("settings file ") + quoted(options.settingsFile) + " names no "
                   + sideNames[side] + " folder; name the folders to search"
                   + (side == 0 ? ", or source folders with -s" : " with -d");
        }
        for (const std::string& folder : side == 0 ? job.sourceFolders : job.destFolders) {
            // A folder that does not exist (a disk not mounted) is skipped by the search with a
            // log line; a path that is not absolute would be taken from the working folder.
            if (!folder.empty() && folder.front() == '/') {
                continue;
            }
            if (std::string error = checkJobFolder(folder); !error.empty()) {
                if (!options.settingsFile.empty()) {
                    error += " (named in settings file " + quoted(options.settingsFile) + ")";
                }
                return error;
            }
        }
    }
    return {};
}

bool mayAskQuestions(const CompareJob& job, const ConsoleOptions& options)
{
    const bool archives = job.searchesArchives(kSource) || job.searchesArchives(kDestination);
    // The first clause ignores --yes: a job that deletes with confirmation gives true even with
    // --yes, which answers only the empty-folder and archive questions.
    return (!job.noDelete && job.confirmDelete) || (job.deleteEmptyFolders && !options.yes)
           || (archives && !job.arcIgnoreErrors && !options.yes);
}

} // namespace vesk
