/*
 * Checks that loadArchiveBackendChoiceFrom reads the ArchiveBackend key of the [VESK] section from
 * the given file, and that saveSettings on that same file leaves the key in place. The table
 * covers a missing file, a missing key, key and value case, a UTF-8 byte order mark, LF line ends,
 * an unknown name and the key placed in another section.
 */
#include "settings/ArchiveBackendChoice.h"

#include "settings/Options.h"
#include "settings/SettingsFile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

TEST(ArchiveBackendChoiceTest, ReadsTheKeyOfTheProgramsFile)
{
    struct Case
    {
        const char* text; // null: no file
        ArchiveBackendKind kind;
        const char* unknown;
    };
    // An unknown value falls back to Libarchive but keeps its name in unknownName; every other row
    // expects that field empty.
    const Case cases[] = {
        {nullptr, ArchiveBackendKind::Libarchive, ""},
        {"[VESK]\r\nLanguage=en\r\n", ArchiveBackendKind::Libarchive, ""},
        {"[VESK]\r\nArchiveBackend=7zip\r\n", ArchiveBackendKind::SevenZip, ""},
        {"\xEF\xBB\xBF[VESK]\r\narchivebackend=7ZIP\r\n", ArchiveBackendKind::SevenZip, ""},
        {"[VESK]\nArchiveBackend=libarchive\n", ArchiveBackendKind::Libarchive, ""},
        {"[VESK]\nArchiveBackend=rar\n", ArchiveBackendKind::Libarchive, "rar"},
        {"[Other]\nArchiveBackend=7zip\n", ArchiveBackendKind::Libarchive, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // A fresh TempTree per case, so a file written for one row never shows up in the no-file
        // row.
        TempTree tree;
        if (c.text) {
            tree.file("VeskWin.ini", c.text);
        }
        const ArchiveBackendChoice choice = loadArchiveBackendChoiceFrom(tree.path("VeskWin.ini"));
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.unknownName, c.unknown);
    }
}

// The program saves its options into the same file on exit: the choice stays.
TEST(ArchiveBackendChoiceTest, SavingTheSettingsKeepsTheChoice)
{
    TempTree tree;
    tree.file("VeskWin.ini", "[VESK]\r\nArchiveBackend=7zip\r\n");
    Options options;
    ASSERT_TRUE(saveSettings(options, tree.path("VeskWin.ini")));
    EXPECT_EQ(loadArchiveBackendChoiceFrom(tree.path("VeskWin.ini")).kind,
              ArchiveBackendKind::SevenZip);
}

} // namespace
} // namespace vesk::test
