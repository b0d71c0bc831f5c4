#include "archive/MemberNames.h"

#include "model/FileEntry.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

TEST(MemberNamesTest, Utf8Validity)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"plain.txt", true},
        {"日本語.txt", true},
        {"\xF0\x9F\x98\x80", true},  // U+1F600
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xE3\x81", false},         // cut short
        {"\x95\x5C", false},         // code page 932 "表"
        {"\xFF", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isValidUtf8(text), valid) << text;
    }
}

// Names that are not UTF-8 are read as code page 932 for the kinds Japanese Windows writes, and
// only then are "\" separators turned into "/": the second byte of "表" is a "\".
TEST(MemberNamesTest, MemberPathsFromArchives)
{
    const struct
    {
        int kind;
        const char* raw;
        const char* path;
    } cases[] = {
        {kArchiveZip, "\x95\x5C\x82\xBE\x82\xE6/\x8A\xBF\x8E\x9A.txt", "表だよ/漢字.txt"},
        {kArchiveCab, "\x95\x5C\x82\xBE\x82\xE6\\\x8A\xBF\x8E\x9A.txt", "表だよ/漢字.txt"},
        {kArchiveLzh, "\x83\x5C\x83\x74\x83\x67.txt", "ソフト.txt"},
        {kArchiveRar, "dir\\\x95\x5C.txt", "dir/表.txt"},
        {kArchiveZip, "dir\\表.txt", "dir/表.txt"},
        // tar and 7z store no code page 932 names: bytes stay as they are
        {kArchiveTar, "\x95\x5C.txt", "\x95/.txt"},
        {kArchive7z, "caf\xE9.txt", "caf\xE9.txt"},
        // Neither UTF-8 nor code page 932: the bytes stay.
        {kArchiveZip, "bad\xFF\\name", "bad\xFF/name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memberPathFromArchive(c.kind, c.raw), c.path) << c.raw;
    }
}

} // namespace
} // namespace vesk::test
