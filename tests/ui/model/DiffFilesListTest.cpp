/*
 * Tests how DiffFilesList turns a finished comparison into rows pairing leftover destination and
 * source files. The fixture runs a listing job over the tree's dst and src with a CompareEngine,
 * passes both result lists and a row limit to build, then releases the engine's results. rowTexts
 * reads every cell back as one pipe-joined line per row, so whole tables compare as plain strings.
 */
#include "ui/model/DiffFilesList.h"

#include "engine/CompareEngine.h"
#include "tests/support/PairKeepingHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using test::PairKeepingHost;
using test::TempTree;

class DiffFilesListTest : public ::testing::Test
{
protected:
    DiffFilesListTest() { setCurrentLanguage(Language::English); }

    // Runs a job that deletes nothing and builds the list from both lists, as the end of a
    // finished run does.
    void build(int limit)
    {
        test::runListingJob(engine, host, tree.dir("src"), tree.dir("dst"));
        // build reads the engine's lists, so it has to run before releaseResults.
        list.build(engine.sourceList(), engine.destList(), limit);
        engine.releaseResults();
    }

    // Each row as "dest name|dest folder|dest size|source name|source folder|source size",
    // folders shown relative to the tree.
    std::vector<std::string> rowTexts() const
    {
        std::vector<std::string> rows;
        // tree.root() ends in a slash; dropping it here leaves that slash on each cut folder, so
        // <root>dst reads "/dst".
        const std::string root = tree.root().substr(0, tree.root().size() - 1);
        for (size_t r = 0; r < list.size(); ++r) {
            std::string line;
            for (int c = 0; c < kDiffColumnCount; ++c) {
                std::string text = list.text(r, c);
                if (text.rfind(root, 0) == 0) {
                    text.erase(0, root.size());
                }
                // Bars go only between cells, so six cells give five bars and an empty side shows
                // as "|||".
                line += (c ? "|" : "") + text;
            }
            rows.push_back(line);
        }
        return rows;
    }

    TempTree tree;
    CompareEngine engine;
    PairKeepingHost host;
    DiffFilesList list;
};

TEST_F(DiffFilesListTest, SameNamedUnmatchedFilesShareARowIgnoringCase)
{
    tree.file("dst/a.txt", "destination bytes").file("src/A.TXT", "source bytes, longer");
    tree.file("dst/same.txt", "identical").file("src/same.txt", "identical");
    build(100);
    // The identical same.txt pair gives no row.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"a.txt|/dst|1KB|A.TXT|/src|1KB"}));
}

TEST_F(DiffFilesListTest, ASourceFileJoinsTheFirstFreeNamesakeOrGetsARowOfItsOwn)
{
    // Sizes fix the walk's order: destination x/a.txt (10 bytes) before y/a.txt (20).
    tree.file("dst/x/a.txt", std::string(10, 'x')).file("dst/y/a.txt", std::string(20, 'y'));
    tree.file("src/a.txt", std::string(30, 's')).file("src/lonely.bin", std::string(2000, 'l'));
    build(100);
    EXPECT_EQ(rowTexts(),
              (std::vector<std::string>{"a.txt|/dst/x|1KB|a.txt|/src|1KB",
                                        "a.txt|/dst/y|1KB|||",
                                        "|||lonely.bin|/src|2KB"}));
}

TEST_F(DiffFilesListTest, TheLimitStopsThePassThatReachesIt)
{
    for (int i = 1; i <= 5; ++i) {
        tree.file("dst/d" + std::to_string(i), std::string(static_cast<size_t>(i), 'd'));
    }
    tree.file("src/d1", "other");
    // Three destination files fill the limit, so that pass stops and the source d1, which differs
    // from its namesake, appears in no row.
    build(3);
    EXPECT_EQ(rowTexts(),
              (std::vector<std::string>{"d1|/dst|1KB|||", "d2|/dst|1KB|||", "d3|/dst|1KB|||"}));
}

TEST_F(DiffFilesListTest, SortsByColumnAndReverses)
{
    tree.file("dst/b", "1").file("dst/C", "22").file("dst/a", "333");
    build(100);
    list.sortBy(kDiffDestName);
    EXPECT_EQ(list.text(0, 0), "a");
    EXPECT_EQ(list.text(2, 0), "C");
    // A second sortBy on the same column reverses the order; the first sorted case-folded, putting
    // "a" before "C".
    list.sortBy(kDiffDestName);
    EXPECT_EQ(list.text(0, 0), "C");
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.sortColumn(), -1);
}

} // namespace
} // namespace vesk
