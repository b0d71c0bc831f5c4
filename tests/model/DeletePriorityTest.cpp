/*
 * Checks chooseCopyToDelete, which walks a list of rule ids and lets the first rule that tells two
 * entries apart pick the copy to delete. It also checks the helpers that build such lists. Rules
 * come in pairs: an even id selects the entry with the greater quantity, and the id one above it,
 * given by invertedRule, selects the smaller. Entries are built from a root and a relative part so
 * that each rule sees the lengths it reads, and case tables run each rule from both sides. The
 * last tests fix the default list and how deletePriorityNamingFirst moves named rules to the
 * front.
 */
#include "model/DeletePriority.h"

#include "model/FileEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

// An entry found below the search root `root` (with its trailing "/") at `relative`.
struct Fixture
{
    std::string root;
    std::string relative;
    uint64_t modified = 100;
};

// Derives both lengths the way a scan would: root "/r/" and "sub/x.txt" give path "/r/sub/x.txt",
// rootLength 3 and dirLength 7, one past the last '/'. The folder is then "/r/sub/" and the
// relative path "sub/x.txt".
FileEntry makeEntry(const Fixture& f)
{
    FileEntry e;
    e.path = f.root + f.relative;
    e.rootLength = static_cast<int32_t>(f.root.size());
    e.dirLength = static_cast<int32_t>(e.path.view().rfind('/') + 1);
    e.modified = f.modified;
    return e;
}

// Both entries are temporaries built for this call. The rule list is taken by value so callers can
// pass a braced list such as {rule, -1}, where -1 ends the list.
CopyToDelete choose(const Fixture& a, const Fixture& b, std::vector<int32_t> rules)
{
    return chooseCopyToDelete(makeEntry(a), makeEntry(b), rules);
}

// Turns the result into a string so that a failing EXPECT_STREQ prints "A", "B" or "None" rather
// than an enum value.
const char* nameOf(CopyToDelete c)
{
    switch (c) {
    case CopyToDelete::A:
        return "A";
    case CopyToDelete::B:
        return "B";
    default:
        return "None";
    }
}

// Two entries that differ in the quantity of one rule pair; `greater` holds the greater one.
// The even rule of the pair must select `greater`, its inverse `smaller`, whichever side each is
// on.
struct OrderCase
{
    const char* what;
    int32_t greaterRule; // the even rule of the pair
    Fixture smaller;
    Fixture greater;
};

// Each case differs in one quantity only, so the named rule is the one that decides; all use root
// "/r/" unless the case is about roots or folders.
const OrderCase kOrderCases[] = {
    {"later time", dtNewDate, {"/r/", "x.txt", 100}, {"/r/", "y.txt", 200}},
    {"time above 2^63 compares unsigned",
     dtNewDate,
     {"/r/", "x.txt", 1},
     {"/r/", "y.txt", 0x8000000000000000ull}},
    {"name length counts UTF-16 units, an emoji two (8 bytes, 6 units vs 7)",
     dtLongFile,
     {"/r/", "\xF0\x9F\x98\x80.txt"},
     {"/r/", "abcdefg"}},
    {"name length counts an invalid byte as one unit (4 bytes, 2 units vs 3)",
     dtLongFile,
     {"/r/", "\xC3\xA9\xC3\xA9"},
     {"/r/", "\xFF\xFE\xFD"}},
    {"longer copy name", dtLongFile, {"/r/", "report.txt"}, {"/r/", "report (copy).txt"}},
    {"names fold to upper case", dtBigFile, {"/r/", "apple"}, {"/r/", "BANANA"}},
    {"names: '_' sorts after letters", dtBigFile, {"/r/", "xa.txt"}, {"/r/", "x_.txt"}},
    {"names: a proper prefix sorts first", dtBigFile, {"/r/", "ab"}, {"/r/", "ab.txt"}},
    {"names order by UTF-16 units: U+1F600 below U+E000",
     dtBigFile,
     {"/r/", "\xF0\x9F\x98\x80"},
     {"/r/", "\xEE\x80\x80"}},
    {"folder length", dtLongAbPath, {"/r/", "a/x"}, {"/r/", "abc/x"}},
    {"folder that is a prefix sorts first", dtBigAbPath, {"/data/", "x"}, {"/data/", "old/x"}},
    {"folders fold to lower case", dtBigAbPath, {"/abc/", "x"}, {"/ABD/", "x"}},
    {"folders: '_' sorts before letters", dtBigAbPath, {"/d_/", "x"}, {"/da/", "x"}},
    {"relative length, against the absolute one", dtLongRePath, {"/a/b/", "x"}, {"/", "a/x"}},
    {"relative order, against the absolute one", dtBigRePath, {"/zzz/", "a/x"}, {"/a/", "b/x"}},
    {"relative order leaves out the trailing '/'", dtBigRePath, {"/r/", "ab/x"}, {"/r/", "ab-c/x"}},
    {"relative folders fold to lower case", dtBigRePath, {"/r/", "d_/x"}, {"/r/", "dA/x"}},
};

TEST(DeletePriorityTest, EachRuleSelectsItsCopyFromEitherSide)
{
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.what);
        const int32_t greaterRule = c.greaterRule;
        // Four calls per case. The even rule must delete the greater entry whether it is passed as
        // a or b, and the inverted rule must delete the smaller one. A rule that ignored one side
        // or swapped its answer fails here.
        const int32_t smallerRule = invertedRule(c.greaterRule);
        EXPECT_STREQ(nameOf(choose(c.greater, c.smaller, {greaterRule, -1})), "A");
        EXPECT_STREQ(nameOf(choose(c.smaller, c.greater, {greaterRule, -1})), "B");
        EXPECT_STREQ(nameOf(choose(c.greater, c.smaller, {smallerRule, -1})), "B");
        EXPECT_STREQ(nameOf(choose(c.smaller, c.greater, {smallerRule, -1})), "A");
    }
}

// Entries the listed rules cannot tell apart; a is newer than b so that a date rule after the
// tied one decides.
struct TieCase
{
    const char* what;
    Fixture a;
    Fixture b;
    std::vector<int32_t> tiedRules;
};

// Every tiedRules list leaves out ids 0 and 1, since a and b differ in date, and leaves out the
// rules that see where the paths differ. With roots "/r1/" and "/r2/" ids 8 and 9 are left out,
// with roots "/a/" and "/bbb/" 6 to 9 as well, and with names of equal UTF-16 length only 2 and 3
// tie.
const std::vector<TieCase> kTieCases = {
    {"paths differing only in letter case",
     {"/Data/", "Sub/Report.TXT", 200},
     {"/data/", "sub/report.txt", 100},
     {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"same relative path below different roots",
     {"/r1/", "sub/x.txt", 200},
     {"/r2/", "sub/x.txt", 100},
     {2, 3, 4, 5, 6, 7, 10, 11, 12, 13}},
    {"files directly in roots of different length",
     {"/a/", "x.txt", 200},
     {"/bbb/", "x.txt", 100},
     {2, 3, 4, 5, 10, 11, 12, 13}},
    {"names of equal UTF-16 length, different bytes",
     {"/r/", "\xF0\x9F\x98\x80", 200},
     {"/r/", "ab", 100},
     {2, 3}},
};

TEST(DeletePriorityTest, TiedRulesFallThroughToTheNext)
{
    for (const TieCase& c : kTieCases) {
        SCOPED_TRACE(c.what);
        for (const int32_t rule : c.tiedRules) {
            SCOPED_TRACE(rule);
            // With only the tied rule the list runs out and nothing is chosen. A date rule after
            // it shows the tie falls through: dtOldDate deletes b (date 100) and dtNewDate deletes
            // a (date 200).
            EXPECT_STREQ(nameOf(choose(c.a, c.b, {rule, -1})), "None");
            EXPECT_STREQ(nameOf(choose(c.a, c.b, {rule, dtOldDate, -1})), "B");
            EXPECT_STREQ(nameOf(choose(c.a, c.b, {rule, dtNewDate, -1})), "A");
        }
    }
}

TEST(DeletePriorityTest, NoDecisionWhenEverythingTiesOrTheListIsEmpty)
{
    const Fixture same{"/r/", "sub/x.txt", 100};
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1};
    // An entry compared with itself ties under all fourteen ids, so neither the full list nor the
    // default one decides.
    EXPECT_EQ(choose(same, same, all), CopyToDelete::None);
    EXPECT_EQ(choose(same, same, defaultDeletePriority()), CopyToDelete::None);

    const Fixture newer{"/r/", "a.txt", 200};
    const Fixture older{"/r/", "b.txt", 100};
    // A list that ends at once, by its end mark or by having no elements, decides nothing even
    // though the dates differ.
    EXPECT_EQ(choose(newer, older, {-1}), CopyToDelete::None);
    EXPECT_EQ(choose(newer, older, {}), CopyToDelete::None);
}

TEST(DeletePriorityTest, ListEndsAtFirstNegativeIdAndSkipsUnknownIds)
{
    const Fixture newer{"/r/", "a.txt", 200};
    const Fixture older{"/r/", "b.txt", 100};
    // Ids 14 and 99 are passed over, and dtNewDate then deletes the newer entry. Any negative id,
    // not only -1, stops the walk before the rule behind it.
    EXPECT_EQ(choose(newer, older, {14, 99, dtNewDate, -1}), CopyToDelete::A);
    EXPECT_EQ(choose(newer, older, {-1, dtNewDate}), CopyToDelete::None);
    EXPECT_EQ(choose(newer, older, {-7, dtNewDate}), CopyToDelete::None);
    // No end mark: the span's end ends the list.
    EXPECT_EQ(choose(newer, older, {dtOldDate}), CopyToDelete::B);
}

TEST(DeletePriorityTest, DefaultListDeletesTheNewerThenTheLongerName)
{
    const Fixture original{"/r/", "report.txt", 100};
    const Fixture copy{"/r/", "report (copy).txt", 100};
    // Both copies share date 100, so rule 0 ties and rule 2, the longer name, deletes "report
    // (copy).txt" from either side.
    EXPECT_EQ(choose(copy, original, defaultDeletePriority()), CopyToDelete::A);
    EXPECT_EQ(choose(original, copy, defaultDeletePriority()), CopyToDelete::B);

    const Fixture newerOriginal{"/r/", "report.txt", 300};
    // Here the original is newer (300 against 100), and rule 0 at the top of the default list
    // deletes it before name length is looked at.
    EXPECT_EQ(choose(copy, newerOriginal, defaultDeletePriority()), CopyToDelete::B);
    // With the date rule inverted at the top, the older copy goes.
    EXPECT_EQ(
        choose(copy, newerOriginal, deletePriorityNamingFirst(std::vector<int32_t>{dtOldDate})),
        CopyToDelete::A);
}

TEST(DeletePriorityTest, DefaultOrder)
{
    // The default list holds one even id from each of the seven pairs and ends with -1.
    EXPECT_EQ(defaultDeletePriority(), (std::vector<int32_t>{0, 2, 4, 10, 12, 6, 8, -1}));
}

// Describes one call of deletePriorityNamingFirst: the ids named, the base list, the expected
// result and the ids it must report as skipped.
struct NamingCase
{
    const char* what;
    std::vector<int32_t> named;
    std::vector<int32_t> base; // empty: the default order
    std::vector<int32_t> expected;
    std::vector<int32_t> skipped;
};

// Named rules come first, in the order and direction named. The rest of the base follows with the
// named pairs removed, and every expected result ends in -1. With base {9, 7, 13, 11, 5, 3, 1, -1,
// 0}, naming 2 removes 3, and the 0 after the base's -1 is not carried over. The base {0, 2} has
// no end mark and its result gets one.
const std::vector<NamingCase> kNamingCases = {
    {"nothing named", {}, {}, {0, 2, 4, 10, 12, 6, 8, -1}, {}},
    {"inverting the top rule in place", {dtOldDate}, {}, {1, 2, 4, 10, 12, 6, 8, -1}, {}},
    {"the bottom rule moves up, the others keep their order",
     {dtBigAbPath},
     {},
     {8, 0, 2, 4, 10, 12, 6, -1},
     {}},
    {"two rules, one inverted", {dtSmallAbPath, dtShortFile}, {}, {9, 3, 0, 4, 10, 12, 6, -1}, {}},
    {"all seven, reversed and inverted",
     {9, 7, 13, 11, 5, 3, 1},
     {},
     {9, 7, 13, 11, 5, 3, 1, -1},
     {}},
    {"a pair named twice keeps its first naming",
     {dtNewDate, dtOldDate, dtLongFile},
     {},
     {0, 2, 4, 10, 12, 6, 8, -1},
     {dtOldDate}},
    {"ids outside 0..13 are skipped",
     {14, -1, dtBigFile},
     {},
     {4, 0, 2, 10, 12, 6, 8, -1},
     {14, -1}},
    {"unnamed rules keep the base's order and direction",
     {dtLongFile},
     {9, 7, 13, 11, 5, 3, 1, -1, 0},
     {2, 9, 7, 13, 11, 5, 1, -1},
     {}},
    {"a pair missing from the base is skipped", {dtBigFile}, {0, 2}, {0, 2, -1}, {dtBigFile}},
};

TEST(DeletePriorityTest, PartialOrderingPutsNamedRulesFirst)
{
    for (const NamingCase& c : kNamingCases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> skipped;
        const std::vector<int32_t> result =
            c.base.empty() ? deletePriorityNamingFirst(c.named, kDefaultDeleteRuleOrder, &skipped)
                           : deletePriorityNamingFirst(c.named, c.base, &skipped);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(skipped, c.skipped);
    }
}

} // namespace
