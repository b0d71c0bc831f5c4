#include "console/ConsoleOptions.h"

#include "engine/CompareJob.h"
#include "files/DeletePriority.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::TempTree;

ParsedArguments parse(std::vector<std::string> args)
{
    return parseArguments(args);
}

TEST(ConsoleOptionsTest, AbsoluteFolderKeepsTheSpellingButJoinsAndCleans)
{
    struct Case
    {
        std::string argument;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/photos", "/srv/photos/"},
        {"/srv/photos/", "/srv/photos/"},
        {"//srv///photos//", "/srv/photos/"},
        {"photos", "/home/u/photos/"},
        {"./photos/./2024", "/home/u/photos/2024/"},
        {".", "/home/u/"},
        {"../other", "/home/u/../other/"},
        {"/", "/"},
        {"Fotos Ü", "/home/u/Fotos Ü/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(absoluteFolder(c.argument, "/home/u"), c.expected) << c.argument;
    }
}

TEST(ConsoleOptionsTest, ParsesEverySpellingOfOptions)
{
    const ParsedArguments p = parse({"--include=*.txt",
                                     "--include",
                                     "*.doc",
                                     "-rq",
                                     "-sA",
                                     "-s",
                                     "B",
                                     "--dest=C",
                                     "--min-size=10",
                                     "--name-match",
                                     "path",
                                     "--lang=JA",
                                     "--hidden",
                                     "--zero",
                                     "--delete",
                                     "--yes",
                                     "--trash",
                                     "--delete-empty-folders",
                                     "--log",
                                     "l",
                                     "--csv",
                                     "c",
                                     "--json",
                                     "j"});
    ASSERT_EQ(p.Action, ConsoleAction::Run) << p.Error;
    const ConsoleOptions& o = p.Options;
    EXPECT_EQ(o.Include, (std::vector<std::string>{"*.txt", "*.doc"}));
    EXPECT_TRUE(o.Recursive);
    EXPECT_TRUE(o.Quiet);
    EXPECT_EQ(o.SourceFolders, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(o.DestFolders, std::vector<std::string>{"C"});
    EXPECT_TRUE(o.Folders.empty());
    EXPECT_EQ(o.MinSize, 10u);
    EXPECT_FALSE(o.MaxSize);
    EXPECT_EQ(o.NameMatch, kNameMatchRelativePath);
    EXPECT_EQ(o.Lang, Language::Japanese);
    EXPECT_TRUE(o.Hidden && o.Zero && o.Delete && o.Yes && o.Trash && o.DeleteEmptyFolders);
    EXPECT_EQ(o.LogFile, "l");
    EXPECT_EQ(o.CsvFile, "c");
    EXPECT_EQ(o.JsonFile, "j");
}

TEST(ConsoleOptionsTest, DoubleDashEndsTheOptions)
{
    const ParsedArguments p = parse({"-r", "--", "-q", "--help"});
    ASSERT_EQ(p.Action, ConsoleAction::Run) << p.Error;
    EXPECT_EQ(p.Options.Folders, (std::vector<std::string>{"-q", "--help"}));
    EXPECT_FALSE(p.Options.Quiet);
}

TEST(ConsoleOptionsTest, HelpAndVersionWinOverErrors)
{
    EXPECT_EQ(parse({"--bogus", "--help"}).Action, ConsoleAction::Help);
    EXPECT_EQ(parse({"-h", "--version"}).Action, ConsoleAction::Help);
    EXPECT_EQ(parse({"--min-size", "x", "--version"}).Action, ConsoleAction::Version);
    const ParsedArguments p = parse({"--bogus", "--worse"});
    EXPECT_EQ(p.Action, ConsoleAction::UsageError);
    EXPECT_EQ(p.Error, "unknown option '--bogus'"); // the first error is reported
}

TEST(ConsoleOptionsTest, SizesAreDecimalBytesWithin64Bits)
{
    EXPECT_EQ(parse({"--max-size", "18446744073709551615"}).Options.MaxSize, UINT64_MAX);
    for (const char* bad : {"18446744073709551616", "", "1e3", " 5", "+5", "0x10"}) {
        EXPECT_EQ(parse({"--max-size", bad}).Action, ConsoleAction::UsageError) << bad;
    }
}

TEST(ConsoleOptionsTest, PriorityPutsNamedRulesOnTop)
{
    struct Case
    {
        std::string text;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"dtOldDate",
         {dtOldDate,
          dtLongFile,
          dtBigFile,
          dtLongRePath,
          dtBigRePath,
          dtLongAbPath,
          dtBigAbPath,
          kDeletePriorityEnd}},
        {"DTSMALLABPATH, dtshortfile",
         {dtSmallAbPath,
          dtShortFile,
          dtNewDate,
          dtBigFile,
          dtLongRePath,
          dtBigRePath,
          dtLongAbPath,
          kDeletePriorityEnd}},
        // A caption names its rule too.
        {"Larger relative path",
         {dtBigRePath,
          dtNewDate,
          dtLongFile,
          dtBigFile,
          dtLongRePath,
          dtLongAbPath,
          dtBigAbPath,
          kDeletePriorityEnd}},
    };
    for (const Case& c : cases) {
        const ParsedArguments p = parse({"--priority", c.text});
        ASSERT_EQ(p.Action, ConsoleAction::Run) << c.text << ": " << p.Error;
        EXPECT_EQ(p.Options.DeletePriority, c.expected) << c.text;
    }
    for (const char* bad : {"", "dtNewDate,", "dtNewDate,dtNewDate", "dtLongFile,dtShortFile"}) {
        EXPECT_EQ(parse({"--priority", bad}).Action, ConsoleAction::UsageError) << bad;
    }
}

TEST(ConsoleOptionsTest, LocaleLanguageTakesTheFirstSetVariable)
{
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, nullptr, "ja", Language::Japanese},
        {nullptr, nullptr, nullptr, "jav_ID", Language::English},
        {"", "", "", "ja_JP", Language::Japanese},
        {nullptr, "C", nullptr, "ja_JP.UTF-8", Language::English},
        {nullptr, nullptr, "ja_JP.eucJP", "en_US", Language::Japanese},
        {"ja:en", "en_US.UTF-8", nullptr, nullptr, Language::Japanese},
        {"en:ja", nullptr, nullptr, "ja_JP", Language::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localeLanguageOf(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lang ? c.lang : "-");
    }
}

TEST(ConsoleOptionsTest, BuildsASameOptionsJob)
{
    TempTree tree;
    const std::string a = tree.dir("a");
    const std::string b = tree.dir("b");
    ParsedArguments p = parse({"-r",
                               "a",
                               b,
                               "--include",
                               "*.jpg;;*.png",
                               "--exclude",
                               "*.tmp",
                               "--hidden",
                               "--name-match",
                               "name",
                               "--delete",
                               "--trash"});
    ASSERT_EQ(p.Action, ConsoleAction::Run) << p.Error;
    CompareJob job;
    job.ArchiveTypes[0][1] = true; // anything from before is overwritten
    ASSERT_EQ(buildJob(p.Options, tree.root().substr(0, tree.root().size() - 1), job), "");
    EXPECT_TRUE(job.SameOptions);
    EXPECT_EQ(job.SourceFolders, (std::vector<std::string>{a, b}));
    EXPECT_EQ(job.DestFolders, job.SourceFolders);
    EXPECT_EQ(job.IncludeSubfolders, (std::array<bool, 2>{true, true}));
    EXPECT_FALSE(job.searchesArchives(kSource));
    EXPECT_EQ(job.IncludeMask, (std::array<std::string, 2>{"*.JPG;*.PNG;", "*.JPG;*.PNG;"}));
    EXPECT_EQ(job.ExcludeMask, (std::array<std::string, 2>{"*.TMP;", "*.TMP;"}));
    EXPECT_EQ(job.SearchAttributes, kAttrBase | kAttrHidden);
    EXPECT_EQ(job.NameMatch, kNameMatchFileName);
    EXPECT_FALSE(job.NoDelete);
    EXPECT_TRUE(job.ConfirmDelete);
    EXPECT_TRUE(job.UseRecycleBin);
    EXPECT_FALSE(job.DeleteEmptyFolders);
    EXPECT_EQ(job.SizeMin, 1u);
    EXPECT_EQ(job.SizeMax, kDefaultSizeMax);
    EXPECT_EQ(job.DeletePriority, defaultDeletePriority());
    EXPECT_TRUE(mayAskQuestions(p.Options));
}

TEST(ConsoleOptionsTest, BuildsASourceDestinationJob)
{
    TempTree tree;
    const std::string s = tree.dir("s");
    const std::string d = tree.dir("d");
    ParsedArguments p = parse({"-s", s, "-d", d, "--max-size", "100", "--zero", "--exclude", "*"});
    ASSERT_EQ(p.Action, ConsoleAction::Run) << p.Error;
    CompareJob job;
    ASSERT_EQ(buildJob(p.Options, "/", job), "");
    EXPECT_FALSE(job.SameOptions);
    EXPECT_EQ(job.SourceFolders, std::vector<std::string>{s});
    EXPECT_EQ(job.DestFolders, std::vector<std::string>{d});
    EXPECT_EQ(job.IncludeSubfolders, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(job.IncludeMask, (std::array<std::string, 2>{"*;", "*;"}));
    EXPECT_EQ(job.ExcludeMask, (std::array<std::string, 2>{"", ""}));
    EXPECT_EQ(job.SizeMin, 0u);
    EXPECT_EQ(job.SizeMax, 100u);
    EXPECT_TRUE(job.NoDelete);
    EXPECT_FALSE(job.ConfirmDelete);
    EXPECT_EQ(job.SearchAttributes, kAttrBase);
    EXPECT_FALSE(mayAskQuestions(p.Options));
}

TEST(ConsoleOptionsTest, YesTurnsConfirmationOff)
{
    TempTree tree;
    const ParsedArguments p = parse({tree.dir("a"), "--delete", "--yes", "--delete-empty-folders"});
    CompareJob job;
    ASSERT_EQ(buildJob(p.Options, "/", job), "");
    EXPECT_FALSE(job.NoDelete);
    EXPECT_FALSE(job.ConfirmDelete);
    EXPECT_TRUE(job.DeleteEmptyFolders);
    EXPECT_FALSE(mayAskQuestions(p.Options));
    EXPECT_TRUE(mayAskQuestions(parse({"x", "--delete-empty-folders"}).Options));
}

} // namespace
} // namespace vesk
