// What `vesk` prints about files: names exactly as they are in the log and in its files,
// escaped where they reach a terminal, and a help text that matches what the program does.

#include "tests/console/RunVesk.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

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
    run.Args = {
        "--lang", "en", "--delete", "--log", log, "-s", tree.dir("src"), "-d", tree.dir("dst")};
    run.StdinOnTerminal = true;
    run.TerminalInput = "n\n";
    const VeskResult r = runVesk(run);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string identical =
        "\"" + tree.path("src/a%2b") + "\" and \"" + tree.path("dst/c%1d%2") + "\" are identical.";
    EXPECT_TRUE(contains(r.Out, identical + "\n")) << r.Out;
    EXPECT_TRUE(contains(readFile(log), identical + "\r\n")) << readFile(log);
    EXPECT_TRUE(contains(r.Err, "Delete \"" + tree.path("dst/c%1d%2") + "\"?")) << r.Err;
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
    asking.Args = {"--lang",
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
    asking.StdinOnTerminal = true;
    asking.TerminalInput = "n\n";
    const VeskResult r = runVesk(asking);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(contains(r.Err, "Delete \"" + goneShown + "\"?\n")) << r.Err;
    EXPECT_FALSE(rawBytesIn(r.Err)) << r.Err;
    const std::string identical = "\"" + kept + "\" and \"" + gone + "\" are identical.";
    EXPECT_TRUE(contains(r.Out, identical + "\n")) << r.Out;
    EXPECT_TRUE(contains(readFile(log), identical + "\r\n"));
    EXPECT_TRUE(contains(readFile(csv), "\"" + goneName + "\",\"" + tree.dir("dst") + "\""));

    VeskRun onTerminal;
    onTerminal.Args = {"--lang", "en", "-s", tree.dir("src"), "-d", tree.dir("dst")};
    onTerminal.StdoutOnTerminal = true;
    onTerminal.StderrOnTerminal = true;
    const VeskResult t = runVesk(onTerminal);
    ASSERT_EQ(t.ExitCode, 0) << t.Err;
    EXPECT_TRUE(contains(t.Out, "\"" + keptShown + "\" and \"" + goneShown + "\" are identical.\n"))
        << t.Out;
    EXPECT_FALSE(rawBytesIn(t.Out)) << t.Out;
    // The progress line's own ESC and CR aside, no byte of the names reaches the terminal raw.
    EXPECT_FALSE(contains(t.Err, keptName) || contains(t.Err, "new\rline")
                 || contains(t.Err, "\xC2\x9B") || contains(t.Err, "\xFF"))
        << t.Err;
}

TEST(VeskTextsTest, RefusalsNameArgumentsEscaped)
{
    TempTree tree;
    const VeskResult r = runVesk({"--lang", "en", tree.path("no\x1b[2Jsuch\n")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(contains(r.Err, "no\\e[2Jsuch\\n'")) << r.Err;
    EXPECT_FALSE(contains(r.Err, "\x1b")) << r.Err;
}

} // namespace
} // namespace vesk::test
