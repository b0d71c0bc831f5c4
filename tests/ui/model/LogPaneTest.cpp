/*
 * Tests LogPane, which writes every logged line to a file and shows only the newest lines in a
 * bounded pane. planLogLines is checked on its own; each other test calls startRun with a path and
 * a limit, then add or addLine. The resulting Batch carries the write status, the pane update and
 * the texts to show. The file is read back to check the kBom mark at its start, CRLF line ends,
 * and appending across runs.
 */
#include "ui/model/LogPane.h"

#include "model/FileEntry.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// Expected once at the very start of the log file, never again when a later run appends.
const std::string kBom = "\xEF\xBB\xBF";

// Builds log items whose texts are "line from" up to "line to-1", matching fileText and shownTexts
// for the same range.
std::deque<LogItem> numberedLines(int from, int to)
{
    std::deque<LogItem> items;
    for (int i = from; i < to; ++i) {
        items.push_back(LogItem{"line " + std::to_string(i)});
    }
    return items;
}

// Expected file content for the same range, one CRLF-terminated line per item.
std::string fileText(int from, int to)
{
    std::string text;
    for (int i = from; i < to; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

std::vector<std::string> shownTexts(int from, int to)
{
    std::vector<std::string> texts;
    for (int i = from; i < to; ++i) {
        texts.push_back("line " + std::to_string(i));
    }
    return texts;
}

// Each case holds the lines already shown, the lines arriving and the pane limit. The expected
// update holds the clear flag, how many of the oldest shown lines go, and how many leading new
// lines are skipped.
struct PlanCase
{
    const char* what;
    size_t shown;
    size_t added;
    size_t limit;
    LogPaneUpdate expected;
};

TEST(LogPaneTest, WhichLinesThePaneShows)
{
    // For 90 shown plus 20 new with a limit of 100, 10 old lines must go. For 250 new lines the
    // pane is cleared and the first 150 are skipped, leaving the last 100.
    const PlanCase cases[] = {
        {"nothing new", 100, 0, 100, {}},
        {"room for all", 30, 20, 100, {false, 0, 0}},
        {"the oldest make room", 90, 20, 100, {false, 10, 0}},
        {"a full pane loses as many as arrive", 100, 1, 100, {false, 1, 0}},
        {"exactly the limit replaces the pane", 50, 100, 100, {true, 0, 0}},
        {"more than the limit shows the last ones", 50, 250, 100, {true, 0, 150}},
        {"a limit of 0 shows nothing", 0, 5, 0, {true, 0, 5}},
    };
    for (const PlanCase& c : cases) {
        EXPECT_EQ(planLogLines(c.shown, c.added, c.limit), c.expected) << c.what;
    }
}

TEST(LogPaneTest, EveryLineGoesToTheFileWhileThePaneKeepsTheLast)
{
    TempTree tree;
    const std::string path = tree.path("VeskWin.log");
    LogPane pane;
    pane.startRun(path, 100);

    LogPane::Batch batch = pane.add(numberedLines(0, 250));
    ASSERT_TRUE(batch.written.ok()) << batch.written.error().message();
    EXPECT_TRUE(batch.update.clearFirst);
    EXPECT_EQ(batch.shown, shownTexts(150, 250));
    EXPECT_EQ(pane.shownCount(), 100u);
    EXPECT_EQ(readFile(path), kBom + fileText(0, 250));

    // The next batch is appended without a second mark and pushes the oldest shown lines out.
    batch = pane.add(numberedLines(250, 253));
    ASSERT_TRUE(batch.written.ok());
    EXPECT_EQ(batch.update, (LogPaneUpdate{false, 3, 0}));
    EXPECT_EQ(batch.shown, shownTexts(250, 253));
    EXPECT_EQ(pane.shownCount(), 100u);

    // A new run starts with an empty pane; the file keeps growing.
    pane.startRun(path, 100);
    // The pane was emptied by startRun, so one line fits without clearing or dropping anything.
    batch = pane.addLine("next run");
    ASSERT_TRUE(batch.written.ok());
    EXPECT_EQ(batch.update, LogPaneUpdate{});
    EXPECT_EQ(pane.shownCount(), 1u);
    EXPECT_EQ(readFile(path), kBom + fileText(0, 253) + "next run\r\n");
}

// Runs in English so the text produced by the pair item is fixed, and restores the previous
// language at the end.
TEST(LogPaneTest, PairLinesAreWrittenAlsoWhenNotShown)
{
    const Language language = currentLanguage();
    setCurrentLanguage(Language::English);
    TempTree tree;
    const std::string path = tree.path("VeskWin.log");
    FileEntry keep;
    keep.path = "/a/x";
    FileEntry other;
    other.path = "/b/x";
    std::deque<LogItem> items;
    // This item has no text of its own; its line is built from the two entries, and the keep
    // entry's path appears in it.
    items.push_back(LogItem{{}, &keep, &other});
    items.push_back(LogItem{"last"});
    LogPane pane;
    // With a limit of 1, only "last" is shown, but both lines still reach the file.
    pane.startRun(path, 1);

    const LogPane::Batch batch = pane.add(items);
    ASSERT_TRUE(batch.written.ok());
    EXPECT_EQ(batch.shown, std::vector<std::string>{"last"});
    EXPECT_EQ(readFile(path), kBom + items[0].line() + "\r\nlast\r\n");
    EXPECT_NE(items[0].line().find("/a/x"), std::string::npos);
    setCurrentLanguage(language);
}

TEST(LogPaneTest, WithoutALogFileNothingIsWritten)
{
    LogPane pane;
    // An empty path means no log file: the batch reports success, and the lines are still shown.
    pane.startRun("", 100);
    const LogPane::Batch batch = pane.add(numberedLines(0, 3));
    // An attempt to open the empty path would fail and show here.
    EXPECT_TRUE(batch.written.ok());
    EXPECT_EQ(batch.shown, shownTexts(0, 3));
}

TEST(LogPaneTest, AFileThatCannotBeWrittenIsReported)
{
    TempTree tree;
    tree.mkdir("folder").fifo("fifo");
    struct Case
    {
        const char* what;
        std::string path;
        int error;
    };
    // Each case expects the open error's code and the path as its context. ENXIO for the FIFO
    // means opening it must not wait for a reader to appear.
    const Case cases[] = {
        {"missing folder", tree.path("missing/VeskWin.log"), ENOENT},
        {"a folder", tree.path("folder"), EISDIR},
        {"a FIFO without a reader", tree.path("fifo"), ENXIO},
    };
    for (const Case& c : cases) {
        LogPane pane;
        pane.startRun(c.path, 100);
        const LogPane::Batch batch = pane.add(numberedLines(0, 2));
        ASSERT_FALSE(batch.written.ok()) << c.what;
        EXPECT_EQ(batch.written.error().code, c.error) << c.what;
        EXPECT_EQ(batch.written.error().context, c.path) << c.what;
    }
}

} // namespace
} // namespace vesk
