/*
 * Tests how the console turns a command line into a run: parseArguments yields an action, an error
 * and ConsoleOptions; prepareSettings lays those options over a settings file or the console base;
 * buildJob then fills a CompareJob, and mayAskQuestions tells whether that job with those options
 * could prompt. The helpers below chain the last two steps, so a test sees either the first error
 * text or a built job. Other tests cover folders made absolute, size and priority parsing, the
 * language picked from locale variables, and errors for settings files that are missing or name
 * absent folders.
 */
#include "console/ConsoleOptions.h"

#include "model/CompareJob.h"
#include "model/DeletePriority.h"
#include "settings/JobBuilder.h"
#include "settings/SettingsFile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk {
namespace {

using test::TempTree;

ParsedArguments parse(std::vector<std::string> args)
{
    return parseArguments(args);
}

// The options a command line runs with; a failure ends the test.
Options settingsOf(const ConsoleOptions& options, const std::string& cwd = "/")
{
    // Only settings.values is returned; the rest of ConsoleSettings is dropped.
    ConsoleSettings settings;
    EXPECT_EQ(prepareSettings(options, cwd, settings), "");
    return settings.values;
}

// The job of a command line, or the reason it cannot run.
std::string jobOf(const ConsoleOptions& options, const std::string& cwd, CompareJob& job)
{
    // Same order as a real run: settings, then the job; the first non-empty error is returned, and
    // an empty string means the job is ready.
    ConsoleSettings settings;
    if (std::string error = prepareSettings(options, cwd, settings); !error.empty()) {
        return error;
    }
    RunDisplaySettings display;
    return buildJob(options, settings, job, display);
}

TEST(ConsoleOptionsTest, AbsoluteFolderKeepsTheSpellingButJoinsAndCleans)
{
    struct Case
    {
        std::string argument;
        std::string expected;
    };
    // A trailing slash is always added, runs of slashes collapse and '.' segments vanish, but '..'
    // stays unresolved; relative arguments join the working directory '/home/u', and non-ASCII
    // names pass through unchanged.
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
    // Mixes both long forms (--x=v and --x v), bundled short flags (-rq) and a value stuck to its
    // flag (-sA); repeated --include and -s add up in order.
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
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    const ConsoleOptions& o = p.options;
    EXPECT_EQ(o.include, (std::vector<std::string>{"*.txt", "*.doc"}));
    EXPECT_TRUE(o.recursive);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.sourceFolders, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(o.destFolders, std::vector<std::string>{"C"});
    EXPECT_TRUE(o.folders.empty());
    EXPECT_EQ(o.minSize, 10u);
    // maxSize is empty when --max-size is not given.
    EXPECT_FALSE(o.maxSize);
    // 'path' selects the relative-path match, and --lang is case-insensitive ('JA').
    EXPECT_EQ(o.nameMatch, kNameMatchRelativePath);
    EXPECT_EQ(o.lang, Language::Japanese);
    EXPECT_TRUE(o.hidden && o.zero && o.deleteFiles && o.yes && o.trash && o.deleteEmptyFolders);
    EXPECT_EQ(o.logFile, "l");
    EXPECT_EQ(o.csvFile, "c");
    EXPECT_EQ(o.jsonFile, "j");
}

TEST(ConsoleOptionsTest, DoubleDashEndsTheOptions)
{
    // Everything after '--' is a folder, even text that looks like an option, so -q is not
    // applied.
    const ParsedArguments p = parse({"-r", "--", "-q", "--help"});
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    EXPECT_EQ(p.options.folders, (std::vector<std::string>{"-q", "--help"}));
    EXPECT_FALSE(p.options.quiet);
}

TEST(ConsoleOptionsTest, HelpAndVersionWinOverErrors)
{
    // Help and version are chosen even beside invalid arguments before or after them; with both,
    // '-h --version' gives Help.
    EXPECT_EQ(parse({"--bogus", "--help"}).action, ConsoleAction::Help);
    EXPECT_EQ(parse({"-h", "--version"}).action, ConsoleAction::Help);
    EXPECT_EQ(parse({"--min-size", "x", "--version"}).action, ConsoleAction::Version);
    const ParsedArguments p = parse({"--bogus", "--worse"});
    EXPECT_EQ(p.action, ConsoleAction::UsageError);
    EXPECT_EQ(p.error, "unknown option '--bogus'"); // the first error is reported
}

TEST(ConsoleOptionsTest, SizesAreDecimalBytesWithin64Bits)
{
    // The largest value taken is 2^64 − 1; one more overflows and is refused.
    EXPECT_EQ(parse({"--max-size", "18446744073709551615"}).options.maxSize, UINT64_MAX);
    // Only plain decimal digits are taken: empty text, an exponent, a leading space or sign, and
    // hex are refused.
    for (const char* bad : {"18446744073709551616", "", "1e3", " 5", "+5", "0x10"}) {
        EXPECT_EQ(parse({"--max-size", bad}).action, ConsoleAction::UsageError) << bad;
    }
}

TEST(ConsoleOptionsTest, PriorityPutsNamedRulesOnTop)
{
    struct Case
    {
        std::string text;
        std::vector<int32_t> expected;
    };
    // From these cases the default order is dtNewDate, dtLongFile, dtBigFile, dtLongRePath,
    // dtBigRePath, dtLongAbPath, dtBigAbPath. Named rules go on top in the order given and each
    // one's counterpart leaves the list: 'dtOldDate' replaces dtNewDate, and 'DTSMALLABPATH,
    // dtshortfile' drops dtBigAbPath and dtLongFile, keeping seven entries; names and captions
    // match case-insensitively.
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
        ASSERT_EQ(p.action, ConsoleAction::Run) << c.text << ": " << p.error;
        std::vector<int32_t> priority = settingsOf(p.options).DelChkList;
        // DelChkList holds no end marker, so one is appended to match the expected lists.
        priority.push_back(kDeletePriorityEnd);
        EXPECT_EQ(priority, c.expected) << c.text;
    }
    // Refused: an empty list, a trailing comma, a rule named twice, and a rule named with its
    // counterpart.
    for (const char* bad : {"", "dtNewDate,", "dtNewDate,dtNewDate", "dtLongFile,dtShortFile"}) {
        EXPECT_EQ(parse({"--priority", bad}).action, ConsoleAction::UsageError) << bad;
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
    // The arguments are tried in the order language, lcAll, lcMessages, lang; empty ones count as
    // unset. The first set one decides even when it is 'C', only a 'ja' language part gives
    // Japanese ('jav_ID' does not), and a colon list uses its first entry.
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
    // 'a' is relative and resolves against the tree root given as the working directory; the
    // include masks are joined with ';;', and without --yes deleting still confirms.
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
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    CompareJob job;
    job.archiveTypes[0][1] = true; // anything from before is overwritten
    // The root ends in a slash, which is cut so the working directory reads as a shell gives it;
    // the result must still equal tree.dir("a").
    ASSERT_EQ(jobOf(p.options, tree.root().substr(0, tree.root().size() - 1), job), "");
    EXPECT_TRUE(job.sameOptions);
    EXPECT_EQ(job.sourceFolders, (std::vector<std::string>{a, b}));
    EXPECT_EQ(job.destFolders, job.sourceFolders);
    EXPECT_EQ(job.includeSubfolders, (std::array<bool, 2>{true, true}));
    EXPECT_FALSE(job.searchesArchives(kSource));
    // Masks are upper-cased, the empty piece between ';;' is dropped and each pattern ends in ';';
    // one set of folders gives both sides the same masks.
    EXPECT_EQ(job.includeMask, (std::array<std::string, 2>{"*.JPG;*.PNG;", "*.JPG;*.PNG;"}));
    EXPECT_EQ(job.excludeMask, (std::array<std::string, 2>{"*.TMP;", "*.TMP;"}));
    EXPECT_EQ(job.searchAttributes, kAttrBase | kAttrHidden);
    EXPECT_EQ(job.nameMatch, kNameMatchFileName);
    EXPECT_FALSE(job.noDelete);
    EXPECT_TRUE(job.confirmDelete);
    EXPECT_TRUE(job.useTrash);
    EXPECT_FALSE(job.deleteEmptyFolders);
    // Without --zero the smallest size is 1; with it, as in the next test, it is 0.
    EXPECT_EQ(job.sizeMin, 1u);
    EXPECT_EQ(job.sizeMax, kDefaultSizeMax);
    EXPECT_EQ(job.deletePriority, defaultDeletePriority());
    // --delete without --yes keeps the delete confirmation, so the run may ask.
    EXPECT_TRUE(mayAskQuestions(job, p.options));
}

TEST(ConsoleOptionsTest, BuildsASourceDestinationJob)
{
    TempTree tree;
    const std::string s = tree.dir("s");
    const std::string d = tree.dir("d");
    // No -r, so neither side searches subfolders; no --delete, so noDelete stays on and nothing is
    // asked.
    ParsedArguments p = parse({"-s", s, "-d", d, "--max-size", "100", "--zero", "--exclude", "*"});
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    CompareJob job;
    ASSERT_EQ(jobOf(p.options, "/", job), "");
    EXPECT_FALSE(job.sameOptions);
    EXPECT_EQ(job.sourceFolders, std::vector<std::string>{s});
    EXPECT_EQ(job.destFolders, std::vector<std::string>{d});
    EXPECT_EQ(job.includeSubfolders, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(job.includeMask, (std::array<std::string, 2>{"*;", "*;"}));
    EXPECT_EQ(job.excludeMask, (std::array<std::string, 2>{"", ""}));
    EXPECT_EQ(job.sizeMin, 0u);
    EXPECT_EQ(job.sizeMax, 100u);
    EXPECT_TRUE(job.noDelete);
    EXPECT_EQ(job.searchAttributes, kAttrBase);
    EXPECT_FALSE(mayAskQuestions(job, p.options));
}

TEST(ConsoleOptionsTest, YesTurnsConfirmationOff)
{
    TempTree tree;
    // --yes clears confirmDelete, and --delete-empty-folders carries into the job.
    const ParsedArguments p = parse({tree.dir("a"), "--delete", "--yes", "--delete-empty-folders"});
    CompareJob job;
    ASSERT_EQ(jobOf(p.options, "/", job), "");
    EXPECT_FALSE(job.noDelete);
    EXPECT_FALSE(job.confirmDelete);
    EXPECT_TRUE(job.deleteEmptyFolders);
    EXPECT_FALSE(mayAskQuestions(job, p.options));

    // --delete-empty-folders without --yes may still ask, even without --delete.
    const ParsedArguments folders = parse({tree.dir("a"), "--delete-empty-folders"});
    ASSERT_EQ(jobOf(folders.options, "/", job), "");
    EXPECT_TRUE(mayAskQuestions(job, folders.options));
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

TEST(ConsoleOptionsTest, WithoutASettingsFileTheRunStartsFromTheConsoleBase)
{
    TempTree tree;
    // Whatever the desktop program saved last does not count.
    const std::string config = tree.dir("config");
    const char* inherited = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = inherited != nullptr ? inherited : "";
    // XDG_CONFIG_HOME points at a temporary folder holding a desktop settings file that changes
    // SubDirChk1 and NoDelChk; the console base must ignore it.
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
    tree.file("config/VeskWin/VeskWin.ini", "[VESK]\r\nSubDirChk1=1\r\nNoDelChk=0\r\n");
    // The base is read while the variable points there, and the old value is put back before any
    // check runs.
    const Options base = settingsOf(parse({}).options);
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    EXPECT_EQ(base, consoleBaseOptions());

    // The desktop program's reset values, but no folder and no size range.
    Options reset;
    resetOptions(reset);
    EXPECT_EQ(base.Side[0].DirList, "");
    EXPECT_EQ(base.Side[1].DirList, "");
    EXPECT_FALSE(base.SizeBox1);
    // NoDelChk, DelChk and ArcErrChk are all on in the base, while masks, archive kinds and
    // priority match the reset values.
    EXPECT_TRUE(base.NoDelChk && base.DelChk && base.ArcErrChk);
    EXPECT_EQ(base.Side[0].Fmask, reset.Side[0].Fmask);
    EXPECT_EQ(base.Side[0].ArcTypeChk, reset.Side[0].ArcTypeChk);
    EXPECT_EQ(base.DelChkList, reset.DelChkList);
}

TEST(ConsoleOptionsTest, CommandLineOverridesTheSettingsFile)
{
    TempTree tree;
    const std::string s = tree.dir("s");
    // A settings file unlike the console base: folders on both sides, destination subfolders,
    // masks, a size range, name matching and a custom priority.
    Options file;
    file.Side[0].DirListBox = {"/file/src"};
    file.Side[1].DirListBox = {"/file/dst"};
    file.Side[1].SubDirChk = true;
    file.Side[0].Fmask = "*.doc";
    file.Side[1].noFmask = "*.tmp";
    file.SizeMin = "10";
    file.SizeMax = "20";
    file.FileNSameChk = true;
    file.CheckSame = true;
    file.DelChkList = {dtSmallAbPath,
                       dtShortFile,
                       dtOldDate,
                       dtSmallFile,
                       dtShortRePath,
                       dtSmallRePath,
                       dtShortAbPath};
    const std::string path = tree.path("my.vsk");
    // saveSettings writes the file that -f and --settings read below.
    ASSERT_TRUE(saveSettings(file, path).ok());

    // Nothing given: the file's options, as it holds them.
    Options expected = file;
    // With only -f, the options are exactly those saved.
    EXPECT_EQ(settingsOf(parse({"-f", path}).options), expected);

    const ParsedArguments p = parse({"--settings=" + path,
                                     "-s",
                                     s,
                                     "--include",
                                     "*.jpg",
                                     "--max-size",
                                     "500",
                                     "--name-match",
                                     "path",
                                     "--priority",
                                     "dtLongRePath"});
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    EXPECT_EQ(p.options.settingsFile, path);
    const Options o = settingsOf(p.options);
    // -s replaces only the source list, stored without the trailing slash tree.dir adds; the
    // destination keeps the file's folder.
    EXPECT_EQ(o.Side[0].DirListBox, std::vector<std::string>{s.substr(0, s.size() - 1)});
    EXPECT_EQ(o.Side[1].DirListBox, std::vector<std::string>{"/file/dst"});
    EXPECT_FALSE(o.CheckSame); // -s names the source side of a source/destination run
    // --include sets the include mask of both sides, while the file's exclude mask stays.
    EXPECT_EQ(o.Side[0].Fmask, "*.jpg");
    EXPECT_EQ(o.Side[1].Fmask, "*.jpg");
    EXPECT_EQ(o.Side[1].noFmask, "*.tmp");
    // Subfolder flags come from the file untouched: off for the source, on for the destination.
    EXPECT_FALSE(o.Side[0].SubDirChk);
    EXPECT_TRUE(o.Side[1].SubDirChk);
    // --max-size turns the size range on and replaces only the maximum; the file's minimum '10'
    // stays.
    EXPECT_TRUE(o.SizeBox1);
    EXPECT_EQ(o.SizeMin, "10");
    EXPECT_EQ(o.SizeMax, "500");
    // 'path' turns on both name-match flags; dtLongRePath goes on top and its counterpart
    // dtShortRePath leaves the file's list, so seven rules remain.
    EXPECT_TRUE(o.FileNSameChk && o.PathNSameChk);
    // The named rule goes on top of the file's order, not of the default one.
    EXPECT_EQ(o.DelChkList,
              (std::vector<int32_t>{dtLongRePath,
                                    dtSmallAbPath,
                                    dtShortFile,
                                    dtOldDate,
                                    dtSmallFile,
                                    dtSmallRePath,
                                    dtShortAbPath}));

    // Positional folders search one set of folders.
    const Options same = settingsOf(parse({"-f", path, s, "-r"}).options);
    // A positional folder with -f selects one set of folders, copied to both sides, and -r sets
    // subfolders on both.
    EXPECT_TRUE(same.CheckSame);
    EXPECT_EQ(same.Side[1].DirListBox, same.Side[0].DirListBox);
    EXPECT_TRUE(same.Side[0].SubDirChk && same.Side[1].SubDirChk);
}

TEST(ConsoleOptionsTest, SettingsFileProblemsAreNamed)
{
    TempTree tree;
    // A folder named like a settings file gives the system's error for reading a directory.
    tree.mkdir("folder.vsk");
    struct Case
    {
        std::string file;
        std::string expected;
    };
    const Case cases[] = {
        {tree.path("missing.vsk"), "Settings file not found. " + tree.path("missing.vsk")},
        {tree.path("folder.vsk"), tree.path("folder.vsk") + ": Is a directory"},
    };
    // The not-found message depends on the current language, so it is fixed first.
    setCurrentLanguage(Language::English);
    for (const Case& c : cases) {
        ConsoleSettings settings;
        EXPECT_EQ(prepareSettings(parse({"-f", c.file}).options, "/", settings), c.expected);
    }
    // An empty settings or save file name is refused while parsing, before any file is touched.
    EXPECT_EQ(parse({"-f", ""}).action, ConsoleAction::UsageError);
    EXPECT_EQ(parse({"--save="}).action, ConsoleAction::UsageError);
}

TEST(ConsoleOptionsTest, RunRefusesFoldersOfTheFileThatAreNotThere)
{
    TempTree tree;
    const std::string real = tree.dir("real");
    struct Case
    {
        const char* name;
        std::string lines;
        std::vector<std::string> extra; // more arguments
        std::string expected;           // in the error; empty: the run may start
    };
    // A file's folders are checked when the job is built: a source that is not an absolute path is
    // refused unless -s replaces it, a list count above the entries given is refused, a missing
    // listed folder is refused alone but tolerated beside one that exists, and in same-options
    // mode the destination is not checked.
    const Case cases[] = {
        {"Windows tree folder",
         "DirectoryListBox1=C:\\Photos\r\nDirectoryListBox2=" + real + "\r\n",
         {},
         "the source folder 'C:\\Photos' of settings file"},
        {"tree folder replaced by -s",
         "DirectoryListBox1=C:\\Photos\r\nDirectoryListBox2=" + real + "\r\n",
         {"-s", real},
         ""},
        {"list entry missing below the count",
         "DirList1Cnt=2\r\nDirListText1-0=" + real + "\r\nDirectoryListBox2=" + real + "\r\n",
         {},
         "'err/': not an absolute folder path (named in settings file"},
        {"missing listed folder",
         "DirList1Cnt=1\r\nDirListText1-0=" + real + "gone\r\nDirectoryListBox2=/\r\n",
         {},
         "gone/': No such file or directory"},
        {"missing listed folder beside one that exists",
         "DirList1Cnt=2\r\nDirListText1-0=" + real + "gone\r\nDirListText1-1=" + real
             + "\r\nDirectoryListBox2=/\r\n",
         {},
         ""},
        {"destination ignored in same-options mode",
         "CheckSame=1\r\nDirectoryListBox1=" + real + "\r\nDirectoryListBox2=D:\\\r\n",
         {},
         ""},
    };
    for (const Case& c : cases) {
        // run.vsk is rewritten for each case with the section header and CRLF line endings.
        tree.file("run.vsk", "\xEF\xBB\xBF[VESK]\r\n" + c.lines);
        std::vector<std::string> args = {"-f", tree.path("run.vsk")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        CompareJob job;
        const std::string error = jobOf(parse(args).options, "/", job);
        // An empty expectation means the build must succeed; otherwise the error must contain the
        // expected fragment.
        if (c.expected.empty()) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(ConsoleOptionsTest, SettingsFileThatDeletesAsksUnlessYes)
{
    TempTree tree;
    const std::string real = tree.dir("real");
    // NoDelChk=0 in the file turns deletion on, so without --yes the run may ask before deleting.
    tree.file("del.vsk",
              "[VESK]\r\nNoDelChk=0\r\nDirectoryListBox1=" + real + "\r\nDirectoryListBox2=" + real
                  + "\r\n");
    const ParsedArguments asking = parse({"-f", tree.path("del.vsk")});
    CompareJob job;
    ASSERT_EQ(jobOf(asking.options, "/", job), "");
    EXPECT_FALSE(job.noDelete);
    EXPECT_TRUE(mayAskQuestions(job, asking.options));

    // The same file with --yes builds a job that deletes without confirming.
    const ParsedArguments yes = parse({"-f", tree.path("del.vsk"), "--yes"});
    ASSERT_EQ(jobOf(yes.options, "/", job), "");
    EXPECT_FALSE(job.confirmDelete);
    EXPECT_FALSE(mayAskQuestions(job, yes.options));
}

} // namespace
} // namespace vesk
