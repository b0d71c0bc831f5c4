/*
 * Tests the keystroke filters for the size and mask edit boxes. Each filter is fed typed text and
 * must return only the kept characters, and the per-character predicates are checked directly.
 */
#include "ui/model/KeyFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(KeyFiltersTest, SizeEditsKeepDigitsOnly)
{
    // Only ASCII digits survive, at most 12 of them: the 16-digit entry keeps its first 12, and
    // full-width digits are dropped entirely.
    const Cases cases = {
        {"1024", "1024"},
        {" 1,024 KB", "1024"},
        {"-5", "5"},
        {"１２３", ""}, // full-width digits are not digits here
        {"1234567890123456", "123456789012"},
        {"", ""},
    };
    for (const auto& [typed, kept] : cases) {
        EXPECT_EQ(filterSizeText(typed), kept) << typed;
    }
}

TEST(KeyFiltersTest, MaskEditsRefuseTheEightCharacters)
{
    // Only the eight characters listed below are removed; non-ASCII text and even the invalid byte
    // 0xFF pass through unchanged.
    const Cases cases = {
        {"*.jpg;*.png", "*.jpg;*.png"},
        {"a b\"c,d/e:f<g>h\\i", "abcdefghi"},
        {"写真?.JPG", "写真?.JPG"},
        {std::string("bad\xFF*"), std::string("bad\xFF*")},
        {"|&'=", "|&'="},
    };
    for (const auto& [typed, kept] : cases) {
        EXPECT_EQ(filterMaskText(typed), kept) << typed;
    }
    for (const char32_t c : {U' ', U'"', U',', U'/', U':', U'<', U'>', U'\\'}) {
        EXPECT_FALSE(maskCharAllowed(c)) << static_cast<int>(c);
    }
    EXPECT_TRUE(maskCharAllowed(U'*'));
    EXPECT_TRUE(maskCharAllowed(U'写'));
    EXPECT_FALSE(sizeCharAllowed(U'a'));
}

} // namespace
} // namespace vesk
