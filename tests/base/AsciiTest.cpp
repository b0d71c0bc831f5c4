#include "base/Ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

// Only A-Z and a-z fold; the neighbours of the letter ranges ("@[`{"), UTF-8 sequences and
// invalid bytes stay as they are.
TEST(AsciiTest, FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(asciiUppered("abz.Txt"), "ABZ.TXT");
    EXPECT_EQ(asciiLowered("ABZ.tXT"), "abz.txt");
    EXPECT_EQ(asciiUppered("é\xff{`"), "é\xff{`");
    EXPECT_EQ(asciiLowered("É\xff@["), "É\xff@[");
}

TEST(AsciiTest, ComparesIgnoringAsciiCaseOnly)
{
    const struct
    {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"Beep", "bEEP", true},
        {"", "", true},
        {"beep", "beeps", false},
        {"@", "`", false},        // 0x40 and 0x60 differ by the case bit but are no letters
        {"[", "{", false},        // likewise 0x5B and 0x7B
        {"é", "É", false},        // non-ASCII letters keep their case
        {"a\xff", "A\xff", true}, // invalid bytes compare as they are
        {"a\xff", "A\xdf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalsIgnoreAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalsIgnoreAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

} // namespace
} // namespace vesk
