/*
 * Tests for buildCompareJob, which turns Options plus a JobEnvironment into a CompareJob and a
 * RunDisplaySettings, and returns a JobRefusal when the settings cannot run; textToInt64, which
 * reads the size edits, is tested here too. Each test starts from runnable() or blank Options,
 * changes a few fields, builds, and checks the job or display fields those fields reach. The
 * SizeRange case shows that a refusal stops the build before the folder lists are filled. The
 * display object is overwritten on each build, so a reused one shows only the latest options.
 */
#include "settings/JobBuilder.h"

#include "model/CompareJob.h"
#include "model/DeletePriority.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using test::TempTree;

// Options that build a job: both sides in list mode, with a folder that exists.
Options runnable()
{
    // The root folder exists on any POSIX system, so neither folder check refuses and each test
    // only has to set the options it cares about.
    Options o;
    o.Side[0].DirListBox = {"/"};
    o.Side[1].DirListBox = {"/"};
    return o;
}

// The display settings are thrown away here; tests that check them call buildCompareJob directly.
JobRefusal build(const Options& o, CompareJob& job, const JobEnvironment& environment = {})
{
    RunDisplaySettings display;
    return buildCompareJob(o, environment, job, display);
}

// The table pins the parsing rules: leading blanks and a plus sign are skipped, and reading stops
// at the first non-digit. A minus sign must be followed directly by a digit, so "- 5" reads as 0.
// Negative numbers wrap to unsigned, so "-1" gives UINT64_MAX. Too large a positive number
// saturates at UINT64_MAX, and too large a negative one at 1 << 63. Text with no digits gives 0.
TEST(JobBuilderTest, TextToInt64ReadsLikeTheUsualRule)
{
    struct Case
    {
        std::string text;
        uint64_t expected;
    };
    const Case cases[] = {
        {"100", 100},
        {"  +42abc", 42},
        {"\t7 8", 7},
        {"-1", UINT64_MAX},
        {"-0", 0},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"999999999999", 999999999999ull},
        {"18446744073709551615", UINT64_MAX},
        {"99999999999999999999999", UINT64_MAX},
        {"-9223372036854775808", uint64_t{1} << 63},
        {"-99999999999999999999999", uint64_t{1} << 63},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textToInt64(c.text), c.expected) << c.text;
    }
}

// With the box on, the edits are parsed and compared as unsigned numbers, and min > max is
// refused. Both parsed values are still stored in the job, so the refused case "200".."100" leaves
// sizeMin 200 and sizeMax 100. With the box off, the zero checkbox chooses a minimum of 0 or 1 and
// the maximum is kDefaultSizeMax. With the box on, the edit decides the minimum even when the zero
// box is checked.
TEST(JobBuilderTest, SizeRange)
{
    struct Case
    {
        bool sizeBox;
        bool zero;
        std::string min;
        std::string max;
        JobRefusal refusal;
        uint64_t jobMin;
        uint64_t jobMax;
    };
    const Case cases[] = {
        {true, false, "1", "100000000", JobRefusal::None, 1, 100000000},
        // "-1" is the largest size when seen unsigned, so the range is valid.
        {true, false, "100", "-1", JobRefusal::None, 100, UINT64_MAX},
        {true, false, "200", "100", JobRefusal::SizeRangeInvalid, 200, 100},
        {true, false, "5", "5", JobRefusal::None, 5, 5},
        {true, false, "", "", JobRefusal::None, 0, 0},
        {true, true, "-1", "0", JobRefusal::SizeRangeInvalid, UINT64_MAX, 0},
        // Without the box the edits do not count.
        {false, false, "200", "100", JobRefusal::None, 1, kDefaultSizeMax},
        {false, true, "200", "100", JobRefusal::None, 0, kDefaultSizeMax},
    };
    for (const Case& c : cases) {
        Options o = runnable();
        o.SizeBox1 = c.sizeBox;
        o.SizeZeroChk = c.zero;
        o.SizeMin = c.min;
        o.SizeMax = c.max;
        CompareJob job;
        EXPECT_EQ(build(o, job), c.refusal) << c.min << ".." << c.max;
        EXPECT_EQ(job.sizeMin, c.jobMin) << c.min;
        EXPECT_EQ(job.sizeMax, c.jobMax) << c.max;
        if (c.refusal != JobRefusal::None) {
            // An empty source list shows that a refused size range returns before the folder step
            // runs.
            EXPECT_TRUE(job.sourceFolders.empty()); // nothing after the refusal was set
        }
    }
}

// A non-empty DirListBox is used as it stands and the DirList tree path is ignored. Only an empty
// list falls back to the tree, and an empty tree path counts as the Computer level and is refused.
// A separator is added only where one is missing, so "err" becomes "err/" and "/" stays "/". The
// source side is resolved first, so a destination refusal still leaves the source list filled.
// Existence is checked only after the lists are built: one existing folder is enough, and with
// CheckSame the destination is not checked at all.
TEST(JobBuilderTest, FoldersFromListOrTree)
{
    // Real folders are needed because the builder checks whether each listed folder exists:
    // "there" is created and "gone" is only a path.
    TempTree tree;
    const std::string there = tree.dir("there");
    const std::string gone = tree.path("gone");
    struct Case
    {
        const char* name;
        std::vector<std::string> list1;
        std::string tree1;
        std::vector<std::string> list2;
        std::string tree2;
        bool sameOptions;
        JobRefusal refusal;
        std::vector<std::string> source;
        std::vector<std::string> dest;
    };
    const Case cases[] = {
        {"list mode keeps the list order, missing folders included, and ignores the tree",
         {gone, there, "err"},
         "",
         {there},
         "/t",
         false,
         JobRefusal::None,
         {gone + "/", there, "err/"},
         {there}},
        {"tree mode, the root taken without a second separator",
         {},
         "/",
         {},
         there,
         false,
         JobRefusal::None,
         {"/"},
         {there}},
        {"source tree at the Computer level",
         {},
         "",
         {"/c"},
         "",
         false,
         JobRefusal::NoSourceFolder,
         {},
         {}},
        {"destination tree at the Computer level",
         {"/a"},
         "",
         {},
         "",
         false,
         JobRefusal::NoDestinationFolder,
         {"/a/"},
         {}},
        {"no source folder exists",
         {gone, gone + "/deeper"},
         "",
         {there},
         "",
         false,
         JobRefusal::NoReadableSourceFolder,
         {gone + "/", gone + "/deeper/"},
         {there}},
        {"no destination folder exists",
         {there},
         "",
         {},
         gone,
         false,
         JobRefusal::NoReadableDestinationFolder,
         {there},
         {gone + "/"}},
        {"the destination's folders are not searched with the same options",
         {there},
         "",
         {gone},
         "",
         true,
         JobRefusal::None,
         {there},
         {gone + "/"}},
    };
    for (const Case& c : cases) {
        Options o;
        o.Side[0].DirListBox = c.list1;
        o.Side[0].DirList = c.tree1;
        o.Side[1].DirListBox = c.list2;
        o.Side[1].DirList = c.tree2;
        o.CheckSame = c.sameOptions;
        CompareJob job;
        EXPECT_EQ(build(o, job), c.refusal) << c.name;
        EXPECT_EQ(job.sourceFolders, c.source) << c.name;
        EXPECT_EQ(job.destFolders, c.dest) << c.name;
    }
}

// The expected strings give the rules: patterns are upper-cased and each ends with ";". Empty
// entries and the blank after a separator are handled differently: ";;" entries are dropped, while
// the blank in "*.txt; *.doc" stays. "**" collapses to "*" and "*?" becomes "?*". An empty include
// mask or "*.*" becomes "*;". An exclude mask of "*.*" would exclude everything, so it becomes
// empty, as does one holding only separators.
TEST(JobBuilderTest, MasksAreNormalizedAndExcludeAllMeansNothing)
{
    Options o = runnable();
    o.Side[0].Fmask = "*.txt; *.doc";
    o.Side[0].noFmask = "";
    o.Side[0].ArcFmask = "**.jpg;;*.png";
    o.Side[0].noArcFmask = "*.*";
    o.Side[1].Fmask = "";
    o.Side[1].noFmask = "*?.tmp";
    o.Side[1].ArcFmask = "*.*";
    o.Side[1].noArcFmask = ";;";
    CompareJob job;
    ASSERT_EQ(build(o, job), JobRefusal::None);
    EXPECT_EQ(job.includeMask, (std::array<std::string, 2>{"*.TXT; *.DOC;", "*;"}));
    EXPECT_EQ(job.excludeMask, (std::array<std::string, 2>{"", "?*.TMP;"}));
    EXPECT_EQ(job.arcIncludeMask, (std::array<std::string, 2>{"*.JPG;*.PNG;", "*;"}));
    EXPECT_EQ(job.arcExcludeMask, (std::array<std::string, 2>{"", ""}));
}

TEST(JobBuilderTest, FinishSound)
{
    TempTree tree;
    tree.file("done.wav", "RIFF").mkdir("folder.wav");
    struct Case
    {
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {tree.path("done.wav"), tree.path("done.wav")},
        {"Beep", "beep"},
        {"BEEP", "beep"},
        {tree.path("missing.wav"), ""},
        {tree.path("folder.wav"), ""},
        {"", ""},
        {"beeps", ""},
    };
    for (const Case& c : cases) {
        Options o = runnable();
        o.SndFName = c.typed;
        CompareJob job;
        // The preset value shows the build always writes finishSound, even when it stores nothing.
        job.finishSound = "left over";
        ASSERT_EQ(build(o, job), JobRefusal::None);
        EXPECT_EQ(job.finishSound, c.expected) << c.typed;
    }
}

// A type is searched only when the side's ArcChk box, that type's box and the environment's
// support for that type are all set. For the source here: type 2 is unchecked and type 3 is
// unsupported, so both are false.
TEST(JobBuilderTest, ArchiveTypesNeedTheBoxTheTypeAndItsSupport)
{
    Options o = runnable();
    o.Side[0].ArcChk = true;
    o.Side[0].ArcTypeChk = {true, true, false, true, true, true};
    o.Side[1].ArcChk = false; // its type boxes stay checked but count for nothing
    JobEnvironment environment;
    environment.supportedArchiveTypes = {true, true, true, false, true, true};
    CompareJob job;
    ASSERT_EQ(build(o, job, environment), JobRefusal::None);
    EXPECT_EQ(job.archiveTypes[kSource],
              (std::array<bool, 6>{true, true, false, false, true, true}));
    EXPECT_FALSE(job.searchesArchives(kDestination));

    // Without a backend every box is disabled, so the side searches no archive.
    environment.supportedArchiveTypes = {};
    // The same job is built again, so the earlier archive types must be replaced, not merged.
    ASSERT_EQ(build(o, job, environment), JobRefusal::None);
    EXPECT_FALSE(job.searchesArchives(kSource));
}

// The table pins realFilesListed for five combinations of the two sides' archive boxes and
// ArcAllChk. Only both sides with individual members, and the destination alone without them, turn
// it off.
TEST(JobBuilderTest, RealFilesListedFollowsTheArchiveModes)
{
    struct Case
    {
        bool arc1;
        bool arc2;
        bool individually;
        bool expected;
    };
    const Case cases[] = {
        {false, false, false, true},
        {true, false, true, true},
        {true, true, false, true},
        {true, true, true, false},
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        Options o = runnable();
        o.Side[0].ArcChk = c.arc1;
        o.Side[1].ArcChk = c.arc2;
        o.ArcAllChk = c.individually;
        CompareJob job;
        RunDisplaySettings display;
        // Direct call because the display settings are the subject, with an empty environment
        // brace-initialised.
        ASSERT_EQ(buildCompareJob(o, {}, job, display), JobRefusal::None);
        EXPECT_EQ(display.realFilesListed, c.expected) << c.arc1 << c.arc2 << c.individually;
    }
}

// The three list limits are indices into drop-down items: 3 gives 1000, 12 gives 100000, and the
// out-of-range 9 gives 0. The delete priority list is copied with kDeletePriorityEnd appended.
// CheckHidden adds kAttrHidden to kAttrBase. Only the source side's subfolder box was set, which
// shows in includeSubfolders.
TEST(JobBuilderTest, OptionsReachTheirJobFields)
{
    Options o = runnable();
    o.Side[0].SubDirChk = true;
    o.NoDelChk = false;
    o.DelChk = false;
    o.CheckDelDir = true;
    o.CheckTrash = true;
    o.ArcAllChk = true;
    o.ArcErrChk = false;
    o.ArcExeChk = true;
    o.CheckSame = true;
    o.CheckHidden = true;
    o.CheckLog = true;
    o.DiffListChk = true;
    o.LogLineMax = 3;
    o.SameListMax = 12;
    o.DiffListMax = 9; // outside the items: the drop-down shows nothing
    o.DelChkList = {dtSmallRePath,
                    dtOldDate,
                    dtShortAbPath,
                    dtLongFile,
                    dtSmallFile,
                    dtBigAbPath,
                    dtLongRePath};
    JobEnvironment environment;
    environment.autoRun = true;
    environment.logFilePath = "/var/log/v.log";
    CompareJob job;
    RunDisplaySettings display;
    ASSERT_EQ(buildCompareJob(o, environment, job, display), JobRefusal::None);
    EXPECT_EQ(job.includeSubfolders, (std::array<bool, 2>{true, false}));
    EXPECT_FALSE(job.noDelete);
    EXPECT_FALSE(job.confirmDelete);
    EXPECT_TRUE(job.deleteEmptyFolders);
    EXPECT_TRUE(job.useTrash);
    EXPECT_TRUE(job.arcMembersIndividually);
    EXPECT_FALSE(job.arcIgnoreErrors);
    EXPECT_TRUE(job.arcIncludeSfx);
    EXPECT_TRUE(job.sameOptions);
    EXPECT_EQ(job.searchAttributes, kAttrBase | kAttrHidden);
    EXPECT_EQ(job.deletePriority,
              (std::vector<int32_t>{dtSmallRePath,
                                    dtOldDate,
                                    dtShortAbPath,
                                    dtLongFile,
                                    dtSmallFile,
                                    dtBigAbPath,
                                    dtLongRePath,
                                    kDeletePriorityEnd}));
    EXPECT_EQ(display.logFilePath, "/var/log/v.log");
    EXPECT_EQ(display.logLineLimit, 1000);
    EXPECT_EQ(display.sameListLimit, 100000);
    EXPECT_EQ(display.diffListLimit, 0);
    EXPECT_TRUE(display.showDiffList);
    EXPECT_TRUE(display.sameOptionsRun);
    EXPECT_TRUE(display.autoRunMode);

    // The reset values: nothing deleted, default limits, no log file.
    CompareJob fresh;
    ASSERT_EQ(buildCompareJob(runnable(), environment, fresh, display), JobRefusal::None);
    EXPECT_TRUE(fresh.noDelete);
    EXPECT_TRUE(fresh.confirmDelete);
    EXPECT_TRUE(fresh.arcIgnoreErrors);
    EXPECT_EQ(fresh.deletePriority, defaultDeletePriority());
    EXPECT_EQ(fresh.searchAttributes, kAttrBase);
    EXPECT_EQ(display.logFilePath, "");
    EXPECT_EQ(display.logLineLimit, 100);
    EXPECT_EQ(display.sameListLimit, 5000);
    EXPECT_EQ(display.diffListLimit, 500);
}

// The path box counts only together with the file-name box; on its own it still gives
// kNameMatchAny. CheckSystem is set in every case to show it adds kAttrSystem independently of
// name matching.
TEST(JobBuilderTest, NameMatch)
{
    struct Case
    {
        bool fileName;
        bool path;
        int32_t expected;
    };
    const Case cases[] = {{false, false, kNameMatchAny},
                          {false, true, kNameMatchAny},
                          {true, false, kNameMatchFileName},
                          {true, true, kNameMatchRelativePath}};
    for (const Case& c : cases) {
        Options o = runnable();
        o.FileNSameChk = c.fileName;
        o.PathNSameChk = c.path;
        o.CheckSystem = true;
        CompareJob job;
        ASSERT_EQ(build(o, job), JobRefusal::None);
        EXPECT_EQ(job.nameMatch, c.expected) << c.fileName << c.path;
        EXPECT_EQ(job.searchAttributes, kAttrBase | kAttrSystem);
    }
}

} // namespace
} // namespace vesk
