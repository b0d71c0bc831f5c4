#include "base/Charset.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

std::string utf16le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One code unit of UTF-16LE, for the units a u"" literal cannot hold (unpaired surrogates).
std::string unit(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Each input under both policies: `replaced` is what Replace gives; Fail gives the same when the
// input is valid (`valid`) and an error otherwise.
TEST(CharsetTest, BadBytesFailOrAreReplaced)
{
    const struct
    {
        const char* name;
        Charset from;
        std::string bytes;
        bool valid;
        std::string replaced;
    } cases[] = {
        {"empty", Charset::Cp932, "", true, ""},
        {"kanji and half-width kana", Charset::Cp932, "\x93\xFA\xB6\x82\xA0", true, "日ｶあ"},
        {"no character at 80", Charset::Cp932, "a\x80z", false, "a\uFFFDz"},
        {"a lead byte alone", Charset::Cp932, "\x82", false, "\uFFFD"},
        {"a lead byte at the end", Charset::Cp932, "x\x93", false, "x\uFFFD"},
        {"a surrogate pair", Charset::Utf16Le, utf16le(u"a\U0001F600"), true, "a\U0001F600"},
        {"a byte-order mark is a character", Charset::Utf16Le, unit(0xFEFF), true, "\uFEFF"},
        {"lone high surrogate",
         Charset::Utf16Le,
         utf16le(u"a") + unit(0xD800) + utf16le(u"b"),
         false,
         "a\uFFFDb"},
        {"lone low surrogate", Charset::Utf16Le, unit(0xDC00) + utf16le(u"b"), false, "\uFFFDb"},
        {"high surrogate at the end",
         Charset::Utf16Le,
         utf16le(u"a") + unit(0xDBFF),
         false,
         "a\uFFFD"},
        {"two high surrogates then a low one",
         Charset::Utf16Le,
         unit(0xD800) + unit(0xD83D) + unit(0xDE00),
         false,
         "\uFFFD\U0001F600"},
        {"an odd last byte", Charset::Utf16Le, utf16le(u"ab") + "\x41", false, "ab\uFFFD"},
    };
    for (const auto& c : cases) {
        const Result<std::string> replaced = convertToUtf8(c.bytes, c.from, OnBadByte::Replace);
        ASSERT_TRUE(replaced.ok()) << c.name;
        EXPECT_EQ(*replaced, c.replaced) << c.name;
        const Result<std::string> strict = convertToUtf8(c.bytes, c.from, OnBadByte::Fail);
        EXPECT_EQ(strict.ok(), c.valid) << c.name;
        if (strict.ok() && c.valid) {
            EXPECT_EQ(*strict, c.replaced) << c.name;
        }
    }
}

// Output far larger than the first guess at its size comes out whole: half-width kana grow from
// one byte to three, as does a byte replaced by U+FFFD.
TEST(CharsetTest, LongTextsGrowTheOutput)
{
    std::string bytes(10000, '\xB6');
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        expected += "ｶ";
    }
    for (int i = 0; i < 2000; ++i) {
        bytes += "\x80\xB6";
        expected += "\uFFFDｶ";
    }
    const Result<std::string> text = convertToUtf8(bytes, Charset::Cp932, OnBadByte::Replace);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, expected);
}

} // namespace
} // namespace vesk
