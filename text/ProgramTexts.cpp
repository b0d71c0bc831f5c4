/*
 * Holds a second two-language table, indexed by ProgramText, and formats one entry with up to
 * three arguments. programTextOf picks the column from the current language kept in Messages and
 * passes the text to substituteArgs, so placeholders behave exactly as they do in the message
 * table.
 */
#include "text/ProgramTexts.h"

#include "text/Messages.h"

#include <array>

namespace vesk {

namespace {

// Same shape as a message-table row: English and Japanese views of string literals.
struct TextPair
{
    std::string_view english;
    std::string_view japanese;
};

// Rows follow ProgramText order and there is no sentinel row, so a new enumerator must get its row
// at the same position. The comments on the enumerators give each row's arguments.
constexpr std::array<TextPair, static_cast<size_t>(ProgramText::Count)> kTexts{{
    {"Could not delete \"%1\": %2", "\"%1\" を削除できませんでした: %2"},
    {"Not deleted, because it changed after it was compared: \"%1\"",
     "比較の後で変更されたため削除しませんでした: \"%1\""},
    {"Not deleted, because the copy to keep changed or is gone: \"%1\" (kept: \"%2\")",
     "残すファイルが変更されたか無くなったため削除しませんでした: \"%1\" (残す: \"%2\")"},
    {"Not deleted, because it may be the same file as the copy to keep, seen through another "
     "mount: \"%1\" (kept: \"%2\")",
     "残すファイルと別のマウントから見た同じファイルかもしれないため削除しませんでした: \"%1\" "
     "(残す: \"%2\")"},
    {"Archive \"%1\" not deleted, because the file masks left some members of \"%2\" out",
     "ファイルマスクで \"%2\" の中身の一部が除外されたため、圧縮ファイル \"%1\" "
     "を削除しませんでした"},
    {"Archive \"%1\" not deleted, because \"%2\" could not be listed completely",
     "\"%2\" の中身をすべて一覧できなかったため、圧縮ファイル \"%1\" を削除しませんでした"},
    {"Archive not deleted, because it or a source file changed after it was compared: \"%1\"",
     "比較の後で圧縮ファイルか転送元ファイルが変更されたため削除しませんでした: \"%1\""},
    {"Left out, because it changed after the search: \"%1\"",
     "検索の後で変更されたため対象から外しました: \"%1\""},
    {"Folder skipped, because it cannot be read: \"%1\" (%2)",
     "読み取れないためフォルダを飛ばしました: \"%1\" (%2)"},
    {"Left out, because its path is longer than the system allows: \"%1\"",
     "パスがシステムの上限より長いため対象から外しました: \"%1\""},
    {"None of the source folders exists or can be read.",
     "比較元のフォルダがひとつも無いか、読み取れません。"},
    {"None of the destination folders exists or can be read.",
     "比較先のフォルダがひとつも無いか、読み取れません。"},
    {"To search inside archives, VeskWin needs the libarchive library (Debian package "
     "libarchive13), which could not be loaded: %1. After installing it, check this box again.",
     "圧縮ファイルの中を検索するには libarchive ライブラリ (Debian のパッケージ libarchive13) "
     "が必要ですが、読み込めませんでした: "
     "%1。インストールしてから、もう一度チェックしてください。"},
    {"To search inside archives, VeskWin needs the 7-Zip library chosen in its settings file "
     "(ArchiveBackend=7zip; Debian package p7zip-full), which could not be loaded: %1. Install "
     "it, or remove that line to use libarchive, then check this box again.",
     "圧縮ファイルの中を検索するには、設定ファイルで選ばれた 7-Zip ライブラリ "
     "(ArchiveBackend=7zip、Debian のパッケージ p7zip-full) が必要ですが、読み込めませんでした: "
     "%1。インストールするか、その行を削除して libarchive "
     "を使うようにしてから、もう一度チェックしてください。"},
}};

} // namespace

std::string
programTextOf(ProgramText id, std::string_view a1, std::string_view a2, std::string_view a3)
{
    // Converting to size_t turns a negative enum value into a huge index, so a single comparison
    // rejects it together with Count and anything larger, returning an empty string.
    const size_t index = static_cast<size_t>(id);
    if (index >= kTexts.size()) {
        return {};
    }
    const TextPair& pair = kTexts[index];
    // Only English selects the English column. Arguments not passed are empty views, so their
    // placeholders come out empty.
    return substituteArgs(
        currentLanguage() == Language::English ? pair.english : pair.japanese, a1, a2, a3);
}

} // namespace vesk
