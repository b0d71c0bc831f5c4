// Runs the built `vesk` program on small trees and checks its exit code and outputs.

#include "tests/console/RunVesk.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

namespace vesk::test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The JSON of a run that found no identical pair.
std::string unmatchedJson(const std::vector<std::string>& paths)
{
    std::string out = "{\"pairs\":[],\"unmatched\":[";
    for (size_t i = 0; i < paths.size(); ++i) {
        out += (i == 0 ? "\"" : ",\"") + paths[i] + "\"";
    }
    return out + "]}\n";
}

struct RefusalCase
{
    std::string name;
    std::vector<std::string> args; // "@" is replaced by the tree's folder, "%" by a plain file
    std::string expectedInError;
};

TEST(VeskProgramTest, RefusesBadArgumentsNamingThem)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const std::string folder = tree.dir("data");
    const std::string file = tree.path("data/a.txt");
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
            if (!a.empty() && a[0] == '@') {
                args.push_back(folder + a.substr(1));
            } else if (a == "%") {
                args.push_back(file);
            } else {
                args.push_back(a);
            }
        }
        args.insert(args.begin(), {"--lang", "en"});
        const VeskResult r = runVesk(args);
        EXPECT_EQ(r.ExitCode, 2) << c.name;
        EXPECT_TRUE(contains(r.Err, c.expectedInError)) << c.name << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << c.name;
    }
}

TEST(VeskProgramTest, DeletingWithYesNeedsNoTerminal)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const VeskResult r =
        runVesk({"--lang", "en", "--delete", "--yes", "--delete-empty-folders", tree.dir("data")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(readFile(tree.path("data/a.txt")), "a");
}

TEST(VeskProgramTest, LogsTheRunOnStandardOutput)
{
    TempTree tree;
    tree.file("data/a.txt", "a").file("data/b.txt", "bb").file("data/sub/c.txt", "ccc");
    VeskRun run;
    // A relative folder with doubled slashes and "." is taken below the current folder.
    run.Args = {"--lang", "en", "data//./"};
    run.Cwd = tree.root();
    const VeskResult r = runVesk(run);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, ""); // standard error is no terminal: no progress line
    const std::vector<std::string> lines = linesOf(r.Out);
    ASSERT_EQ(lines.size(), 10u) << r.Out;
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

TEST(VeskProgramTest, SourceAndDestinationFoldersAreListedInOrder)
{
    TempTree tree;
    tree.file("s1/a", "a").file("s2/b", "b").file("d/c", "c");
    const VeskResult r = runVesk(
        {"--lang", "en", "-s", tree.dir("s1"), "--source=" + tree.dir("s2"), "-d" + tree.dir("d")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::vector<std::string> lines = linesOf(r.Out);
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
    const std::vector<std::string> none = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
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
        run.Env = none;
        run.Env.insert(run.Env.end(), c.env.begin(), c.env.end());
        run.Args = c.args;
        run.Args.push_back(tree.dir("data"));
        const VeskResult r = runVesk(run);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_TRUE(contains(r.Out, c.expected)) << c.env.back() << "\n" << r.Out;
    }
}

TEST(VeskProgramTest, QuietPrintsNothing)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const VeskResult r = runVesk({"-q", tree.dir("data")});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
}

TEST(VeskProgramTest, LogFileStartsWithBomAndGrowsRunByRun)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    const std::string log = tree.path("run.log");
    const VeskResult first = runVesk({"--lang", "en", "-q", "--log", log, tree.dir("data")});
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const VeskResult second = runVesk({"--lang", "en", "--log", log, tree.dir("data")});
    ASSERT_EQ(second.ExitCode, 0) << second.Err;

    const std::string text = readFile(log);
    ASSERT_EQ(text.substr(0, 3), kBom);
    EXPECT_EQ(text.find(kBom, 3), std::string::npos);
    // The file holds both runs' lines, each ended by CR LF, exactly as printed.
    std::string expected;
    for (const std::string& line : linesOf(second.Out)) {
        expected += line + "\r\n";
    }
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
    const VeskResult r = runVesk({"-q", "--csv", csv, "--json", json, data});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(readFile(csv), kBom);
    EXPECT_EQ(readFile(json),
              unmatchedJson({data + "say \\\"hi\\\".txt",
                             data + "bad\\udcff.bin",
                             data + "日本.txt",
                             data + "back\\\\slash"}));
}

struct FilterCase
{
    std::vector<std::string> args;
    std::vector<std::string> unmatched; // relative to the folder, in size order
};

TEST(VeskProgramTest, FilterOptionsReachTheScan)
{
    TempTree tree;
    tree.file("data/e.txt", "")
        .file("data/a.txt", "1")
        .file("data/b.jpg", "22")
        .file("data/.h.txt", "333")
        .file("data/sub/c.txt", "4444")
        .file("data/big.txt", "55555");
    const std::string data = tree.dir("data");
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
        args.insert(args.end(), {"-q", "--json", json, data});
        const VeskResult r = runVesk(args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::string> expected;
        for (const std::string& rel : c.unmatched) {
            expected.push_back(data + rel);
        }
        EXPECT_EQ(readFile(json), unmatchedJson(expected)) << ::testing::PrintToString(c.args);
    }
}

TEST(VeskProgramTest, OutputFileThatCannotBeWrittenFails)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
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
        EXPECT_EQ(r.ExitCode, 1) << c.option;
        EXPECT_TRUE(contains(r.Err, c.message + " " + missing + ": No such file or directory"))
            << c.option << ": " << r.Err;
        // Refused before the run began.
        EXPECT_FALSE(contains(r.Out, "Started")) << c.option;
    }
}

// /dev/full opens but takes no data, so the writes fail once the run is under way.
TEST(VeskProgramTest, WriteFailureWhileRunningEndsWithFailure)
{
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
        EXPECT_EQ(r.ExitCode, 1) << c.option;
        EXPECT_TRUE(contains(r.Err, c.message + " /dev/full: No space left on device"))
            << c.option << ": " << r.Err;
        EXPECT_TRUE(contains(r.Out, "Started")) << c.option;
    }
}

// The signals are pending, blocked, when the program starts; it installs its handler and
// unblocks them before the worker starts, so the stop request reaches the run whatever the
// timing, the same path a Ctrl-C during a long scan takes. A scan that ignored the request
// would report its count of the 2000 files.
TEST(VeskProgramTest, StopSignalEndsTheRunAsStopped)
{
    TempTree tree;
    for (int i = 0; i < 2000; ++i) {
        tree.file("data/d" + std::to_string(i % 20) + "/f" + std::to_string(i), "x");
    }
    const std::vector<std::vector<int>> signalSets = {{SIGINT}, {SIGTERM}, {SIGINT, SIGTERM}};
    for (const std::vector<int>& signals : signalSets) {
        const std::string json = tree.path("stopped.json");
        VeskRun run;
        run.Args = {"--lang", "en", "-r", "--json", json, tree.dir("data")};
        run.PendingSignals = signals;
        const VeskResult r = runVesk(run);
        EXPECT_EQ(r.TermSignal, 0);
        EXPECT_EQ(r.ExitCode, 130) << r.Out << r.Err;
        EXPECT_TRUE(contains(r.Out, "\nStopped (")) << r.Out;
        EXPECT_FALSE(contains(r.Out, "Found ")) << r.Out;
        EXPECT_FALSE(contains(r.Out, "Finished")) << r.Out;
        // A stopped run lists no unmatched files: its matching is incomplete.
        EXPECT_EQ(readFile(json), unmatchedJson({}));
    }
}

TEST(VeskProgramTest, ProgressLineOnlyOnATerminal)
{
    TempTree tree;
    tree.file("data/a.txt", "a");
    VeskRun run;
    run.Args = {"--lang", "en", tree.dir("data")};
    run.StderrOnTerminal = true;
    const VeskResult onTerminal = runVesk(run);
    ASSERT_EQ(onTerminal.ExitCode, 0);
    EXPECT_TRUE(contains(onTerminal.Err, "\r\033[K")) << onTerminal.Err;
    // The line is cleared at the end.
    EXPECT_EQ(onTerminal.Err.substr(onTerminal.Err.rfind('\r')), "\r\033[K");

    run.Args.insert(run.Args.begin(), "-q");
    const VeskResult quiet = runVesk(run);
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Err, "");
}

TEST(VeskProgramTest, HelpListsEveryOption)
{
    const VeskResult r = runVesk({"--help"});
    EXPECT_EQ(r.ExitCode, 0);
    for (const char* option :
         {"-s, --source", "-d, --dest", "-r, --recursive", "--include",
          "--exclude",    "--min-size", "--max-size",      "--zero",
          "--name-match", "--hidden",   "--priority",      "--lang",
          "--delete ",    "--yes",      "--trash",         "--delete-empty-folders",
          "-q, --quiet",  "--log",      "--csv",           "--json",
          "-h, --help",   "--version",  "dtSmallRePath",   "\\udcXX"}) {
        EXPECT_TRUE(contains(r.Out, option)) << option;
    }
    const VeskResult version = runVesk({"--bogus", "--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, std::string("vesk ") + VESK_VERSION + "\n");
}

} // namespace
} // namespace vesk::test
