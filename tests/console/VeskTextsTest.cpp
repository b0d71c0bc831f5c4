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

} // namespace
} // namespace vesk::test
