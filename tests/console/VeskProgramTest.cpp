// Runs the built `vesk` program on small trees and checks its exit code and outputs.

#include "console/ConsoleOptions.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"
#include "tests/console/RunVesk.h"
#include "tests/support/TempTree.h"
#include "tests/support/Undeletable.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

namespace vesk::test {
namespace {

// The three bytes the program writes at the very start of its UTF-8 output files; the log, CSV and
// settings tests check that a file opens with them, and the log test also checks that they appear
// only once.
const std::string kBom = "\xEF\xBB\xBF";

// Plain substring test that the assertions below use on the captured stdout, stderr and file text.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The JSON of a run that found no identical pair.
std::string unmatchedJson(const std::vector<std::string>& paths)
{
    // Builds the exact text the JSON writer is expected to produce when no group exists, for
    // example {"a","b"} gives {"groups":[],"unmatched":["a","b"]} and a newline. An empty vector
    // gives an empty list. The paths are pasted in unescaped, so callers pass them already escaped
    // as JSON would write them.
    std::string out = "{\"groups\":[],\"unmatched\":[";
    for (size_t i = 0; i < paths.size(); ++i) {
        out += (i == 0 ? "\"" : ",\"") + paths[i] + "\"";
    }
    return out + "]}\n";
}

// One command line the program must refuse, with a piece of text its error output has to contain.
struct RefusalCase
{
    std::string name;
    std::vector<std::string> args; // "@" is replaced by the tree's folder, "%" by a plain file
    std::string expectedInError;
};

// Each case runs the program once and must end with exit code 2, an error that names the offending
// argument or states the problem, and nothing at all on standard output.
TEST(VeskProgramTest, RefusesBadArgumentsNamingThem)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const std::string folder = tree.dir("data");
    const std::string file = tree.path("data/a.txt");
    // The last two cases refuse --delete and --delete-empty-folders because their questions have
    // no terminal to be answered on. The "Japanese" case expects the Japanese message even though
    // "--lang en" is put in front of every case, so a later --lang overrides an earlier one.
    const RefusalCase cases[] = {
        {"unknown option", {"--bogus", "@"}, "'--bogus'"},
        {"unknown short option", {"-x", "@"}, "'-x'"},
        {"option without its value", {"@", "--include"}, "'--include'"},
        {"flag given a value", {"--hidden=1", "@"}, "'--hidden'"},
        {"bad size", {"--min-size", "12k", "@"}, "'--min-size'"},
        {"negative size", {"--max-size", "-1", "@"}, "'--max-size'"},
        {"bad name match", {"--name-match", "both", "@"}, "'--name-match'"},
        {"bad language", {"--lang", "de", "@"}, "'--lang'"},
        {"unknown rule", {"--priority", "dtNewDate,dtNope", "@"}, "'dtNope'"},
        {"conflicting rules", {"--priority", "dtOldDate,dtNewDate", "@"}, "'dtNewDate'"},
        {"both folder forms", {"-s", "@", "-d", "@", "@"}, "-s/-d"},
        {"unmatched files without a JSON file", {"--unmatched", "@"}, "'--unmatched'"},
        {"missing folder", {"@missing"}, "missing'"},
        {"file as folder", {"%"}, "not a folder"},
        {"no folder", {"-r"}, "My Computer cannot be used as the source folder."},
        {"source without destination",
         {"-s", "@"},
         "My Computer cannot be used as the destination folder."},
        {"destination without source",
         {"-d", "@"},
         "My Computer cannot be used as the source folder."},
        {"invalid size range",
         {"--min-size", "200", "--max-size", "100", "@"},
         "The file size range is invalid."},
        {"invalid size range in Japanese",
         {"--lang", "ja", "--min-size", "1000000000000", "@"},
         "ﾌｧｲﾙｻｲｽﾞの範囲の指定が変ですぅ"},
        {"questions without a terminal", {"--delete", "@"}, "--delete"},
        {"folder question without a terminal",
         {"--delete-empty-folders", "@"},
         "--delete-empty-folders"},
    };
    for (const RefusalCase& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            // "@missing" becomes the tree's data folder with "missing" appended, a path that does
            // not exist; a bare "@" is the data folder itself.
            if (!a.empty() && a[0] == '@') {
                args.push_back(folder + a.substr(1));
            } else if (a == "%") {
                args.push_back(file);
            } else {
                args.push_back(a);
            }
        }
        // Prepended so that every message comes out in English whatever locale the test runs
        // under.
        args.insert(args.begin(), {"--lang", "en"});
        const VeskResult r = runVesk(args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_TRUE(contains(r.err, c.expectedInError)) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// With --yes no question is asked, so the refusal of --delete without a terminal does not apply.
// The lone file has no identical partner, so nothing is deleted and it keeps its content.
TEST(VeskProgramTest, DeletingWithYesNeedsNoTerminal)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const VeskResult r =
        runVesk({"--lang", "en", "--delete", "--yes", "--delete-empty-folders", tree.dir("data")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(tree.path("data/a.txt")), "a");
}

TEST(VeskProgramTest, LogsTheRunOnStandardOutput)
{
    TempTree tree;
    // Only a.txt and b.txt are counted: without -r the file in sub/ is not scanned.
    tree.file("data/a.txt", "a").file("data/b.txt", "bb").file("data/sub/c.txt", "ccc");
    VeskRun run;
    // A relative folder with doubled slashes and "." is taken below the current folder.
    run.args = {"--lang", "en", "data//./"};
    run.cwd = tree.root();
    const VeskResult r = runVesk(run);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, ""); // standard error is no terminal: no progress line
    const std::vector<std::string> lines = linesOf(r.out);
    // Ten lines in all: start, the two folder headings each with the one folder, the search and
    // count lines, then the finish line and the elapsed time. A single folder is listed as both
    // source and destination, normalised to tree root + "data/".
    ASSERT_EQ(lines.size(), 10u) << r.out;
    const std::regex dateTime(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Started \(.*\))")));
    EXPECT_TRUE(std::regex_search(lines[0], dateTime));
    EXPECT_EQ(lines[1], "[Source folders]");
    EXPECT_EQ(lines[2], tree.root() + "data/");
    EXPECT_EQ(lines[3], "[Destination folders]");
    EXPECT_EQ(lines[4], tree.root() + "data/");
    EXPECT_EQ(lines[5], "Starting search.");
    EXPECT_EQ(lines[6], "Found 2 source files.");
    EXPECT_EQ(lines[7], "Found 2 destination files.");
    EXPECT_TRUE(std::regex_match(lines[8], std::regex(R"(Finished \(.*\))")));
    EXPECT_TRUE(std::regex_match(lines[9], std::regex(R"(Elapsed time: \d\d:\d\d:\d\d)")));
}

// Far more pair lines than one write takes: every one arrives, whole, before the run's end.
TEST(VeskProgramTest, LongLogsArriveWhole)
{
    TempTree tree;
    // Every file has the same content, so each pair of the 80 is identical: 80 * 79 / 2 = 3160
    // pair lines.
    constexpr int kFiles = 80; // 3,160 pairs, about 300 KB of lines
    for (int i = 0; i < kFiles; ++i) {
        tree.file("data/a-rather-long-name-for-a-copy-" + std::to_string(i) + ".txt", "same");
    }
    const VeskResult r = runVesk({"--lang", "en", tree.dir("data")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    const std::regex pairLine(R"re("[^"]+\.txt" and "[^"]+\.txt" are identical\.)re");
    size_t pairs = 0;
    size_t lastPair = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (std::regex_match(lines[i], pairLine)) {
            ++pairs;
            lastPair = i;
        }
    }
    // Each pair line must match the pattern on its own, so a line cut or merged at a write
    // boundary would lower this count.
    EXPECT_EQ(pairs, size_t{kFiles * (kFiles - 1) / 2});
    ASSERT_GE(lines.size(), 2u);
    // The last pair line is followed directly by exactly two lines: "Finished (...)" at size - 2
    // and the elapsed time at size - 1. So no pair line shows up after the run's end.
    EXPECT_EQ(lastPair + 3, lines.size());
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], std::regex(R"(Finished \(.*\))")));
}

TEST(VeskProgramTest, SourceAndDestinationFoldersAreListedInOrder)
{
    TempTree tree;
    tree.file("s1/a", "a").file("s2/b", "b").file("d/c", "c");
    // Covers the three ways of giving a folder: "-s PATH", "--source=PATH" and "-d" with the path
    // glued on. Both source folders must be listed in the order given.
    const VeskResult r = runVesk(
        {"--lang", "en", "-s", tree.dir("s1"), "--source=" + tree.dir("s2"), "-d" + tree.dir("d")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 9),
              (std::vector<std::string>{"[Source folders]",
                                        tree.dir("s1"),
                                        tree.dir("s2"),
                                        "[Destination folders]",
                                        tree.dir("d"),
                                        "Starting search.",
                                        "Found 2 source files.",
                                        "Found 1 destination files."}));
}

TEST(VeskProgramTest, LanguageFollowsTheLocaleUnlessGiven)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    struct Case
    {
        std::vector<std::string> env;
        std::vector<std::string> args;
        std::string expected;
    };
    // Each case starts with these three variables set empty, so the caller's own environment
    // cannot choose the language. The case then adds its own variables.
    const std::vector<std::string> none = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
    // Order of precedence shown here: LC_ALL=C beats LANG, a LANGUAGE list beats LANG=C, and
    // --lang beats every variable.
    const Case cases[] = {
        {{"LANG=ja_JP.UTF-8"}, {}, "検索開始します。"},
        {{"LANG=en_US.UTF-8"}, {}, "Starting search."},
        {{"LC_ALL=C", "LANG=ja_JP.UTF-8"}, {}, "Starting search."},
        {{"LANGUAGE=ja:en", "LANG=C"}, {}, "検索開始します。"},
        {{"LANG=ja_JP.UTF-8"}, {"--lang", "en"}, "Starting search."},
        {{"LANG=C"}, {"--lang", "ja"}, "検索開始します。"},
    };
    for (const Case& c : cases) {
        VeskRun run;
        run.env = none;
        run.env.insert(run.env.end(), c.env.begin(), c.env.end());
        run.args = c.args;
        run.args.push_back(tree.dir("data"));
        const VeskResult r = runVesk(run);
        EXPECT_EQ(r.exitCode, 0);
        // On failure the last variable of the case is printed, which names the case.
        EXPECT_TRUE(contains(r.out, c.expected)) << c.env.back() << "\n" << r.out;
    }
}

TEST(VeskProgramTest, QuietPrintsNothing)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    // No --lang is given: with -q the output is empty in any language.
    const VeskResult r = runVesk({"-q", tree.dir("data")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(VeskProgramTest, LogFileStartsWithBomAndGrowsRunByRun)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const std::string log = tree.path("run.log");
    // The first run is quiet yet still writes its log. The second run prints and appends to the
    // same file.
    const VeskResult first = runVesk({"--lang", "en", "-q", "--log", log, tree.dir("data")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const VeskResult second = runVesk({"--lang", "en", "--log", log, tree.dir("data")});
    ASSERT_EQ(second.exitCode, 0) << second.err;

    const std::string text = readFile(log);
    ASSERT_EQ(text.substr(0, 3), kBom);
    // Appending the second run must not write the leading bytes again.
    EXPECT_EQ(text.find(kBom, 3), std::string::npos);
    // The file holds both runs' lines, each ended by CR LF, exactly as printed.
    std::string expected;
    for (const std::string& line : linesOf(second.out)) {
        expected += line + "\r\n";
    }
    // Each run's log is its printed lines, each ended by CR LF. So the file is 3 bytes plus twice
    // the CR LF text of the second run's output; this holds only if the quiet run logged the same
    // lines.
    ASSERT_EQ(text.size(), 3 + 2 * expected.size()) << text;
    const std::string secondRun = text.substr(3 + expected.size());
    // Times may differ between the runs; the lines without them must be the same.
    const std::regex time(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d|\d\d:\d\d:\d\d)");
    EXPECT_EQ(std::regex_replace(secondRun, time, "T"), std::regex_replace(expected, time, "T"));
    EXPECT_EQ(std::regex_replace(text.substr(3, expected.size()), time, "T"),
              std::regex_replace(expected, time, "T"));
}

TEST(VeskProgramTest, WritesCsvAndJson)
{
    TempTree tree;
    // Sizes differ, so no pair is identical and the list order is the size order.
    tree.file("data/say \"hi\".txt", "1")
        .file("data/bad\xFF.bin", "22")
        .file("data/日本.txt", "333")
        .file("data/back\\slash", "4444");
    const std::string data = tree.dir("data");
    const std::string csv = tree.path("pairs.csv");
    const std::string json = tree.path("result.json");
    const VeskResult r = runVesk({"-q", "--csv", csv, "--json", json, "--unmatched", data});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No pair is identical, so the CSV holds nothing after its leading bytes, not even a header.
    EXPECT_EQ(readFile(csv), kBom);
    EXPECT_EQ(readFile(json),
              unmatchedJson({data + "say \\\"hi\\\".txt",
                             data + "bad\\udcff.bin",
                             data + "日本.txt",
                             data + "back\\\\slash"}));
    // Not asked for, the files identical to no other are left out.
    ASSERT_EQ(runVesk({"-q", "--json", json, data}).exitCode, 0);
    // Without --unmatched the "unmatched" key is missing altogether, not written as an empty list.
    EXPECT_EQ(readFile(json), "{\"groups\":[]}\n");
}

TEST(VeskProgramTest, JsonNamesAFileUnderTwoFoldersOnce)
{
    // The second folder lies inside the first, so its files are listed twice; a group member
    // and an unmatched file each appear once in the results, whichever folder they came from.
    TempTree tree;
    tree.file("data/d.txt", "same").file("data/sub/c.txt", "same").file("data/sub/u.txt", "u");
    const std::string data = tree.dir("data");
    const std::string json = tree.path("result.json");
    // Both orders of the two folders are tried, the outer folder first and then the inner one,
    // with the same expected result.
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{data, data + "sub/"}, {data + "sub/", data}}) {
        std::vector<std::string> args = {"-r", "-q", "--json", json, "--unmatched"};
        args.insert(args.end(), folders.begin(), folders.end());
        const VeskResult r = runVesk(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string text = readFile(json);
        // d.txt and sub/c.txt share their content and form a group. Each path is searched for once
        // in the text.
        EXPECT_NE(text.find("\"path\":\"" + data + "d.txt\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"path\":\"" + data + "sub/c.txt\""), std::string::npos) << text;
        // Everything from the "unmatched" key to the end must be exactly one entry, u.txt. Listing
        // it once per folder would add a second entry.
        EXPECT_EQ(text.substr(text.find("\"unmatched\"")),
                  "\"unmatched\":[\"" + data + "sub/u.txt\"]}\n")
            << text;
    }
}

// Filter options and the unmatched files they must leave. Every file has a different size, so the
// expected order is fixed.
struct FilterCase
{
    std::vector<std::string> args;
    std::vector<std::string> unmatched; // relative to the folder, in size order
};

TEST(VeskProgramTest, FilterOptionsReachTheScan)
{
    TempTree tree;
    // The sizes run from 0 to 5 bytes in the order listed. By default the empty file, the hidden
    // file and the one in sub/ are left out, which the first case shows.
    tree.file("data/e.txt", "")
        .file("data/a.txt", "1")
        .file("data/b.jpg", "22")
        .file("data/.h.txt", "333")
        .file("data/sub/c.txt", "4444")
        .file("data/big.txt", "55555");
    const std::string data = tree.dir("data");
    // Several --include masks add up (the jpg or a name starting with a). The "*.TXT" exclude also
    // removes the lower-case .txt files, so masks ignore case. A lone "*" exclude is expected to
    // give the same list as no filter.
    const FilterCase cases[] = {
        {{}, {"a.txt", "b.jpg", "big.txt"}},
        {{"-r"}, {"a.txt", "b.jpg", "sub/c.txt", "big.txt"}},
        {{"--hidden"}, {"a.txt", "b.jpg", ".h.txt", "big.txt"}},
        {{"--zero"}, {"e.txt", "a.txt", "b.jpg", "big.txt"}},
        {{"--include", "*.txt"}, {"a.txt", "big.txt"}},
        {{"--include", "*.jpg", "--include", "a*"}, {"a.txt", "b.jpg"}},
        {{"--exclude", "*.TXT"}, {"b.jpg"}},
        {{"--exclude", "*"}, {"a.txt", "b.jpg", "big.txt"}},
        {{"--min-size", "2", "--max-size", "4", "-r", "--hidden"},
         {"b.jpg", ".h.txt", "sub/c.txt"}},
        // A size range starts at 0 unless given, and --zero changes nothing then.
        {{"--max-size", "2"}, {"e.txt", "a.txt", "b.jpg"}},
        {{"--min-size", "1", "--zero", "--max-size", "2"}, {"a.txt", "b.jpg"}},
    };
    for (const FilterCase& c : cases) {
        const std::string json = tree.path("result.json");
        std::vector<std::string> args = c.args;
        // The tree's own result.json is written at the tree root, outside the scanned data folder,
        // so it never enters the scan.
        args.insert(args.end(), {"-q", "--json", json, "--unmatched", data});
        const VeskResult r = runVesk(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> expected;
        for (const std::string& rel : c.unmatched) {
            expected.push_back(data + rel);
        }
        EXPECT_EQ(readFile(json), unmatchedJson(expected)) << ::testing::PrintToString(c.args);
    }
}

// More unmatched files than the writer reads ahead, with one set of folders and with two sides:
// every file once, in size order (the reverse of the names' order here).
TEST(VeskProgramTest, LongUnmatchedListsKeepTheirOrder)
{
    TempTree tree;
    std::vector<std::string> sources;
    std::vector<std::string> dests;
    // Forty is chosen to be more unmatched files than the writer reads ahead, as the comment above
    // says.
    for (int i = 0; i < 40; ++i) {
        // f100 holds 1 byte, f99 2, ... f61 40.
        const std::string name = "f" + std::to_string(100 - i);
        // Source and destination copies of a name have the same size but different letters, so no
        // pair is ever identical.
        tree.file("s/" + name, std::string(static_cast<size_t>(i + 1), 's'));
        tree.file("d/" + name, std::string(static_cast<size_t>(i + 1), 'd'));
        sources.push_back(tree.dir("s") + name);
        dests.push_back(tree.dir("d") + name);
    }
    const std::string json = tree.path("result.json");
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> unmatched;
    } cases[] = {
        {{tree.dir("s")}, sources},
        {{"-s", tree.dir("s"), "-d", tree.dir("d")}, dests},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-q", "--json", json, "--unmatched"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VeskResult r = runVesk(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(json), unmatchedJson(c.unmatched)) << ::testing::PrintToString(c.args);
    }
}

TEST(VeskProgramTest, OutputFileThatCannotBeWrittenFails)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    // The parent folder "missing" does not exist, so opening the output file fails.
    const std::string missing = tree.path("missing/out");
    struct Case
    {
        std::string option;
        std::string message;
    };
    const Case cases[] = {{"--log", "Failed to write the log file."},
                          {"--csv", "Failed to write the file."},
                          {"--json", "Failed to write the file."}};
    for (const Case& c : cases) {
        const VeskResult r = runVesk({"--lang", "en", c.option, missing, tree.dir("data")});
        // A file that cannot be opened gives exit code 1, not the 2 of a refused argument. The
        // error carries the system's reason after the path.
        EXPECT_EQ(r.exitCode, 1) << c.option;
        EXPECT_TRUE(contains(r.err, c.message + " " + missing + ": No such file or directory"))
            << c.option << ": " << r.err;
        // Refused before the run began.
        EXPECT_FALSE(contains(r.out, "Started")) << c.option;
    }
}

// /dev/full opens but takes no data, so the writes fail once the run is under way.
TEST(VeskProgramTest, WriteFailureWhileRunningEndsWithFailure)
{
    // Skipped, not failed, on systems without a writable /dev/full.
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempTree tree;
    tree.file("data/a.txt", "a");
    struct Case
    {
        std::string option;
        std::string message;
    };
    const Case cases[] = {{"--log", "Failed to write the log file."},
                          {"--csv", "Failed to write the file."},
                          {"--json", "Failed to write the file."}};
    for (const Case& c : cases) {
        const VeskResult r = runVesk({"--lang", "en", c.option, "/dev/full", tree.dir("data")});
        EXPECT_EQ(r.exitCode, 1) << c.option;
        EXPECT_TRUE(contains(r.err, c.message + " /dev/full: No space left on device"))
            << c.option << ": " << r.err;
        EXPECT_TRUE(contains(r.out, "Started")) << c.option;
    }
}

// The signals are pending, blocked, when the program starts; it installs its handler and
// unblocks them before the worker starts, so the stop request reaches the run whatever the
// timing, the same path a Ctrl-C during a long scan takes. A scan that ignored the request
// would report its count of the 2000 files.
TEST(VeskProgramTest, StopSignalEndsTheRunAsStopped)
{
    TempTree tree;
    // 2000 files spread over 20 subfolders make the scan long enough that a stop has to cut it
    // short.
    for (int i = 0; i < 2000; ++i) {
        tree.file("data/d" + std::to_string(i % 20) + "/f" + std::to_string(i), "x");
    }
    const std::vector<std::vector<int>> signalSets = {{SIGINT}, {SIGTERM}, {SIGINT, SIGTERM}};
    for (const std::vector<int>& signals : signalSets) {
        const std::string json = tree.path("stopped.json");
        VeskRun run;
        run.args = {"--lang", "en", "-r", "--json", json, "--unmatched", tree.dir("data")};
        // Each set is delivered as pending signals before start-up: SIGINT alone, SIGTERM alone,
        // and both together.
        run.pendingSignals = signals;
        const VeskResult r = runVesk(run);
        // No terminating signal means the program caught the signal and exited on its own, with
        // 130.
        EXPECT_EQ(r.termSignal, 0);
        EXPECT_EQ(r.exitCode, 130) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "\nStopped (")) << r.out;
        EXPECT_FALSE(contains(r.out, "Found ")) << r.out;
        EXPECT_FALSE(contains(r.out, "Finished")) << r.out;
        // A stopped run lists no unmatched files: its matching is incomplete.
        EXPECT_EQ(readFile(json), unmatchedJson({}));
    }
}

TEST(VeskProgramTest, ProgressLineOnlyOnATerminal)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    VeskRun run;
    run.args = {"--lang", "en", tree.dir("data")};
    // Only standard error is put on a terminal; the progress line is drawn there.
    run.stderrOnTerminal = true;
    const VeskResult onTerminal = runVesk(run);
    ASSERT_EQ(onTerminal.exitCode, 0);
    // Carriage return followed by the terminal's erase-to-end-of-line sequence redraws the
    // progress line in place.
    EXPECT_TRUE(contains(onTerminal.err, "\r\033[K")) << onTerminal.err;
    // The line is cleared at the end.
    EXPECT_EQ(onTerminal.err.substr(onTerminal.err.rfind('\r')), "\r\033[K");

    // -q is put first and the rest of the arguments are kept; it must remove the progress line as
    // well.
    run.args.insert(run.args.begin(), "-q");
    const VeskResult quiet = runVesk(run);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST(VeskProgramTest, HelpListsEveryOption)
{
    const VeskResult r = runVesk({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"-f, --settings", "--save",          "-s, --source",
                               "-d, --dest",     "-r, --recursive", "--include",
                               "--exclude",      "--min-size",      "--max-size",
                               "--zero",         "--name-match",    "--hidden",
                               "--priority",     "--lang",          "--delete ",
                               "--yes",          "--trash",         "--delete-empty-folders",
                               "-q, --quiet",    "--log",           "--csv",
                               "--json",         "-h, --help",      "--version",
                               "dtSmallRePath",  "\\udcXX"}) {
        EXPECT_TRUE(contains(r.out, option)) << option;
    }
    // --version is honoured even after an unknown option, exits 0 and prints only the program name
    // and the build's version.
    const VeskResult version = runVesk({"--bogus", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("vesk ") + VESK_VERSION + "\n");
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

// Exists, in any form, as checked by access with F_OK; no read or write permission is needed.
bool fileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

TEST(VeskProgramTest, DeletesDestinationCopiesAndReportsThemInJson)
{
    TempTree tree;
    // b.txt in the destination matches a.txt in the source; c.txt matches nothing.
    tree.file("src/a.txt", "same").file("dst/b.txt", "same").file("dst/c.txt", "other");
    const std::string json = tree.path("out.json");
    const VeskResult r = runVesk({"--lang",
                                  "en",
                                  "--delete",
                                  "--yes",
                                  "--json",
                                  json,
                                  "--unmatched",
                                  "-s",
                                  tree.dir("src"),
                                  "-d",
                                  tree.dir("dst")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the destination copy is deleted, and the source copy stays.
    EXPECT_TRUE(contains(r.out, "Deleted \"" + tree.path("dst/b.txt") + "\"."));
    EXPECT_FALSE(fileExists(tree.path("dst/b.txt")));
    EXPECT_TRUE(fileExists(tree.path("src/a.txt")));
    // One group of size 4, the length of "same", with each member's status, and c.txt as the only
    // unmatched file.
    EXPECT_EQ(readFile(json),
              "{\"groups\":[{\"size\":4,\"files\":[{\"path\":\"" + tree.path("dst/b.txt")
                  + "\",\"status\":\"deleted\"},{\"path\":\"" + tree.path("src/a.txt")
                  + "\",\"status\":\"kept\"}]}],\"unmatched\":[\"" + tree.path("dst/c.txt")
                  + "\"]}\n");
}

TEST(VeskProgramTest, QuestionsAreAnsweredOnTheTerminal)
{
    struct Case
    {
        std::string typed;
        bool deleted;
        int exitCode;
    };
    // "y" deletes and "n" keeps, both with exit 0. "c" or end of input cancels the run, which
    // exits with 130 as a stopped run does.
    const Case cases[] = {
        {"y\n", true, 0},
        {"n\n", false, 0},
        {"maybe\ny\n", true, 0}, // a bad answer is asked again
        {"c\n", false, 130},
        {"\x04", false, 130}, // end of input (Ctrl-D) cancels
    };
    // Each case gets a fresh tree, since a case that deletes would leave nothing for the next one.
    for (const Case& c : cases) {
        TempTree tree;
        tree.file("src/a", "same").file("dst/b", "same");
        VeskRun run;
        run.args = {"--lang", "en", "--delete", "-s", tree.dir("src"), "-d", tree.dir("dst")};
        // Standard input is a terminal fed with the typed text, so the question is asked and read
        // back.
        run.stdinOnTerminal = true;
        run.terminalInput = c.typed;
        const VeskResult r = runVesk(run);
        EXPECT_EQ(r.exitCode, c.exitCode) << "typed '" << c.typed << "': " << r.err;
        EXPECT_EQ(!fileExists(tree.path("dst/b")), c.deleted) << "typed '" << c.typed << "'";
        EXPECT_TRUE(fileExists(tree.path("src/a")));
    }
}

TEST(VeskProgramTest, MirrorPairAsksWhichCopyToDelete)
{
    struct Case
    {
        std::string typed;
        bool olderKept;
        bool newerKept;
    };
    // The rules keep the older copy as copy 1; the choices delete copy 1, delete copy 2, keep
    // both or cancel.
    for (const Case& c :
         {Case{"2\n", true, false}, Case{"1\n", false, true}, Case{"k\n", true, true}}) {
        TempTree tree;
        // Both files share their content. The times are given in seconds since the epoch, so "old"
        // is the older copy by 100000000 seconds.
        tree.file("d/old", "same").setMtime("d/old", 1000000000);
        tree.file("d/new", "same").setMtime("d/new", 1100000000);
        VeskRun run;
        // A single folder serves as both source and destination, so the pair is found within one
        // folder.
        run.args = {"--lang", "en", "--delete", tree.dir("d")};
        run.stdinOnTerminal = true;
        run.terminalInput = c.typed;
        const VeskResult r = runVesk(run);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fileExists(tree.path("d/old")), c.olderKept) << "typed " << c.typed;
        EXPECT_EQ(fileExists(tree.path("d/new")), c.newerKept) << "typed " << c.typed;
    }
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

std::string inCodePage932(const std::string& utf8)
{
    // POSIX iconv from UTF-8 to code page 932, used to build a settings file in the Windows
    // program's encoding.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // A character never takes more bytes in code page 932 than twice its UTF-8 length, so twice
    // the input plus a little spare always fits.
    std::string out(utf8.size() * 2 + 4, '\0');
    // iconv's signature takes a non-const char** for its input even though it only reads from it.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // A failed conversion is flagged as a test failure, but the bytes converted so far are still
    // returned.
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    // outLeft is the unused tail of the buffer, so this cuts the string to the bytes actually
    // written.
    out.resize(out.size() - outLeft);
    return out;
}

TEST(VeskProgramTest, SavedSettingsLoadBackAndRunTheSameJob)
{
    TempTree tree;
    tree.file("data/a.txt", "1")
        .file("data/.h.txt", "22")
        .file("data/sub/c.txt", "333")
        .file("data/d.jpg", "4444");
    // The folder "data" is relative, resolved against the working folder set just below.
    const std::vector<std::string> options = {"-r", "--include", "*.txt", "--hidden", "data"};
    VeskRun save;
    save.args = {"--save", "opts"};
    save.args.insert(save.args.end(), options.begin(), options.end());
    save.cwd = tree.root();
    const VeskResult saved = runVesk(save);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    // Saving prints nothing on either stream.
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(saved.err, "");
    // ".vsk" was appended to a name without a dot.
    const std::string file = tree.path("opts.vsk");
    EXPECT_EQ(readFile(file).substr(0, 3), kBom);

    // The file holds exactly the options the command line gave.
    ConsoleSettings direct;
    // The working folder is passed without its trailing slash, as prepareSettings is given it
    // here.
    const std::string cwd = tree.root().substr(0, tree.root().size() - 1);
    // Parses and prepares the same options in-process. An empty string is the success result, and
    // the prepared values are compared with those loaded from the file.
    ASSERT_EQ(prepareSettings(parseArguments(options).options, cwd, direct), "");
    Options loaded;
    ASSERT_TRUE(loadSettings(loaded, file, true).ok());
    EXPECT_EQ(loaded, direct.values);

    // And runs the same job.
    const std::string fromFile = tree.path("file.json");
    const std::string fromLine = tree.path("line.json");
    // The run from the file sets no working folder and gives no folder argument, yet must find the
    // same files as the direct run.
    const VeskResult a = runVesk({"-q", "-f", file, "--json", fromFile, "--unmatched"});
    VeskRun line;
    line.args = options;
    line.args.insert(line.args.end(), {"-q", "--json", fromLine, "--unmatched"});
    line.cwd = tree.root();
    const VeskResult b = runVesk(line);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::string data = tree.dir("data");
    // d.jpg is left out by the *.txt mask. The hidden file and the one in sub/ are in because of
    // --hidden and -r.
    EXPECT_EQ(readFile(fromFile),
              unmatchedJson({data + "a.txt", data + ".h.txt", data + "sub/c.txt"}));
    EXPECT_EQ(readFile(fromFile), readFile(fromLine));
}

TEST(VeskProgramTest, RunsWhatAWindowsSettingsFileSays)
{
    TempTree tree;
    tree.file("写真/a.jpg", "same").file("backup/b.jpg", "same").file("backup/c.jpg", "other");
    // Code page 932 without a byte-order mark, as the Windows program's files may be: two
    // folder lists, deletion on without confirmation, a mask and an inverted rule by caption.
    const std::string text = "[VESK]\r\nVersion=Ver2.0\r\nNoDelChk=0\r\nDelChk=0\r\n"
                             "Fmask1=*.jpg\r\nFmask2=*.JPG\r\nDirList1Cnt=1\r\nDirListText1-0="
                             + tree.path("写真")
                             + "\r\nDirList2Cnt=1\r\nDirListText2-0=" + tree.path("backup")
                             + "\r\nDelChkListCnt=1\r\nDelChkList-0=日付が古い\r\n";
    tree.file("win.vsk", inCodePage932(text));
    const VeskResult r = runVesk({"--lang", "en", "-f", tree.path("win.vsk")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.out, tree.dir("写真"))) << r.out;
    // b.jpg matches the source's a.jpg and is deleted without a question. c.jpg differs and stays,
    // and the source file is never deleted.
    EXPECT_TRUE(contains(r.out, "Deleted \"" + tree.path("backup/b.jpg") + "\".")) << r.out;
    EXPECT_FALSE(fileExists(tree.path("backup/b.jpg")));
    EXPECT_TRUE(fileExists(tree.path("backup/c.jpg")));
    EXPECT_TRUE(fileExists(tree.path("写真/a.jpg")));

    // The command line wins over the file: nothing more is deleted with --include naming
    // nothing that is there.
    tree.file("backup/d.jpg", "same");
    const VeskResult kept =
        runVesk({"--lang", "en", "-f", tree.path("win.vsk"), "--include", "*.png"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_TRUE(fileExists(tree.path("backup/d.jpg")));
}

TEST(VeskProgramTest, LogFileOfTheSettingsFileGoesBesideTheProgramSettings)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    tree.file("log.vsk",
              kBom + "[VESK]\r\nCheckLog=1\r\nCheckSame=1\r\nDirectoryListBox1=" + tree.path("data")
                  + "\r\n");
    VeskRun run;
    run.args = {"--lang", "en", "-f", tree.path("log.vsk")};
    // The program's settings folder is put under the tree, so the log ends up at
    // config/VeskWin/VeskWin.log inside it.
    run.env = {"XDG_CONFIG_HOME=" + tree.path("config")};
    const VeskResult r = runVesk(run);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = readFile(tree.path("config/VeskWin/VeskWin.log"));
    EXPECT_EQ(log.substr(0, 3), kBom);
    EXPECT_TRUE(contains(log, "Starting search.\r\n")) << log;
}

TEST(VeskProgramTest, SettingsFileErrorsNameTheFile)
{
    TempTree tree;
    tree.file("data/a.txt", "a").file("keep.vsk", "[VESK]\r\nFmask1=*.old\r\n");
    const std::string keep = readFile(tree.path("keep.vsk"));
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string expected;
    };
    // Missing or unusable settings exit with 2. A file that cannot be written exits with 1. Each
    // message contains the file's path.
    const Case cases[] = {
        {"missing settings file",
         {"-f", tree.path("nope.vsk"), tree.dir("data")},
         2,
         "vesk: Settings file not found. " + tree.path("nope.vsk") + "\n"},
        {"settings file that cannot be written",
         {"--save", tree.path("no/such/x.vsk"), tree.dir("data")},
         1,
         "vesk: Failed to write the file. " + tree.path("no/such/x.vsk")
             + ": No such file or directory\n"},
        {"value that a settings file cannot hold",
         {"--save", tree.path("keep.vsk"), "--include", "*.a\n*.b"},
         1,
         "keep.vsk (the value of Fmask1 has a line break"},
        {"a file that is no settings file",
         {"-f", tree.path("notes.txt")},
         2,
         "vesk: " + tree.path("notes.txt") + ": not a settings file\n"},
        {"settings that name no folder",
         {"-f", tree.path("nofolder.vsk")},
         2,
         "vesk: settings file '" + tree.path("nofolder.vsk") + "' names no source folder"},
        {"tree folder of another machine",
         {"-f", tree.path("win.vsk")},
         2,
         "vesk: the source folder 'C:\\Users\\me' of settings file"},
    };
    // The files are created after the case table, which only holds their paths, but before the
    // loop that runs them.
    tree.file("win.vsk", "[VESK]\r\nDirectoryListBox1=C:\\Users\\me\r\nCheckSame=1\r\n");
    // Neither may search "/": a note with keys of the settings, and settings without folders.
    const std::string deleting = "NoDelChk=0\r\nDelChk=0\r\nSubDirChk1=1\r\nSubDirChk2=1\r\n";
    tree.file("notes.txt", deleting).file("nofolder.vsk", "[VESK]\r\n" + deleting);
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--lang", "en"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VeskResult r = runVesk(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(contains(r.err, c.expected)) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
    // The failed save left the existing file byte for byte as it was.
    EXPECT_EQ(readFile(tree.path("keep.vsk")), keep);

    // Saved again here, the folder this machine lacks becomes no folder rather than "/", so
    // that running the new file asks for folders instead of searching the whole disk.
    const VeskResult saved =
        runVesk({"--lang", "en", "-f", tree.path("win.vsk"), "--save", tree.path("here.vsk")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    // The foreign path is written back as an empty folder entry.
    EXPECT_TRUE(contains(readFile(tree.path("here.vsk")), "\r\nDirectoryListBox1=\r\n"));
    const VeskResult run = runVesk({"--lang", "en", "-f", tree.path("here.vsk")});
    // Running the re-saved file is then refused like a run with no folder at all.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(contains(run.err, "My Computer cannot be used as the source folder.")) << run.err;
}

TEST(VeskProgramTest, DeletionsThatDoNotHappenFailTheRun)
{
    TempTree tree;
    tree.file("src/a.txt", "same").file("dst/b.txt", "same").file("dst/c.txt", "other");
    const std::string victim = tree.path("dst/b.txt");
    // Skipped when this system offers no way to make the file undeletable.
    if (!makeUndeletable(victim, tree.dir("dst"))) {
        GTEST_SKIP() << "cannot make a file undeletable here";
    }
    // The failure must count whether or not the run is quiet.
    for (const bool quiet : {false, true}) {
        std::vector<std::string> args = {"--lang", "en", "--delete", "--yes"};
        if (quiet) {
            args.push_back("-q");
        }
        args.insert(args.end(), {"-s", tree.dir("src"), "-d", tree.dir("dst")});
        const VeskResult r = runVesk(args);
        const std::string line = "Could not delete \"" + victim + "\": ";
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The error always reaches standard error with the "vesk: " prefix. Standard output shows
        // the same line only when the run is not quiet.
        EXPECT_TRUE(contains(r.err, "vesk: " + line)) << r.err;
        EXPECT_EQ(contains(r.out, line), !quiet) << r.out;
    }
    // The file is made deletable again so the tree can be cleaned up; its content shows it was
    // never removed or changed.
    makeDeletable(victim, tree.dir("dst"));
    EXPECT_EQ(readFile(victim), "same");
}

} // namespace
} // namespace vesk::test
