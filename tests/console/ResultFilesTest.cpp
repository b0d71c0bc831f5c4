#include "console/ResultFiles.h"

#include "engine/TimeText.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

TEST(ResultFilesTest, JsonStringsEscapeAndKeepInvalidBytes)
{
    struct Case
    {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"plain/a.txt", R"("plain/a.txt")"},
        {"q\"b\\s", R"("q\"b\\s")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"日本/é/😀", "\"日本/é/😀\""},
        // Bytes outside valid UTF-8 become \udcXX, one per byte.
        {"bad\xFF", R"("bad\udcff")"},
        {"\xC3", R"("\udcc3")"},                               // truncated sequence
        {"\xC0\xAF", R"("\udcc0\udcaf")"},                     // overlong "/"
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"}, // above U+10FFFF
        {"\xE6\x97x", R"("\udce6\udc97x")"},                   // cut off by an ASCII byte
        {"\x80\xE6\x97\xA5", "\"\\udc80日\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonString(c.bytes), c.expected) << c.expected;
    }
}

TEST(ResultFilesTest, JsonListsPairsAndUnmatchedFiles)
{
    SamePair pair;
    pair.KeepFolder = "/s/";
    pair.KeepName = "a.txt";
    pair.DeleteFolder = "/d/";
    pair.DeleteName = "b \"c\".txt";
    pair.Size = 12345678901;
    pair.MirrorPair = true;
    SamePair second = pair;
    second.MirrorPair = false;
    second.Size = 0;
    EXPECT_EQ(resultsJson({pair, second}, {"/d/x", "/d/y\xFF"}),
              R"({"pairs":[{"kept":"/s/a.txt","listed":"/d/b \"c\".txt","size":12345678901,)"
              R"("mirror":true},{"kept":"/s/a.txt","listed":"/d/b \"c\".txt","size":0,)"
              R"("mirror":false}],"unmatched":["/d/x","/d/y\udcff"]})"
              "\n");
    EXPECT_EQ(resultsJson({}, {}), "{\"pairs\":[],\"unmatched\":[]}\n");
}

TEST(ResultFilesTest, CsvLineQuotesEveryFieldAndDoublesQuotes)
{
    SamePair pair;
    pair.DeleteName = "say \"hi\".txt";
    pair.DeleteFolder = "/d/";
    pair.KeepName = "a,b.txt";
    pair.KeepFolder = "/s/";
    pair.KeepTime = LocalFileTime(1704445387, 0, 0); // 2024-01-05 09:03:07
    pair.DeleteTime = LocalFileTime(0, 0, 0);        // not written
    EXPECT_EQ(csvLine(pair),
              "\"say \"\"hi\"\".txt\",\"/d/\",\"a,b.txt\",\"/s/\",\"2024/01/05 09:03:07\"\r\n");
}

TEST(ResultFilesTest, CsvFileReplacesEarlierContents)
{
    TempTree tree;
    tree.file("out.csv", "old contents that are longer than the new ones");
    SamePair pair;
    pair.DeleteName = "b";
    pair.KeepName = "a";
    ASSERT_TRUE(writeCsv(tree.path("out.csv"), {pair}).ok());
    EXPECT_EQ(readFile(tree.path("out.csv")), "\xEF\xBB\xBF" + csvLine(pair));
}

TEST(ResultFilesTest, LogLinesAppendWithOneByteOrderMark)
{
    TempTree tree;
    const std::string log = tree.path("run.log");
    ASSERT_TRUE(checkWritable(log).ok());
    EXPECT_EQ(readFile(log), ""); // created empty: the mark comes with the first lines
    ASSERT_TRUE(appendLogLines(log, {"one", "two"}).ok());
    ASSERT_TRUE(appendLogLines(log, {"three"}).ok());
    EXPECT_EQ(readFile(log), "\xEF\xBB\xBFone\r\ntwo\r\nthree\r\n");

    // A file with contents gets no mark.
    tree.file("old.log", "x\r\n");
    ASSERT_TRUE(appendLogLines(tree.path("old.log"), {"y"}).ok());
    EXPECT_EQ(readFile(tree.path("old.log")), "x\r\ny\r\n");
}

TEST(ResultFilesTest, FailuresNameThePath)
{
    TempTree tree;
    const std::string missing = tree.path("no/such/file");
    for (const Status& status : {checkWritable(missing),
                                 appendLogLines(missing, {"x"}),
                                 writeCsv(missing, {}),
                                 writeJson(missing, {}, {})}) {
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message(), missing + ": No such file or directory");
    }
}

} // namespace
} // namespace vesk
