/*
 * Tests for choosing the interface language and storing it in the program's ini file.
 * programIniFileFor finds the file: a regular file beside the program first, then an absolute
 * XDG_CONFIG_HOME, then ~/.config. localeLanguage reads the standard locale variables.
 * loadLanguageChoice and saveLanguageChoice read and rewrite the Language key under [VESK], and
 * changeLanguage switches the language, runs a callback and then saves. The fixture points the
 * config folder at a temporary tree and clears the locale variables. This gives each test a known
 * environment, and TearDown puts the variables and the process-wide current language back.
 */
#include "settings/Language.h"

#include "settings/IniFile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// Saved ini files are expected to start with the UTF-8 byte-order mark.
const std::string kBom = "\xEF\xBB\xBF";

// Points XDG_CONFIG_HOME at a fresh folder and clears the locale variables; restores all of them
// and the current language afterwards.
class LanguageTest : public ::testing::Test
{
protected:
    // Each variable's old value, or its absence, is recorded before it is removed, so TearDown can
    // tell "unset" from "set to empty".
    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            m_savedEnv[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        ::setenv("XDG_CONFIG_HOME", m_tree.dir("config").c_str(), 1);
    }

    // The current language is global, so it is restored here or a later test would start in
    // whatever language this one left.
    void TearDown() override
    {
        for (const auto& [name, value] : m_savedEnv) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        setCurrentLanguage(m_savedLanguage);
    }

    // The expected location once SetUp has pointed XDG_CONFIG_HOME at the tree's config folder.
    std::string iniPath() const { return m_tree.path("config/VeskWin/VeskWin.ini"); }
    void writeIni(const std::string& bytes) { m_tree.file("config/VeskWin/VeskWin.ini", bytes); }

    TempTree m_tree;

private:
    std::map<std::string, std::optional<std::string>> m_savedEnv;
    // Initialised when the fixture is constructed, before SetUp or the test body can change the
    // language.
    Language m_savedLanguage = currentLanguage();
};

// An XDG value is used only when it is absolute, so an empty or relative value falls back to
// home/.config. A trailing slash on either base is not doubled. A VeskWin.ini beside the program
// wins only when it is a regular file, so a folder of that name is skipped.
TEST(ProgramIniFileTest, PortableFileBesideTheProgramWins)
{
    TempTree tree;
    const std::string bin = tree.dir("bin");
    EXPECT_EQ(programIniFileFor(bin, "/xdg", "/home/u"), "/xdg/VeskWin/VeskWin.ini");
    EXPECT_EQ(programIniFileFor(bin, nullptr, "/home/u"), "/home/u/.config/VeskWin/VeskWin.ini");
    EXPECT_EQ(programIniFileFor(bin, "", "/home/u/"), "/home/u/.config/VeskWin/VeskWin.ini");
    EXPECT_EQ(programIniFileFor(bin, "relative/xdg", "/home/u"),
              "/home/u/.config/VeskWin/VeskWin.ini");
    EXPECT_EQ(programIniFileFor("", "/xdg/", nullptr), "/xdg/VeskWin/VeskWin.ini");

    tree.mkdir("bin/VeskWin.ini/not-a-file");
    EXPECT_EQ(programIniFileFor(bin, "/xdg", "/home/u"), "/xdg/VeskWin/VeskWin.ini");
    tree.file("bin2/VeskWin.ini", "");
    EXPECT_EQ(programIniFileFor(tree.path("bin2"), "/xdg", "/home/u"),
              tree.path("bin2/VeskWin.ini"));
}

TEST_F(LanguageTest, ProgramIniFileFollowsXdgConfigHome)
{
    EXPECT_EQ(programIniFile(), iniPath());
}

// LANGUAGE is read first, then LC_ALL, LC_MESSAGES and LANG, and the first set, non-empty one
// decides. In LANGUAGE only the first colon-separated entry counts. The value is Japanese only
// when its language part is exactly lower-case "ja", followed by nothing, "_", "." or "@". So
// "jam_JM" and "JA_JP" fall to English, as does any other language.
TEST_F(LanguageTest, LocaleVariablesInOrder)
{
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Language ja = Language::Japanese;
    const Language en = Language::English;
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, en},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", ja},
        {nullptr, nullptr, nullptr, "ja", ja},
        {nullptr, nullptr, nullptr, "ja_JP.eucJP@euro", ja},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", en},
        {nullptr, nullptr, nullptr, "C", en},
        {nullptr, nullptr, nullptr, "jam_JM", en},
        {nullptr, nullptr, nullptr, "JA_JP", en},
        {nullptr, nullptr, "ja_JP", "en_US", ja},
        {nullptr, "en_US.UTF-8", "ja_JP", "ja_JP", en},
        {"ja:en", "en_US.UTF-8", nullptr, "en_US", ja},
        {"en:ja", nullptr, nullptr, "ja_JP", en},
        {"", "", "", "ja_JP.UTF-8", ja},
        {"", "fr_FR", "", "ja_JP.UTF-8", en},
    };
    for (const Case& c : cases) {
        const std::pair<const char*, const char*> vars[] = {{"LANGUAGE", c.language},
                                                            {"LC_ALL", c.lcAll},
                                                            {"LC_MESSAGES", c.lcMessages},
                                                            {"LANG", c.lang}};
        for (const auto& [name, value] : vars) {
            if (value != nullptr) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(localeLanguage(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// The lower-case "[vesk]" and "language" show that section and key names match in any case, as the
// value does. Each round first sets the opposite language, so the check on currentLanguage proves
// the load itself switched it, under either locale.
TEST_F(LanguageTest, LoadTakesTheStoredChoiceInAnyCase)
{
    struct Case
    {
        const char* value;
        Language expected;
    };
    const Case cases[] = {
        {"en", Language::English},
        {"EN", Language::English},
        {"eN", Language::English},
        {"ja", Language::Japanese},
        {"JA", Language::Japanese},
        {"Ja", Language::Japanese},
    };
    for (const char* locale : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        ::setenv("LANG", locale, 1);
        for (const Case& c : cases) {
            writeIni("[vesk]\r\nlanguage=" + std::string(c.value) + "\r\n");
            setCurrentLanguage(c.expected == Language::English ? Language::Japanese
                                                               : Language::English);
            EXPECT_EQ(loadLanguageChoice(), c.expected) << c.value << " " << locale;
            EXPECT_EQ(currentLanguage(), c.expected) << c.value << " " << locale;
        }
    }
}

// An empty, unknown or spelled-out value, a missing key, a wrong section and content with no valid
// lines all fall back to the locale's language. Loading must not rewrite the file, and with the
// folder gone it must not create it.
TEST_F(LanguageTest, LoadFallsBackToTheLocaleAndWritesNothing)
{
    const std::string contents[] = {
        "[VESK]\r\nLanguage=\r\n",
        "[VESK]\r\nLanguage=fr\r\n",
        "[VESK]\r\nLanguage=english\r\n",
        "[VESK]\r\nOther=en\r\n",
        "[Elsewhere]\r\nLanguage=en\r\n",
        "\x89\x50\x4E\x47\r\n\x1A\n",
    };
    for (const char* locale : {"ja_JP.UTF-8", "en_GB"}) {
        ::setenv("LANG", locale, 1);
        const Language expected = localeLanguage();
        for (const std::string& content : contents) {
            writeIni(content);
            EXPECT_EQ(loadLanguageChoice(), expected) << content << " " << locale;
            EXPECT_EQ(readFile(iniPath()), content);
        }
        std::filesystem::remove_all(m_tree.path("config/VeskWin"));
        EXPECT_EQ(loadLanguageChoice(), expected) << "missing file " << locale;
        EXPECT_FALSE(std::filesystem::exists(m_tree.path("config/VeskWin")));
    }
}

// The file is written with the mark, CRLF line ends and the section in upper case. The second save
// replaces the value rather than adding a second key.
TEST_F(LanguageTest, SaveCreatesTheFolderAndFile)
{
    setCurrentLanguage(Language::English);
    const Status saved = saveLanguageChoice();
    ASSERT_TRUE(saved.ok()) << saved.error().message();
    EXPECT_EQ(readFile(iniPath()), kBom + "[VESK]\r\nLanguage=en\r\n");

    setCurrentLanguage(Language::Japanese);
    ASSERT_TRUE(saveLanguageChoice().ok());
    EXPECT_EQ(readFile(iniPath()), kBom + "[VESK]\r\nLanguage=ja\r\n");
    EXPECT_EQ(loadLanguageChoice(), Language::Japanese);
}

// Saving rewrites the whole file: the value of the existing key is replaced with its upper-case
// spelling kept. The old code-page text is re-encoded as UTF-8, and other keys, the blank line and
// other sections stay in order.
TEST_F(LanguageTest, SaveKeepsEveryOtherKeyAndRewritesOldFilesAsUtf8)
{
    // Written by an older version: code page 932, no byte-order mark.
    writeIni("[VESK]\r\n"
             "Version=Ver2.0\r\n"
             "LANGUAGE=ja\r\n"
             "DirListText1-0=D:\\\x93\xFA\x96\x7B\x8C\xEA\r\n" // D:\日本語
             "\r\n"
             "[Extra]\r\n"
             "Key=Value\r\n");
    setCurrentLanguage(Language::English);
    ASSERT_TRUE(saveLanguageChoice().ok());
    EXPECT_EQ(readFile(iniPath()),
              kBom
                  + "[VESK]\r\n"
                    "Version=Ver2.0\r\n"
                    "LANGUAGE=en\r\n"
                    "DirListText1-0=D:\\日本語\r\n"
                    "\r\n"
                    "[Extra]\r\n"
                    "Key=Value\r\n");
}

// Both failures must return an error and leave the file or blocking file exactly as it was.
TEST_F(LanguageTest, SaveFailuresAreReportedAndLeaveFilesAlone)
{
    setCurrentLanguage(Language::English);
    // A file that cannot be read is never replaced by one holding only the language.
    writeIni("");
    // truncate extends the empty file to one byte over the size limit, so the read fails on size
    // alone.
    ASSERT_EQ(::truncate(iniPath().c_str(), kMaxIniFileSize + 1), 0);
    const Status tooBig = saveLanguageChoice();
    ASSERT_FALSE(tooBig.ok());
    EXPECT_EQ(tooBig.error().context, iniPath());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(iniPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kMaxIniFileSize + 1);

    // The settings folder cannot be made: a file is in its way.
    std::filesystem::remove_all(m_tree.path("config/VeskWin"));
    m_tree.file("config/VeskWin", "not a folder");
    const Status blocked = saveLanguageChoice();
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(readFile(m_tree.path("config/VeskWin")), "not a folder");
}

// A call with the language already in force neither runs the callback nor saves. Otherwise the
// language is set first, the callback runs, and only then is the file written, which the callback
// checks by finding no file yet.
TEST_F(LanguageTest, ChangingLanguageAppliesThenSaves)
{
    setCurrentLanguage(Language::Japanese);
    int applied = 0;
    const auto apply = [&] {
        ++applied;
        EXPECT_EQ(currentLanguage(), Language::English);
        EXPECT_FALSE(std::filesystem::exists(iniPath())); // saved only after the windows switched
    };
    EXPECT_TRUE(changeLanguage(Language::Japanese, apply).ok());
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(std::filesystem::exists(iniPath()));

    EXPECT_TRUE(changeLanguage(Language::English, apply).ok());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(currentLanguage(), Language::English);
    EXPECT_EQ(readFile(iniPath()), kBom + "[VESK]\r\nLanguage=en\r\n");

    // The language already in force: the file is not touched again.
    writeIni("[VESK]\r\nLanguage=ja\r\n");
    EXPECT_TRUE(changeLanguage(Language::English, apply).ok());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(readFile(iniPath()), "[VESK]\r\nLanguage=ja\r\n");
}

// A failed save is still reported, but it does not undo the switch or skip the callback, which
// have already happened by then.
TEST_F(LanguageTest, FailedSaveStillSwitchesTheLanguage)
{
    setCurrentLanguage(Language::Japanese);
    m_tree.file("config/VeskWin", "not a folder");
    bool applied = false;
    const Status status = changeLanguage(Language::English, [&] { applied = true; });
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(applied);
    EXPECT_EQ(currentLanguage(), Language::English);
}

} // namespace
} // namespace vesk
