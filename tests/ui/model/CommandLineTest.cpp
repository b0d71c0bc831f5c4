/*
 * Checks startupRequest, which turns program arguments into a StartupRequest using a supplied
 * existence test, and isExistingFile, which the cases show accepts only an existing regular file.
 */
#include "ui/model/CommandLine.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <set>

namespace vesk {
namespace {

TEST(CommandLineTest, Forms)
{
    const std::set<std::string> files = {"job.vsk", "other.vsk"};
    // Existence comes from this set instead of the disk, so "gone.vsk" counts as missing and the
    // table needs no real files.
    const auto exists = [&files](const std::string& path) { return files.count(path) != 0; };
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        StartupRequest expected;
    };
    const Case cases[] = {
        {"no argument: the program's own file", {}, {}},
        {"a settings file", {"job.vsk"}, {"job.vsk", false, false}},
        {"-a and a file: run at once", {"-a", "job.vsk"}, {"job.vsk", true, false}},
        {"-a and a missing file: said, nothing run", {"-a", "gone.vsk"}, {"", false, true}},
        {"-a alone", {"-a"}, {"", false, true}},
        {"-A is no option", {"-A", "job.vsk"}, {"job.vsk", false, false}},
        {"a first argument that is neither", {"--help"}, {}},
        {"the first existing file wins", {"job.vsk", "other.vsk"}, {"job.vsk", false, false}},
        {"-a in second place is no option", {"job.vsk", "-a"}, {"job.vsk", false, false}},
    };
    for (const Case& c : cases) {
        // Streaming c.what makes a failing expectation name its case.
        EXPECT_EQ(startupRequest(c.arguments, exists), c.expected) << c.what;
    }
}

TEST(CommandLineTest, OnlyFilesCount)
{
    test::TempTree tree;
    // file and mkdir return the tree, so both entries are made in one chain; the folder shows that
    // a directory is refused.
    tree.file("job.vsk", "[VESK]\n").mkdir("folder");
    EXPECT_TRUE(isExistingFile(tree.path("job.vsk")));
    EXPECT_FALSE(isExistingFile(tree.path("folder")));
    EXPECT_FALSE(isExistingFile(tree.path("missing.vsk")));
    EXPECT_FALSE(isExistingFile(""));
}

} // namespace
} // namespace vesk
