/*
 * Tests the list model behind the same-files view in two layers. The free tests build rows by hand
 * and check the text helpers, sorting, command states, mirror swaps, the row limit, removal of an
 * archive's rows, and snapshot checks against a fake file system. The fixture tests run a real
 * listing job over a temporary tree and copy the engine's pair records into the list. They release
 * the engine's results and then delete through the core deleter, with scripted answers that record
 * every question and log line. The order matters: the list must stand on its own copies once the
 * engine lets go.
 */
#include "ui/model/SameFilesList.h"

#include "engine/CompareEngine.h"
#include "model/TimeText.h"
#include "tests/support/PairKeepingHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"
#include "ui/model/ListTexts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::PairKeepingHost;
using test::TempTree;

// Uses lstat, so a symbolic link whose target is gone still counts as present; true only when the
// call succeeds.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A row made by hand: the names tell the rows apart, the paths are never touched.
SameRow handRow(const std::string& name, int64_t size, bool mirror = false)
{
    SameRow row;
    row.pair.deleteName = name;
    row.pair.deleteFolder = "/dst/";
    // The "keep-" prefix makes the kept name differ from the delete name, so a swap test can see
    // which side moved.
    row.pair.keepName = "keep-" + name;
    row.pair.keepFolder = "/src/";
    row.pair.size = size;
    row.pair.mirrorPair = mirror;
    // The victim and keep paths are built from the same folder and name texts as the pair, so a
    // test can check they travel with the texts.
    row.victim.path = "/dst/" + name;
    row.keep.path = "/src/keep-" + name;
    return row;
}

// Collects delete names in the list's current row order, which is what the sort, removal and
// delete tests compare.
std::vector<std::string> deleteNames(const SameFilesList& list)
{
    std::vector<std::string> names;
    for (const SameRow& row : list.rows()) {
        names.push_back(row.pair.deleteName);
    }
    return names;
}

// The cases show the rule: bytes divided by 1024, rounded up, with comma thousands separators.
// 1025 bytes gives 2, and 999,999,999,999 bytes is one byte under 976,562,500 × 1024, so it rounds
// up to 976,562,500.
TEST(SameFilesListTest, KilobyteTexts)
{
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {0, "0"},
        {1, "1"},
        {1024, "1"},
        {1025, "2"},
        {999 * 1024, "999"},
        {1000 * 1024, "1,000"},
        {1234567ull * 1024, "1,234,567"},
        {1234567ull * 1024 + 1, "1,234,568"},
        {999999999999ull, "976,562,500"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(kilobytesText(bytes), text) << bytes;
    }
    // The language is fixed first because the expected text is the English "2KB" form.
    setCurrentLanguage(Language::English);
    EXPECT_EQ(sizeColumnText(2048), "2KB");
}

TEST(SameFilesListTest, ColumnTextsCompareFoldedAndColumnThreePadded)
{
    // Results are -1, 0 or 1, and letters compare with ASCII case folded, so "ABC" equals "abc".
    EXPECT_EQ(compareColumnTexts("abc", "ABD", 0), -1);
    EXPECT_EQ(compareColumnTexts("ABC", "abc", 0), 0);
    EXPECT_EQ(compareColumnTexts("ab", "abc", 1), -1);
    // Unpadded, "9KB" sorts after "10KB"; padded, by value.
    EXPECT_EQ(compareColumnTexts("9KB", "10KB", 0), 1);
    // With column 3's padding, the shorter number sorts first, so 9KB comes before 10KB, and
    // 1,000KB after 999KB.
    EXPECT_EQ(compareColumnTexts("9KB", "10KB", 3), -1);
    EXPECT_EQ(compareColumnTexts("1,000KB", "999KB", 3), 1);
    // Texts of 15 characters and more are not padded.
    EXPECT_EQ(compareColumnTexts("bbbbbbbbbbbbbbbb", "a", 3), 1);
}

TEST(SameFilesListTest, SortsBySizeValueThenReversesOnTheSecondClick)
{
    setCurrentLanguage(Language::English);
    SameFilesList list;
    // The first argument is the row limit and the second says whether rows are real files. Nothing
    // is appended past the limit, as the append test shows.
    list.clear(100, true);
    list.append(handRow("ten", 10 * 1024));
    // 2000 MiB is the largest value here, so it must sort last by value even though its text
    // starts with "2".
    list.append(handRow("big", 2000ll * 1024 * 1024));
    list.append(handRow("nine", 9 * 1024));
    list.append(handRow("small", 1));
    list.append(handRow("thousand", 1000 * 1024));

    // The first click on a column returns 1 for ascending; a second click on the same column
    // returns -1 and reverses the rows.
    EXPECT_EQ(list.sortBy(kSameSize), 1);
    EXPECT_EQ(deleteNames(list),
              (std::vector<std::string>{"small", "nine", "ten", "thousand", "big"}));
    EXPECT_EQ(list.sortBy(kSameSize), -1);
    EXPECT_EQ(deleteNames(list),
              (std::vector<std::string>{"big", "thousand", "ten", "nine", "small"}));
    // Another column starts ascending again; names compare with ASCII case folded.
    EXPECT_EQ(list.sortBy(kSameDeleteName), 1);
    EXPECT_EQ(deleteNames(list),
              (std::vector<std::string>{"big", "nine", "small", "ten", "thousand"}));
    EXPECT_EQ(list.sortColumn(), kSameDeleteName);

    // Clearing forgets the sort column, so the next sortBy on any column starts ascending.
    list.clear(100, true);
    EXPECT_EQ(list.sortColumn(), -1);
}

TEST(SameFilesListTest, TimesShowAsLocalCalendarText)
{
    SameRow row = handRow("a", 1);
    // 2024-01-05 09:03:07 as a count of 100 ns units since 1601.
    row.pair.keepTime = (1704445387ull + kEpochDifferenceSeconds) * 10000000ull;
    EXPECT_EQ(SameFilesList::text(row, kSameKeepTime), "2024/01/05 09:03:07");
    // The folder column shows the stored folder text unchanged, trailing slash included.
    EXPECT_EQ(SameFilesList::text(row, kSameKeepFolder), "/src/");
}

TEST(SameFilesListTest, CommandStates)
{
    struct Case
    {
        const char* name;
        bool realFiles;
        std::vector<size_t> selected;
        // The eight expected values follow the field order of SameListCommands.
        SameListCommands expected;
    };
    // Rows: 0 mirror, 1 plain, 2 plain.
    const MessageId tool1 = MessageId::kDeleteToolButton;
    const MessageId menu1 = MessageId::kDeleteButton;
    const MessageId many = MessageId::kDeleteWithConfirm;
    const std::vector<Case> cases = {
        {"nothing selected", true, {}, {false, false, false, false, true, true, tool1, menu1}},
        {"one mirror row", true, {0}, {true, true, false, true, true, true, tool1, menu1}},
        {"one plain row", true, {1}, {true, true, false, false, true, true, tool1, menu1}},
        // The first row in list order decides the swap, whatever order the selection has.
        {"two rows", true, {2, 0}, {true, true, true, true, true, true, many, many}},
        {"every row", true, {0, 1, 2}, {true, true, true, true, true, false, many, many}},
        {"members, two rows",
         false,
         {1, 2},
         {false, false, false, false, true, true, tool1, menu1}},
    };
    for (const Case& c : cases) {
        SameFilesList list;
        // Each case gets a fresh list, with row 0 a mirror pair and rows 1 and 2 plain, so
        // selections stay independent.
        list.clear(10, c.realFiles);
        list.append(handRow("m", 1, true));
        list.append(handRow("p", 1));
        list.append(handRow("q", 1));
        EXPECT_EQ(list.commands(c.selected), c.expected) << c.name;
    }
    // An empty list turns save and select-all off. A filled list with nothing selected still has
    // its fifth and sixth flags on.
    SameFilesList empty;
    empty.clear(10, true);
    const SameListCommands none = empty.commands({});
    EXPECT_FALSE(none.save);
    EXPECT_FALSE(none.selectAll);
}

TEST(SameFilesListTest, SwapExchangesTheSidesOfMirrorRowsOnly)
{
    SameFilesList list;
    list.clear(10, true);
    SameRow mirror = handRow("m", 1, true);
    // Distinct times show that the swap carries the times across as well: deleteTime becomes 1
    // afterwards.
    mirror.pair.keepTime = 1;
    mirror.pair.deleteTime = 2;
    list.append(mirror);
    list.append(handRow("p", 1));

    // Only the indices of rows that really swapped come back; plain row 1 is left out and stays
    // unchanged.
    EXPECT_EQ(list.swapRows({0, 1}), (std::vector<size_t>{0}));
    const SameRow& swapped = list.row(0);
    EXPECT_EQ(swapped.pair.deleteName, "keep-m");
    EXPECT_EQ(swapped.pair.keepName, "m");
    EXPECT_EQ(swapped.pair.deleteFolder, "/src/");
    EXPECT_EQ(swapped.pair.deleteTime, 1u);
    // The copies the delete commands act on follow the texts.
    EXPECT_EQ(swapped.victim.path, "/src/keep-m");
    EXPECT_EQ(swapped.keep.path, "/dst/m");
    EXPECT_EQ(list.row(1).pair.deleteName, "p");
}

TEST(SameFilesListTest, AppendStopsAtTheLimitAndKeepsNoPointer)
{
    // A deque keeps the entries at fixed addresses while records take pointers into it.
    std::deque<FileEntry> entries(10);
    std::deque<PairRecord> records;
    for (size_t i = 0; i < entries.size(); i += 2) {
        entries[i].path = "/src/f" + std::to_string(i);
        // 5 is the length of "/src/" and "/dst/", so the name part starts after it; "/dst/f0"
        // gives the delete name "f0".
        entries[i].dirLength = 5;
        entries[i + 1].path = "/dst/f" + std::to_string(i);
        entries[i + 1].dirLength = 5;
        // Only the destination entry gets an inode, so the test can check that the victim's inode
        // comes from the "other" side: records[1] gives inode 3.
        entries[i + 1].inode = i + 1;
        // keep points to the source entry and other to the destination entry. The destination
        // becomes the victim, as row 2's "/dst/f0" shows.
        records.push_back(PairRecord{.keep = &entries[i], .other = &entries[i + 1], .size = 7});
    }
    SameFilesList list;
    list.clear(3, true);
    // Limit 3: two records fill two rows, the full set of five adds only records[0] to reach
    // three, and a third append adds none.
    EXPECT_EQ(list.append(std::deque<PairRecord>(records.begin(), records.begin() + 2)), 2u);
    EXPECT_EQ(list.append(records), 1u);
    EXPECT_EQ(list.append(records), 0u);
    // Freeing the entries before reading the rows proves the list copied every string and inode
    // instead of holding pointers.
    entries.clear();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.row(2).pair.deleteName, "f0");
    EXPECT_EQ(list.row(2).victim.path, "/dst/f0");
    EXPECT_EQ(list.row(1).victim.inode, 3u);
}

TEST(SameFilesListTest, RowsOfADeletedArchiveGoWithTheirFolderIgnoringCase)
{
    SameFilesList list;
    // Rows are appended with realFiles off, so removal here does not depend on rows being real
    // files.
    list.clear(10, false);
    std::vector<std::pair<size_t, size_t>> removed;
    // A null afterRemove is accepted; only the before hook records ranges.
    list.setHooks({.beforeRemove = [&](size_t a, size_t b) { removed.emplace_back(a, b); },
                   .afterRemove = nullptr});
    // Indices 0, 2 and 3 match "/d/a.zip" with case ignored. "/d/a.zip2" must stay, so the folder
    // has to match whole, not as a prefix.
    for (const char* folder : {"/d/A.zip", "/d/b.zip", "/d/a.ZIP", "/d/a.zip", "/d/a.zip2"}) {
        SameRow row = handRow("m", 1);
        row.pair.deleteFolder = folder;
        list.append(row);
    }
    EXPECT_EQ(list.removeRowsOfArchive("/d/a.zip"), 3u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.row(0).pair.deleteFolder, "/d/b.zip");
    EXPECT_EQ(list.row(1).pair.deleteFolder, "/d/a.zip2");
    // Runs of rows, from the last to the first.
    EXPECT_EQ(removed, (std::vector<std::pair<size_t, size_t>>{{2, 3}, {0, 0}}));
}

// A file system of the given paths; deleting is never expected.
class PathsOnly : public SameFilesDeleter
{
public:
    explicit PathsOnly(std::set<std::string> paths)
        : m_paths(std::move(paths))
    {}
    // Existence is just membership in the given set; the disk is never touched.
    bool exists(const std::string& path) const override { return m_paths.contains(path); }
    SafeDelete deleteCopy(const DeleteTarget&, std::string*) override
    {
        ADD_FAILURE() << "nothing should be deleted";
        return SafeDelete::Failed;
    }

private:
    std::set<std::string> m_paths;
};

TEST(SameFilesListTest, AGoneArchiveTakesEveryRowKeepingOneOfItsMembers)
{
    SameFilesList list;
    list.clear(10, true);
    for (const char* member : {"m1", "m2"}) {
        SameRow row = handRow(member, 1);
        // Both rows keep a member inside "/src/a.zip", which is absent from the fake file system.
        row.keep.path = "/src/a.zip";
        row.keep.memberPath = member;
        list.append(row);
    }
    list.append(handRow("plain", 1));
    PathsOnly files({"/dst/m1", "/dst/m2", "/dst/plain", "/src/keep-plain"});

    const std::vector<DeleteTarget> targets = list.snapshot({0, 2});
    ASSERT_EQ(targets.size(), 2u);
    // The archive is gone, so the target fails. Every row keeping a member of it is dropped,
    // including row 1, which was not in the snapshot.
    EXPECT_FALSE(list.stillValid(targets[0], files));
    EXPECT_EQ(deleteNames(list), (std::vector<std::string>{"plain"}));
    // The plain target is still valid after the rows before it have gone, because both of its
    // paths are present.
    EXPECT_TRUE(list.stillValid(targets[1], files));
    EXPECT_EQ(list.size(), 1u);
}

// ---- Deleting, with pairs of a real run and the core's safe deletion ----

class SameFilesDeleteTest : public ::testing::Test
{
protected:
    // Questions and log lines are compared as English text, so every fixture test starts in
    // English.
    SameFilesDeleteTest() { setCurrentLanguage(Language::English); }

    // Runs the listing job and fills the list sorted by destination name.
    void listPairs(bool realFilesListed = true)
    {
        test::runListingJob(engine, host, tree.dir("src"), tree.dir("dst"));
        list.clear(100, realFilesListed);
        // The records are copied in before releaseResults, so the rows must not depend on the
        // engine's memory afterwards.
        list.append(host.records);
        engine.releaseResults();
        // Sorting by destination name makes row order, and thus question order, a.txt, b.txt,
        // c.txt.
        list.sortBy(kSameDeleteName);
    }

    DeletePrompts prompts(std::deque<Answer> answers)
    {
        DeletePrompts p;
        // The answer queue is captured by value and the lambda is mutable, so each call pops the
        // next scripted answer. An unscripted question fails the test and cancels the command.
        p.askEach = [this, answers](const std::string& question) mutable {
            questions.push_back(question);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question " << question;
                return Answer::Cancel;
            }
            const Answer answer = answers.front();
            answers.pop_front();
            return answer;
        };
        // Every call to askAll records its question and returns the current answerAll, which a
        // test may change between commands.
        p.askAll = [this](const std::string& question) {
            questions.push_back(question);
            return answerAll;
        };
        p.log = [this](const std::string& line) { logged.push_back(line); };
        return p;
    }

    std::vector<size_t> everyRow() const
    {
        // Row indices 0 to size - 1, selecting the whole list.
        std::vector<size_t> rows(list.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i] = i;
        }
        return rows;
    }

    TempTree tree;
    CompareEngine engine;
    PairKeepingHost host;
    SameFilesList list;
    std::vector<std::string> questions;
    std::vector<std::string> logged;
    bool answerAll = true;
};

TEST_F(SameFilesDeleteTest, YesNoYesDeletesTheFirstAndThirdFile)
{
    tree.file("src/a.txt", "aaaa").file("src/b.txt", "bbbbb").file("src/c.txt", "cccccc");
    tree.file("dst/a.txt", "aaaa").file("dst/b.txt", "bbbbb").file("dst/c.txt", "cccccc");
    listPairs();
    ASSERT_EQ(list.size(), 3u);
    // Built on the worker's record of the scan, against which the core deleter checks each file
    // before deleting.
    CoreSameFilesDeleter deleter(engine.worker().record(), false);

    const DeleteReport report =
        list.deleteSelected(everyRow(), deleter, prompts({Answer::Yes, Answer::No, Answer::Yes}));
    EXPECT_EQ(report.deleted, 2u);
    EXPECT_FALSE(report.cancelled);
    // Each question names the copy on the delete side, and the file answered No is still asked
    // about.
    EXPECT_EQ(questions,
              (std::vector<std::string>{"Delete \"" + tree.path("dst/a.txt") + "\"?",
                                        "Delete \"" + tree.path("dst/b.txt") + "\"?",
                                        "Delete \"" + tree.path("dst/c.txt") + "\"?"}));
    EXPECT_FALSE(exists(tree.path("dst/a.txt")));
    EXPECT_TRUE(exists(tree.path("dst/b.txt")));
    EXPECT_FALSE(exists(tree.path("dst/c.txt")));
    EXPECT_TRUE(exists(tree.path("src/a.txt")));
    // Only real deletions are logged. The declined row stays in the list, and the deleted ones
    // leave it.
    EXPECT_EQ(logged,
              (std::vector<std::string>{"Deleted \"" + tree.path("dst/a.txt") + "\".",
                                        "Deleted \"" + tree.path("dst/c.txt") + "\"."}));
    EXPECT_EQ(deleteNames(list), (std::vector<std::string>{"b.txt"}));
}

TEST_F(SameFilesDeleteTest, CancelEndsTheCommand)
{
    tree.file("src/a.txt", "aaaa").file("src/b.txt", "bbbbb");
    tree.file("dst/a.txt", "aaaa").file("dst/b.txt", "bbbbb");
    listPairs();
    CoreSameFilesDeleter deleter(engine.worker().record(), false);

    const DeleteReport report = list.deleteSelected(everyRow(), deleter, prompts({Answer::Cancel}));
    // Cancel on the first question ends everything: no further question, no deletion, and both
    // rows stay.
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(exists(tree.path("dst/a.txt")));
    EXPECT_TRUE(exists(tree.path("dst/b.txt")));
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(SameFilesDeleteTest, AKeptCopyDeletedOutsideTakesItsRowAndNothingIsDeleted)
{
    tree.file("src/a.txt", "aaaa").file("src/b.txt", "bbbbb");
    tree.file("dst/a.txt", "aaaa").file("dst/b.txt", "bbbbb");
    listPairs();
    // One kept copy and one victim vanish before the command. Both rows are dropped without a
    // question, and the remaining victim dst/a.txt is not deleted.
    ASSERT_EQ(::unlink(tree.path("src/a.txt").c_str()), 0);
    ASSERT_EQ(::unlink(tree.path("dst/b.txt").c_str()), 0);
    CoreSameFilesDeleter deleter(engine.worker().record(), false);

    const DeleteReport report = list.deleteSelected(everyRow(), deleter, prompts({}));
    EXPECT_EQ(report.deleted, 0u);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(exists(tree.path("dst/a.txt")));
    EXPECT_TRUE(list.empty());
}

TEST_F(SameFilesDeleteTest, ACopyChangedSinceTheScanIsNotDeleted)
{
    tree.file("src/a.txt", "aaaa").file("dst/a.txt", "aaaa");
    tree.file("src/b.txt", "bbbbb").file("dst/b.txt", "bbbbb");
    listPairs();
    // Same size, other bytes: only the check against the scan can tell. One victim and one
    // kept copy are rewritten.
    tree.file("dst/a.txt", "AAAA").file("src/b.txt", "BBBBB");
    CoreSameFilesDeleter deleter(engine.worker().record(), false);

    const DeleteReport report =
        list.deleteSelected(everyRow(), deleter, prompts({Answer::Yes, Answer::Yes}));
    EXPECT_EQ(report.deleted, 0u);
    EXPECT_EQ(report.refused, 2u);
    EXPECT_EQ(test::readFile(tree.path("dst/a.txt")), "AAAA");
    EXPECT_EQ(test::readFile(tree.path("dst/b.txt")), "bbbbb");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find(tree.path("dst/a.txt")), std::string::npos) << logged[0];
    EXPECT_EQ(logged[0].find("Deleted"), std::string::npos) << logged[0];
    // The second log line names the changed kept copy, not the victim that was spared.
    EXPECT_NE(logged[1].find(tree.path("src/b.txt")), std::string::npos) << logged[1];
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(SameFilesDeleteTest, OneFileListedTwiceIsAskedOnceAndTakesBothRows)
{
    // dst/x.txt pairs with both source files, giving two rows with one victim.
    tree.file("src/one.txt", "same").file("src/two.txt", "same").file("dst/x.txt", "same");
    listPairs();
    ASSERT_EQ(list.size(), 2u);
    CoreSameFilesDeleter deleter(engine.worker().record(), false);

    // One Yes deletes the shared victim once, and both rows that named it go.
    const DeleteReport report = list.deleteSelected(everyRow(), deleter, prompts({Answer::Yes}));
    EXPECT_EQ(report.deleted, 1u);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(exists(tree.path("dst/x.txt")));
    EXPECT_TRUE(list.empty());
}

TEST_F(SameFilesDeleteTest, DeleteAllAsksOnce)
{
    tree.file("src/a.txt", "aaaa").file("src/b.txt", "bbbbb");
    tree.file("dst/a.txt", "aaaa").file("dst/b.txt", "bbbbb");
    listPairs();
    CoreSameFilesDeleter deleter(engine.worker().record(), false);

    answerAll = false;
    // Refusing the single confirmation cancels the whole command before any file is touched.
    EXPECT_TRUE(list.deleteAllSelected(everyRow(), deleter, prompts({})).cancelled);
    EXPECT_EQ(questions, (std::vector<std::string>{"Delete all selected files?"}));
    EXPECT_TRUE(exists(tree.path("dst/a.txt")));

    answerAll = true;
    const DeleteReport report = list.deleteAllSelected(everyRow(), deleter, prompts({}));
    EXPECT_EQ(report.deleted, 2u);
    // The second askAll is the only new question; no per-file question follows a Yes to all.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(exists(tree.path("dst/a.txt")));
    EXPECT_FALSE(exists(tree.path("dst/b.txt")));
    EXPECT_TRUE(exists(tree.path("src/b.txt")));
    EXPECT_TRUE(list.empty());
}

// Rows that are not real files (archive members) offer no deletion.
TEST_F(SameFilesDeleteTest, RowsThatAreNotRealFilesAreNeverDeleted)
{
    tree.file("src/a.txt", "aaaa").file("dst/a.txt", "aaaa");
    listPairs(false);
    ASSERT_EQ(list.size(), 1u);
    // With realFiles off the delete command is offered as off, and both delete paths below delete
    // nothing and ask nothing.
    EXPECT_FALSE(list.commands({0}).remove);
    CoreSameFilesDeleter deleter(engine.worker().record(), false);
    EXPECT_EQ(list.deleteAllSelected({0}, deleter, prompts({})).deleted, 0u);
    EXPECT_EQ(list.deleteSelected({0}, deleter, prompts({})).deleted, 0u);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(exists(tree.path("dst/a.txt")));
}

} // namespace
} // namespace vesk
