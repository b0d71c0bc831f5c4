/*
 * Tests the same-files CSV export. csvPathFor decides the file name, and sameFilesCsv renders a
 * SameFilesList as text that starts with a fixed three-byte prefix and has one quoted CRLF line
 * per row. saveSameFilesCsv writes that text to a path and returns a Status, replacing any old
 * file fully and reporting failures.
 */
#include "ui/model/SameFilesCsv.h"

#include "model/TimeText.h"
#include "tests/support/TempTree.h"
#include "ui/model/SameFilesList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;

// Builds a list with a limit of 100 and wraps each pair in a row with empty keep and victim parts.
SameFilesList listOf(std::vector<SamePair> pairs)
{
    SameFilesList list;
    list.clear(100, true);
    for (SamePair& pair : pairs) {
        list.append(SameRow{.pair = std::move(pair), .keep = {}, .victim = {}});
    }
    return list;
}

// 2024-01-05 09:03:07 as a count of 100 ns units since 1601.
constexpr uint64_t kTime = (1704445387ull + kEpochDifferenceSeconds) * 10000000ull;

TEST(SameFilesCsvTest, PathGetsCsvWhenItsFileNameHasNoPeriod)
{
    // ".csv" is added only when the last path component has no period. A period in a folder name
    // does not count, while a leading period, as in ".hidden", does.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/u/result", "/home/u/result.csv"},
        {"/home/u/result.txt", "/home/u/result.txt"},
        {"/home/u.v/result", "/home/u.v/result.csv"},
        {"/home/u/.hidden", "/home/u/.hidden"},
        {"result", "result.csv"},
    };
    for (const auto& [chosen, path] : cases) {
        EXPECT_EQ(csvPathFor(chosen), path) << chosen;
    }
}

TEST(SameFilesCsvTest, LinesQuoteEveryFieldDoubleInnerQuotesAndEndInCrLf)
{
    SamePair first{.keepName = "keep \"1\".txt",
                   .keepFolder = "/src/",
                   .deleteName = "del,1.txt",
                   .deleteFolder = "/dst/\xff/",
                   .keepTime = kTime,
                   .deleteTime = kTime + 10000000,
                   .size = 5000,
                   .mirrorPair = false};
    SamePair second{.keepName = "k",
                    .keepFolder = "/s/",
                    .deleteName = "d",
                    .deleteFolder = "/d/",
                    .keepTime = 0,
                    .deleteTime = 0,
                    .size = 1,
                    .mirrorPair = true};
    // Each line holds the delete name and folder, then the keep name and folder, then the keep
    // time. The size, the delete time and mirrorPair do not appear. Every field is quoted, inner
    // quotes are doubled, commas and the byte 0xFF pass through unchanged, and a time of 0 prints
    // as the start of the count.
    EXPECT_EQ(
        sameFilesCsv(listOf({first, second})),
        "\xEF\xBB\xBF"
        "\"del,1.txt\",\"/dst/\xff/\",\"keep \"\"1\"\".txt\",\"/src/\",\"2024/01/05 09:03:07\"\r\n"
        "\"d\",\"/d/\",\"k\",\"/s/\",\"1601/01/01 00:00:00\"\r\n");
    // An empty list gives only the prefix.
    EXPECT_EQ(sameFilesCsv(listOf({})), "\xEF\xBB\xBF");
}

TEST(SameFilesCsvTest, SavedFileReadsBackAndReplacesAnOldOne)
{
    TempTree tree;
    // The old content is longer than the new output, so any leftover bytes after the new text
    // would show in the read-back.
    tree.file("out/result.csv", "an older and much longer file that must not survive in part");
    const SameFilesList list = listOf({SamePair{.keepName = "k",
                                                .keepFolder = "/s/",
                                                .deleteName = "d",
                                                .deleteFolder = "/d/",
                                                .keepTime = kTime,
                                                .deleteTime = kTime,
                                                .size = 1,
                                                .mirrorPair = false}});
    ASSERT_TRUE(saveSameFilesCsv(list, tree.path("out/result.csv")));
    EXPECT_EQ(test::readFile(tree.path("out/result.csv")),
              "\xEF\xBB\xBF\"d\",\"/d/\",\"k\",\"/s/\",\"2024/01/05 09:03:07\"\r\n");
}

TEST(SameFilesCsvTest, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    TempTree tree;
    tree.file("file", "old");
    const SameFilesList list = listOf({SamePair{}});
    // A folder that does not exist, and a "folder" that is a file: no write can succeed.
    const Status missing = saveSameFilesCsv(list, tree.path("missing/result.csv"));
    // The error message names the failing path, so "missing" must appear in it.
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("missing"), std::string::npos);
    EXPECT_FALSE(saveSameFilesCsv(list, tree.path("file/result.csv")));
    // A folder where the file should be: the old entry stays as it was.
    tree.mkdir("taken.csv");
    // The target path is a folder, so the save must fail.
    EXPECT_FALSE(saveSameFilesCsv(list, tree.path("taken.csv")));
    // The unrelated file "old" must be untouched by any of the failed saves.
    EXPECT_EQ(test::readFile(tree.path("file")), "old");
}

} // namespace
} // namespace vesk
