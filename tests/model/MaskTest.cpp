#include "model/Mask.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace vesk {
namespace {

struct MaskCase
{
    const char* masks;
    std::string name;
    bool expected;
};

// Test names stay ASCII: other bytes are shown as \xNN.
void printEscaped(std::string_view text, std::ostream* os)
{
    static const char kHex[] = "0123456789abcdef";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7f) {
            *os << "\\x" << kHex[byte >> 4] << kHex[byte & 0xf];
        } else {
            *os << ch;
        }
    }
}

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << '"';
    printEscaped(c.masks, os);
    *os << "\" vs \"";
    printEscaped(c.name, os);
    *os << '"';
}

class MaskTableTest : public testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskTableTest, Matches)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(matchMaskList(c.masks, c.name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items,
    MaskTableTest,
    testing::Values(
        // The include mask for everything, also dotless names; an empty list matches nothing.
        MaskCase{"*;", "README", true},
        MaskCase{"*;", "a.b.c", true},
        MaskCase{"", "a.txt", false},
        MaskCase{"*", "x", true},
        MaskCase{"*.*;", "README", true},
        // Names split at their last dot.
        MaskCase{"*.TXT;", "A.TXT", true},
        MaskCase{"*.TXT;", "A.B.TXT", true},
        MaskCase{"*.TXT;", "ATXT", false},
        MaskCase{"*.TXT;", "A.TXT.BAK", false},
        MaskCase{"*.TXT;", ".TXT", true},
        // Dotless names against items with a dot.
        MaskCase{"README.*;", "README", true},
        MaskCase{"README.;", "README", true},
        MaskCase{"README.*;", "README.TXT.BAK", false},
        MaskCase{"README.*;", "README.TXT", true},
        MaskCase{"README.;", "README.TXT", false},
        MaskCase{"README.T*;", "README", false},
        // Items without a dot take the whole name.
        MaskCase{"AB;", "AB", true},
        MaskCase{"AB;", "ABC", false},
        MaskCase{"AB;", "XAB", false},
        MaskCase{"A*;", "A.TXT", true},
        // ASCII case folding of the name.
        MaskCase{"*.TXT;", "a.txt", true},
        MaskCase{"*.TXT;", "a.Txt", true},
        // A literal after "*" binds to its first occurrence, without backtracking.
        MaskCase{"*AB;", "XAB", true},
        MaskCase{"*AB;", "ABXAB", false},
        MaskCase{"*AB*;", "ABXAB", true},
        MaskCase{"*AB*;", "XAB", true},
        // "?" is exactly one character.
        MaskCase{"A?C;", "ABC", true},
        MaskCase{"A?C;", "AC", false},
        MaskCase{"A?C;", "ABBC", false},
        MaskCase{"???;", "AB", false},
        // Several items: any one matching is enough; an item list without the final ";".
        MaskCase{"*.DOC;*.TXT;", "a.txt", true},
        MaskCase{"*.DOC;*.TXT;", "a.pdf", false},
        MaskCase{"*.DOC;*.TXT", "a.txt", true},
        // UTF-8: "?" takes a whole character, folding is ASCII only.
        MaskCase{"?.TXT;", "テ.txt", true},
        MaskCase{"??.TXT;", "テ.txt", false},
        MaskCase{"A?B;", "AéB", true},
        MaskCase{"*テスト*;", "新しいテストファイル.txt", true},
        MaskCase{"*テスト.TXT;", "テストテスト.txt", false},
        MaskCase{"*テスト*.TXT;", "テストテスト.txt", true},
        MaskCase{"É*;", "é.txt", false},
        MaskCase{"é*;", "é.txt", true},
        // Invalid UTF-8 survives: each stray byte is one character.
        MaskCase{"A?B;",
                 "A\xff"
                 "B",
                 true},
        MaskCase{"A??B;",
                 "A\xe3\x81"
                 "B",
                 true},
        MaskCase{"A?B;",
                 "A\xe3\x81"
                 "B",
                 false},
        MaskCase{"*B;",
                 "\xff\xfe"
                 "B",
                 true},
        // A run after "*" never starts inside a character: "\x81" is the tail of あ (E3 81 82)
        // in the first name, a stray byte of its own in the second.
        MaskCase{"*\x81\x82;", "\xe3\x81\x82", false},
        MaskCase{"*\x81\x82;", "A\x81\x82", true}));

TEST(WildcardTest, EdgesOfPatternAndText)
{
    EXPECT_TRUE(wildcard("", ""));
    EXPECT_FALSE(wildcard("", "A"));
    EXPECT_TRUE(wildcard("*", ""));
    EXPECT_FALSE(wildcard("?", ""));
    EXPECT_FALSE(wildcard("*A", ""));
    EXPECT_FALSE(wildcard("ABC", "AB"));
    EXPECT_TRUE(wildcard("A*", "A"));
    // "?" leaves the pattern unanchored after a "*": "*?" takes any non-empty text.
    EXPECT_TRUE(wildcard("*?", "XYZ"));
    EXPECT_FALSE(wildcard("*?", ""));
    EXPECT_TRUE(wildcard("*B?D", "ABCD"));
    EXPECT_FALSE(wildcard("*B?D", "ABCDBCD"));
}

TEST(MatchMaskListTest, CutsLongNamesTo254BytesOnCharacterBoundaries)
{
    // 254 ASCII bytes pass whole; a 255th byte is cut away before matching.
    const std::string base(250, 'A');
    EXPECT_TRUE(matchMaskList("*.TXT;", base + ".TXT"));
    EXPECT_FALSE(matchMaskList("*.TX;", base + ".TXT"));
    EXPECT_FALSE(matchMaskList("*.TXTX;", base + ".TXTX"));
    EXPECT_TRUE(matchMaskList("*.TXT;", base + ".TXTX"));
}

TEST(MatchMaskListTest, NeverCutsInsideACharacter)
{
    // 252 bytes then "テ" (3 bytes): the cut at 254 would split it, so the whole character goes.
    const std::string head(252, 'A');
    EXPECT_TRUE(matchMaskList(std::string(252, '?') + ";", head + "テ"));
    EXPECT_FALSE(matchMaskList(std::string(252, '?') + "?;", head + "テ"));
    // A character ending exactly at byte 254 is kept.
    const std::string head251(251, 'A');
    EXPECT_TRUE(matchMaskList(std::string(251, '?') + "?;", head251 + "テ" + "B"));
    // Stray continuation bytes at the cut are characters of their own and are cut like ASCII.
    EXPECT_TRUE(matchMaskList(std::string(254, '?') + ";", head + "\x81\x81\x81"));
}

} // namespace
} // namespace vesk
