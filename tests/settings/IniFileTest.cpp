/*
 * Tests IniFile, an ordered line-by-line INI model. parse and load keep every line, including
 * comments, blank lines and unknown keys, so toText and save give an unchanged file back as it
 * was, with CR LF line ends. Lookups fold ASCII case and trim blanks, the first of repeated
 * sections or keys wins, and writes edit the matching line in place or append after a section's
 * last key. Loading picks UTF-8, UTF-16LE or code page 932 from the byte order mark and turns
 * failures into error values carrying the path. Saving writes a UTF-8 mark and, on failure, leaves
 * the old file.
 */
#include "settings/IniFile.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// The UTF-8 byte order mark; save puts it at the start of every file it writes, as the expected
// texts below show.
const std::string kBom = "\xEF\xBB\xBF";

// Builds UTF-16LE input: the FF FE mark, then each code unit low byte first, so 'A' (0x0041)
// becomes 41 00. Surrogate pairs come from the u16 literal itself.
std::string utf16le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Sorted entry names of a folder, so a test can check that a save left no extra files behind.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A failed load becomes a test failure, and an empty IniFile is returned so the caller can go on.
IniFile loaded(const std::string& path)
{
    Result<IniFile> ini = IniFile::load(path);
    EXPECT_TRUE(ini.ok()) << (ini.ok() ? "" : ini.error().message());
    return ini.ok() ? *ini : IniFile{};
}

TEST(IniEncodingOfTest, ByteOrderMarkDecides)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        IniEncoding expected;
    };
    // Only a complete UTF-8 or UTF-16LE mark chooses those encodings. Anything else, including a
    // UTF-16BE mark, a two-byte partial mark and an empty file, is read as code page 932.
    const Case cases[] = {
        {"utf8-bom", kBom + "[VESK]\r\n", IniEncoding::Utf8},
        {"bom-only", kBom, IniEncoding::Utf8},
        {"utf16le", "\xFF\xFE[\0", IniEncoding::Utf16Le},
        {"utf16le-mark-only", "\xFF\xFE", IniEncoding::Utf16Le},
        {"utf16be", "\xFE\xFF\0[", IniEncoding::Cp932},
        {"short-utf8-mark", "\xEF\xBB", IniEncoding::Cp932},
        {"plain-ascii", "[VESK]\r\nLanguage=en\r\n", IniEncoding::Cp932},
        {"shift-jis", "[VESK]\r\nName=\x93\xFA\r\n", IniEncoding::Cp932},
        {"empty", "", IniEncoding::Cp932},
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.file(c.name, c.bytes);
        EXPECT_EQ(iniEncodingOf(tree.path(c.name)), c.expected) << c.name;
    }
    // A file that cannot be opened counts as UTF-8, the encoding save writes.
    EXPECT_EQ(iniEncodingOf(tree.path("missing.ini")), IniEncoding::Utf8);
    EXPECT_EQ(iniEncodingOf(tree.path("no/such/folder.ini")), IniEncoding::Utf8);
    tree.fifo("pipe");
    EXPECT_EQ(iniEncodingOf(tree.path("pipe")), IniEncoding::Cp932); // must not block
}

TEST(IniFileTest, UnchangedFileIsWrittenBackLineForLine)
{
    const std::string text = "; written by hand\r\n"
                             "\r\n"
                             "[VESK]\r\n"
                             "Language = en\r\n"
                             "  ; a comment inside\r\n"
                             "Unknown=kept\r\n"
                             "no equals sign here\r\n"
                             "\r\n"
                             "[Other] \r\n"
                             "x=1\r\n";
    // Unchanged text comes back byte for byte, including blanks around '=' and after ']',
    // comments, and a line with no equals sign.
    EXPECT_EQ(IniFile::parse(text).toText(), text);
    // Any line end is read; CR LF is written.
    EXPECT_EQ(IniFile::parse("[a]\nk=1\rj=2\r\n\n[b]").toText(),
              "[a]\r\nk=1\r\nj=2\r\n\r\n[b]\r\n");
}

TEST(IniFileTest, ReadsTrimmedKeysAndValuesCaseInsensitively)
{
    const IniFile ini = IniFile::parse("top=ignored\r\n"
                                       "[ vesk ]\r\n"
                                       "  Language =  en  \r\n"
                                       "Path=C:\\a=b\\c\r\n"
                                       "Empty=\r\n"
                                       ";Commented=1\r\n"
                                       "\t\x01Tab=\tx\x1A\r\n"
                                       "[Ä]\r\nk=upper\r\n"
                                       "[ä]\r\nk=lower\r\n");
    EXPECT_EQ(ini.readString("VESK", "LANGUAGE", "?"), "en");
    EXPECT_EQ(ini.readString("vesk", "language", "?"), "en");
    EXPECT_EQ(ini.readString("VESK", "Path", "?"), "C:\\a=b\\c");
    EXPECT_EQ(ini.readString("VESK", "Empty", "?"), "");
    EXPECT_EQ(ini.readString("VESK", "Commented", "?"), "?");
    EXPECT_EQ(ini.readString("VESK", ";Commented", "?"), "?");
    // Trimming removes tabs and the control bytes 01 and 1A as well as spaces, on both key and
    // value.
    EXPECT_EQ(ini.readString("VESK", "Tab", "?"), "x");
    EXPECT_EQ(ini.readString("VESK", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("Nowhere", "Language", "dflt"), "dflt");
    // A key above the first header cannot be read, not even with an empty section name.
    EXPECT_EQ(ini.readString("", "top", "?"), "?");
    // Only ASCII letters are folded.
    EXPECT_EQ(ini.readString("Ä", "k", "?"), "upper");
    EXPECT_EQ(ini.readString("ä", "k", "?"), "lower");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"vesk", "Ä", "ä"}));
    EXPECT_EQ(ini.readSection("VESK"),
              (std::vector<std::string>{"Language", "Path", "Empty", "Tab"}));
}

TEST(IniFileTest, FirstOfRepeatedNamesWins)
{
    // [s] repeats [S] in another case, so its keys are hidden: readSectionValues("s") gives only
    // k=1, and "other" is not found.
    IniFile ini = IniFile::parse("[S]\r\nk=1\r\nK=2\r\n[s]\r\nk=3\r\nother=4\r\n");
    EXPECT_EQ(ini.readString("S", "k", ""), "1");
    EXPECT_FALSE(ini.valueExists("S", "other"));
    EXPECT_EQ(ini.readSections(), std::vector<std::string>{"S"});
    EXPECT_EQ(ini.readSection("S"), std::vector<std::string>{"k"});
    using Values = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.readSectionValues("s"), (Values{{"k", "1"}}));
    EXPECT_EQ(ini.readSectionValues("none"), Values{});

    // A write also goes to the first match: "K" in "s" rewrites k=1 in [S], not the later K=2 or
    // the k=3 of [s].
    ASSERT_TRUE(ini.writeString("s", "K", "9"));
    EXPECT_EQ(ini.toText(), "[S]\r\nk=9\r\nK=2\r\n[s]\r\nk=3\r\nother=4\r\n");

    // deleteKey removes every matching line of the first section, both k=9 and K=2.
    ini.deleteKey("S", "K");
    EXPECT_FALSE(ini.valueExists("S", "k"));
    EXPECT_EQ(ini.toText(), "[S]\r\n[s]\r\nk=3\r\nother=4\r\n");

    // eraseSection removes both case variants of the section, leaving nothing.
    ini.eraseSection("S");
    EXPECT_FALSE(ini.sectionExists("s"));
    EXPECT_EQ(ini.toText(), "");
}

TEST(IniFileTest, WritesInPlaceAfterTheLastKeyOrInANewSection)
{
    IniFile ini = IniFile::parse("; head\r\n"
                                 "[VESK]\r\n"
                                 "Version=Ver2.0\r\n"
                                 "LANGUAGE = ja\r\n"
                                 "; trailing comment\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "x=1");
    // An existing key keeps its position and its spelling LANGUAGE, but loses the blanks around
    // '='.
    ASSERT_TRUE(ini.writeString("vesk", "Language", "en"));
    // New keys follow the section's last key, ahead of its trailing comment and blank line;
    // writeBool writes 1, and writeInteger writes decimal text.
    ASSERT_TRUE(ini.writeBool("VESK", "shozon", true));
    ASSERT_TRUE(ini.writeInteger("VESK", "DirList1Cnt", -3));
    ASSERT_TRUE(ini.writeString("Other", "y", "two words"));
    // An unknown section is appended at the end after a blank line; the empty IniFile below gets
    // no leading blank line.
    ASSERT_TRUE(ini.writeString("New", "k", "v"));
    ASSERT_TRUE(ini.writeString("Newer", "k", ""));
    EXPECT_EQ(ini.toText(),
              "; head\r\n"
              "[VESK]\r\n"
              "Version=Ver2.0\r\n"
              "LANGUAGE=en\r\n"
              "shozon=1\r\n"
              "DirList1Cnt=-3\r\n"
              "; trailing comment\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=1\r\n"
              "y=two words\r\n"
              "\r\n"
              "[New]\r\n"
              "k=v\r\n"
              "\r\n"
              "[Newer]\r\n"
              "k=\r\n");
    EXPECT_EQ(ini.readString("VESK", "Language", ""), "en");

    IniFile fresh;
    ASSERT_TRUE(fresh.writeString("VESK", "Language", "ja"));
    EXPECT_EQ(fresh.toText(), "[VESK]\r\nLanguage=ja\r\n");
}

TEST(IniFileTest, RewritingManyKeysChangesEachLineInPlace)
{
    // A long folder list is written key by key into a section that already holds it: every
    // write must find its line (in any case), a new key must land after the last one, and a
    // key deleted and written again must come back once.
    IniFile ini = IniFile::parse("[S]\r\nfirst=0\r\n; end\r\n");
    // 2000 keys written twice make missed lookups visible. Round 1 uses upper-case names and must
    // find the lower-case lines of round 0 rather than add new ones.
    constexpr int kKeys = 2000;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kKeys; ++i) {
            ASSERT_TRUE(ini.writeInteger(
                "S", (round == 0 ? "key-" : "KEY-") + std::to_string(i), i + round));
        }
    }
    // key-5, once deleted and written again, reappears once, after key-1999 rather than at its old
    // spot.
    ini.deleteKey("S", "Key-5");
    ASSERT_TRUE(ini.writeString("S", "key-5", "again"));
    ASSERT_TRUE(ini.writeString("S", "first", "1"));

    std::string expected = "[S]\r\nfirst=1\r\n";
    for (int i = 0; i < kKeys; ++i) {
        if (i != 5) {
            expected += "key-" + std::to_string(i) + "=" + std::to_string(i + 1) + "\r\n";
        }
    }
    expected += "key-5=again\r\n; end\r\n";
    EXPECT_EQ(ini.toText(), expected);
    EXPECT_EQ(ini.readString("S", "KEY-1999", ""), "2000");
    EXPECT_EQ(ini.readString("s", "Key-5", ""), "again");
}

TEST(IniFileTest, RefusesWritesThatWouldNotReadBack)
{
    const std::string text = "[S]\r\nk=1\r\n";
    struct Case
    {
        std::string_view section, key, value;
    };
    // Each case would read back differently or not at all: an empty key or one holding '=', line
    // breaks, blanks that trimming would drop, and keys starting with '[' or ';' that would parse
    // as a header or a comment.
    const Case cases[] = {
        {"S", "", "v"},
        {"S", "a=b", "v"},
        {"S", "a\nb", "v"},
        {"S", " a", "v"},
        {"S", "a\t", "v"},
        {"S", "[a", "v"},
        {"S", ";a", "v"},
        {"S", "k", "line\r\nbreak"},
        {"S", "k", "cr\r"},
        {"S\n", "k", "v"},
        {" S", "k", "v"},
    };
    for (const Case& c : cases) {
        IniFile ini = IniFile::parse(text);
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(ini.toText(), text) << c.section << "/" << c.key;
    }
}

TEST(IniFileTest, IntegersAndBools)
{
    struct Case
    {
        const char* value;
        int expected; // 77 is the default
    };
    // Integers are 32-bit: decimal, or hex after 0x or $, with an optional sign. Hex up to
    // FFFFFFFF wraps to negative, while decimal beyond the int range, longer hex, trailing junk
    // and a bare prefix all give the default.
    const Case cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"0x1F", 31},
        {"0X10", 16},
        {"$ff", 255},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 77},
        {"0x100000000", 77},
        {"99999999999999999999", 77},
        {"12a", 77},
        {"1.5", 77},
        {"0x", 77},
        {"$", 77},
        {"-", 77},
        {"", 77},
        {"abc", 77},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.writeString("S", "n", c.value));
        EXPECT_EQ(ini.readInteger("S", "n", 77), c.expected) << c.value;
    }
    EXPECT_EQ(IniFile::parse("[S]\r\nn =  42 \r\n").readInteger("S", "n", 0), 42);
    EXPECT_EQ(IniFile{}.readInteger("S", "n", 5), 5);

    const IniFile ini = IniFile::parse("[S]\r\none=1\r\nzero=0\r\ntwo=2\r\nword=yes\r\n");
    EXPECT_TRUE(ini.readBool("S", "one", false));
    EXPECT_FALSE(ini.readBool("S", "zero", true));
    EXPECT_TRUE(ini.readBool("S", "two", false));
    // Any integer other than 0 is true; a non-integer gives the default, as the two "word" reads
    // show.
    EXPECT_TRUE(ini.readBool("S", "word", true));
    EXPECT_FALSE(ini.readBool("S", "word", false));
    EXPECT_TRUE(ini.readBool("S", "missing", true));
}

TEST(IniFileTest, SaveWritesBomAndCrLfAndKeepsUnknownKeys)
{
    TempTree tree;
    // LF input is accepted; the saved file must have CR LF, the mark, the unknown FutureKey, and
    // the key order of [Plugin] unchanged.
    tree.file("VeskWin.ini", "[VESK]\nLanguage=ja\nFutureKey=keep me\n\n[Plugin]\nZ=1\nA=2\n");
    const std::string path = tree.path("VeskWin.ini");
    IniFile ini = loaded(path);
    ASSERT_TRUE(ini.writeString("VESK", "Language", "en"));
    const Status saved = ini.save(path);
    ASSERT_TRUE(saved.ok()) << saved.error().message();

    EXPECT_EQ(readFile(path),
              kBom
                  + "[VESK]\r\nLanguage=en\r\nFutureKey=keep me\r\n\r\n[Plugin]\r\nZ=1\r\nA=2\r\n");
    EXPECT_EQ(iniEncodingOf(path), IniEncoding::Utf8);
    const IniFile back = loaded(path);
    EXPECT_EQ(back.readSections(), (std::vector<std::string>{"VESK", "Plugin"}));
    EXPECT_EQ(back.readSection("Plugin"), (std::vector<std::string>{"Z", "A"}));
    EXPECT_EQ(back.readString("VESK", "FutureKey", ""), "keep me");
    // Only the settings file is left in the folder after the save.
    EXPECT_EQ(folderEntries(tree.root()), std::vector<std::string>{"VeskWin.ini"});
}

TEST(IniFileTest, SaveKeepsModeFollowsLinksAndCreatesFolders)
{
    TempTree tree;
    // Saving through a symlink must write the target and keep both the link and the target's 0640
    // mode.
    tree.file("real/settings.ini", "[S]\r\nk=1\r\n").symlink("link.ini", "real/settings.ini");
    ASSERT_EQ(::chmod(tree.path("real/settings.ini").c_str(), 0640), 0);
    IniFile ini = loaded(tree.path("link.ini"));
    ASSERT_TRUE(ini.writeString("S", "k", "2"));
    ASSERT_TRUE(ini.save(tree.path("link.ini")).ok());

    struct stat st
    {
    };
    ASSERT_EQ(::lstat(tree.path("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(tree.path("real/settings.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(readFile(tree.path("real/settings.ini")), kBom + "[S]\r\nk=2\r\n");

    // A 254-byte file name, close to the usual 255-byte limit for one name, must still save.
    const std::string longName = std::string(250, 'n') + ".ini";
    ASSERT_TRUE(ini.save(tree.path(longName)).ok());
    EXPECT_EQ(readFile(tree.path(longName)), kBom + "[S]\r\nk=2\r\n");

    const std::string nested = tree.path("a/b/c.ini");
    // Without CreateFolders::Yes a missing parent folder is an ENOENT error, and nothing is
    // created.
    const Status refused = ini.save(nested);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(tree.path("a")));
    ASSERT_TRUE(ini.save(nested, CreateFolders::Yes).ok());
    EXPECT_EQ(readFile(nested), kBom + "[S]\r\nk=2\r\n");
}

TEST(IniFileTest, FailedSaveLeavesTheOldFileAndNoLeftovers)
{
    TempTree tree;
    const std::string old = "[S]\r\nk=old\r\n";
    tree.file("cfg/VeskWin.ini", old).mkdir("cfg/folder.ini/inner");
    const std::string path = tree.path("cfg/VeskWin.ini");
    IniFile ini = loaded(path);
    // 64 KiB of value makes sure the write crosses the 4096-byte limit set below.
    ASSERT_TRUE(ini.writeString("S", "big", std::string(64 * 1024, 'x')));

    // Writing stops part way once the file reaches the size limit.
    struct rlimit saved
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with it ignored,
    // the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status failed = ini.save(path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, EFBIG);
    EXPECT_EQ(failed.error().context, path);
    EXPECT_EQ(readFile(path), old);

    // Saving onto a folder fails with EISDIR and keeps its contents; the listing shows no stray
    // files from either failed save.
    const Status onFolder = ini.save(tree.path("cfg/folder.ini"));
    ASSERT_FALSE(onFolder.ok());
    EXPECT_EQ(onFolder.error().code, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("cfg/folder.ini/inner")));
    EXPECT_EQ(folderEntries(tree.path("cfg")),
              (std::vector<std::string>{"VeskWin.ini", "folder.ini"}));
}

TEST(IniFileTest, LoadFailuresAreValuesWithThePath)
{
    TempTree tree;
    tree.mkdir("folder.ini").fifo("pipe.ini").file("big.ini", "");
    // A sparse file one byte over kMaxIniFileSize tests the size check without writing that much
    // data.
    ASSERT_EQ(::truncate(tree.path("big.ini").c_str(), kMaxIniFileSize + 1), 0);

    // A missing file is not an error: it loads as an empty IniFile.
    const Result<IniFile> missing = IniFile::load(tree.path("missing.ini"));
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing->readSections().empty());

    struct Case
    {
        const char* name;
        int code;
    };
    for (const Case& c :
         {Case{"folder.ini", EISDIR}, Case{"pipe.ini", EINVAL}, Case{"big.ini", EFBIG}}) {
        // Each failure is a value carrying the errno in code and the path in context; the pipe
        // gives EINVAL.
        const Result<IniFile> ini = IniFile::load(tree.path(c.name), IniEncoding::Utf8);
        ASSERT_FALSE(ini.ok()) << c.name;
        EXPECT_EQ(ini.error().code, c.code) << c.name;
        EXPECT_EQ(ini.error().context, tree.path(c.name));
    }
}

TEST(IniFileTest, ReadsCodePage932)
{
    TempTree tree;
    tree.file("old.ini",
              "[VESK]\r\n"
              "Name=\x93\xFA\x96\x7B\x8C\xEA\r\n" // 日本語
              "Kana=\xB3\xDE\xAA\xBD\xB8\r\n"     // ｳﾞｪｽｸ
              "Tilde=\x81\x60\r\n"                // ～ as Windows maps it
              "Path=C:\\\x95\x5C\\dir\r\n"        // 表 has 5C as its second byte
              "Bad=a\x80z\r\n"                    // no character at 80
              "Cut=x\x93");                       // a lead byte with nothing after it
    const std::string path = tree.path("old.ini");
    // Without a mark the file counts as code page 932.
    ASSERT_EQ(iniEncodingOf(path), IniEncoding::Cp932);
    const IniFile ini = loaded(path);
    EXPECT_EQ(ini.readString("VESK", "Name", ""), "日本語");
    EXPECT_EQ(ini.readString("VESK", "Kana", ""), "ｳﾞｪｽｸ");
    EXPECT_EQ(ini.readString("VESK", "Tilde", ""), "～");
    // The trail byte 5C of 表 must not be read as a backslash.
    EXPECT_EQ(ini.readString("VESK", "Path", ""), "C:\\表\\dir");
    // An unmapped byte and a lead byte at end of file each become U+FFFD, and the text around them
    // survives.
    EXPECT_EQ(ini.readString("VESK", "Bad", ""), "a\uFFFDz");
    EXPECT_EQ(ini.readString("VESK", "Cut", ""), "x\uFFFD");
}

TEST(IniFileTest, ReadsUtf16LittleEndian)
{
    TempTree tree;
    tree.file("wide.ini", utf16le(u"[VESK]\r\nLanguage=en\r\nName=日本語 ｶﾅ \U0001F600\r\n"));
    const IniFile ini = loaded(tree.path("wide.ini"));
    EXPECT_EQ(ini.readString("VESK", "Language", ""), "en");
    EXPECT_EQ(ini.readString("VESK", "Name", ""), "日本語 ｶﾅ \U0001F600");

    // A lone surrogate and an odd last byte are replaced; the rest survives.
    std::string broken = utf16le(u"[S]\r\nk=a");
    // Appends a high surrogate D800 with no low half, then "b" without its mark, then one odd byte
    // 41.
    broken += std::string("\x00\xD8", 2) + utf16le(u"b").substr(2) + "\x41";
    tree.file("broken.ini", broken);
    EXPECT_EQ(loaded(tree.path("broken.ini")).readString("S", "k", ""), "a\uFFFDb\uFFFD");
}

TEST(IniFileTest, RawBytesInUtf8FilesSurviveASave)
{
    TempTree tree;
    const std::string folder = "/home/u/caf\xE9\xFF/";
    tree.file("raw.ini", kBom + "[VESK]\r\nDirListText1-0=" + folder + "\r\n");
    IniFile ini = loaded(tree.path("raw.ini"));
    EXPECT_EQ(ini.readString("VESK", "DirListText1-0", ""), folder);
    ASSERT_TRUE(ini.save(tree.path("raw.ini")).ok());
    EXPECT_EQ(loaded(tree.path("raw.ini")).readString("VESK", "DirListText1-0", ""), folder);
}

TEST(IniFileTest, GarbageNeverBreaksLoading)
{
    std::mt19937 random(12345);
    std::string binary(256 * 1024, '\0');
    for (char& c : binary) {
        c = static_cast<char>(random());
    }
    const std::string longValue(2 * 1024 * 1024, 'v');
    // The inputs hit edge cases: a 2 MiB value, huge runs of newlines, brackets and equals signs,
    // embedded NUL bytes, unclosed headers, and marks followed by nothing or by half a unit.
    const std::vector<std::string> inputs = {
        binary,
        "[VESK]\r\nLong=" + longValue + "\r\nAfter=1\r\n",
        std::string(512 * 1024, '\n'),
        std::string(1024 * 1024, '['),
        "[VESK]\r\n" + std::string(1024 * 1024, '='),
        std::string("[VESK]\0\r\nk\0=\0v\r\n", 16),
        "[",
        "]",
        "[]",
        "\xFF\xFE\x00",
        "\xEF\xBB\xBF",
    };
    TempTree tree;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string name = "garbage" + std::to_string(i) + ".ini";
        tree.file(name, inputs[i]);
        // Each input is loaded once with each of the three encodings named explicitly.
        for (IniEncoding encoding : {IniEncoding::Utf8, IniEncoding::Utf16Le, IniEncoding::Cp932}) {
            const Result<IniFile> ini = IniFile::load(tree.path(name), encoding);
            ASSERT_TRUE(ini.ok()) << name;
            // Whatever was read survives a save and a second load unchanged.
            ASSERT_TRUE(ini->save(tree.path("again.ini")).ok()) << name;
            const IniFile again = loaded(tree.path("again.ini"));
            // The copy is loaded without naming an encoding, so equal text shows that what save
            // wrote decodes back to the same lines.
            EXPECT_EQ(again.toText(), ini->toText()) << name;
        }
    }
    // Long lines are not cut: the 2 MiB value reads back whole, and the next key is still found.
    const IniFile longLine = loaded(tree.path("garbage1.ini"));
    EXPECT_EQ(longLine.readString("VESK", "Long", ""), longValue);
    EXPECT_EQ(longLine.readInteger("VESK", "After", 0), 1);
}

} // namespace
} // namespace vesk
