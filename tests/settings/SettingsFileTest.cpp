/*
 * Tests for saving Options to an INI-style settings file with saveSettings and reading it back
 * with loadSettingsFile, which is told which path is the program's own file and whether archive
 * search is available. Each test writes a file by hand or by a save inside a TempTree, loads it
 * into Options, and then compares fields, the SettingsLoadReport (missing tree folders, skipped
 * delete rules, options not restored) or the error text. The helpers supply the expected order of
 * saved keys, an Options with every value changed, a load that never counts as the program's file,
 * and text re-encoded through iconv.
 */
#include "settings/SettingsFile.h"

#include "model/DeletePriority.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/Options.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// The UTF-8 byte-order mark. A save puts it in front of the text, and several hand-made files
// start with it.
const std::string kBom = "\xEF\xBB\xBF";

// The keys a save writes, in their order, for lists of `list1` and `list2` folders.
std::vector<std::string> expectedKeys(int list1, int list2)
{
    // A save writes the version and the two program-file keys first, then one subdirectory box for
    // each side.
    std::vector<std::string> keys = {"Version", "shozon", "HintChk", "SubDirChk1", "SubDirChk2"};
    // The archive type boxes of the two sides alternate by index, so the order runs ArcChk1_0,
    // ArcChk2_0, ArcChk1_1 and so on up to index 5.
    for (int i = 0; i < 6; ++i) {
        keys.push_back("ArcChk1_" + std::to_string(i));
        keys.push_back("ArcChk2_" + std::to_string(i));
    }
    for (const char* key : {"ArcChk1",
                            "ArcChk2",
                            "ArcExeChk",
                            "ArcAllChk",
                            "NoDelChk",
                            "DelChk",
                            "CheckSame",
                            "CheckLog",
                            "CheckHidden",
                            "CheckSystem",
                            "SizeBox1",
                            "SizeZeroChk",
                            "FileNSameChk",
                            "PathNSameChk",
                            "DirectoryListBox1",
                            "DirectoryListBox2",
                            "SndFName",
                            "Fmask1",
                            "Fmask2",
                            "noFmask1",
                            "noFmask2",
                            "ArcFmask1",
                            "ArcFmask2",
                            "noArcFmask1",
                            "noArcFmask2",
                            "SizeMin",
                            "SizeMax",
                            "DirList1Cnt"}) {
        keys.push_back(key);
    }
    // The folder list entries sit right after their count keys. For expectedKeys(4, 1) this gives
    // DirListText1-0 to DirListText1-3, then DirList2Cnt, then DirListText2-0.
    for (int i = 0; i < list1; ++i) {
        keys.push_back("DirListText1-" + std::to_string(i));
    }
    keys.push_back("DirList2Cnt");
    for (int i = 0; i < list2; ++i) {
        keys.push_back("DirListText2-" + std::to_string(i));
    }
    for (const char* key : {"ShoriFontName",
                            "ShoriFontSize",
                            "ShoriWinHeight",
                            "ShoriWinWidth",
                            "MainWinWidth",
                            "MainWinHeight"}) {
        keys.push_back(key);
    }
    // Seven column widths for the progress window and six for the difference list, matching the
    // array sizes that changedOptions fills.
    for (int i = 0; i < 7; ++i) {
        keys.push_back("ShoriColWidth" + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i) {
        keys.push_back("DiffColWidth" + std::to_string(i));
    }
    for (const char* key : {"CheckDelDir",
                            "CheckTrash",
                            "DiffListChk",
                            "ArcErrChk",
                            "LogLineMax",
                            "SameListMax",
                            "DiffListMax",
                            "DelChkListCnt"}) {
        keys.push_back(key);
    }
    // Seven priority entries, one for each value in the DelChkList that changedOptions sets.
    for (int i = 0; i < 7; ++i) {
        keys.push_back("DelChkList-" + std::to_string(i));
    }
    return keys;
}

// Options with every value away from its default.
Options changedOptions(TempTree& tree)
{
    // Each field gets a value unlike its reset value. A load that skipped or reset any of them
    // would therefore fail the equality check in the round-trip test.
    Options o;
    for (int side = 0; side < 2; ++side) {
        SideOptions& s = o.Side[side];
        const std::string n = std::to_string(side + 1);
        // The tree folders are created on disk so that a load keeps them, rather than replacing
        // them with the root and reporting them missing.
        s.DirList = tree.path("tree" + n);
        tree.mkdir("tree" + n);
        s.SubDirChk = true;
        s.ArcChk = true;
        // The two sides get different type boxes and masks ending in their own number, so a load
        // that mixed up the sides would be caught.
        s.ArcTypeChk = {false, side == 0, true, false, side == 1, false};
        s.Fmask = "*.jpg; *.png" + n;
        s.noFmask = "*.tmp" + n;
        s.ArcFmask = "*.txt" + n;
        s.noArcFmask = "*.bak" + n;
    }
    // List entries need not exist; odd bytes and signs must come back as they were.
    o.Side[0].DirListBox = {"/srv/写真", "/srv/a=b;c", "/srv/bad\xFF\xFE", "/srv/[x]"};
    o.Side[1].DirListBox = {"/data"};
    o.ArcExeChk = o.ArcAllChk = true;
    o.NoDelChk = o.DelChk = false;
    o.CheckSame = o.CheckLog = o.CheckHidden = o.CheckSystem = true;
    o.SizeBox1 = false;
    o.SizeZeroChk = o.FileNSameChk = o.PathNSameChk = true;
    o.CheckDelDir = o.CheckTrash = o.DiffListChk = true;
    o.ArcErrChk = false;
    o.SizeMin = "100";
    o.SizeMax = "-1";
    o.SndFName = "/usr/share/sounds/done.wav";
    o.LogLineMax = 6;
    o.SameListMax = 12;
    o.DiffListMax = 0;
    // One rule from each pair, in an order unlike the default, so both the order and the direction
    // of each rule must survive a save.
    o.DelChkList = {dtSmallRePath,
                    dtOldDate,
                    dtShortAbPath,
                    dtLongFile,
                    dtSmallFile,
                    dtBigAbPath,
                    dtLongRePath};
    o.HintChk = false;
    o.progressWindowFontName = "Noto Sans CJK JP";
    o.progressWindowFontSize = 12;
    o.progressWindowHeight = 700;
    o.progressWindowWidth = 1000;
    o.progressWindowColumnWidths = {1, 2, 3, 4, 5, 6, 0};
    o.DiffColWidth = {6, 5, 4, 3, 2, 1};
    o.MainWinWidth = 687;
    o.MainWinHeight = 522;
    // Zoom 149 goes with width 687, the pair the zoom test gives for that zoom. Recomputing the
    // zoom from the width during a load therefore returns the same values.
    o.ZoomPercent = 149;
    return o;
}

// Passes a program-file path that cannot exist, so the file under test always loads as a user
// file. Its shozon and HintChk keys are then ignored, and shozon never stops the options from
// being restored.
Result<SettingsLoadReport> load(Options& o, const std::string& path, bool backend = true)
{
    // Not the program's own file unless the test says so.
    return loadSettingsFile(o, path, "/nonexistent/VeskWin.ini", backend);
}

// Converts UTF-8 text to the named iconv encoding. A failed conversion fails the calling test
// through EXPECT_NE.
std::string encoded(const std::string& utf8, const char* encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // The buffer allows four output bytes per input byte plus four. That is enough for the
    // UTF-16LE and CP932 conversions used here.
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    // outLeft counts the unused tail of the buffer, so this keeps only the converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

TEST(SettingsFileTest, SavedOptionsLoadBackTheSameWithEveryKeyInOrder)
{
    TempTree tree;
    const Options saved = changedOptions(tree);
    const std::string path = tree.path("all.vsk");
    ASSERT_TRUE(saveSettings(saved, path).ok());

    const std::string text = readFile(path);
    // The saved text starts with the BOM and uses CRLF line ends. shozon=1 comes from saveOnExit
    // left at its reset value, and HintChk=0 from the changed option.
    EXPECT_EQ(text.substr(0, 3), kBom);
    EXPECT_NE(text.find("[VESK]\r\nVersion=Ver2.0\r\nshozon=1\r\nHintChk=0\r\n"),
              std::string::npos);
    // Delete rules are saved by their identifier names, not as numbers.
    EXPECT_NE(text.find("DelChkList-0=dtSmallRePath\r\nDelChkList-1=dtOldDate\r\n"),
              std::string::npos);
    const IniFile ini = *IniFile::load(path);
    // readSection returns key names in file order, so this checks both which keys were saved and
    // their order, with four entries in list 1 and one in list 2.
    EXPECT_EQ(ini.readSection("VESK"), expectedKeys(4, 1));

    // The program's own file, so that HintChk is read too.
    Options loaded;
    // Passing the saved file as the program's own file makes the load read HintChk back. As a user
    // file, HintChk would keep its reset value and the equality would fail.
    const Result<SettingsLoadReport> report = loadSettingsFile(loaded, path, path, true);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(loaded, saved);
    // The tree folders made by changedOptions exist and every saved rule name is known, so the
    // report is empty.
    EXPECT_FALSE(report->missingTreeFolder[0] || report->missingTreeFolder[1]);
    EXPECT_TRUE(report->skippedRules.empty());
}

TEST(SettingsFileTest, SavingKeepsOtherKeysSectionsAndTheirPlaces)
{
    TempTree tree;
    const std::string path = tree.path("user.vsk");
    // The hand-written file has a comment line, sections before and after, a lowercase section
    // name and key, a key the program does not know, and a five-entry folder list.
    tree.file("user.vsk",
              "; written by hand\r\n[Other]\r\nx=1\r\n[vesk]\r\nLanguage=ja\r\nfmask1=*.old\r\n"
              "Unknown=kept\r\nDirList1Cnt=5\r\nDirListText1-0=/a\r\nDirListText1-1=/b\r\n"
              "DirListText1-2=/c\r\nDirListText1-3=/d\r\nDirListText1-4=/e\r\n[Tail]\r\ny=2\r\n");
    Options o;
    o.Side[0].DirListBox = {"/p", "/q"};
    ASSERT_TRUE(saveSettings(o, path).ok());

    const IniFile ini = *IniFile::load(path);
    // The section keeps its lowercase spelling and place, yet reading by VESK still finds it, so
    // section lookups ignore case.
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Other", "vesk", "Tail"}));
    EXPECT_EQ(ini.readString("Other", "x", ""), "1");
    EXPECT_EQ(ini.readString("Tail", "y", ""), "2");
    EXPECT_EQ(ini.readString("VESK", "Language", ""), "ja");
    EXPECT_EQ(ini.readString("VESK", "Unknown", ""), "kept");
    // The existing key fmask1 is matched despite its case and receives the default mask being
    // saved.
    EXPECT_EQ(ini.readString("VESK", "Fmask1", ""), "*.*");
    // Existing keys keep their place (and spelling); new ones follow the last key.
    const std::vector<std::string> keys = ini.readSection("VESK");
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"Language", "fmask1", "Unknown", "DirList1Cnt"}));
    // The leading comment and the first section stay at the start of the file, now with the BOM in
    // front.
    EXPECT_EQ(readFile(path).rfind(kBom + "; written by hand\r\n[Other]\r\n", 0), 0u);
    // Entries 2 to 4 of the longer list stay in the file but are not loaded.
    EXPECT_EQ(ini.readString("VESK", "DirListText1-4", ""), "/e");
    Options loaded;
    // DirList1Cnt was rewritten to 2, so the load reads only the two new entries.
    ASSERT_TRUE(load(loaded, path).ok());
    EXPECT_EQ(loaded.Side[0].DirListBox, (std::vector<std::string>{"/p", "/q"}));
}

TEST(SettingsFileTest, MissingKeysGiveResetValuesAndKeepTheOthers)
{
    TempTree tree;
    // Starting from changed options shows which fields a load resets when their keys are missing.
    Options o = changedOptions(tree);
    const Options before = o;
    // One key, at its reset value: every other key is missing.
    tree.file("one.vsk", std::string("[VESK]\r\nCheckSame=") + (Options{}.CheckSame ? "1" : "0"));
    for (const std::string& path : {tree.path("one.vsk")}) {
        o = before;
        ASSERT_TRUE(load(o, path).ok()) << path;
        Options expected; // the reset values ...
        // ... except what a load never resets.
        expected.SndFName = before.SndFName;
        expected.LogLineMax = before.LogLineMax;
        expected.SameListMax = before.SameListMax;
        expected.DiffListMax = before.DiffListMax;
        expected.DelChkList = before.DelChkList;
        expected.HintChk = before.HintChk;
        expected.progressWindowFontName = before.progressWindowFontName;
        expected.progressWindowFontSize = before.progressWindowFontSize;
        expected.progressWindowHeight = before.progressWindowHeight;
        expected.progressWindowWidth = before.progressWindowWidth;
        expected.progressWindowColumnWidths = before.progressWindowColumnWidths;
        expected.DiffColWidth = before.DiffColWidth;
        expected.MainWinWidth = before.MainWinWidth;
        expected.MainWinHeight = before.MainWinHeight;
        expected.ZoomPercent = before.ZoomPercent;
        EXPECT_EQ(o, expected) << path;
    }
}

TEST(SettingsFileTest, AFileWithoutSettingsIsRefusedAndChangesNothing)
{
    TempTree tree;
    Options o = changedOptions(tree);
    const Options before = o;
    struct Case
    {
        const char* name;
        const char* bytes; // nullptr: no file
    };
    // A key counts only inside a VESK section. Keys outside any section or under another section
    // do not count, and neither does Language alone.
    const Case cases[] = {
        {"a note", "NoDelChk=0\nDelChk=0\nSubDirChk1=1\nSubDirChk2=1\n"},
        {"empty", ""},
        {"the section alone", "[VESK]\r\n"},
        {"only unknown keys", "[VESK]\nLanguage=1\nColour=red\n"},
        {"the keys in another section", "[Other]\nNoDelChk=0\nDelChk=0\n"},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed before each case, so the missing case really has no file and every
        // other case starts fresh.
        const std::string path = tree.path("file.vsk");
        ::unlink(path.c_str());
        if (c.bytes) {
            tree.file("file.vsk", c.bytes);
        }
        const Result<SettingsLoadReport> loaded = load(o, path);
        ASSERT_FALSE(loaded.ok());
        // Every case gives the same message: the path followed by ": not a settings file".
        EXPECT_EQ(loaded.error().message(), path + ": not a settings file");
        EXPECT_EQ(o, before);
    }
    // The program's own file may be missing or hold the language alone.
    tree.file("VeskWin.ini", "[VESK]\nLanguage=1\n");
    // As the program's own file, a missing file or one holding only Language loads without error.
    for (const std::string& own : {tree.path("VeskWin.ini"), tree.path("none/VeskWin.ini")}) {
        EXPECT_TRUE(loadSettingsFile(o, own, own, true).ok()) << own;
    }
}

TEST(SettingsFileTest, ShozonAndHintChkComeOnlyFromTheProgramFile)
{
    TempTree tree;
    const std::string program = tree.path("VeskWin.ini");
    const std::string user = tree.path("user.vsk");
    // Both files hold the same text: shozon and HintChk off, one option on, and a sound file.
    const std::string body = "[VESK]\r\nshozon=0\r\nHintChk=0\r\nSubDirChk1=1\r\nSndFName=x\r\n";
    tree.file("VeskWin.ini", body).file("user.vsk", body);

    // The program's file with "Save settings on exit" off: the options keep their reset values.
    Options o;
    o.Side[0].SubDirChk = true;
    // An empty path loads the program's file. With shozon=0, only shozon and HintChk are taken,
    // the report says the options were not restored, and the rest return to reset values, which
    // undoes the SubDirChk set just before.
    Result<SettingsLoadReport> report = loadSettingsFile(o, "", program, true);
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->optionsNotRestored);
    EXPECT_FALSE(o.saveOnExit);
    EXPECT_FALSE(o.HintChk);
    EXPECT_FALSE(o.Side[0].SubDirChk);
    EXPECT_EQ(o.SndFName, "");
    // The same file named by its path is the program's file too.
    o = Options{};
    // Naming the program file by its path gives the same result, because that path equals the
    // program-file argument.
    ASSERT_TRUE(loadSettingsFile(o, program, program, true).ok());
    EXPECT_FALSE(o.saveOnExit);
    EXPECT_FALSE(o.Side[0].SubDirChk);

    // A user file loads completely; its shozon and HintChk are not read.
    o = Options{};
    // As a user file, its shozon and HintChk are ignored, so both keep the true values of the
    // fresh Options, while SubDirChk1 and SndFName do load.
    report = loadSettingsFile(o, user, program, true);
    ASSERT_TRUE(report.ok());
    EXPECT_FALSE(report->optionsNotRestored);
    EXPECT_TRUE(o.saveOnExit);
    EXPECT_TRUE(o.HintChk);
    EXPECT_TRUE(o.Side[0].SubDirChk);
    EXPECT_EQ(o.SndFName, "x");

    // A program file without shozon restores everything.
    tree.file("VeskWin.ini", "[VESK]\r\nSubDirChk1=1\r\n");
    o = Options{};
    ASSERT_TRUE(loadSettingsFile(o, "", program, true).ok());
    EXPECT_TRUE(o.saveOnExit);
    EXPECT_TRUE(o.Side[0].SubDirChk);
}

TEST(SettingsFileTest, EmptyPathMeansTheProgramFile)
{
    TempTree tree;
    // The current XDG_CONFIG_HOME is remembered and written back at the end, since programIniFile
    // builds its path from that variable.
    const char* inherited = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = inherited != nullptr ? inherited : "";
    const std::string config = tree.dir("config");
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
    const std::string program = programIniFile();
    // tree.dir returns the folder with a trailing slash, and the program file lives in a subfolder
    // of it named after the program.
    ASSERT_EQ(program, config + "VeskWin/VeskWin.ini");

    Options o;
    o.HintChk = false;
    o.Side[1].Fmask = "*.cfg";
    // An empty path saves to the program file and creates its folder. Loading with an empty path
    // reads that file as the program's own, so HintChk false is restored too.
    ASSERT_TRUE(saveSettings(o, "").ok()); // creates the folder
    Options loaded;
    ASSERT_TRUE(loadSettings(loaded, "", true).ok());
    EXPECT_EQ(loaded.Side[1].Fmask, "*.cfg");
    EXPECT_FALSE(loaded.HintChk);
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
}

TEST(SettingsFileTest, MainWinWidthGivesTheZoom)
{
    struct Case
    {
        std::string value;
        int zoom;
        int width;
        int height;
    };
    // The width is clamped between 461 (zoom 100) and 922 (zoom 200). The zoom becomes the largest
    // one whose width does not exceed the value: 593 gives 128 with width 591, while 590 falls
    // short of 591 and gives 127. Width and height are then replaced by those of the chosen zoom,
    // so MainWinHeight=1 never shows.
    const Case cases[] = {
        {"400", 100, 461, 350},
        {"461", 100, 461, 350},
        {"691", 149, 687, 522},
        {"593", 128, 591, 448}, // 590 would read back as 127
        {"922", 200, 922, 700},
        {"5000", 200, 922, 700},
        {"-3", 100, 461, 350},
        {"wide", 149, 687, 522}, // not a number: the current width, 687 at zoom 149
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.file("z.vsk", "[VESK]\nMainWinWidth=" + c.value + "\nMainWinHeight=1\n");
        Options o;
        // A width that does not parse keeps this current width, which then yields zoom 149.
        o.MainWinWidth = 687;
        ASSERT_TRUE(load(o, tree.path("z.vsk")).ok());
        EXPECT_EQ(o.ZoomPercent, c.zoom) << c.value;
        EXPECT_EQ(o.MainWinWidth, c.width) << c.value;
        EXPECT_EQ(o.MainWinHeight, c.height) << c.value;
    }
}

// Saving and loading again keeps every zoom: the window never shrinks from start to start.
TEST(SettingsFileTest, EveryZoomSurvivesASaveAndALoad)
{
    TempTree tree;
    for (int zoom = 100; zoom <= 200; ++zoom) {
        Options o;
        o.ZoomPercent = zoom;
        // clientWidthForZoom gives the width stored for a zoom. Reading that width back must give
        // the same zoom for each of the 101 zooms from 100 to 200.
        o.MainWinWidth = clientWidthForZoom(zoom);
        ASSERT_TRUE(saveSettings(o, tree.path("z.vsk")).ok());
        Options loaded;
        ASSERT_TRUE(load(loaded, tree.path("z.vsk")).ok());
        EXPECT_EQ(loaded.ZoomPercent, zoom);
        EXPECT_EQ(loaded.MainWinWidth, o.MainWinWidth) << zoom;
    }
}

TEST(SettingsFileTest, FolderListsFillMissingEntriesWithErr)
{
    struct Case
    {
        std::string lines;
        std::vector<std::string> expected;
    };
    // kMaxFolderListEntries caps a list. The huge count gives that many entries, all of them
    // missing and so filled with err.
    const std::vector<std::string> many(kMaxFolderListEntries, "err");
    // Entries are read by index up to the count. A missing entry becomes err and entries past the
    // count are ignored. A count of zero, below zero or not a number gives an empty list.
    const Case cases[] = {
        {"DirList1Cnt=3\nDirListText1-0=/x\n", {"/x", "err", "err"}},
        {"DirList1Cnt=2\nDirListText1-1=/y\nDirListText1-2=/z\n", {"err", "/y"}},
        {"DirList1Cnt=0\nDirListText1-0=/x\n", {}},
        {"DirList1Cnt=-4\n", {}},
        {"DirList1Cnt=x\nDirListText1-0=/x\n", {}},
        {"DirList1Cnt=2147483647\n", many},
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.file("l.vsk", "[VESK]\n" + c.lines);
        Options o;
        o.Side[0].DirListBox = {"/old"};
        ASSERT_TRUE(load(o, tree.path("l.vsk")).ok());
        EXPECT_EQ(o.Side[0].DirListBox, c.expected) << c.lines;
        // The second list has no count key, so it becomes empty.
        EXPECT_TRUE(o.Side[1].DirListBox.empty());
    }
}

TEST(SettingsFileTest, TreeFolderThatDoesNotExistBecomesTheRoot)
{
    TempTree tree;
    const std::string existing = tree.path("photos");
    tree.mkdir("photos");
    struct Case
    {
        std::string saved;
        std::string expected;
        bool reported;
    };
    // An existing folder stays. A Windows path, a missing folder, a relative path or a plain file
    // each becomes the root and is reported with the text as saved. An empty value stays empty
    // with no report.
    const Case cases[] = {
        {existing, existing, false},
        {"C:\\Users\\me\\Pictures", "/", true},
        {existing + "/missing", "/", true},
        {"photos", "/", true}, // relative: no folder the tree can show
        {"", "", false},       // the "Computer" level
        {tree.path("file"), "/", true},
    };
    // The plain file is created before the loop runs, so its case sees a path that exists but is
    // not a folder.
    tree.file("file", "x");
    for (const Case& c : cases) {
        tree.file("t.vsk", "[VESK]\r\nDirectoryListBox2=" + c.saved + "\r\n");
        Options o;
        o.Side[1].DirList = existing;
        const Result<SettingsLoadReport> report = load(o, tree.path("t.vsk"));
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(o.Side[1].DirList, c.expected) << c.saved;
        // DirectoryListBox1 is missing, so side one takes the root with no report.
        EXPECT_EQ(o.Side[0].DirList, "/");
        EXPECT_EQ(report->missingTreeFolder[1].has_value(), c.reported) << c.saved;
        if (c.reported) {
            EXPECT_EQ(*report->missingTreeFolder[1], c.saved);
        }
        EXPECT_FALSE(report->missingTreeFolder[0]);
    }
}

TEST(SettingsFileTest, DeletePriorityRestoresOrderAndDirection)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> entries; // DelChkList-0 ...
        int count;
        std::vector<int32_t> expected;
        std::vector<std::string> skipped;
    };
    // The default order, which the list keeps when no entry names a rule.
    const std::vector<int32_t> start(kDefaultDeleteRuleOrder.begin(),
                                     kDefaultDeleteRuleOrder.end());
    // Each named rule moves its pair to the front in the order read, along with its direction, and
    // the other pairs follow in their current order. In the third case, dtNowhere and the empty
    // entry are unknown, and dtSmallFile takes the file-size pair. dtBigFile names that pair again
    // and is skipped, and "Newer date" gives dtNewDate.
    const Case cases[] = {
        {"inverted rule on top",
         {"dtOldDate"},
         1,
         {dtOldDate, dtLongFile, dtBigFile, dtLongRePath, dtBigRePath, dtLongAbPath, dtBigAbPath},
         {}},
        {"captions in either language, any case for names",
         {"Larger absolute path", "ﾌｧｲﾙ名が短い", "DTNEWDATE"},
         3,
         {dtBigAbPath, dtShortFile, dtNewDate, dtBigFile, dtLongRePath, dtBigRePath, dtLongAbPath},
         {}},
        {"names of nothing, and a pair named twice, are skipped",
         {"dtNowhere", "", "dtSmallFile", "dtBigFile", "Newer date"},
         5,
         {dtSmallFile, dtNewDate, dtLongFile, dtLongRePath, dtBigRePath, dtLongAbPath, dtBigAbPath},
         {"dtNowhere", "", "dtBigFile"}},
        {"a list naming nothing leaves the list", {"x", "y"}, 2, start, {"x", "y"}},
        {"entries beyond the count are not read", {"dtOldDate"}, 0, start, {}},
        {"a huge count reads what is there",
         {"dtShortRePath"},
         2147483647,
         {dtShortRePath, dtNewDate, dtLongFile, dtBigFile, dtBigRePath, dtLongAbPath, dtBigAbPath},
         {}},
    };
    TempTree tree;
    for (const Case& c : cases) {
        // Each file starts with the BOM, marking the text, including the Japanese caption, as
        // UTF-8.
        std::string text = kBom + "[VESK]\nDelChkListCnt=" + std::to_string(c.count) + "\n";
        for (size_t i = 0; i < c.entries.size(); ++i) {
            text += "DelChkList-" + std::to_string(i) + "=" + c.entries[i] + "\n";
        }
        tree.file("p.vsk", text);
        Options o;
        const Result<SettingsLoadReport> report = load(o, tree.path("p.vsk"));
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(o.DelChkList, c.expected) << c.name;
        // skippedRules lists the unused entries exactly as written, including the empty one.
        EXPECT_EQ(report->skippedRules, c.skipped) << c.name;
    }
    // A key after the prefix that is no number, as long as the longest number read, is no
    // entry (its letters once overflowed the number being read).
    tree.file("p.vsk",
              kBom
                  + "[VESK]\nDelChkListCnt=1\nDelChkList-0=dtOldDate\n"
                    "DelChkList-ColWidth0=dtNewDate\nDelChkList-999999999=x\n");
    {
        Options o;
        ASSERT_TRUE(load(o, tree.path("p.vsk")).ok());
        // Only DelChkList-0 is read: keys with letters or a huge number after the prefix are not
        // entries, so the result matches the first case.
        EXPECT_EQ(o.DelChkList, cases[0].expected);
    }
    // Without the keys the list keeps its current order.
    tree.file("p.vsk", "[VESK]\nSubDirChk1=1\n");
    Options o;
    // A list holding the opposite direction of every default rule, which a file with no priority
    // keys must leave exactly as it is.
    o.DelChkList = {dtOldDate,
                    dtShortFile,
                    dtSmallFile,
                    dtShortAbPath,
                    dtSmallAbPath,
                    dtShortRePath,
                    dtSmallRePath};
    const std::vector<int32_t> current = o.DelChkList;
    ASSERT_TRUE(load(o, tree.path("p.vsk")).ok());
    EXPECT_EQ(o.DelChkList, current);
}

TEST(SettingsFileTest, SearchInsideArchivesIsReadOnlyWithTheBackend)
{
    TempTree tree;
    tree.file("a.vsk", "[VESK]\nArcChk1=1\nArcChk2=1\nArcChk1_2=0\n");
    for (const bool backend : {true, false}) {
        Options o;
        o.Side[0].ArcChk = true;
        // Without the backend, the search-inside-archives boxes load as off, although both the
        // file and the options say on. With the backend, they load from the file.
        ASSERT_TRUE(load(o, tree.path("a.vsk"), backend).ok());
        EXPECT_EQ(o.Side[0].ArcChk, backend);
        EXPECT_EQ(o.Side[1].ArcChk, backend);
        // The type boxes are read either way.
        EXPECT_FALSE(o.Side[0].ArcTypeChk[2]);
        EXPECT_TRUE(o.Side[1].ArcTypeChk[2]);
    }
}

TEST(SettingsFileTest, ValuesThatDoNotParseTakeTheirDefaults)
{
    TempTree tree;
    tree.file("v.vsk",
              "[VESK]\nSubDirChk1=yes\nNoDelChk=0x0\nDelChk= 0 \nSizeBox1=\nCheckHidden=-7\n"
              "LogLineMax=7\nSameListMax=-1\nDiffListMax=0x1\nShoriFontSize=0\n"
              "ShoriWinWidth=big\nShoriColWidth3=-5\nDiffColWidth0=$10\n");
    Options o;
    o.LogLineMax = 3;
    o.SameListMax = 4;
    o.progressWindowFontSize = 11;
    o.progressWindowWidth = 800;
    ASSERT_TRUE(load(o, tree.path("v.vsk")).ok());
    // "yes" is not a number, so SubDirChk1 takes its reset value, off.
    EXPECT_FALSE(o.Side[0].SubDirChk);
    EXPECT_FALSE(o.NoDelChk); // hexadecimal is a number
    EXPECT_FALSE(o.DelChk);
    // An empty value also falls back, here to the reset value on.
    EXPECT_TRUE(o.SizeBox1);
    EXPECT_TRUE(o.CheckHidden);
    EXPECT_EQ(o.LogLineMax, 3);  // no such item: kept
    EXPECT_EQ(o.SameListMax, 4); // likewise
    EXPECT_EQ(o.DiffListMax, 1);
    // A zero font size and a width that is not a number keep the current values rather than a
    // reset value.
    EXPECT_EQ(o.progressWindowFontSize, 11);
    EXPECT_EQ(o.progressWindowWidth, 800);
    // A negative column width reads as 0.
    EXPECT_EQ(o.progressWindowColumnWidths[3], 0);
    // "$10" is read as hexadecimal, giving 16.
    EXPECT_EQ(o.DiffColWidth[0], 16);
}

TEST(SettingsFileTest, FilesInEveryWindowsEncodingLoad)
{
    TempTree tree;
    const std::string folder = tree.path("写真");
    tree.mkdir("写真");
    // One text holds a Japanese folder name, a half-width katakana mask, a Japanese delete-rule
    // caption and a Windows folder in a list. The folder exists under the tree, so it is kept.
    const std::string text = "[VESK]\r\nDirectoryListBox1=" + folder
                             + "\r\nFmask1=*.ｼﾞｪｲﾍﾟｸﾞ;*.jpg\r\nDelChkListCnt=1\r\n"
                               "DelChkList-0=日付が古い\r\nDirList2Cnt=1\r\n"
                               "DirListText2-0=C:\\データ\r\n";
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The UTF-8 and UTF-16LE files carry byte-order marks. The code page 932 file has none, so the
    // load must still recognise it.
    const Case cases[] = {
        {"UTF-8 with BOM", kBom + text},
        {"UTF-16LE", "\xFF\xFE" + encoded(text, "UTF-16LE")},
        {"code page 932", encoded(text, "CP932")},
    };
    for (const Case& c : cases) {
        tree.file("enc.vsk", c.bytes);
        Options o;
        ASSERT_TRUE(load(o, tree.path("enc.vsk")).ok()) << c.name;
        EXPECT_EQ(o.Side[0].DirList, folder) << c.name;
        EXPECT_EQ(o.Side[0].Fmask, "*.ｼﾞｪｲﾍﾟｸﾞ;*.jpg") << c.name;
        EXPECT_EQ(o.DelChkList.front(), dtOldDate) << c.name;
        EXPECT_EQ(o.Side[1].DirListBox, std::vector<std::string>{"C:\\データ"}) << c.name;
    }
}

TEST(SettingsFileTest, BadFilesNeitherCrashNorLoseKeysWhenSavedAgain)
{
    TempTree tree;
    std::string binary;
    // Since 131 is odd, i*131+7 steps through all 256 byte values in each run of 256, so the 4096
    // bytes hold every value 16 times.
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>((i * 131 + 7) % 256);
    }
    const std::string longLine(1 << 20, 'q');
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string survivor; // a line that a save must keep
    };
    // Each file must load, save and load again to the same options, and the survivor line must
    // still be in the saved file. The final unterminated megabyte line has no key, and the save
    // keeps it and ends it with CRLF.
    const Case cases[] = {
        {"not an ini file",
         kBom + "<html><body>hello</body></html>\nSubDirChk1=1\n[VESK]\nSubDirChk1=1\n",
         "<html><body>hello"},
        {"truncated",
         kBom + "[VESK]\r\nKeep=1\r\nSubDirChk1=1\r\nDirList1Cnt=2\r\nDirListT",
         "Keep=1"},
        {"a line of a megabyte",
         kBom + "[VESK]\nKeep=1\nFmask1=" + longLine + "\n" + longLine,
         "\r\n" + longLine + "\r\n"},
        {"binary bytes", kBom + "[VESK]\nKeep=1\nSubDirChk1=1\n" + binary, "Keep=1"},
        {"binary without a byte-order mark", "[VESK]\nKeep=1\nSubDirChk1=1\n" + binary, "Keep=1"},
        {"UTF-16LE of odd length",
         "\xFF\xFE" + encoded("[VESK]\nKeep=1\nSubDirChk1=1\n", "UTF-16LE") + "x",
         "Keep=1"},
    };
    for (const Case& c : cases) {
        const std::string path = tree.path("bad.vsk");
        tree.file("bad.vsk", c.bytes);
        Options o;
        ASSERT_TRUE(load(o, path).ok()) << c.name;
        ASSERT_TRUE(saveSettings(o, path).ok()) << c.name;
        EXPECT_NE(readFile(path).find(c.survivor), std::string::npos) << c.name;
        Options again;
        ASSERT_TRUE(load(again, path).ok()) << c.name;
        EXPECT_EQ(again, o) << c.name;
    }
    // The megabyte-long mask was read as it stood.
    tree.file("long.vsk", "[VESK]\nFmask2=" + longLine + "\n");
    Options o;
    ASSERT_TRUE(load(o, tree.path("long.vsk")).ok());
    EXPECT_EQ(o.Side[1].Fmask, longLine);
}

TEST(SettingsFileTest, UnstorableValuesAreReportedAndTheFileStaysIntact)
{
    TempTree tree;
    const std::string path = tree.path("keep.vsk");
    tree.file("keep.vsk", "[VESK]\r\nFmask1=*.old\r\n");
    const std::string original = readFile(path);
    struct Case
    {
        const char* name;
        void (*change)(Options&);
        std::string key;
    };
    // Each change puts a line break or a trailing blank into a value. The save must fail, name
    // both the path and the key, and leave the earlier file unchanged byte for byte.
    const Case cases[] = {
        {"line break in a listed folder",
         [](Options& o) {
             o.Side[0].DirListBox = {"/ok", "/new\nline"};
         },
         "DirListText1-1"},
        {"trailing blank in a tree folder",
         [](Options& o) { o.Side[1].DirList = "/folder "; },
         "DirectoryListBox2"},
        {"line break in a mask", [](Options& o) { o.Side[0].noFmask = "*.a\r*.b"; }, "noFmask1"},
    };
    for (const Case& c : cases) {
        Options o;
        c.change(o);
        const Status saved = saveSettings(o, path);
        ASSERT_FALSE(saved.ok()) << c.name;
        EXPECT_NE(saved.error().message().find(path), std::string::npos) << c.name;
        EXPECT_NE(saved.error().message().find(c.key), std::string::npos) << c.name;
        EXPECT_EQ(readFile(path), original) << c.name;
    }
    // A folder that cannot be written: the reason and the path.
    const Status failed = saveSettings(Options{}, tree.path("no/such/folder/x.vsk"));
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message().find("no/such/folder/x.vsk: No such file or directory"),
              std::string::npos)
        << failed.error().message();
    // A folder in the place of the file.
    tree.mkdir("dir.vsk");
    // A folder at the file's path makes both the save and the load fail.
    EXPECT_FALSE(saveSettings(Options{}, tree.path("dir.vsk")).ok());
    Options o;
    o.Side[0].Fmask = "changed";
    EXPECT_FALSE(load(o, tree.path("dir.vsk")).ok());
    EXPECT_EQ(o.Side[0].Fmask, "changed"); // a failed load changes nothing
}

TEST(SettingsFileTest, CaptionAndExtension)
{
    // An empty path means no file, so the caption is the program name alone. Otherwise the path
    // comes first exactly as given.
    EXPECT_EQ(settingsCaption(""), "VeskWin");
    EXPECT_EQ(settingsCaption("my.vsk"), "my.vsk - VeskWin");
    EXPECT_EQ(settingsCaption("/home/u/a b.vsk"), "/home/u/a b.vsk - VeskWin");

    struct Case
    {
        std::string typed;
        std::string expected;
    };
    // The extension is added only when the path has no dot anywhere, including dots in folder
    // names. A trailing dot counts as an extension.
    const Case cases[] = {
        {"/home/u/photos", "/home/u/photos.vsk"},
        {"/home/u/v1.2/photos", "/home/u/v1.2/photos"}, // a dot in a folder name counts
        {"/home/u/photos.ini", "/home/u/photos.ini"},
        {"/home/u/photos.", "/home/u/photos."},
        {"photos", "photos.vsk"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withSettingsExtension(c.typed), c.expected) << c.typed;
    }
}

} // namespace
} // namespace vesk
