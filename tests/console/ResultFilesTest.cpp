/*
 * Checks the console's result writers against exact expected bytes: JSON string escaping, the JSON
 * of result groups and unmatched files, CSV lines and CSV files, and appended log lines. Entries
 * are built by hand as a scan would make them and fed to ResultGroups or CsvWriter. File tests
 * write into a TempTree and read the files back with readFile, so byte order marks and CRLF line
 * ends are compared exactly. The last test checks that every writer reports a failure with the
 * path and the system's message.
 */
#include "console/ResultFiles.h"

#include "model/FileEntry.h"
#include "model/TimeText.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// Wraps a list of paths as an UnmatchedFiles callback that hands each path to the given function
// in list order; the lambda owns the moved vector, but the string_views must point at storage that
// outlives it, which literals do.
UnmatchedFiles filesOf(std::vector<std::string_view> paths)
{
    return [paths = std::move(paths)](const std::function<void(std::string_view)>& each) {
        for (std::string_view path : paths) {
            each(path);
        }
    };
}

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
        // Streaming the expected text names the failing case in the test output.
        EXPECT_EQ(jsonString(c.bytes), c.expected) << c.expected;
    }
}

// The plain-ASCII part is found eight bytes at a time: a byte that needs care is escaped or
// checked wherever it stands, in a word or in the tail, first or last.
TEST(ResultFilesTest, JsonStringsEscapeAtEveryPosition)
{
    struct Special
    {
        std::string bytes;
        std::string expected;
    };
    // Bytes that need no escape (space, ~, é) are included so that a word boundary is also checked
    // where nothing changes; é is two bytes, so in some positions it straddles the eight-byte
    // boundary.
    const Special specials[] = {
        {"\"", R"(\")"},
        {"\\", R"(\\)"},
        {"\n", R"(\n)"},
        {std::string("\0", 1), R"(\u0000)"},
        {"\x1f", R"(\u001f)"},
        {"\x7f", R"(\u007f)"},
        {" ", " "},
        {"~", "~"},
        {"é", "é"},
        {"\xFF", R"(\udcff)"},
    };
    for (const Special& special : specials) {
        // The lengths cover a tail only (1, 7), exactly one word (8), a word plus a tail (9), two
        // words (16) and two words plus a seven-byte tail (23).
        for (size_t length : {1u, 7u, 8u, 9u, 16u, 23u}) {
            for (size_t at = 0; at < length; ++at) {
                const std::string before(at, 'a');
                // `length` counts the special as one unit: for length 9 and at 8 there are eight
                // 'a's, then the special, and no 'b's.
                const std::string after(length - at - 1, 'b');
                EXPECT_EQ(jsonString(before + special.bytes + after),
                          "\"" + before + special.expected + after + "\"")
                    << special.expected << " at " << at << " of " << length;
            }
        }
    }
}

// Entries as a scan makes them: a plain file, or a member of an archive.
FileEntry plainEntry(const std::string& path)
{
    FileEntry e;
    e.path = path;
    // dirLength is the index just past the last slash, so "/s/a.txt" gives 3.
    e.dirLength = static_cast<int32_t>(path.rfind('/') + 1);
    return e;
}

FileEntry memberEntry(const std::string& archive, const std::string& member)
{
    FileEntry e = plainEntry(archive);
    // The entry keeps the archive's path and gets the member path added; the expected JSON shows
    // it as "/d/z.zip/in/y".
    e.setMemberPath(member);
    e.archiveKind = kArchiveZip;
    return e;
}

TEST(ResultFilesTest, JsonGivesEachGroupOfIdenticalFilesOnce)
{
    const FileEntry a = plainEntry("/s/a.txt");
    const FileEntry b = plainEntry("/d/b \"c\".txt");
    const FileEntry c = plainEntry("/d/c.txt");
    // A separate object with the same fields as b; contains(bAgain) below is true even though
    // bAgain itself is not in the first record.
    const FileEntry bAgain = plainEntry("/d/b \"c\".txt"); // another list's entry of b
    const FileEntry member = memberEntry("/d/z.zip", "in/y");
    const FileEntry y = plainEntry("/d/y\xFF");
    ResultGroups groups;
    // Every pair of three copies: b listed in one pair and kept in another stays listed; c
    // deleted in one pair and listed in another is deleted.
    groups.addListed({&a, &b, 12345678901, true});
    groups.addListed({&bAgain, &c, 12345678901, true});
    groups.addDeleted({&a, &c, 12345678901, false});
    groups.addListed({&member, &y, 3, false, true});

    // The expected text puts the size-3 group first and each group's files in byte order of path;
    // unmatched paths keep the order they were given, with the invalid byte escaped.
    EXPECT_EQ(resultsJson(groups, filesOf({"/d/x", "/d/y\xFE"})),
              R"({"groups":[{"size":3,"files":[{"path":"/d/y\udcff","status":"listed"},)"
              R"({"path":"/d/z.zip/in/y","status":"kept"}]},)"
              R"({"size":12345678901,"files":[{"path":"/d/b \"c\".txt","status":"listed"},)"
              R"({"path":"/d/c.txt","status":"deleted"},{"path":"/s/a.txt","status":"kept"}]}],)"
              R"("unmatched":["/d/x","/d/y\udcfe"]})"
              "\n");
    EXPECT_TRUE(groups.contains(bAgain));
    EXPECT_FALSE(groups.contains(plainEntry("/d/x")));
    // Five files: a, b and c in one group plus the member and y in the other.
    EXPECT_EQ(groups.fileCount(), 5u);

    // Marking the archive by its path turns its member's status from kept to deleted.
    groups.markArchiveDeleted("/d/z.zip");
    EXPECT_NE(
        resultsJson(groups, filesOf({})).find(R"({"path":"/d/z.zip/in/y","status":"deleted"})"),
        std::string::npos);
    // No groups and no unmatched files still give both arrays, empty, and the final newline.
    EXPECT_EQ(resultsJson(ResultGroups{}, filesOf({})), "{\"groups\":[],\"unmatched\":[]}\n");
}

TEST(ResultFilesTest, CsvLineQuotesEveryFieldAndDoublesQuotes)
{
    SamePair pair;
    pair.deleteName = "say \"hi\".txt";
    pair.deleteFolder = "/d/";
    pair.keepName = "a,b.txt";
    pair.keepFolder = "/s/";
    pair.keepTime = localFileTime(1704445387, 0, 0); // 2024-01-05 09:03:07
    pair.deleteTime = localFileTime(0, 0, 0);        // not written
    // Fields run delete name, delete folder, keep name, keep folder, keep time; each is quoted,
    // inner quotes are doubled, the comma stays inside its quotes, the line ends in CRLF, and
    // deleteTime does not appear.
    EXPECT_EQ(csvLine(pair),
              "\"say \"\"hi\"\".txt\",\"/d/\",\"a,b.txt\",\"/s/\",\"2024/01/05 09:03:07\"\r\n");
}

TEST(ResultFilesTest, CsvFileReplacesEarlierContentsAndTakesPairsAsTheyCome)
{
    TempTree tree;
    // The old contents are longer than what is written, so the expected text proves the file is
    // replaced, not overwritten in place.
    tree.file("out.csv", "old contents that are longer than the new ones");
    const FileEntry a = plainEntry("/s/a");
    const FileEntry b = plainEntry("/d/b");
    const FileEntry member = memberEntry("/d/z.zip", "in/y");
    // The second record has an archive member as its first entry; in the expected CSV the member
    // path "in/y" becomes the keep name and "/d/z.zip" the keep folder.
    const std::vector<PairRecord> pairs = {{&a, &b, 1, false}, {&member, &b, 1, false, true}};
    CsvWriter csv;
    ASSERT_TRUE(csv.open(tree.path("out.csv")).ok());
    for (const PairRecord& pair : pairs) {
        ASSERT_TRUE(csv.add(pair).ok());
    }
    ASSERT_TRUE(csv.close().ok());
    // The file starts with a UTF-8 byte order mark; entries built here carry no time and show as
    // 1601/01/01 00:00:00.
    EXPECT_EQ(readFile(tree.path("out.csv")),
              "\xEF\xBB\xBF\"b\",\"/d/\",\"a\",\"/s/\",\"1601/01/01 00:00:00\"\r\n"
              "\"b\",\"/d\",\"in/y\",\"/d/z.zip\",\"1601/01/01 00:00:00\"\r\n");
}

TEST(ResultFilesTest, LogLinesAppendWithOneByteOrderMark)
{
    TempTree tree;
    const std::string log = tree.path("run.log");
    ASSERT_TRUE(checkWritable(log).ok());
    EXPECT_EQ(readFile(log), ""); // created empty: the mark comes with the first lines
    // The mark is written only because the file is empty when the first lines are appended; each
    // line ends in CRLF.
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
    // Every writer gets a path inside a folder that does not exist and must fail the same way.
    for (const Status& status : {checkWritable(missing),
                                 appendLogLines(missing, {"x"}),
                                 CsvWriter().open(missing),
                                 writeJson(missing, ResultGroups{}, filesOf({}))}) {
        ASSERT_FALSE(status.ok());
        // The message is the path, a colon and a space, then the system's text for the missing
        // folder.
        EXPECT_EQ(status.error().message(), missing + ": No such file or directory");
    }
}

} // namespace
} // namespace vesk
