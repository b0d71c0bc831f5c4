/*
 * Exercises the desktop file association. associate writes or removes a shared-mime-info package
 * and a desktop entry under the XDG data folder, plus the default-application line in
 * mimeapps.list under the XDG config folder; isAssociated checks both files against a program
 * path. Helpers build and parse the quoted Exec line. The fixture points XDG_DATA_HOME and
 * XDG_CONFIG_HOME into a temporary tree and forces English, so each test writes only there and
 * sees English text; ScopedEnv and TearDown put both back.
 */
#include "settings/Association.h"

#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

using test::readFile;
using test::TempTree;

// access with F_OK only asks whether the path exists, not whether it can be read.
bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Sets environment variables for one test and puts the inherited values back afterwards.
class ScopedEnv
{
public:
    ~ScopedEnv()
    {
        // Restoring in reverse order matters when one variable is set twice, as XDG_DATA_HOME is
        // in DataHomeFallsBackToTheHomeFolder: the first saved value, the inherited one, is
        // written last and wins.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    void set(const std::string& name, const char* value)
    {
        // The pointer from getenv can go stale after setenv, so the old value is copied into a
        // std::string before anything changes.
        const char* old = std::getenv(name.c_str());
        // nullopt marks a variable that was unset, so the destructor unsets it again rather than
        // setting it to an empty string.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    // Each pair holds a variable name and its value before the matching set call, in call order.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class AssociationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.set("XDG_DATA_HOME", m_tree.dir("data").c_str());
        m_env.set("XDG_CONFIG_HOME", m_tree.dir("config").c_str());
        // The language is process-wide state; saving it here and restoring it in TearDown keeps
        // other tests from seeing the switch made by DescriptionFollowsTheLanguage.
        m_previousLanguage = currentLanguage();
        setCurrentLanguage(Language::English);
    }
    void TearDown() override { setCurrentLanguage(m_previousLanguage); }

    std::string mimeFile() { return m_tree.path("data/mime/packages/veskwin.xml"); }
    std::string desktopFile() { return m_tree.path("data/applications/veskwin.desktop"); }

    // m_tree is declared before m_env, so m_env is destroyed first and the environment stops
    // pointing into the tree before the tree goes.
    TempTree m_tree;
    ScopedEnv m_env;
    Language m_previousLanguage = Language::Japanese;
};

TEST_F(AssociationTest, WritesReadsBackAndRemovesBothFiles)
{
    // The path holds a space, so the Exec line checked below must quote it.
    const std::string program = "/opt/Vesk Win/bin/veskwin";
    EXPECT_FALSE(isAssociated(program));
    ASSERT_TRUE(associate(true, program, RefreshDatabases::No).ok());

    const std::string mime = readFile(mimeFile());
    EXPECT_TRUE(contains(mime, "<mime-type type=\"application/x-vesk-settings\">")) << mime;
    EXPECT_TRUE(contains(mime, "<glob pattern=\"*.vsk\"/>")) << mime;
    EXPECT_TRUE(contains(mime, "<comment>Vesk settings file</comment>")) << mime;
    const std::string desktop = readFile(desktopFile());
    // rfind from position 0 only tests for a prefix: the entry must begin with the group header.
    EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u) << desktop;
    EXPECT_TRUE(contains(desktop, "\nExec=\"/opt/Vesk Win/bin/veskwin\" %f\n")) << desktop;
    EXPECT_TRUE(contains(desktop, "\nMimeType=application/x-vesk-settings;\n")) << desktop;
    EXPECT_TRUE(contains(desktop, "\nName=VeskWin\n")) << desktop;
    EXPECT_TRUE(contains(desktop, "\nType=Application\n")) << desktop;

    EXPECT_TRUE(isAssociated(program));
    // isAssociated compares the program named in the Exec line, so the same files count as no
    // association for another program.
    EXPECT_FALSE(isAssociated("/opt/Vesk Win/bin/other"));

    ASSERT_TRUE(associate(false, program, RefreshDatabases::No).ok());
    EXPECT_FALSE(exists(mimeFile()));
    EXPECT_FALSE(exists(desktopFile()));
    EXPECT_FALSE(isAssociated(program));
    // Removing what is not there is no error.
    EXPECT_TRUE(associate(false, program, RefreshDatabases::No).ok());
}

TEST_F(AssociationTest, MakesItselfTheDefaultApplicationAndTakesOnlyThatBack)
{
    const std::string list = m_tree.path("config/mimeapps.list");
    const std::string program = "/usr/bin/veskwin";
    ASSERT_TRUE(associate(true, program, RefreshDatabases::No).ok());
    EXPECT_EQ(readFile(list),
              "[Default Applications]\napplication/x-vesk-settings=veskwin.desktop\n");
    ASSERT_TRUE(associate(false, program, RefreshDatabases::No).ok());
    // Removal drops only the line for the type and leaves the section header behind.
    EXPECT_EQ(readFile(list), "[Default Applications]\n");

    // Another program's choice for the type is not taken back.
    m_tree.file("config/mimeapps.list",
                "[Default Applications]\napplication/x-vesk-settings=other.desktop\n");
    ASSERT_TRUE(associate(false, program, RefreshDatabases::No).ok());
    EXPECT_EQ(readFile(list),
              "[Default Applications]\napplication/x-vesk-settings=other.desktop\n");
}

// withDefaultApplication maps text to text without touching files, so each case checks the whole
// resulting list.
TEST_F(AssociationTest, DefaultApplicationKeepsTheRestOfTheList)
{
    struct Case
    {
        const char* what;
        bool on;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"an empty list gets the section",
         true,
         "",
         "[Default Applications]\napplication/x-vesk-settings=veskwin.desktop\n"},
        {"other sections and keys stay; the line goes into its section",
         true,
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n[Default Applications]\n"
         "text/plain=gedit.desktop\n[Removed Associations]\n",
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n[Default Applications]\n"
         "text/plain=gedit.desktop\napplication/x-vesk-settings=veskwin.desktop\n"
         "[Removed Associations]\n"},
        {"another default for the type is replaced",
         true,
         "[Default Applications]\napplication/x-vesk-settings=other.desktop\nx/y=z.desktop\n",
         "[Default Applications]\napplication/x-vesk-settings=veskwin.desktop\nx/y=z.desktop\n"},
        {"the key in another section is not ours",
         false,
         "[Added Associations]\napplication/x-vesk-settings=veskwin.desktop;\n",
         "[Added Associations]\napplication/x-vesk-settings=veskwin.desktop;\n"},
        {"removing keeps the other lines",
         false,
         "[Default Applications]\na/b=c.desktop\napplication/x-vesk-settings=veskwin.desktop\n"
         "d/e=f.desktop\n",
         "[Default Applications]\na/b=c.desktop\nd/e=f.desktop\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withDefaultApplication(c.before, c.on), c.after) << c.what;
    }
}

TEST_F(AssociationTest, EitherFileMissingOrChangedIsNoAssociation)
{
    const std::string program = "/usr/bin/veskwin";
    ASSERT_TRUE(associate(true, program, RefreshDatabases::No).ok());
    const std::string desktop = readFile(desktopFile());

    // An entry whose Exec names the right program but has no MimeType line is not enough.
    m_tree.file("data/applications/veskwin.desktop", "[Desktop Entry]\nExec=/usr/bin/veskwin\n");
    EXPECT_FALSE(isAssociated(program)); // no MimeType
    ASSERT_TRUE(::unlink(desktopFile().c_str()) == 0);
    EXPECT_FALSE(isAssociated(program));

    // Writing the saved text back restores the association, showing that only the changed or
    // missing file caused the false results above.
    m_tree.file("data/applications/veskwin.desktop", desktop);
    EXPECT_TRUE(isAssociated(program));
    ASSERT_TRUE(::unlink(mimeFile().c_str()) == 0);
    EXPECT_FALSE(isAssociated(program));
}

TEST_F(AssociationTest, DescriptionFollowsTheLanguage)
{
    ASSERT_TRUE(associate(true, "/usr/bin/veskwin", RefreshDatabases::No).ok());
    // Associating again while Japanese is set rewrites both files with the Japanese description.
    setCurrentLanguage(Language::Japanese);
    ASSERT_TRUE(associate(true, "/usr/bin/veskwin", RefreshDatabases::No).ok());
    EXPECT_TRUE(contains(readFile(mimeFile()), "<comment>ｳﾞｪｽｸ設定ﾌｧｲﾙ</comment>"));
    EXPECT_TRUE(contains(readFile(desktopFile()), "\nComment=ｳﾞｪｽｸ設定ﾌｧｲﾙ\n"));
}

TEST_F(AssociationTest, StartUpRewritesAnExistingAssociationForTheMovedProgram)
{
    // With no existing association the start-up refresh reports false and creates no files.
    EXPECT_FALSE(refreshAssociationAtStartup("/new/veskwin", RefreshDatabases::No));
    EXPECT_FALSE(exists(mimeFile()));
    EXPECT_FALSE(exists(desktopFile()));

    ASSERT_TRUE(associate(true, "/old/veskwin", RefreshDatabases::No).ok());
    // True means the refresh rewrote the files; afterwards the Exec line names only the new path.
    EXPECT_TRUE(refreshAssociationAtStartup("/new/veskwin", RefreshDatabases::No));
    EXPECT_TRUE(isAssociated("/new/veskwin"));
    EXPECT_FALSE(isAssociated("/old/veskwin"));
}

TEST_F(AssociationTest, ExecLineQuotesThePathAsDesktopEntriesWant)
{
    struct Case
    {
        std::string program;
        std::string exec;
    };
    // Each row shows one escape. Quote, dollar, backtick and backslash get a backslash that is
    // itself doubled inside the quoted argument, so a backslash becomes four. Percent is doubled,
    // while spaces and non-ASCII UTF-8 need only the quotes.
    const Case cases[] = {
        {"/usr/bin/veskwin", R"("/usr/bin/veskwin" %f)"},
        {"/opt/my apps/veskwin", R"("/opt/my apps/veskwin" %f)"},
        {"/opt/say \"hi\"/veskwin", R"("/opt/say \\"hi\\"/veskwin" %f)"},
        {"/opt/$HOME/`x`/veskwin", R"("/opt/\\$HOME/\\`x\\`/veskwin" %f)"},
        {"/opt/back\\slash/veskwin", R"("/opt/back\\\\slash/veskwin" %f)"},
        {"/opt/100%/veskwin", R"("/opt/100%%/veskwin" %f)"},
        {"/opt/日本語/veskwin", R"("/opt/日本語/veskwin" %f)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktopExecLine(c.program), c.exec) << c.program;
        // programOfExecLine must undo every escape, so each row is a round trip.
        EXPECT_EQ(programOfExecLine(c.exec), c.program) << c.exec;
        ASSERT_TRUE(associate(true, c.program, RefreshDatabases::No).ok()) << c.program;
        EXPECT_TRUE(isAssociated(c.program)) << c.program;
    }
    // Unquoted and malformed lines.
    EXPECT_EQ(programOfExecLine("/usr/bin/veskwin %f"), "/usr/bin/veskwin");
    // An opening quote with no closing one yields an empty path.
    EXPECT_EQ(programOfExecLine("\"/usr/bin/veskwin %f"), "");
    EXPECT_EQ(programOfExecLine(""), "");
}

TEST_F(AssociationTest, RefusesProgramPathsAnEntryCannotHold)
{
    // A relative name, a newline and a byte that is not valid UTF-8 are each refused, and neither
    // file is left behind.
    for (const std::string& program : {std::string("veskwin"),
                                       std::string("/opt/new\nline/veskwin"),
                                       std::string("/opt/\xFF")}) {
        const Status status = associate(true, program, RefreshDatabases::No);
        EXPECT_FALSE(status.ok()) << program;
        EXPECT_FALSE(exists(mimeFile())) << program;
        EXPECT_FALSE(exists(desktopFile())) << program;
    }
}

TEST_F(AssociationTest, WriteFailureNamesTheFile)
{
    // A plain file where the applications folder should be makes writing the desktop entry fail.
    m_tree.file("data/applications", "a file where the folder belongs");
    const Status status = associate(true, "/usr/bin/veskwin", RefreshDatabases::No);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(contains(status.error().message(), m_tree.path("data/applications")))
        << status.error().message();
}

TEST_F(AssociationTest, DataHomeFallsBackToTheHomeFolder)
{
    m_env.set("HOME", m_tree.dir("home").c_str());
    // Unset, empty and relative values of XDG_DATA_HOME are all passed over in favour of
    // HOME/.local/share.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        m_env.set("XDG_DATA_HOME", value);
        const AssociationFiles files = associationFiles();
        EXPECT_EQ(files.mimePackage, m_tree.path("home/.local/share/mime/packages/veskwin.xml"));
        EXPECT_EQ(files.desktopEntry,
                  m_tree.path("home/.local/share/applications/veskwin.desktop"));
    }
}

TEST_F(AssociationTest, DatabasesAreRefreshedWhenTheToolsExist)
{
    // The command -v probe decides whether update-mime-database is on PATH; globs2 is only checked
    // when it is, since without the tool nothing builds it.
    const bool haveTool = std::system("command -v update-mime-database >/dev/null 2>&1") == 0;
    ASSERT_TRUE(associate(true, "/usr/bin/veskwin", RefreshDatabases::Yes).ok());
    if (haveTool) {
        EXPECT_TRUE(contains(readFile(m_tree.path("data/mime/globs2")),
                             "application/x-vesk-settings:*.vsk"));
    }
    // Without the tools on the search path nothing fails.
    m_env.set("PATH", m_tree.dir("empty-bin").c_str());
    // Removal and writing both run with RefreshDatabases::Yes here, so neither direction may
    // report the missing tools as an error.
    EXPECT_TRUE(associate(false, "/usr/bin/veskwin", RefreshDatabases::Yes).ok());
    EXPECT_TRUE(associate(true, "/usr/bin/veskwin", RefreshDatabases::Yes).ok());
}

} // namespace
} // namespace vesk
