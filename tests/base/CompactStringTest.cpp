#include "base/CompactString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vesk {
namespace {

TEST(CompactStringTest, HoldsTheBytesGiven)
{
    const std::string cases[] = {
        "", "a", "/usr/share/doc/x.txt", std::string("a\0b", 3), std::string(5000, 'x') + "\xFF"};
    for (const std::string& text : cases) {
        const CompactString s(text);
        EXPECT_EQ(s.view(), text);
        EXPECT_EQ(s.size(), text.size());
        EXPECT_EQ(s.empty(), text.empty());
        EXPECT_EQ(s.c_str()[text.size()], '\0') << "a NUL follows the bytes";
        EXPECT_EQ(s.str(), text);
    }
}

// Copies own their bytes; a move leaves the source empty; assigning a view into the string
// itself keeps the right bytes.
TEST(CompactStringTest, CopiesMovesAndSelfAssignment)
{
    CompactString a("/a/b/c");
    CompactString b = a;
    a = "/x";
    EXPECT_EQ(b, "/a/b/c");
    EXPECT_EQ(a, "/x");

    CompactString c = std::move(b);
    EXPECT_EQ(c, "/a/b/c");
    EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move): a moved-from string is empty

    c = c.view().substr(3);
    EXPECT_EQ(c, "b/c");
    c = "";
    EXPECT_TRUE(c.empty());
    EXPECT_STREQ(c.c_str(), "");
}

TEST(CompactStringTest, ComparesAndJoinsLikeItsBytes)
{
    const CompactString a("/d/a");
    const CompactString b("/d/b");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a == CompactString("/d/a"));
    EXPECT_TRUE(a == std::string("/d/a"));
    EXPECT_FALSE(a == "/d/a/");
    EXPECT_EQ(a + "/m", "/d/a/m");
    EXPECT_EQ("x:" + a, "x:/d/a");
}

} // namespace
} // namespace vesk
