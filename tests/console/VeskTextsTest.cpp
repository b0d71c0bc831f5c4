// What `vesk` prints about files: names exactly as they are in the log and in its files,
// escaped where they reach a terminal, and a help text that matches what the program does.

#include "console/ConsoleOptions.h"
#include "model/CompareJob.h"
#include "model/DeletePriority.h"
#include "settings/JobBuilder.h"
#include "tests/console/RunVesk.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vesk::test {
namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Names holding "%1" or "%2" are printed as they are: the log line, the log file and the
// question fill each placeholder of the message once.
TEST(VeskTextsTest, PlaceholdersInNamesArePrintedAsTheyAre)
{
    TempTree tree;
    tree.file("src/a%2b", "same").file("dst/c%1d%2", "same");
    const std::string log = tree.path("run.log");
    VeskRun run;
    run.args = {
        "--lang", "en", "--delete", "--log", log, "-s", tree.dir("src"), "-d", tree.dir("dst")};
    run.stdinOnTerminal = true;
    run.terminalInput = "n\n";
    const VeskResult r = runVesk(run);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string identical =
        "\"" + tree.path("src/a%2b") + "\" and \"" + tree.path("dst/c%1d%2") + "\" are identical.";
    EXPECT_TRUE(contains(r.out, identical + "\n")) << r.out;
    EXPECT_TRUE(contains(readFile(log), identical + "\r\n")) << readFile(log);
    EXPECT_TRUE(contains(r.err, "Delete \"" + tree.path("dst/c%1d%2") + "\"?")) << r.err;
}

// Control characters and bytes outside UTF-8 in names reach the terminal escaped: in the
// questions always, in the log lines when standard output is a terminal. Log lines sent
// elsewhere, the log file and the CSV keep the bytes as they are.
TEST(VeskTextsTest, ControlCharactersInNamesReachTheTerminalEscaped)
{
    TempTree tree;
    const std::string keptName = "a\x1b[31mred";
    const std::string goneName = "b\nnew\rline\xC2\x9B\xFF";
    tree.file("src/" + keptName, "same").file("dst/" + goneName, "same");
    const std::string kept = tree.path("src/" + keptName);
    const std::string gone = tree.path("dst/" + goneName);
    const std::string keptShown = tree.path("src/a\\e[31mred");
    const std::string goneShown = tree.path("dst/b\\nnew\\rline\\u009b\\xff");
    const std::string log = tree.path("run.log");
    const std::string csv = tree.path("pairs.csv");
    auto rawBytesIn = [&](const std::string& text) {
        for (const std::string& raw : {keptName,
                                       goneName,
                                       std::string("\x1b"),
                                       std::string("\r"),
                                       std::string("\xC2\x9B"),
                                       std::string("\xFF")}) {
            if (contains(text, raw)) {
                return true;
            }
        }
        return false;
    };

    VeskRun asking;
    asking.args = {"--lang",
                   "en",
                   "--delete",
                   "--log",
                   log,
                   "--csv",
                   csv,
                   "-s",
                   tree.dir("src"),
                   "-d",
                   tree.dir("dst")};
    asking.stdinOnTerminal = true;
    asking.terminalInput = "n\n";
    const VeskResult r = runVesk(asking);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "Delete \"" + goneShown + "\"?\n")) << r.err;
    EXPECT_FALSE(rawBytesIn(r.err)) << r.err;
    const std::string identical = "\"" + kept + "\" and \"" + gone + "\" are identical.";
    EXPECT_TRUE(contains(r.out, identical + "\n")) << r.out;
    EXPECT_TRUE(contains(readFile(log), identical + "\r\n"));
    EXPECT_TRUE(contains(readFile(csv), "\"" + goneName + "\",\"" + tree.dir("dst") + "\""));

    VeskRun onTerminal;
    onTerminal.args = {"--lang", "en", "-s", tree.dir("src"), "-d", tree.dir("dst")};
    onTerminal.stdoutOnTerminal = true;
    onTerminal.stderrOnTerminal = true;
    const VeskResult t = runVesk(onTerminal);
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_TRUE(contains(t.out, "\"" + keptShown + "\" and \"" + goneShown + "\" are identical.\n"))
        << t.out;
    EXPECT_FALSE(rawBytesIn(t.out)) << t.out;
    // The progress line's own ESC and CR aside, no byte of the names reaches the terminal raw.
    EXPECT_FALSE(contains(t.err, keptName) || contains(t.err, "new\rline")
                 || contains(t.err, "\xC2\x9B") || contains(t.err, "\xFF"))
        << t.err;
}

TEST(VeskTextsTest, RefusalsNameArgumentsEscaped)
{
    TempTree tree;
    const VeskResult r = runVesk({"--lang", "en", tree.path("no\x1b[2Jsuch\n")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(contains(r.err, "no\\e[2Jsuch\\n'")) << r.err;
    EXPECT_FALSE(contains(r.err, "\x1b")) << r.err;
}

// The help with each run of blanks and line breaks folded to one space, so that a phrase is
// found wherever the lines break.
std::string foldedHelp()
{
    const VeskResult r = runVesk({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    return std::regex_replace(r.out, std::regex(R"(\s+)"), " ");
}

// Each starting value the help gives is checked against the options and the job a run
// without -f builds from them.
TEST(VeskTextsTest, HelpTellsTheStartingValues)
{
    TempTree tree;
    const std::string help = foldedHelp();
    const Options base = consoleBaseOptions();

    // Without folders no run starts; with one, the job shows what else the run starts from.
    ConsoleOptions options;
    ConsoleSettings settings;
    CompareJob job;
    RunDisplaySettings display;
    ASSERT_EQ(prepareSettings(options, tree.root(), settings), "");
    const std::string noFolder = buildJob(options, settings, job, display);
    options.folders = {tree.dir("data")};
    ASSERT_EQ(prepareSettings(options, tree.root(), settings), "");
    ASSERT_EQ(buildJob(options, settings, job, display), "");

    struct Claim
    {
        std::string phrase;
        bool holds;
    };
    const Claim claims[] = {
        {"no folder (name them as arguments or with -s/-d)",
         noFolder.rfind(messageText(MessageId::kMyComputerAsSource), 0) == 0},
        {"subfolders not searched", !job.includeSubfolders[kSource]},
        {"include mask " + base.Side[kSource].Fmask + ",", base.Side[0] == base.Side[1]},
        {"no exclude mask", job.excludeMask[kSource].empty()},
        {"no size range (any size up to " + std::to_string(job.sizeMax) + " bytes;",
         !base.SizeBox1},
        {"empty files only with --zero", job.sizeMin == 1},
        {"hidden files left out", (job.searchAttributes & kAttrHidden) == 0},
        {"nothing deleted", job.noDelete},
        {"--delete asks before each deletion", job.confirmDelete},
        {"no trash", !job.useTrash},
        {"empty folders kept", !job.deleteEmptyFolders},
        {"archives not searched", !job.searchesArchives(kSource)},
        {"members that cannot be extracted are skipped", job.arcIgnoreErrors},
        {"no log file", display.logFilePath.empty()},
        {"the default delete priority", job.deletePriority == defaultDeletePriority()},
        // The range that --min-size or --max-size switches on.
        {"smallest file size in bytes (default " + base.SizeMin + " with a size range)", true},
        {"largest file size in bytes (default " + base.SizeMax + ")", true},
    };
    for (const Claim& c : claims) {
        EXPECT_TRUE(contains(help, c.phrase)) << c.phrase;
        EXPECT_TRUE(c.holds) << c.phrase;
    }
}

// The keys of a JSON value written as "key": in `text`.
std::set<std::string> jsonKeysOf(const std::string& text)
{
    std::set<std::string> keys;
    const std::regex key(R"re("([A-Za-z_]+)":)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), key);
         it != std::sregex_iterator();
         ++it) {
        keys.insert((*it)[1]);
    }
    return keys;
}

// The values a "status" takes in `text`: "status":"a" in a JSON file, "status":"a"|"b" in a
// format.
std::set<std::string> statusesOf(const std::string& text)
{
    std::set<std::string> values;
    const std::regex status(R"re("status":((?:"[a-z]+"\|?)+))re");
    const std::regex word(R"re("([a-z]+)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), status);
         it != std::sregex_iterator();
         ++it) {
        const std::string alternatives = (*it)[1];
        for (auto w = std::sregex_iterator(alternatives.begin(), alternatives.end(), word);
             w != std::sregex_iterator();
             ++w) {
            values.insert((*w)[1]);
        }
    }
    return values;
}

// The JSON format in the help has exactly the keys and statuses that runs write: with a copy
// listed, a copy deleted, and an unmatched file.
TEST(VeskTextsTest, HelpGivesTheKeysTheJsonHas)
{
    TempTree tree;
    tree.file("src/a", "same").file("dst/b", "same").file("dst/c", "other");
    const std::string listed = tree.path("listed.json");
    const std::string deleted = tree.path("deleted.json");
    const std::vector<std::string> folders = {"-s", tree.dir("src"), "-d", tree.dir("dst")};
    std::vector<std::string> args = {"-q", "--json", listed, "--unmatched"};
    args.insert(args.end(), folders.begin(), folders.end());
    ASSERT_EQ(runVesk(args).exitCode, 0);
    args = {"-q", "--delete", "--yes", "--json", deleted};
    args.insert(args.end(), folders.begin(), folders.end());
    ASSERT_EQ(runVesk(args).exitCode, 0);
    const std::string json = readFile(listed) + readFile(deleted);
    const std::set<std::string> written = jsonKeysOf(json);
    const std::set<std::string> statuses = statusesOf(json);
    EXPECT_EQ(statuses, (std::set<std::string>{"kept", "listed", "deleted"})) << json;

    const std::string help = runVesk({"--help"}).out;
    const size_t from = help.find("\nJSON: ");
    ASSERT_NE(from, std::string::npos) << help;
    const std::string format = help.substr(from, help.find("\n\n", from) - from);
    EXPECT_EQ(jsonKeysOf(format), written) << format;
    EXPECT_EQ(statusesOf(format), statuses) << format;
}

} // namespace
} // namespace vesk::test
