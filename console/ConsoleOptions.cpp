#include "console/ConsoleOptions.h"

#include "engine/CompareJob.h"
#include "files/DeletePriority.h"
#include "settings/AsciiText.h"
#include "settings/Normalize.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vesk {

namespace {

enum class Opt
{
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
    Help,
    Version,
    SourceArchives,
    DestArchives,
    MembersIndividually,
    Sfx,
    StopOnExtractError
};

struct OptionInfo
{
    std::string_view longName;
    char shortName;
    bool takesValue;
    Opt id;
    // The value may be left out; it is then taken after "=", or from the next argument when
    // that argument reads as one (see parseOne).
    bool optionalValue = false;
};

constexpr OptionInfo kOptions[] = {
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
    {"help", 'h', false, Opt::Help},
    {"version", 0, false, Opt::Version},
    {"src-archives", 0, false, Opt::SourceArchives, true},
    {"dest-archives", 0, false, Opt::DestArchives, true},
    {"members-individually", 0, false, Opt::MembersIndividually},
    {"sfx", 0, false, Opt::Sfx},
    {"stop-on-extract-error", 0, false, Opt::StopOnExtractError},
};

constexpr std::string_view kArchiveKindNames[6] = {"lzh", "zip", "rar", "cab", "tar", "7z"};

const OptionInfo* findLong(std::string_view name)
{
    for (const OptionInfo& option : kOptions) {
        if (option.longName == name) {
            return &option;
        }
    }
    return nullptr;
}

const OptionInfo* findShort(char name)
{
    for (const OptionInfo& option : kOptions) {
        if (option.shortName != 0 && option.shortName == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Decimal digits only, at least one, within 64 bits.
std::optional<uint64_t> parseSize(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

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
std::string parsePriority(std::string_view text, std::vector<int32_t>& priority)
{
    std::vector<int32_t> named;
    bool pairUsed[kDeleteRuleCount / 2] = {};
    size_t start = 0;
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
        const std::optional<int> rule = ParseRuleName(item);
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
        named.push_back(*rule);
    }
    std::vector<int32_t> skipped;
    priority = deletePriorityNamingFirst(named, kDefaultDeleteRuleOrder, &skipped);
    if (!skipped.empty()) {
        return "--priority: rule " + quoted(RuleIdName(skipped.front())) + " cannot be used";
    }
    return {};
}

// Applies one option; returns the error text or empty.
std::string apply(const OptionInfo& option,
                  std::string_view spelled,
                  const std::string& value,
                  ParsedArguments& parsed)
{
    ConsoleOptions& o = parsed.Options;
    const auto needsNonEmpty = [&]() -> std::string {
        return value.empty() ? "option " + quoted(spelled) + " needs a non-empty value"
                             : std::string();
    };
    switch (option.id) {
    case Opt::Source:
        o.SourceFolders.push_back(value);
        break;
    case Opt::Dest:
        o.DestFolders.push_back(value);
        break;
    case Opt::Recursive:
        o.Recursive = true;
        break;
    case Opt::Include:
        o.Include.push_back(value);
        break;
    case Opt::Exclude:
        o.Exclude.push_back(value);
        break;
    case Opt::MinSize:
    case Opt::MaxSize: {
        const std::optional<uint64_t> size = parseSize(value);
        if (!size) {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": a number of bytes (decimal digits) is expected";
        }
        (option.id == Opt::MinSize ? o.MinSize : o.MaxSize) = size;
        break;
    }
    case Opt::Zero:
        o.Zero = true;
        break;
    case Opt::NameMatch:
        if (value == "name") {
            o.NameMatch = kNameMatchFileName;
        } else if (value == "path") {
            o.NameMatch = kNameMatchRelativePath;
        } else {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": 'name' or 'path' is expected";
        }
        break;
    case Opt::Hidden:
        o.Hidden = true;
        break;
    case Opt::Priority:
        return parsePriority(value, o.DeletePriority);
    case Opt::Lang:
        if (equalsIgnoreAsciiCase(value, "en")) {
            o.Lang = Language::English;
        } else if (equalsIgnoreAsciiCase(value, "ja")) {
            o.Lang = Language::Japanese;
        } else {
            return "invalid value " + quoted(value) + " for " + quoted(spelled)
                   + ": 'en' or 'ja' is expected";
        }
        break;
    case Opt::Delete:
        o.Delete = true;
        break;
    case Opt::Yes:
        o.Yes = true;
        break;
    case Opt::Trash:
        o.Trash = true;
        break;
    case Opt::DeleteEmptyFolders:
        o.DeleteEmptyFolders = true;
        break;
    case Opt::Quiet:
        o.Quiet = true;
        break;
    case Opt::Log:
        o.LogFile = value;
        return needsNonEmpty();
    case Opt::Csv:
        o.CsvFile = value;
        return needsNonEmpty();
    case Opt::Json:
        o.JsonFile = value;
        return needsNonEmpty();
    case Opt::Help:
        if (parsed.Action == ConsoleAction::Run) {
            parsed.Action = ConsoleAction::Help;
        }
        break;
    case Opt::Version:
        if (parsed.Action == ConsoleAction::Run) {
            parsed.Action = ConsoleAction::Version;
        }
        break;
    case Opt::SourceArchives:
    case Opt::DestArchives: {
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
        auto& side = option.id == Opt::SourceArchives ? o.SourceArchives : o.DestArchives;
        if (!side) {
            side = std::array<bool, 6>{};
        }
        for (size_t k = 0; k < kinds->size(); ++k) {
            (*side)[k] = (*side)[k] || (*kinds)[k];
        }
        break;
    }
    case Opt::MembersIndividually:
        o.MembersIndividually = true;
        break;
    case Opt::Sfx:
        o.Sfx = true;
        break;
    case Opt::StopOnExtractError:
        o.StopOnExtractError = true;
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
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        parsed.Options.Folders.push_back(arg);
        return {};
    }
    if (arg == "--") {
        optionsEnded = true;
        return {};
    }
    if (arg[1] == '-') {
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const std::string spelled = "--" + name;
        const OptionInfo* option = findLong(name);
        if (!option) {
            return "unknown option " + quoted(spelled);
        }
        if (equals != std::string::npos) {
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
                return apply(*option, spelled, args[++i], parsed);
            }
            return apply(*option, spelled, std::string(), parsed);
        }
        if (!option->takesValue) {
            return apply(*option, spelled, std::string(), parsed);
        }
        if (i + 1 >= args.size()) {
            return "option " + quoted(spelled) + " needs a value";
        }
        return apply(*option, spelled, args[++i], parsed);
    }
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
        std::string argumentError = parseOne(args, i, optionsEnded, parsed);
        if (error.empty()) {
            error = std::move(argumentError);
        }
    }
    if (parsed.Action != ConsoleAction::Run) {
        return parsed;
    }
    const ConsoleOptions& o = parsed.Options;
    if (error.empty() && !o.Folders.empty()
        && (!o.SourceFolders.empty() || !o.DestFolders.empty())) {
        error = "folder " + quoted(o.Folders.front())
                + " given as an argument together with -s/-d: name every folder with -s and -d, "
                  "or all of them as arguments";
    }
    if (error.empty() && !o.searchesArchives()) {
        const std::pair<bool, const char*> needArchives[] = {
            {o.MembersIndividually, "--members-individually"},
            {o.Sfx, "--sfx"},
            {o.StopOnExtractError, "--stop-on-extract-error"}};
        for (const auto& [given, name] : needArchives) {
            if (given) {
                error = std::string("option '") + name
                        + "' applies only when archives are searched: add --src-archives or "
                          "--dest-archives";
                break;
            }
        }
    }
    if (error.empty() && o.MembersIndividually && o.Folders.empty()
        && (!o.SourceArchives || !o.DestArchives)) {
        error = "option '--members-individually' compares members with members: it needs both "
                "--src-archives and --dest-archives";
    }
    if (!error.empty()) {
        parsed.Action = ConsoleAction::UsageError;
        parsed.Error = error;
    }
    return parsed;
}

std::optional<std::array<bool, 6>> parseArchiveKinds(std::string_view text)
{
    std::array<bool, 6> kinds{};
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        const std::string_view item = trimBlanks(text.substr(start, comma - start));
        start = comma + 1;
        bool known = false;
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
    for (const char* value : {language, lcAll, lcMessages, lang}) {
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        const std::string_view name(value);
        const bool japanese =
            name.size() >= 2 && name[0] == 'j' && name[1] == 'a'
            && (name.size() == 2 || asciiLower(name[2]) < 'a' || asciiLower(name[2]) > 'z');
        return japanese ? Language::Japanese : Language::English;
    }
    return Language::English;
}

Language consoleLanguage(const ConsoleOptions& options)
{
    if (options.Lang) {
        return *options.Lang;
    }
    return localeLanguageOf(std::getenv("LANGUAGE"),
                            std::getenv("LC_ALL"),
                            std::getenv("LC_MESSAGES"),
                            std::getenv("LANG"));
}

std::string absoluteFolder(std::string_view argument, std::string_view cwd)
{
    std::string joined;
    if (argument.empty() || argument.front() != '/') {
        joined.assign(cwd);
        joined += '/';
    }
    joined += argument;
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
        if (!component.empty() && component != ".") {
            out += component;
            out += '/';
        }
        i = end;
    }
    return out;
}

namespace {

// The folders of one side as the engine takes them; the error names the first bad one.
std::string checkFolders(const std::vector<std::string>& arguments,
                         const std::string& cwd,
                         std::vector<std::string>& folders)
{
    folders.clear();
    for (const std::string& argument : arguments) {
        if (argument.empty()) {
            return "an empty folder name was given";
        }
        if (argument.front() != '/' && cwd.empty()) {
            return quoted(argument) + ": the current folder is unknown, give an absolute path";
        }
        const std::string folder = absoluteFolder(argument, cwd);
        // Without the trailing "/", so that a plain file reads as one rather than as ENOTDIR.
        const std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
        struct stat st = {};
        if (::stat(bare.c_str(), &st) != 0) {
            return quoted(argument) + ": " + std::strerror(errno);
        }
        if (!S_ISDIR(st.st_mode)) {
            return quoted(argument) + ": not a folder";
        }
        folders.push_back(folder);
    }
    return {};
}

} // namespace

std::string buildJob(const ConsoleOptions& o, const std::string& cwd, CompareJob& job)
{
    job = CompareJob{};
    const bool same = !o.Folders.empty();
    if (same) {
        if (std::string error = checkFolders(o.Folders, cwd, job.SourceFolders); !error.empty()) {
            return error;
        }
        job.DestFolders = job.SourceFolders;
    } else {
        if (o.SourceFolders.empty()) {
            return MessageText(9) + "\nname the folders to search, or source folders with -s";
        }
        if (o.DestFolders.empty()) {
            return MessageText(10) + "\nname the destination folders with -d";
        }
        if (std::string error = checkFolders(o.SourceFolders, cwd, job.SourceFolders);
            !error.empty()) {
            return error;
        }
        if (std::string error = checkFolders(o.DestFolders, cwd, job.DestFolders); !error.empty()) {
            return error;
        }
    }
    job.SameOptions = same;

    if (o.MinSize || o.MaxSize) {
        job.SizeMin = o.MinSize.value_or(0);
        job.SizeMax = o.MaxSize.value_or(kDefaultSizeMax);
        if (job.SizeMin > job.SizeMax) {
            return MessageText(7);
        }
    } else {
        job.SizeMin = o.Zero ? 0 : 1;
        job.SizeMax = kDefaultSizeMax;
    }

    job.IncludeSubfolders = {o.Recursive, o.Recursive};
    job.NoDelete = !o.Delete;
    job.ConfirmDelete = o.Delete && !o.Yes;
    job.DeleteEmptyFolders = o.DeleteEmptyFolders;
    job.UseRecycleBin = o.Trash;
    job.NameMatch = o.NameMatch;
    job.SearchAttributes = kAttrBase | (o.Hidden ? kAttrHidden : 0);
    job.DeletePriority = o.DeletePriority.empty() ? defaultDeletePriority() : o.DeletePriority;

    auto joined = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items) {
            if (!text.empty()) {
                text += ';';
            }
            text += item;
        }
        return text;
    };
    const std::string include = normalize(joined(o.Include));
    std::string exclude = normalize(joined(o.Exclude));
    if (exclude == "*;") {
        exclude.clear();
    }
    job.IncludeMask = {include, include};
    job.ExcludeMask = {exclude, exclude};
    job.FinishSound.clear();

    // Archives. One set of folders searches archives when either side asks, with the kinds of
    // both (the destination list is a copy of the source list).
    std::array<bool, 6> sourceKinds = o.SourceArchives.value_or(std::array<bool, 6>{});
    std::array<bool, 6> destKinds = o.DestArchives.value_or(std::array<bool, 6>{});
    if (same) {
        for (size_t k = 0; k < sourceKinds.size(); ++k) {
            sourceKinds[k] = sourceKinds[k] || destKinds[k];
        }
        destKinds = sourceKinds;
    }
    job.ArchiveTypes = {sourceKinds, destKinds};
    job.ArcMembersIndividually = o.MembersIndividually;
    job.ArcIncludeSfx = o.Sfx;
    job.ArcIgnoreErrors = !o.StopOnExtractError;
    return {};
}

std::string_view askingOption(const ConsoleOptions& options)
{
    if (options.Yes) {
        return {};
    }
    if (options.Delete) {
        return "--delete";
    }
    if (options.DeleteEmptyFolders) {
        return "--delete-empty-folders";
    }
    if (options.StopOnExtractError && options.searchesArchives()) {
        return "--stop-on-extract-error";
    }
    return {};
}

bool mayAskQuestions(const ConsoleOptions& options)
{
    return !askingOption(options).empty();
}

} // namespace vesk
