#include "console/ConsoleRun.h"

#include "archive/IArchiveBackend.h"
#include "console/ConsoleOptions.h"
#include "console/ConsoleUi.h"
#include "console/ResultFiles.h"
#include "console/StopSignals.h"
#include "console/Terminal.h"
#include "engine/CompareEngine.h"
#include "files/Trash.h"
#include "model/DeletePriority.h"
#include "settings/JobBuilder.h"
#include "settings/SettingsFile.h"
#include "text/Messages.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_set>

namespace vesk {

namespace {

constexpr const char* kUsageHead =
    R"(usage: vesk [OPTIONS] FOLDER...                duplicates within these folders
       vesk [OPTIONS] -s SRC... -d DEST...     destination copies of source files
       vesk -f FILE [OPTIONS]                  the run a settings file describes

Finds files whose contents are byte-for-byte identical. With folders as arguments every
folder is both source and destination (duplicates among them); with -s and -d the copies in
the destination folders of files in the source folders are found. Nothing is deleted
unless --delete is given (or a settings file says so).

Settings files (.vsk, as the desktop program VeskWin saves and opens them):
  -f, --settings FILE         start from the options of FILE; the options given here
                              override its values. Without -f, vesk starts from the values
                              under "Starting values" below, never from the desktop
                              program's auto-saved settings
      --save FILE             write the options as a settings file and exit without a run;
                              ".vsk" is appended when FILE holds no "." at all

Folders:
  -s, --source FOLDER         a source folder (repeat for more)
  -d, --dest FOLDER           a destination folder (repeat for more)
  -r, --recursive             include subfolders

Archives:
      --src-archives[=KINDS]  compare the files inside the source archives instead of the
                              archive files; KINDS: lzh,zip,rar,cab,tar,7z (default all)
      --dest-archives[=KINDS] the same for the destination archives
      --members-individually  with both: compare member by member and only list (otherwise
                              archives are compared as wholes)
      --sfx                   also open self-extracting .exe files as archives
      --stop-on-extract-error ask whether to go on when a member cannot be extracted (a No
                              stops the run; with --yes the run stops without asking);
                              otherwise such members are reported and skipped
      --archive-backend NAME  what reads the archives: libarchive (default) or 7zip (the
                              7-Zip library of Debian's p7zip-full, /usr/lib/p7zip/7z.so)

Filters (the same for both sides):
      --include MASK          file names to take, e.g. "*.jpg;*.png" (repeatable; default all)
      --exclude MASK          file names to leave out (repeatable; "*" excludes nothing)
      --min-size N            smallest file size in bytes (default 0 with a size range)
      --max-size N            largest file size in bytes (default 999999999999)
      --zero                  include empty files (ignored while a size range is in force)
      --hidden                include hidden files (names starting with ".")
      --name-match name|path  compare only files of the same name, or the same path below
                              their search folder

Deleting:
      --delete                delete the redundant copies, asking before each one
      --yes                   do not ask: delete, and remove empty folders, without asking
      --trash                 move deleted files to the trash instead of deleting them
      --delete-empty-folders  at the end, offer to remove empty destination folders
      --priority RULE,...     which copy of a pair found within the same set goes: the first
                              rule that tells the copies apart decides; named rules go on
                              top, the others keep the default order below them
)";

constexpr const char* kUsageTail =
    R"(
Starting values (without -f): the desktop program's reset values, except that no folder
is chosen and no size range is in force. So: no folder (name them as arguments or with
-s/-d), subfolders not searched, include mask *.*, no exclude mask, no size range (any
size up to 999999999999 bytes; empty files only with --zero), hidden files left out,
nothing deleted (--delete asks before each deletion, --yes does not ask), no trash, empty
folders kept, archives not searched (members that cannot be extracted are skipped), no log
file, the default delete priority.

Output:
  -q, --quiet                 print only errors (no log lines, no progress line)
      --log FILE              append the log lines to FILE (UTF-8, CR LF line ends, a
                              byte-order mark at the start of a new file)
      --csv FILE              write the identical pairs that were not deleted to FILE as
                              CSV: delete-side name, folder, keep-side name, folder and
                              keep-side modification time
      --json FILE             write the results to FILE as JSON (see below)
      --unmatched             with --json: also list the files identical to no other
      --lang en|ja            language of the messages (default: from LANGUAGE, LC_ALL,
                              LC_MESSAGES or LANG; Japanese for "ja...")
  -h, --help                  show this help and exit
      --version               show the version and exit

Source archives: a destination file found inside a source archive is deleted with
--delete. Destination archives: an archive all of whose files are found on the source is
deleted as a whole with --delete. Member by member: nothing is deleted. With folders as
arguments either archive option searches the archives of that set.

Questions (--delete, --delete-empty-folders or --stop-on-extract-error without --yes) are
answered on the terminal; such a run is refused when standard input is not a terminal. End
of input answers Cancel. Ctrl-C stops the run as the Stop button does.

Names on the terminal: in file and folder names, control characters and bytes that are not
UTF-8 are shown escaped, never raw: TAB, LF, CR and ESC as \t \n \r \e, other control
characters (U+0000-U+001F, U+007F) and bytes outside valid UTF-8 as \xHH (the byte in hex),
C1 controls (U+0080-U+009F) as \u0080-\u009f; a backslash is shown as it is. This holds for
the questions and the progress line, and for the log lines when standard output is a
terminal. Log lines sent to a file or a pipe, --log, --csv and --json keep the names' bytes
as they are (JSON escapes them by its own rules).

JSON: {"groups":[{"size":N,"files":[{"path":PATH,"status":"kept"|"listed"|"deleted"},...]},
                  ...],
       "unmatched":[PATH,...]}   (only with --unmatched)
"groups" are the sets of identical files, each once with its size in bytes: "deleted" the
copies deleted during the run, "listed" the copies that would have been deleted, "kept" the
others. A group's files are sorted by path (bytes), the groups by size, then by first path.
"unmatched" are the destination files identical to no other file (with folders as
arguments: the files in no group), listed only when the run finished. A big tree has far
more of them than of copies, so they are written only when asked for.
A file inside an archive is written as the archive's path, "/" and its path inside the
archive. File names that are not valid UTF-8 keep every byte: each byte outside valid UTF-8
is written as \udcXX (XX the byte, 80-ff).

Exit status: 0 finished; 1 a file could not be written, or a deletion that was asked for
did not happen; 2 bad arguments, a refused start, or a FILE given to -f that is not a
settings file; 130 stopped.
)";

// One line on standard error after the program's name, control characters shown escaped.
void printErrorLine(std::string_view line)
{
    const std::string shown = terminalText(line);
    std::fprintf(stderr, "vesk: %.*s\n", static_cast<int>(shown.size()), shown.data());
}

// Each line of `text` on standard error, after the program's name.
void printError(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        printErrorLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

std::string currentFolder()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
        return {};
    }
    return buffer;
}

std::string displayPath(const FileEntry& e)
{
    return e.memberPath().empty() ? e.path.str() : e.path + "/" + e.memberPath();
}

// Files identical to no other, in list order, handed to `each`. Between two sides: the
// destination entries that matched nothing and were not deleted. Within one set of folders every
// file meets itself, so there it is the files that take part in no pair.
// The paths lie all over the heap, and waiting for each to come from memory was most of the cost
// of a long list: they are asked for as they are found and handed on some steps later.
void forEachUnmatched(CompareEngine& engine,
                      const ResultGroups& groups,
                      const std::function<void(std::string_view)>& each)
{
    constexpr size_t kAhead = 16;
    // A window of the last kAhead files found: each is handed on when the one kAhead places
    // later is found. A plain file's path is read only then (its length lies with its bytes); an
    // archive member's is composed at once.
    struct Ahead
    {
        const CompactString* path = nullptr;
        std::string composed;
    };
    std::deque<Ahead> ahead;
    auto handOn = [&] {
        const Ahead& a = ahead.front();
        each(a.path ? a.path->view() : std::string_view(a.composed));
        ahead.pop_front();
    };
    auto add = [&](const FileEntry& e) {
        if (ahead.size() == kAhead) {
            handOn();
        }
        if (e.memberPath().empty()) {
            __builtin_prefetch(e.path.data());
            ahead.push_back({&e.path, {}});
        } else {
            ahead.push_back({nullptr, displayPath(e)});
        }
    };
    auto handOnAll = [&] {
        while (!ahead.empty()) {
            handOn();
        }
    };
    if (!engine.job().sameOptions) {
        for (const FileEntry& e : engine.destList().activeEntries()) {
            if (!e.matched) {
                add(e);
            }
        }
        handOnAll();
        return;
    }
    // Every folder ends in "/", so only where one folder is the start of another can two entries
    // have one path; such a file is listed once.
    const std::vector<std::string>& folders = engine.job().sourceFolders;
    bool overlap = false;
    for (size_t i = 0; i < folders.size(); ++i) {
        for (size_t j = 0; j < folders.size(); ++j) {
            overlap = overlap || (i != j && folders[j].starts_with(folders[i]));
        }
    }
    std::unordered_set<std::string> listed;
    // Every pair of a group came from the list's group of its size, so an entry is looked up
    // only when its size has a group.
    // The groups lie in key order, their entries in the order they were scanned: the first entry
    // of a group some steps ahead is asked for early too.
    const auto walk = engine.sourceList().groupsBySize();
    auto lead = walk.begin();
    // An entry spans two cache lines, and the walk reads both.
    auto askForEntry = [](const FileEntry* e) {
        __builtin_prefetch(e);
        __builtin_prefetch(reinterpret_cast<const char*>(e) + sizeof(FileEntry) - 1);
    };
    for (size_t i = 0; i < kAhead && lead != walk.end(); ++i, ++lead) {
        askForEntry(lead->first);
    }
    for (const SizeGroup& group : walk) {
        if (lead != walk.end()) {
            askForEntry(lead->first);
            ++lead;
        }
        const bool sizeHasGroup = groups.hasSize(group.size);
        for (const FileEntry& e : group.activeEntries()) {
            if (!sizeHasGroup || !groups.contains(e)) {
                if (overlap && !listed.insert(displayPath(e)).second) {
                    continue;
                }
                add(e);
            }
        }
    }
    handOnAll();
}

} // namespace

std::string usageText()
{
    std::string text = kUsageHead;
    text += "                              rules:";
    for (int rule = 0; rule < kDeleteRuleCount; ++rule) {
        text += rule % 4 == 0 ? "\n                                " : " ";
        text += ruleIdName(rule);
    }
    text += "\n                              default:";
    for (int32_t rule : kDefaultDeleteRuleOrder) {
        text += " ";
        text += ruleIdName(rule);
    }
    text += "\n";
    text += kUsageTail;
    return text;
}

int runConsole(const std::vector<std::string>& args)
{
    const ParsedArguments parsed = parseArguments(args);
    const ConsoleOptions& options = parsed.options;
    setCurrentLanguage(consoleLanguage(options));
    switch (parsed.action) {
    case ConsoleAction::Help:
        std::fputs(usageText().c_str(), stdout);
        return kExitFinished;
    case ConsoleAction::Version:
        std::printf("vesk %s\n", VESK_VERSION);
        return kExitFinished;
    case ConsoleAction::UsageError:
        printError(parsed.error);
        std::fputs("Try 'vesk --help' for more information.\n", stderr);
        return kExitRefused;
    case ConsoleAction::Run:
        break;
    }

    const std::string cwd = currentFolder();
    ConsoleSettings settings;
    if (const std::string error = prepareSettings(options, cwd, settings); !error.empty()) {
        printError(error);
        return kExitRefused;
    }
    if (!options.saveFile.empty()) {
        const std::string path = withSettingsExtension(options.saveFile);
        if (const Status saved = saveSettings(optionsToSave(settings), path); !saved) {
            printError(messageText(MessageId::kFileWriteFailed) + " " + saved.error().message());
            return kExitFailure;
        }
        return kExitFinished;
    }

    auto engine = std::make_unique<CompareEngine>();
    RunDisplaySettings display;
    if (const std::string error = buildJob(options, settings, engine->job(), display);
        !error.empty()) {
        printError(error);
        return kExitRefused;
    }
    // A settings file with "Write a log file" on writes VeskWin.log beside the program's own
    // settings file (its folder made when missing), unless --log names a file.
    const std::string logFile = options.logFile.empty() ? display.logFilePath : options.logFile;
    if (options.logFile.empty() && !logFile.empty()) {
        std::error_code ignored; // a folder that cannot be made fails the check below
        std::filesystem::create_directories(std::filesystem::path(logFile).parent_path(), ignored);
    }
    if (!engine->allocateCompareBuffer(CompareEngine::kCompareBufferSize)) {
        printError(messageText(MessageId::kCompareBufferFailed));
        return kExitFailure;
    }
    const bool inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    if (mayAskQuestions(engine->job(), options) && !inputIsTerminal) {
        const std::string asking = options.deleteFiles          ? "--delete"
                                   : options.deleteEmptyFolders ? "--delete-empty-folders"
                                   : options.stopOnExtractError ? "--stop-on-extract-error"
                                                                : "the settings file";
        printError(asking
                   + " asks on the terminal before it acts, but standard input is not a "
                     "terminal; add --yes to go ahead without asking");
        return kExitRefused;
    }
    // A run that would read archives without the archive library stops before it starts.
    useArchiveBackend(options.archiveBackend);
    if (engine->job().searchesArchives(kSource) || engine->job().searchesArchives(kDestination)) {
        if (!archiveBackend().isLoaded()) {
            printError("archives cannot be read: " + archiveBackend().loadError());
            return kExitRefused;
        }
    }
    // A run that would move files to a trash it cannot reach stops before it starts.
    if (!engine->job().noDelete && engine->job().useTrash) {
        if (const Status trash = trashAvailable(); !trash) {
            printError(trash.error().message());
            return kExitRefused;
        }
    }
    // Files that cannot be written stop the program before anything is deleted.
    const std::pair<const std::string*, MessageId> outputs[] = {
        {&logFile, MessageId::kLogWriteFailed},
        {&options.csvFile, MessageId::kFileWriteFailed},
        {&options.jsonFile, MessageId::kFileWriteFailed}};
    for (const auto& [path, message] : outputs) {
        if (path->empty()) {
            continue;
        }
        if (const Status writable = checkWritable(*path); !writable) {
            printError(messageText(message) + " " + writable.error().message());
            return kExitFailure;
        }
    }

    installStopSignals();
    ConsoleUiSettings uiSettings;
    uiSettings.quiet = options.quiet;
    uiSettings.showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    uiSettings.inputIsTerminal = inputIsTerminal;
    uiSettings.answerYes = options.yes;
    uiSettings.stopOnExtractError = options.stopOnExtractError && options.yes;
    uiSettings.logFile = logFile;
    uiSettings.csvFile = options.csvFile;
    uiSettings.groups = !options.jsonFile.empty();
    uiSettings.holdPairs =
        !engine->job().searchesArchives(kSource) && engine->job().searchesArchives(kDestination);
    ConsoleUi ui(*engine, uiSettings);
    ui.run();

    const bool stopped = engine->phase() == kPhaseStopped;
    bool failed = ui.failed();
    // Deletions that were asked for and did not happen make the run a failure, each said again
    // on standard error (the log lines went to standard output, or nowhere with --quiet).
    if (const uint64_t notDeleted = engine->notDeletedCount(); notDeleted > 0) {
        for (const std::string& line : engine->notDeletedLines()) {
            printErrorLine(line); // one line, whatever the names in it hold
        }
        if (notDeleted > engine->notDeletedLines().size()) {
            printError("... and " + std::to_string(notDeleted - engine->notDeletedLines().size())
                       + " more files not deleted");
        }
        failed = true;
    }
    if (!options.jsonFile.empty()) {
        // Asked for, the unmatched files are listed when the run finished; a stopped run's list
        // stays empty, its matching being incomplete.
        UnmatchedFiles unmatched;
        if (options.unmatched) {
            unmatched = [&](const std::function<void(std::string_view)>& each) {
                if (!stopped) {
                    forEachUnmatched(*engine, ui.groups(), each);
                }
            };
        }
        if (const Status written = writeJson(options.jsonFile, ui.groups(), unmatched); !written) {
            printError(messageText(MessageId::kFileWriteFailed) + " " + written.error().message());
            failed = true;
        }
    }
    engine->releaseResults();
    if (failed) {
        return kExitFailure;
    }
    return stopped ? kExitStopped : kExitFinished;
}

} // namespace vesk
