/*
 * Tests the pure rules behind the main window. viewState turns Options plus archive backend
 * support into enabled and visible flags. mirrorOptions and swapSides rewrite the two per-side
 * option sets, and searchAttributeMask derives a bit mask from the hidden and system boxes. The
 * hint texts are also checked in English.
 */
#include "ui/model/MainWindowRules.h"

#include "model/CompareJob.h"
#include "text/Messages.h"
#include "ui/model/MainWindowTexts.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Marks the backend as loaded with every archive type supported, so only the options decide what
// viewState enables.
ArchiveSupport allTypes()
{
    ArchiveSupport support;
    support.loaded = true;
    support.typeSupported.fill(true);
    return support;
}

TEST(MainWindowRulesTest, EnableTable)
{
    // Captureless lambdas convert to the plain function pointer `set`. `field` is a pointer to
    // member, so one loop can check any flag of MainViewState.
    struct Case
    {
        const char* what;
        void (*set)(Options&);
        bool MainViewState::*field;
        bool expected;
    };
    const Case cases[] = {
        {"Do not delete disables the confirmation",
         [](Options& o) { o.NoDelChk = true; },
         &MainViewState::confirmDeleteEnabled,
         false},
        {"deleting enables the confirmation",
         [](Options& o) { o.NoDelChk = false; },
         &MainViewState::confirmDeleteEnabled,
         true},
        {"a size range enables its edits",
         [](Options& o) { o.SizeBox1 = true; },
         &MainViewState::sizeRangeEnabled,
         true},
        {"a size range disables zero-byte files",
         [](Options& o) { o.SizeBox1 = true; },
         &MainViewState::zeroSizeEnabled,
         false},
        {"no size range enables zero-byte files",
         [](Options& o) { o.SizeBox1 = false; },
         &MainViewState::zeroSizeEnabled,
         true},
        {"no size range disables its edits",
         [](Options& o) { o.SizeBox1 = false; },
         &MainViewState::sizeRangeEnabled,
         false},
        {"matching names enable matching paths",
         [](Options& o) { o.FileNSameChk = true; },
         &MainViewState::relativePathsEnabled,
         true},
        {"without matching names, no matching paths",
         [](Options& o) { o.FileNSameChk = false; },
         &MainViewState::relativePathsEnabled,
         false},
        {"same options enable the priority list",
         [](Options& o) { o.CheckSame = true; },
         &MainViewState::priorityEnabled,
         true},
        {"two option sets disable it",
         [](Options& o) { o.CheckSame = false; },
         &MainViewState::priorityEnabled,
         false},
        {"the destination's archives show the page",
         [](Options& o) { o.Side[1].ArcChk = true; },
         &MainViewState::archivesPageVisible,
         true},
        {"no archives hide the page", [](Options&) {}, &MainViewState::archivesPageVisible, false},
    };
    // Each case starts from default Options, changes one option, and reads only its own flag.
    for (const Case& c : cases) {
        Options options;
        c.set(options);
        EXPECT_EQ(viewState(options, allTypes()).*c.field, c.expected) << c.what;
    }
}

TEST(MainWindowRulesTest, ArchiveTypesFollowTheBoxAndTheBackend)
{
    Options options;
    ArchiveSupport support = allTypes();
    // Turns off support for type index 2 only, so the test can show that a checked box still
    // leaves unsupported types disabled.
    support.typeSupported[2] = false; // rar
    MainViewState view = viewState(options, support);
    EXPECT_FALSE(view.side[0].archiveMasksEnabled);
    for (bool enabled : view.side[0].archiveTypeEnabled) {
        EXPECT_FALSE(enabled);
    }

    // Checking the archive box on side 0 enables that side's masks and its supported types. Side
    // 1's box stays off, so its masks stay disabled.
    options.Side[0].ArcChk = true;
    view = viewState(options, support);
    EXPECT_TRUE(view.side[0].archiveMasksEnabled);
    EXPECT_TRUE(view.side[0].archiveTypeEnabled[1]);
    EXPECT_FALSE(view.side[0].archiveTypeEnabled[2]);
    EXPECT_FALSE(view.side[1].archiveMasksEnabled);
}

// Gives every field a value that depends on the tag, so any copy or exchange between the two sides
// can be detected by comparing whole side structs.
SideOptions distinctSide(const std::string& tag)
{
    SideOptions side;
    side.DirList = "/tree/" + tag;
    side.DirListBox = {"/list/" + tag};
    side.SubDirChk = tag == "a";
    side.ArcChk = tag == "a";
    side.ArcTypeChk = {tag == "a", false, true, false, tag == "b", true};
    side.Fmask = "*." + tag;
    side.noFmask = "no" + tag;
    side.ArcFmask = "arc" + tag;
    side.noArcFmask = "noarc" + tag;
    return side;
}

TEST(MainWindowRulesTest, MirroringCopiesTheChangedSideOnlyInSameOptionsMode)
{
    Options options;
    options.Side = {distinctSide("a"), distinctSide("b")};

    // Without CheckSame, mirroring must leave both sides untouched.
    Options separate = options;
    mirrorOptions(separate, 0);
    EXPECT_EQ(separate, options) << "two option sets: nothing copied";

    // With CheckSame, the side named by `from` is copied over the other, so both sides end up
    // equal to the original `from` side.
    for (int from : {0, 1}) {
        Options same = options;
        same.CheckSame = true;
        mirrorOptions(same, from);
        EXPECT_EQ(same.Side[0], options.Side[static_cast<size_t>(from)]) << from;
        EXPECT_EQ(same.Side[1], options.Side[static_cast<size_t>(from)]) << from;
    }
}

TEST(MainWindowRulesTest, SwapExchangesTheSidesAndNothingElse)
{
    Options options;
    options.Side = {distinctSide("a"), distinctSide("b")};
    options.NoDelChk = false;
    options.SizeMin = "7";
    Options swapped = options;
    swapSides(swapped);
    EXPECT_EQ(swapped.Side[0], options.Side[1]);
    EXPECT_EQ(swapped.Side[1], options.Side[0]);
    // Putting the original sides back must give the original Options, which proves that nothing
    // outside Side changed.
    swapped.Side = options.Side;
    EXPECT_EQ(swapped, options);
}

TEST(MainWindowRulesTest, SearchAttributeMask)
{
    Options options;
    // Default options give 0x31. CheckHidden adds 0x02 and CheckSystem adds 0x04, independently of
    // each other: both set gives 0x37, system alone gives 0x35.
    EXPECT_EQ(searchAttributeMask(options), 0x31);
    options.CheckHidden = true;
    EXPECT_EQ(searchAttributeMask(options), 0x33);
    options.CheckSystem = true;
    EXPECT_EQ(searchAttributeMask(options), 0x37);
    options.CheckHidden = false;
    EXPECT_EQ(searchAttributeMask(options), 0x35);
}

TEST(MainWindowTextsTest, HintsCarryTheirSuffixOnNewLines)
{
    setCurrentLanguage(Language::English);
    for (const ControlHint& hint : mainWindowHints()) {
        const std::string text = hintText(hint);
        // Hint texts must use bare '\n' line breaks, never '\r'. The Fmask1 text shows each suffix
        // starting on a new line with a leading space.
        EXPECT_EQ(text.find('\r'), std::string::npos) << hint.objectName;
        if (hint.objectName == "Fmask1") {
            EXPECT_EQ(text,
                      "You can specify target files.\n You can use * and ?. Separate multiple "
                      "patterns with ;.");
        }
    }
    // wrapsInEnglish is true only for some controls; CheckSame wraps and SubDirChk1 does not.
    EXPECT_TRUE(wrapsInEnglish("CheckSame"));
    EXPECT_FALSE(wrapsInEnglish("SubDirChk1"));
    setCurrentLanguage(Language::Japanese);
}

} // namespace
} // namespace vesk
