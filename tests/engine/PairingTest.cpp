/*
 * Tests of how files of equal content are paired, reported and deleted, each running a whole job
 * over a TempTree and reading what FakeHost recorded. The fixture sets English, a minimum size of
 * 1 and the default delete priority, under which newer copies are deleted first. Its helpers build
 * the expected pair and deletion lines. Tests with several cases build their own tree, engine and
 * host for each case, so one run's deletions cannot affect the next. Cases cover report-only runs,
 * deleting across sides, sameOptions mirror pairs, hard and symbolic links, name matching,
 * confirmation answers, files changed before deletion, empty folders, zero-byte files and a large
 * group of one size.
 */
#include "engine/CompareEngine.h"
#include "model/DeletePriority.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <filesystem>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

// symlink_status does not follow links, so a dangling symbolic link still counts as existing. The
// error_code overload does not throw, and a path that cannot be read counts as missing.
bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

class PairingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentLanguage(Language::English);
        // Zero-byte files are left out unless a test lowers this (see
        // ZeroByteFilesPairWhenAskedFor).
        job().sizeMin = 1;
        job().deletePriority = defaultDeletePriority();
    }

    CompareJob& job() { return engine.job(); }

    void sourceAndDest(const std::string& src, const std::string& dst)
    {
        job().sourceFolders = {tree.dir(src)};
        job().destFolders = {tree.dir(dst)};
    }
    // The destination list is the same list of folders as the source, as sameOptions runs expect.
    void sameOptions(const std::string& folder)
    {
        job().sameOptions = true;
        job().sourceFolders = {tree.dir(folder)};
        job().destFolders = job().sourceFolders;
    }

    void run() { test::runJob(engine, host); }

    std::vector<std::string> pairLines() const { return test::pairingLines(host.lines); }

    // Pair line format: the file kept first, then the one that would be deleted.
    std::string identical(const std::string& keep, const std::string& victim)
    {
        return "\"" + tree.path(keep) + "\" and \"" + tree.path(victim) + "\" are identical.";
    }
    std::string deleted(const std::string& victim)
    {
        return "Deleted \"" + tree.path(victim) + "\".";
    }

    TempTree tree;
    CompareEngine engine;
    FakeHost host;
};

TEST_F(PairingTest, ReportOnlyListsDestinationCopiesOfSourceFiles)
{
    // a.txt, x.txt and y.txt have 5 bytes each; only x.txt has the same bytes as a.txt. b.txt and
    // z.txt are the 6-byte pair.
    tree.file("src/a.txt", "alpha")
        .file("src/b.txt", "bravo!")
        .file("dst/x.txt", "alpha")
        .file("dst/y.txt", "other")
        .file("dst/z.txt", "bravo!");
    sourceAndDest("src", "dst");

    run();

    EXPECT_EQ(pairLines(),
              (std::vector<std::string>{identical("src/a.txt", "dst/x.txt"),
                                        identical("src/b.txt", "dst/z.txt")}));
    ASSERT_EQ(host.pairs.size(), 2u);
    EXPECT_EQ(host.pairs[0].keepName, "a.txt");
    // Folder fields are the tree.dir paths, which end in a separator.
    EXPECT_EQ(host.pairs[0].keepFolder, tree.dir("src"));
    EXPECT_EQ(host.pairs[0].deleteName, "x.txt");
    EXPECT_EQ(host.pairs[0].deleteFolder, tree.dir("dst"));
    EXPECT_EQ(host.pairs[0].size, 5);
    EXPECT_FALSE(host.pairs[0].mirrorPair);
    // noDelete is not set here, so the run only reports and the copy stays.
    EXPECT_TRUE(exists(tree.path("dst/x.txt")));
    EXPECT_EQ(engine.comparisonsDone(), engine.comparisonsTotal());
    EXPECT_EQ(engine.phase(), kPhaseFinished);
}

TEST_F(PairingTest, DeletingRemovesTheDestinationCopyOnly)
{
    // dst/c has the same size as src/a but other bytes, so it is compared and kept.
    tree.file("src/a", "same").file("dst/b", "same").file("dst/c", "diff");
    sourceAndDest("src", "dst");
    job().noDelete = false;

    run();

    EXPECT_EQ(pairLines(),
              (std::vector<std::string>{identical("src/a", "dst/b"), deleted("dst/b")}));
    EXPECT_TRUE(exists(tree.path("src/a")));
    EXPECT_FALSE(exists(tree.path("dst/b")));
    EXPECT_TRUE(exists(tree.path("dst/c")));
    // A deleted pair is not listed to the host.
    EXPECT_TRUE(host.pairs.empty());
}

TEST_F(PairingTest, SameOptionsKeepsOneCopyOfThreeChosenByThePriorityRules)
{
    // The default rules delete the newer copy first.
    tree.file("d/a", "content").file("d/b", "content").file("d/c", "content");
    // Distinct times, so the priority rules keep the oldest copy, a.
    tree.setMtime("d/a", 1000000000).setMtime("d/b", 1100000000).setMtime("d/c", 1200000000);
    sameOptions("d");
    job().noDelete = false;

    run();

    EXPECT_TRUE(exists(tree.path("d/a")));
    EXPECT_FALSE(exists(tree.path("d/b")));
    EXPECT_FALSE(exists(tree.path("d/c")));
    EXPECT_EQ(std::count_if(host.lines.begin(),
                            host.lines.end(),
                            [](const std::string& l) { return l.rfind("Deleted ", 0) == 0; }),
              2);
}

TEST_F(PairingTest, SameOptionsReportsEachMirrorPairOnce)
{
    // "unique!" has 7 bytes like "content", so u is compared within the group but matches nothing.
    tree.file("d/a", "content")
        .file("d/b", "content")
        .file("d/c", "content")
        .file("d/u", "unique!");
    tree.setMtime("d/a", 1000000000).setMtime("d/b", 1100000000).setMtime("d/c", 1200000000);
    sameOptions("d");

    run();

    // Three files give three pairs; the newer file of each pair is the one to delete.
    std::vector<std::string> pairs;
    for (const SamePair& p : host.pairs) {
        EXPECT_TRUE(p.mirrorPair);
        pairs.push_back(p.keepName + "<" + p.deleteName);
    }
    std::sort(pairs.begin(), pairs.end());
    // Each unordered pair appears once, written as kept<deleted.
    EXPECT_EQ(pairs, (std::vector<std::string>{"a<b", "a<c", "b<c"}));
    EXPECT_EQ(engine.comparisonsDone(), engine.comparisonsTotal());
}

TEST_F(PairingTest, SourceAndDestinationTheSameFolderNeverDeletesAFileForItself)
{
    tree.file("d/a", "same").file("d/b", "same").file("d/c", "solo");
    tree.setMtime("d/a", 1000000000).setMtime("d/b", 1100000000);
    // The same folder on both sides without sameOptions. Each file meets itself through the two
    // roots, and that meeting must never delete it.
    sourceAndDest("d", "d");
    job().noDelete = false;

    run();

    // a and b are a mirror pair: the newer b goes; c meets only itself and stays.
    EXPECT_TRUE(exists(tree.path("d/a")));
    EXPECT_FALSE(exists(tree.path("d/b")));
    EXPECT_TRUE(exists(tree.path("d/c")));
}

TEST_F(PairingTest, HardLinksAreOneFileAndAreNeverDeleted)
{
    // hardlink(link, target): dst/a-link and src/a are one inode.
    tree.file("src/a", "linked").hardlink("dst/a-link", "src/a");
    sourceAndDest("src", "dst");
    job().noDelete = false;

    run();

    EXPECT_TRUE(pairLines().empty());
    EXPECT_TRUE(exists(tree.path("dst/a-link")));
    EXPECT_TRUE(host.pairs.empty());
    // Both entries found their file on the other side.
    EXPECT_TRUE(engine.destList().activeEntries().begin()->matched);
}

TEST_F(PairingTest, HardLinkNamesWithACopyAreEachPairedOnceWithTheCopy)
{
    // Setting h1's time also sets h2's, since they share an inode, so c is the newer copy.
    tree.file("d/h1", "linked").hardlink("d/h2", "d/h1").file("d/c", "linked");
    tree.setMtime("d/h1", 1000000000).setMtime("d/c", 1100000000);
    sameOptions("d");

    run();

    std::vector<std::string> pairs;
    for (const SamePair& p : host.pairs) {
        // Each pair is put in name order, because which side is kept depends on the rules, not on
        // the names.
        pairs.push_back(std::min(p.keepName, p.deleteName) + "+"
                        + std::max(p.keepName, p.deleteName));
    }
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::string>{"c+h1", "c+h2"}));

    // Deleting: the copy goes, both names of the linked file stay.
    TempTree t;
    t.file("d/h1", "linked").hardlink("d/h2", "d/h1").file("d/c", "linked");
    t.setMtime("d/h1", 1000000000).setMtime("d/c", 1100000000);
    CompareEngine e;
    FakeHost h;
    e.job().sameOptions = true;
    e.job().sourceFolders = {t.dir("d")};
    e.job().destFolders = e.job().sourceFolders;
    e.job().noDelete = false;
    e.job().deletePriority = defaultDeletePriority();
    test::runJob(e, h);
    EXPECT_TRUE(exists(t.path("d/h1")));
    EXPECT_TRUE(exists(t.path("d/h2")));
    EXPECT_FALSE(exists(t.path("d/c")));
}

TEST_F(PairingTest, SymbolicLinkRootNeverDeletesAFileAsACopyOfItself)
{
    tree.file("real/a", "one").file("real/b", "one");
    // symlink(link, target). The trailing "/" makes the destination root lead through alias into
    // real.
    tree.symlink("alias", "real");
    job().sourceFolders = {tree.dir("real")};
    job().destFolders = {tree.path("alias") + "/"};
    job().noDelete = false;
    tree.setMtime("real/a", 1000000000).setMtime("real/b", 1100000000);

    run();

    // a and b are still duplicates of each other (a mirror pair through the two roots), but
    // no file is ever deleted as a copy of itself: exactly one of them remains.
    EXPECT_TRUE(exists(tree.path("real/a")));
    EXPECT_FALSE(exists(tree.path("real/b")));
}

TEST_F(PairingTest, NameMatchSkipsIdenticalContentUnderOtherNames)
{
    struct Case
    {
        int32_t nameMatch;
        size_t pairs;
    };
    // Any name pairs same.txt with both destination files. File name pairs only same.TXT, so names
    // are compared regardless of case. Relative path rejects it too, because sub/same.txt is not
    // same.TXT.
    const Case cases[] = {{kNameMatchAny, 2}, {kNameMatchFileName, 1}, {kNameMatchRelativePath, 0}};
    // Built once for all cases; every run is report-only, so the tree is unchanged between them.
    tree.file("src/sub/same.txt", "xyz").file("dst/same.TXT", "xyz").file("dst/other.txt", "xyz");
    for (const Case& c : cases) {
        CompareEngine e;
        FakeHost h;
        e.job().sourceFolders = {tree.dir("src")};
        e.job().destFolders = {tree.dir("dst")};
        e.job().includeSubfolders = {true, true};
        e.job().nameMatch = c.nameMatch;
        test::runJob(e, h);
        EXPECT_EQ(h.pairs.size(), c.pairs) << "NameMatch " << c.nameMatch;
    }
}

TEST_F(PairingTest, ConfirmationAnswersDecideEachDeletion)
{
    // Sizes 4 and 5 put each pair in its own group. The answers are used in order: No for a, Yes
    // for b.
    tree.file("src/a", "1111").file("src/b", "22222").file("dst/a", "1111").file("dst/b", "22222");
    sourceAndDest("src", "dst");
    job().noDelete = false;
    job().confirmDelete = true;
    host.answers = {Answer::No, Answer::Yes};

    run();

    ASSERT_EQ(host.questions.size(), 2u);
    // The question text starts with a newline.
    EXPECT_EQ(host.questions[0], "\nDelete \"" + tree.path("dst/a") + "\"?");
    EXPECT_TRUE(exists(tree.path("dst/a")));
    EXPECT_FALSE(exists(tree.path("dst/b")));
    ASSERT_EQ(host.pairs.size(), 1u); // the pair answered No stays listed
    EXPECT_EQ(host.pairs[0].deleteName, "a");
}

TEST_F(PairingTest, CancelInTheFirstConfirmationListsThePairAndStops)
{
    tree.file("src/a", "1111").file("src/b", "22222").file("dst/a", "1111").file("dst/b", "22222");
    sourceAndDest("src", "dst");
    job().noDelete = false;
    job().confirmDelete = true;
    job().deleteEmptyFolders = true;
    host.answers = {Answer::Cancel};

    run();

    // Cancel ends the run at once, so neither the second pair nor the empty-folder step is asked
    // about.
    EXPECT_EQ(host.questions.size(), 1u); // no second pair, no empty-folder question
    EXPECT_EQ(host.pairs.size(), 1u);
    EXPECT_TRUE(exists(tree.path("dst/a")));
    EXPECT_TRUE(exists(tree.path("dst/b")));
    EXPECT_EQ(engine.phase(), kPhaseStopped);
}

TEST_F(PairingTest, MirrorPairDialogAnswers)
{
    struct Case
    {
        WhichToDelete answer;
        bool aRemains;
        bool bRemains;
        size_t pairs;
        int32_t phase;
    };
    // With sameOptions the pair a/b is a mirror pair, so the host gets a which-to-delete question
    // rather than a yes/no question.
    const Case cases[] = {
        {WhichToDelete::DeleteCopy, true, false, 0, kPhaseFinished}, // the rules' choice: newer b
        {WhichToDelete::KeepCopy, false, true, 0, kPhaseFinished}, // the user picks the other copy
        {WhichToDelete::Neither, true, true, 1, kPhaseFinished},
        {WhichToDelete::CancelRun, true, true, 1, kPhaseStopped},
    };
    for (const Case& c : cases) {
        TempTree t;
        t.file("d/a", "same").file("d/b", "same");
        t.setMtime("d/a", 1000000000).setMtime("d/b", 1100000000);
        CompareEngine e;
        FakeHost h;
        h.answers = {c.answer};
        e.job().sameOptions = true;
        e.job().sourceFolders = {t.dir("d")};
        e.job().destFolders = e.job().sourceFolders;
        e.job().noDelete = false;
        e.job().confirmDelete = true;
        e.job().deletePriority = defaultDeletePriority();
        test::runJob(e, h);
        EXPECT_EQ(exists(t.path("d/a")), c.aRemains) << ::testing::PrintToString(c.answer);
        EXPECT_EQ(exists(t.path("d/b")), c.bRemains) << ::testing::PrintToString(c.answer);
        EXPECT_EQ(h.pairs.size(), c.pairs) << ::testing::PrintToString(c.answer);
        EXPECT_EQ(e.phase(), c.phase) << ::testing::PrintToString(c.answer);
        ASSERT_EQ(h.questions.size(), 1u);
        // The dialog shows the rules' choice: keep the older a, delete the newer b.
        EXPECT_EQ(h.questions[0], "which:" + t.dir("d") + "a|" + t.dir("d") + "b");
    }
}

// The confirmation is the moment between comparison and deletion: what happens to the files
// while the question is open decides whether anything may be deleted.
TEST_F(PairingTest, NothingIsDeletedWhenAFileChangedBeforeDeletion)
{
    enum class Change
    {
        None,
        VictimRewritten,
        VictimReplaced,
        TwinRemoved
    };
    const std::pair<Change, bool> cases[] = {{Change::None, true},
                                             {Change::VictimRewritten, false},
                                             {Change::VictimReplaced, false},
                                             {Change::TwinRemoved, false}};
    for (const auto& [change, deletes] : cases) {
        TempTree t;
        t.file("src/a", "same").file("dst/b", "same").setMtime("dst/b", 1000000000);
        CompareEngine e;
        // Makes the change inside the question, between the comparison and the deletion, then
        // answers as FakeHost would.
        struct ChangingHost : FakeHost
        {
            Answer askYesNoCancel(const std::string& text) override
            {
                change();
                return FakeHost::askYesNoCancel(text);
            }
            std::function<void()> change;
        } h;
        // change is copied by an init-capture because a structured binding cannot be captured
        // directly before C++20.
        h.change = [&t, change = change] {
            switch (change) {
            case Change::None:
                break;
            case Change::VictimRewritten:
                // Same size, other bytes.
                t.file("dst/b", "SAME");
                break;
            case Change::VictimReplaced:
                // A new file (a new inode: the old one still exists while it is made) renamed
                // over the old one, with equal content and time.
                t.file("dst/b.new", "same").setMtime("dst/b.new", 1000000000);
                std::filesystem::rename(t.path("dst/b.new"), t.path("dst/b"));
                break;
            case Change::TwinRemoved:
                // Deleting b now would leave no copy of its content.
                std::filesystem::remove(t.path("src/a"));
                break;
            }
        };
        h.answers = {Answer::Yes};
        e.job().sourceFolders = {t.dir("src")};
        e.job().destFolders = {t.dir("dst")};
        e.job().noDelete = false;
        e.job().confirmDelete = true;
        test::runJob(e, h);
        EXPECT_EQ(!exists(t.path("dst/b")), deletes) << static_cast<int>(change);
        EXPECT_EQ(h.pairs.size(), deletes ? 0u : 1u) << static_cast<int>(change);
    }
}

TEST_F(PairingTest, EmptyDestinationFoldersAreRemovedAfterAYes)
{
    // After dst/sub/deep/a is deleted, deep and then sub are empty; dst/empty is empty from the
    // start. Only the destination side is scanned recursively.
    tree.file("src/a", "same").file("dst/sub/deep/a", "same").mkdir("dst/empty");
    sourceAndDest("src", "dst");
    job().includeSubfolders = {false, true};
    job().noDelete = false;
    job().deleteEmptyFolders = true;
    host.answers = {Answer::Yes};

    run();

    // One question, recorded as "empty-folders", and its Yes removes both empty folders but keeps
    // the dst root.
    EXPECT_EQ(host.questions, (std::vector<std::string>{"empty-folders"}));
    EXPECT_FALSE(exists(tree.path("dst/sub")));
    EXPECT_FALSE(exists(tree.path("dst/empty")));
    EXPECT_TRUE(exists(tree.path("dst")));
}

TEST_F(PairingTest, ZeroByteFilesPairWhenAskedFor)
{
    tree.file("src/e1", "").file("dst/e2", "");
    sourceAndDest("src", "dst");
    job().sizeMin = 0;

    run();

    EXPECT_EQ(pairLines(), (std::vector<std::string>{identical("src/e1", "dst/e2")}));
}

// A large group of one size where most files share a few heads: the checksum index and the
// equality classes must give the same pairs as comparing everything.
TEST_F(PairingTest, LargeSameSizeGroupFindsExactlyTheDuplicates)
{
    // Every file is 2048 + 100 bytes, so all 60 fall into a single size group.
    const int kFiles = 60;
    for (int i = 0; i < kFiles; ++i) {
        // Heads shared by groups of files, tails unique except for every seventh file,
        // which copies file 0's content of its head class.
        std::string head(2048, static_cast<char>('a' + i % 3));
        std::string tail = (i % 7 == 0) ? std::string(100, 'T') : std::to_string(i);
        // Padding with '.' keeps every tail at 100 bytes. A tail of digits never equals the
        // all-'T' tail.
        tail.resize(100, '.');
        tree.file("d/f" + std::to_string(100 + i), head + tail);
    }
    sameOptions("d");

    run();

    // Files i ≡ 0 (mod 7) with equal i % 3 have equal contents: count those pairs.
    size_t expected = 0;
    // i = 0, 7, …, 56 are nine files whose i % 3 runs 0, 1, 2 in turn: three classes of three, so
    // 3 × 3 = 9 pairs.
    for (int i = 0; i < kFiles; i += 7) {
        for (int j = i + 7; j < kFiles; j += 7) {
            expected += (i % 3 == j % 3) ? 1 : 0;
        }
    }
    EXPECT_EQ(host.pairs.size(), expected);
    EXPECT_EQ(engine.comparisonsDone(), engine.comparisonsTotal());
}

} // namespace
} // namespace vesk
