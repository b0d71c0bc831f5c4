/*
 * Checks that validUtf8Length gives the byte length of the one UTF-8 sequence at an offset, or 0
 * when it is overlong, a surrogate, past the last code point, cut short or not a lead byte, and
 * that isValidUtf8 agrees.
 */
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

TEST(Utf8Test, SequenceLengthsAndRejections)
{
    const std::pair<std::string, size_t> cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},         // é
        {"\xE3\x83\x86", 3},     // テ
        {"\xF0\x9F\x98\x80", 4}, // U+1F600
        {"\xC0\xAF", 0},         // overlong "/"
        {"\xE0\x80\xAF", 0},     // overlong
        {"\xED\xA0\x80", 0},     // surrogate U+D800
        {"\xF4\x90\x80\x80", 0}, // above U+10FFFF
        {"\xE3\x83", 0},         // cut short
        {"\x80", 0},             // stray continuation
        {"\xFF", 0},
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(validUtf8Length(text, 0), length) << ::testing::PrintToString(text);
        // Each case holds one sequence, so the string is valid exactly when that sequence spans
        // all of it.
        EXPECT_EQ(isValidUtf8(text), length == text.size()) << ::testing::PrintToString(text);
    }
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_FALSE(isValidUtf8("ok\xFF"));
}

} // namespace
} // namespace vesk
