/*
 * Tests the message table in both languages. It checks exact texts for sampled numbers, that every
 * number below kMessageCount has text while numbers outside the table have none, and line-break
 * and quoting conventions. It also covers placeholder substitution, delete-priority rule captions,
 * names and parsing, and pair descriptions. The MessagesTest fixture records the current language
 * when it is built and restores it in TearDown, so the global language is left as found.
 */
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {
namespace {

struct ExpectedText
{
    // The table number of the entry, as messageIdFromNumber takes it, not an enumerator value.
    int id;
    // Compared byte for byte, so line breaks, quotation marks and half-width characters must match
    // exactly.
    std::string_view text;
};

// The id of table entry `number`, which the test expects to exist.
MessageId idOf(int number)
{
    const std::optional<MessageId> id = messageIdFromNumber(number);
    // EXPECT rather than ASSERT, because ASSERT macros cannot be used in a function that returns a
    // value; the streamed number names the missing entry.
    EXPECT_TRUE(id.has_value()) << "message " << number;
    // value_or keeps the test running after the reported failure by returning a value-initialised
    // MessageId instead of throwing bad_optional_access.
    return id.value_or(MessageId{});
}

// Whether `id` is one of MessageId's enumerators. The switch names every enumerator with no
// default, so the build (-Wswitch) fails when an enumerator is missing here and a duplicate value
// in the enum is a duplicate case label; whatever falls out of the switch has no enumerator.
constexpr bool hasEnumerator(MessageId id)
{
    switch (id) {
    case MessageId::kLanguageMenu:
    case MessageId::kJapaneseMenuItem:
    case MessageId::kEnglishMenuItem:
    case MessageId::kKilobytes:
    case MessageId::kSettingsFileFilter:
    case MessageId::kVeskSettingsFile:
    case MessageId::kCannotRunHere:
    case MessageId::kSizeRangeInvalid:
    case MessageId::kCompareBufferFailed:
    case MessageId::kMyComputerAsSource:
    case MessageId::kMyComputerAsDestination:
    case MessageId::kCannotAddMyComputer:
    case MessageId::kMyComputer:
    case MessageId::kSettingsFileNotFound:
    case MessageId::kFileNotFound:
    case MessageId::kLogWriteFailed:
    case MessageId::kFileWriteFailed:
    case MessageId::kWorkFolderFailed:
    case MessageId::kAskDelete:
    case MessageId::kDeleted:
    case MessageId::kAskDeleteSelected:
    case MessageId::kAskDeleteEmptyFolders:
    case MessageId::kAskContinueExtract:
    case MessageId::kExtractFailed:
    case MessageId::kReadFailed:
    case MessageId::kCannotOpenArchive:
    case MessageId::kArchiveBackendMissing:
    case MessageId::kMemberInArchive:
    case MessageId::kIdentical:
    case MessageId::kArchiveMembersInSource:
    case MessageId::kStarted:
    case MessageId::kSourceFolders:
    case MessageId::kDestFolders:
    case MessageId::kStartingSearch:
    case MessageId::kFoundSource:
    case MessageId::kFoundDest:
    case MessageId::kStopped:
    case MessageId::kFinished:
    case MessageId::kElapsedTime:
    case MessageId::kClosingLine:
    case MessageId::kNewerDate:
    case MessageId::kOlderDate:
    case MessageId::kLongerFileName:
    case MessageId::kShorterFileName:
    case MessageId::kLargerFileName:
    case MessageId::kSmallerFileName:
    case MessageId::kLongerAbsolutePath:
    case MessageId::kShorterAbsolutePath:
    case MessageId::kLargerAbsolutePath:
    case MessageId::kSmallerAbsolutePath:
    case MessageId::kLongerRelativePath:
    case MessageId::kShorterRelativePath:
    case MessageId::kLargerRelativePath:
    case MessageId::kSmallerRelativePath:
    case MessageId::kMainTab:
    case MessageId::kFiltersTab:
    case MessageId::kArchivesTab:
    case MessageId::kOtherTab:
    case MessageId::kAdvancedTab:
    case MessageId::kDoNotDelete:
    case MessageId::kConfirmBeforeDelete:
    case MessageId::kSourceGroup:
    case MessageId::kDestinationGroup:
    case MessageId::kSearchFolder:
    case MessageId::kIncludeSubfolders:
    case MessageId::kSearchInsideArchives:
    case MessageId::kSameOptions:
    case MessageId::kRunAutomatically:
    case MessageId::kIncludeMask:
    case MessageId::kExcludeMask:
    case MessageId::kFileMask:
    case MessageId::kSizeRangeSeparator:
    case MessageId::kBytes:
    case MessageId::kLimitByFileSize:
    case MessageId::kIncludeZeroByteFiles:
    case MessageId::kCompareDifferentSizes:
    case MessageId::kSameFileNamesOnly:
    case MessageId::kSameRelativePathsOnly:
    case MessageId::kDeletePriority:
    case MessageId::kArchiveCompareDetails:
    case MessageId::kArchiveMasks:
    case MessageId::kArchiveTypes:
    case MessageId::kCompareMembersIndividually:
    case MessageId::kIncludeSelfExtracting:
    case MessageId::kIgnoreExtractErrors:
    case MessageId::kWriteLogFile:
    case MessageId::kDeleteEmptyFolders:
    case MessageId::kSendToTrash:
    case MessageId::kShowDifferentFiles:
    case MessageId::kFinishSound:
    case MessageId::kSpeed:
    case MessageId::kCompareBuffer:
    case MessageId::kReadBothAtOnce:
    case MessageId::kLargerValuesMaySlow:
    case MessageId::kSameFilesLimit:
    case MessageId::kDifferentFilesLimit:
    case MessageId::kLogLineLimit:
    case MessageId::kIncludeHiddenFiles:
    case MessageId::kIncludeSystemFiles:
    case MessageId::kAssociateVsk:
    case MessageId::kSaveSettingsOnExit:
    case MessageId::kStartButton:
    case MessageId::kExitButton:
    case MessageId::kFileMenu:
    case MessageId::kOpenSettingsMenuItem:
    case MessageId::kSaveSettingsMenuItem:
    case MessageId::kExitMenuItem:
    case MessageId::kHelpMenu:
    case MessageId::kHelpContentsMenuItem:
    case MessageId::kShowHintsMenuItem:
    case MessageId::kAboutMenuItem:
    case MessageId::kRemoveFolderMenuItem:
    case MessageId::kAddFolderMenuItem:
    case MessageId::kClearFoldersMenuItem:
    case MessageId::kSwapButton:
    case MessageId::kVeskProgress:
    case MessageId::kLogTab:
    case MessageId::kSameFilesTab:
    case MessageId::kDifferentFilesTab:
    case MessageId::kDestinationColumn:
    case MessageId::kFolderColumn:
    case MessageId::kModifiedColumn:
    case MessageId::kSizeColumn:
    case MessageId::kSourceColumn:
    case MessageId::kOpenToolButton:
    case MessageId::kDeleteToolButton:
    case MessageId::kDeleteButton:
    case MessageId::kDeleteWithConfirm:
    case MessageId::kDeleteAllToolButton:
    case MessageId::kSaveToFileToolButton:
    case MessageId::kChangeFontToolButton:
    case MessageId::kOpenMenuItem:
    case MessageId::kDeleteAllMenuItem:
    case MessageId::kSwapSidesMenuItem:
    case MessageId::kSelectAllMenuItem:
    case MessageId::kCloseButton:
    case MessageId::kStopButton:
    case MessageId::kSearchingFiles:
    case MessageId::kSearching:
    case MessageId::kComparing:
    case MessageId::kComparingPair:
    case MessageId::kComparingPercent:
    case MessageId::kStopping:
    case MessageId::kStoppedCaption:
    case MessageId::kBuildingDifferentFiles:
    case MessageId::kFinishedCaption:
    case MessageId::kSameFilesCountTab:
    case MessageId::kDifferentFilesCountTab:
    case MessageId::kNoDifferentFiles:
    case MessageId::kSameFilesLimitReached:
    case MessageId::kDifferentFilesLimitReached:
    case MessageId::kConfirmDelete:
    case MessageId::kFolderLabel:
    case MessageId::kFileLabel:
    case MessageId::kModifiedLabel:
    case MessageId::kComparedEqual:
    case MessageId::kWhichToDelete:
    case MessageId::kKeepBoth:
    case MessageId::kCancel:
    case MessageId::kAddFolderTitle:
    case MessageId::kAddButton:
    case MessageId::kBackButton:
    case MessageId::kAboutTitle:
    case MessageId::kAuthorLine:
    case MessageId::kOkButton:
    case MessageId::kFolderListHint:
    case MessageId::kSourceFolderHint:
    case MessageId::kDestinationFolderHint:
    case MessageId::kIncludeSubfoldersHint:
    case MessageId::kSearchInsideArchivesHint:
    case MessageId::kSwapHint:
    case MessageId::kDoNotDeleteHint:
    case MessageId::kConfirmBeforeDeleteHint:
    case MessageId::kSameOptionsHint:
    case MessageId::kStartHint:
    case MessageId::kExitHint:
    case MessageId::kMaskSyntaxHint:
    case MessageId::kIncludeMaskHint:
    case MessageId::kExcludeMaskHint:
    case MessageId::kArchiveIncludeMaskHint:
    case MessageId::kArchiveExcludeMaskHint:
    case MessageId::kArchiveTypesHint:
    case MessageId::kLimitByFileSizeHint:
    case MessageId::kSameFileNamesOnlyHint:
    case MessageId::kSameRelativePathsOnlyHint:
    case MessageId::kCompareMembersIndividuallyHint:
    case MessageId::kSendToTrashHint:
    case MessageId::kDeleteEmptyFoldersHint:
    case MessageId::kShowDifferentFilesHint:
    case MessageId::kWriteLogFileHint:
    case MessageId::kCompareBufferHint:
    case MessageId::kFinishSoundHint:
    case MessageId::kAssociateVskHint:
    case MessageId::kSaveSettingsOnExitHint:
    case MessageId::kLogLineLimitHint:
    case MessageId::kSameFilesLimitHint:
    case MessageId::kDifferentFilesLimitHint:
    case MessageId::kIncludeSelfExtractingHint:
    case MessageId::kIncludeHiddenFilesHint:
    case MessageId::kIncludeSystemFilesHint:
    case MessageId::kIgnoreExtractErrorsHint:
    case MessageId::kDeletePriorityHint:
    case MessageId::kReadBothAtOnceHint:
    case MessageId::kIncludeZeroByteFilesHint:
    case MessageId::kArchiveCompareHint:
        // Every listed enumerator falls through to this single return, so adding one means adding
        // its case label here.
        return true;
    }
    // Reached only by values cast from numbers that match no case label, such as
    // static_cast<MessageId>(-1).
    return false;
}

// Texts that must come out exactly as written here: the short ones, every multi-line one (line
// breaks are part of the text), those holding quotation marks or placeholders, and the Japanese
// ones written in half-width katakana.
const ExpectedText kEnglishSample[] = {
    {0, "&Language"},
    {1, "日本語"},
    {2, "English"},
    {3, "KB"},
    {5, "Vesk settings file"},
    {12, "My Computer"},
    {14, "File not found."},
    {18, "Delete \"%1\"?"},
    {19, "Deleted \"%1\"."},
    {22, "Failed to extract \"%2\" from archive \"%1\".\nContinue?"},
    {23, "Failed to extract \"%2\" from archive \"%1\"."},
    {24, "Failed to read \"%1\"."},
    {25, "Cannot open archive: %1"},
    {26,
     "To search inside archives, place a 64-bit 7z.dll in the same folder as VeskWin.exe.\nYou can "
     "copy it from a 64-bit 7-Zip install folder.\nAfter placing it, check this box again."},
    {27, "\"%2\" in \"%1\""},
    {28, "\"%1\" and \"%2\" are identical."},
    {29, "Matching files inside \"%1\" are already in the source."},
    {30, "Started (%1)"},
    {31, "[Source folders]"},
    {33, "Starting search."},
    {34, "Found %1 source files."},
    {35, "Found %1 destination files."},
    {36, "Stopped"},
    {37, "Finished"},
    {38, "Elapsed time: %1"},
    {39, "%1 (%2)"},
    {40, "Newer date"},
    {41, "Older date"},
    {42, "Longer file name"},
    {43, "Shorter file name"},
    {44, "Larger file name"},
    {45, "Smaller file name"},
    {46, "Longer absolute path"},
    {48, "Larger absolute path"},
    {50, "Longer relative path"},
    {52, "Larger relative path"},
    {54, "Main"},
    {55, "Filters"},
    {56, "Archives"},
    {57, "Other"},
    {58, "Advanced"},
    {59, "Do not delete"},
    {61, "Source"},
    {62, "Destination (delete)"},
    {63, "Search folder"},
    {64, "Include subfolders"},
    {67, "Run automatically"},
    {68, "Include"},
    {69, "Exclude"},
    {70, "File mask"},
    {71, "~"},
    {72, "bytes"},
    {73, "Limit by file size"},
    {78, "Delete priority"},
    {81, "Archive types"},
    {85, "Write a log file"},
    {90, "Speed"},
    {91, "Compare buffer"},
    {96, "Log line limit"},
    {97, "Include hidden files"},
    {98, "Include system files"},
    {101, "Start"},
    {102, "Exit"},
    {103, "&File"},
    {104, "&Open settings"},
    {105, "&Save settings"},
    {106, "E&xit"},
    {107, "&Help"},
    {108, "&Help contents"},
    {109, "Show hints"},
    {110, "&About"},
    {111, "Remove"},
    {112, "Add"},
    {113, "Clear"},
    {114, "⇔"},
    {115, "Vesk progress"},
    {116, "Log"},
    {117, "Same files"},
    {118, "Different files"},
    {119, "Destination (delete)"},
    {120, "Folder"},
    {121, "Modified"},
    {122, "Size"},
    {123, "Source"},
    {124, "Open"},
    {125, "Delete"},
    {126, "Delete"},
    {127, "Delete with confirm"},
    {128, "Delete all"},
    {129, "Save to file"},
    {130, "Change font"},
    {131, "Open"},
    {132, "Delete all"},
    {133, "Swap left/right"},
    {134, "Select all"},
    {135, "Close"},
    {136, "Stop"},
    {137, "Searching files"},
    {138, "Vesk progress  (searching %1)"},
    {139, "Comparing files"},
    {140, "Comparing files (\"%1\" and \"%2\")"},
    {141, "Comparing files ([%1%]-\"%2\" and \"%3\")"},
    {142, "Stopping…"},
    {143, "Stopped"},
    {145, "Finished"},
    {146, "Same files (%1)"},
    {147, "Different files (%1)"},
    {148, "No different files"},
    {149, "The same-files list reached the display limit (%1). Some matches may be hidden."},
    {150, "The different-files list reached the display limit (%1). Some files may be hidden."},
    {151, "Confirm delete"},
    {152, "[Folder]"},
    {153, "[File]"},
    {154, "[Modified]"},
    {157, "Keep both"},
    {158, "Cancel"},
    {159, "Add folder"},
    {160, "Add"},
    {161, "Back"},
    {162, "About"},
    {164, "OK"},
    {165,
     "\r\n Use the tree to choose folders.\r\n Right-click for a menu to add or remove multiple "
     "folders.\r\n You can also drag folders from Explorer.\r\n To drop a drive, drop a file in "
     "the drive root."},
    {167, "Folder that contains files to compare.\r\n Matching files can be deleted."},
    {171,
     "If cleared, matching files are deleted during compare.\r\n The same-files list is not "
     "created.\r\nIf checked, files are not deleted during compare.\r\n The same-files list is "
     "created."},
    {172, "If cleared, files are deleted without asking.\r\n If checked, a confirmation is shown."},
    {174, "Start comparing."},
    {175, "Exit VeskWin."},
    {176, "\r\n You can use * and ?. Separate multiple patterns with ;."},
    {183, "Compare only files with the same name.\r\n Disabled when searching inside archives."},
    {188,
     "Build a list of files that did not match.\r\nNot created when source and destination options "
     "are the same.\r\n Built after compare finishes.\r\n A large list can take extra time."},
    {189, "Write the log pane to a file.\r\nCreates VeskWin.log next to VeskWin.exe."},
    {190,
     "Memory used while comparing files.\r\nLarger buffers read less often, but too large a buffer "
     "can slow a low-memory PC."},
    {191,
     "WAV file to play when finished.\r\nYou can drop a WAV file here.\r\nEnter beep to play a "
     "beep."},
    {197,
     "When searching archives, also treat self-extracting EXE files as archives.\r\nThis slows "
     "processing."},
    {201,
     "Priority when choosing which file to delete.\r\nHigher items win. Drag to "
     "reorder.\r\nDouble-click to invert a condition.\r\nUsed when source and destination share "
     "the same options.\r\n Also applied to the same-files list (the matching side is on the "
     "left).\r\n Absolute paths include the drive letter."},
    {202,
     "Read both files at once when they are on different drives.\r\nCan be slower when comparing "
     "partitions on the same disk."},
    {203, "Include zero-byte files.\r\n Disabled when a size range is set."},
    {204,
     "Archive compare behavior depends on the checkboxes.\r\n\r\n- Only source \"Search inside "
     "archives\" is checked\r\n  Compare archive members on the source with files on the "
     "destination.\r\n\r\n- Only destination \"Search inside archives\" is checked\r\n  Compare "
     "source files with members in destination archives.\r\n  An archive is deleted only when "
     "every member exists on the source.\r\n  Results appear in the same-files list; open/delete "
     "are disabled.\r\n\r\n- Both sides search inside archives\r\n  Compare archive contents. An "
     "archive is deleted only when every member matches.\r\n  If \"Compare archive members "
     "individually\" is checked, compare per member. Cannot delete during processing.\r\n  Results "
     "appear in the same-files list; open/delete are disabled."},
};

// Japanese counterpart of the English sample. Entry 4 is a file-dialog filter whose pattern
// follows the '|'. Many entries mix half-width katakana with full-width text, and since the
// comparison is exact, any change of width or bracket style fails.
const ExpectedText kJapaneseSample[] = {
    {4, "ｳﾞｪｽｸ設定ﾌｧｲﾙ (*.vsk)|*.vsk"},
    {5, "ｳﾞｪｽｸ設定ﾌｧｲﾙ"},
    {6, "ここでは実行できないの。ごめんね。"},
    {7, "ﾌｧｲﾙｻｲｽﾞの範囲の指定が変ですぅ"},
    {8, "ﾌｧｲﾙ比較用のﾊﾞｯﾌｧが確保できません"},
    {9, "転送元のﾌｫﾙﾀﾞにﾏｲ ｺﾝﾋﾟｭｰﾀは指定はできませえん"},
    {10, "転送先のﾌｫﾙﾀﾞにﾏｲ ｺﾝﾋﾟｭｰﾀは指定はできませえん"},
    {11, "ﾏｲ ｺﾝﾋﾟｭｰﾀは追加できませえん"},
    {12, "ﾏｲ ｺﾝﾋﾟｭｰﾀ"},
    {13, "設定ﾌｧｲﾙが見つかりません"},
    {14, "ﾌｧｲﾙがありません"},
    {15, "ログファイルの書き込みに失敗しました。"},
    {16, "ファイルの書き込みに失敗しました。"},
    {17, "作業フォルダが作れません"},
    {18, "｢%1｣を削除してよいですか？"},
    {19, "｢%1｣を削除しました。"},
    {21, "比較先の空のフォルダを削除しますか？"},
    {22, "圧縮ファイル｢%1｣の中の「%2」の解凍にしっぱいしちゃった。\n作業を続けますか?"},
    {23, "圧縮ファイル｢%1｣の中の「%2」の解凍に失敗しました。"},
    {24, "｢%1｣の読み取りに失敗しました。"},
    {25, "書庫を開けません: %1"},
    {26,
     "圧縮ファイルの中を検索するには、64bit の 7z.dll を VeskWin.exe "
     "と同じフォルダに置いてください。\n7-Zip（64bit）のインストール先から 7z.dll "
     "をコピーできます。\n置いたあと、もう一度チェックしてください。"},
    {27, "『%1』の中の『%2』"},
    {28, "｢%1｣と｢%2｣が同じです。"},
    {29, "｢%1｣の中の対象のファイルは比較元にあります。"},
    {30, "処理開始（%1）"},
    {31, "[比較元フォルダ]"},
    {32, "[比較先フォルダ]"},
    {33, "検索開始します。"},
    {34, "比較元%1件検索しました。"},
    {35, "比較先%1件検索しました。"},
    {36, "処理中止"},
    {37, "処理終了"},
    {38, "処理時間は%1です"},
    {39, "%1（%2）"},
    {40, "日付が新しい"},
    {41, "日付が古い"},
    {42, "ﾌｧｲﾙ名が長い"},
    {43, "ﾌｧｲﾙ名が短い"},
    {44, "ﾌｧｲﾙ名が大きい"},
    {45, "ﾌｧｲﾙ名が小さい"},
    {46, "絶対パスが長い"},
    {47, "絶対パスが短い"},
    {48, "絶対パスが大きい"},
    {49, "絶対パスが小さい"},
    {50, "相対パスが長い"},
    {51, "相対パスが短い"},
    {52, "相対パスが大きい"},
    {53, "相対パスが小さい"},
    {137, "ファイル検索中"},
    {138, "VESK作業状況  （%1件検索中）"},
    {139, "ファイルを比較中"},
    {140, "ファイルを比較中(「%1」と「%2」)"},
    {141, "ファイルを比較中([%1%]-「%2」と「%3」)"},
    {142, "処理を中断しています"},
    {143, "処理中止"},
    {144, "違うファイルリストを作成中"},
    {145, "処理終了"},
    {146, "同じファイルリスト(%1件)"},
    {147, "違うファイルリスト(%1件)"},
    {148, "違うファイルはありません"},
    {149,
     "「同じﾌｧｲﾙの件数」が表示限界(%1件)"
     "に達しています。表示されない同じﾌｧｲﾙがある可能性があります。"},
    {150,
     "「違うﾌｧｲﾙの件数」が表示限界(%1件)"
     "に達しています。表示されない違うﾌｧｲﾙがある可能性があります。"},
    {151, "ﾌｧｲﾙ削除確認"},
    {152, "[ﾌｫﾙﾀﾞ名]"},
    {153, "[ﾌｧｲﾙ名]"},
    {154, "[更新日時]"},
    {156, "どちらのファイルを削除しますか？"},
    {157, "削除しない"},
    {158, "キャンセル"},
};
// Restores the language a test changed.
class MessagesTest : public ::testing::Test
{
protected:
    // TearDown also runs after a failed EXPECT, so the language is restored whatever the test body
    // did.
    void TearDown() override { setCurrentLanguage(m_saved); }

private:
    // Initialised when the fixture object is constructed, before the test body runs and changes
    // the language.
    Language m_saved = currentLanguage();
};

TEST_F(MessagesTest, EnglishTextsAreExact)
{
    // messageText reads the current language, so the language is set before the loop.
    setCurrentLanguage(Language::English);
    for (const ExpectedText& expected : kEnglishSample) {
        // Each number goes through idOf, so a sampled number missing from the table fails there as
        // well as in the comparison; the streamed number identifies the failing entry.
        EXPECT_EQ(messageText(idOf(expected.id)), expected.text) << "message " << expected.id;
    }
}

TEST_F(MessagesTest, JapaneseTextsAreExact)
{
    // The same loop as the English test, with the current language switched to Japanese.
    setCurrentLanguage(Language::Japanese);
    for (const ExpectedText& expected : kJapaneseSample) {
        EXPECT_EQ(messageText(idOf(expected.id)), expected.text) << "message " << expected.id;
    }
}

TEST_F(MessagesTest, LanguageChoosesTheColumn)
{
    // Same id in two languages. messageText follows the current language, while messageTextIn
    // takes its language as an argument.
    setCurrentLanguage(Language::English);
    EXPECT_EQ(messageText(MessageId::kFinished), "Finished");
    setCurrentLanguage(Language::Japanese);
    EXPECT_EQ(messageText(MessageId::kFinished), "処理終了");
    // The explicit-language call must leave the current language alone, which the next check
    // confirms.
    EXPECT_EQ(messageTextIn(Language::English, MessageId::kFinished), "Finished");
    EXPECT_EQ(currentLanguage(), Language::Japanese);
}

TEST_F(MessagesTest, EveryIdHasTextInBothLanguagesAndOthersAreEmpty)
{
    // Each id is checked in both languages, so a text filled in only one column fails for the
    // other.
    for (Language language : {Language::English, Language::Japanese}) {
        for (int id = 0; id < kMessageCount; ++id) {
            // Ids are treated as the dense range 0 to kMessageCount - 1. A gap in numbering fails
            // in idOf, and an unfilled entry fails as an empty text.
            EXPECT_FALSE(messageTextIn(language, idOf(id)).empty()) << "message " << id;
        }
        // Numbers outside the table name no id, and an id outside it (only a cast can make
        // one) has no text.
        for (int id : {-1, 205, 206, 100000}) {
            // Lookup by number must reject each of these values, including -1 and the very large
            // 100000.
            EXPECT_EQ(messageIdFromNumber(id), std::nullopt) << "message " << id;
            // The cast produces an id with no enumerator; the test expects an empty text rather
            // than any table entry.
            EXPECT_TRUE(messageTextIn(language, static_cast<MessageId>(id)).empty())
                << "message " << id;
        }
    }
    setCurrentLanguage(Language::English);
    // Through messageText the same out-of-table id also yields empty text, in the current
    // language.
    EXPECT_EQ(messageText(static_cast<MessageId>(205)), "");
    // Supplying arguments does not make text appear: substitution on an empty template gives an
    // empty result.
    EXPECT_EQ(messageText(static_cast<MessageId>(205), "x", "y", "z"), "");
}

// Code names every text of the table by its enumerator, never by a bare number: each number that
// has a text in either language has an enumerator, and no enumerator names a number without one.
TEST(MessageIdTest, EveryTextOfTheTableHasAnEnumerator)
{
    // Runs from -1 to kMessageCount inclusive, one past each end of the table, so the neighbours
    // just outside it are checked too.
    for (int number = -1; number <= kMessageCount; ++number) {
        // The cast makes ids for numbers with no enumerator, which is what lets hasEnumerator
        // return false.
        const auto id = static_cast<MessageId>(number);
        // A number counts as having text when either language has one, so an entry filled in only
        // one language still needs an enumerator.
        const bool hasText = !messageTextIn(Language::English, id).empty()
                             || !messageTextIn(Language::Japanese, id).empty();
        // For -1 both sides are false: it has no text and no case label. A number with text but no
        // case, or a case with no text, fails.
        EXPECT_EQ(hasEnumerator(id), hasText) << "message " << number;
    }
}

// Messages 22 and 26 break lines with a bare line feed; every other text uses CR LF, and no text
// holds a lone carriage return.
TEST_F(MessagesTest, LineBreakConventions)
{
    for (Language language : {Language::English, Language::Japanese}) {
        for (int id = 0; id < kMessageCount; ++id) {
            const std::string_view text = messageTextIn(language, idOf(id));
            // Example: message 22's text "...\nContinue?" has a line feed with no carriage return
            // before it. That passes only because 22 is exempt; the same line feed in message 171
            // would fail.
            const bool bareLineFeeds = id == 22 || id == 26;
            // Scans byte by byte. This is sound for the Japanese texts because UTF-8 multi-byte
            // characters never contain the bytes '\r' or '\n'.
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\n') {
                    // The i > 0 test avoids reading before the start; a text beginning with a line
                    // feed counts as a bare one.
                    const bool afterCr = i > 0 && text[i - 1] == '\r';
                    EXPECT_EQ(afterCr, !bareLineFeeds) << "message " << id << " at " << i;
                } else if (text[i] == '\r') {
                    // A carriage return must have a line feed right after it. One at the very end
                    // fails because i + 1 reaches the size.
                    EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n')
                        << "message " << id << " at " << i;
                }
            }
        }
    }
}

// Texts that quote a caption must quote it as the caption reads in the same language.
TEST_F(MessagesTest, QuotedCaptionsMatchTheirControls)
{
    auto text = [](Language language, MessageId id) {
        // Copied into a std::string so the quoted caption can be built with + and searched for
        // with find.
        return std::string(messageTextIn(language, id));
    };
    const Language en = Language::English;
    const Language ja = Language::Japanese;
    const MessageId hint = MessageId::kArchiveCompareHint;
    const MessageId inside = MessageId::kSearchInsideArchives;
    const MessageId members = MessageId::kCompareMembersIndividually;
    // English quotes a caption in straight double quotes. npos means the caption, as its own
    // control shows it, does not appear in the hint.
    EXPECT_NE(text(en, hint).find("\"" + text(en, inside) + "\""), std::string::npos);
    EXPECT_NE(text(en, hint).find("\"" + text(en, members) + "\""), std::string::npos);
    // The Japanese hint must use the full-width corner brackets 「」 around the caption, not the
    // half-width ｢｣ used in some other texts.
    EXPECT_NE(text(ja, hint).find("「" + text(ja, inside) + "」"), std::string::npos);
    EXPECT_NE(text(ja, hint).find("「" + text(ja, members) + "」"), std::string::npos);
    // rfind from position 0 can only match at the start, so each limit-reached text must begin
    // with its quoted limit caption, not merely contain it.
    EXPECT_EQ(text(ja, MessageId::kSameFilesLimitReached)
                  .rfind("「" + text(ja, MessageId::kSameFilesLimit) + "」", 0),
              0U);
    EXPECT_EQ(text(ja, MessageId::kDifferentFilesLimitReached)
                  .rfind("「" + text(ja, MessageId::kDifferentFilesLimit) + "」", 0),
              0U);
}

TEST(SubstituteArgsTest, FillsThePlaceholdersOfTheTemplateOnly)
{
    struct Case
    {
        // a1, a2 and a3 fill %1, %2 and %3; expected is the whole result.
        std::string_view text, a1, a2, a3, expected;
    };
    // The cases show the rules. Only %1, %2 and %3 are placeholders, each replaced wherever it
    // appears; %4, a lone % and a trailing % are copied. In "%%1" the first % stays while "%1" is
    // filled, giving "%v". An empty argument removes its placeholder. Argument text is never
    // scanned again, so "%1 %2" with "%2%3" and "%1" gives "%2%3 %1".
    const Case cases[] = {
        {"%1-%2-%3", "a", "b", "c", "a-b-c"},
        {"%1%1 %2%2", "x", "y", "", "xx yy"},
        {"[%1%]", "42", "", "", "[42%]"},
        {"%%1 %4 % %", "v", "", "", "%v %4 % %"},
        {"100%", "a", "", "", "100%"},
        // Placeholders inside an argument (a path may hold "%2") are copied as they are.
        {"%1", "a%2b", "B", "", "a%2b"},
        {"%1", "a%2b%3c", "B", "C", "a%2b%3c"},
        {"%1 %2", "%2%3", "%1", "Z", "%2%3 %1"},
        {"%2 %1", "%3", "", "z", " %3"},
        {"%1", "%", "1", "", "%"},
        {"%3%2%1", "", "", "", ""},
        {"no placeholders", "a", "b", "c", "no placeholders"},
        {"", "a", "b", "c", ""},
    };
    for (const Case& c : cases) {
        // The template is streamed on failure to tell the cases apart.
        EXPECT_EQ(substituteArgs(c.text, c.a1, c.a2, c.a3), c.expected) << c.text;
    }
}

TEST_F(MessagesTest, MessageTextFillsAndRemovesPlaceholders)
{
    // Message 18 in English is "Delete \"%1\"?", so the expected result wraps the argument in
    // quotes.
    setCurrentLanguage(Language::English);
    const MessageId percent = MessageId::kComparingPercent;
    // The argument's own "%2" survives, because filling makes a single pass over the template.
    EXPECT_EQ(messageText(MessageId::kAskDelete, "a%2b"), "Delete \"a%2b\"?");
    // "[%1%]" becomes "[42%]": the % after the placeholder is plain text.
    EXPECT_EQ(messageText(percent, "42", "x", "y"), "Comparing files ([42%]-\"x\" and \"y\")");
    // With one argument given, the missing %2 is replaced by nothing, which leaves the empty
    // quotes.
    EXPECT_EQ(messageText(MessageId::kAskContinueExtract, "arc.zip"),
              "Failed to extract \"\" from archive \"arc.zip\".\nContinue?");
    // Fewer arguments than placeholders: the missing %3 becomes empty.
    EXPECT_EQ(messageText(percent, "7", "x"), "Comparing files ([7%]-\"x\" and \"\")");
    // With no arguments at all, the template comes back unchanged, placeholders included. The
    // calls above instead emptied the missing ones.
    EXPECT_EQ(messageText(percent), "Comparing files ([%1%]-\"%2\" and \"%3\")");
    setCurrentLanguage(Language::Japanese);
    // The Japanese template puts 「」 where English uses double quotes, with the placeholders in the
    // same order.
    EXPECT_EQ(messageText(percent, "42", "x", "y"), "ファイルを比較中([42%]-「x」と「y」)");
}

TEST_F(MessagesTest, RuleCaptionsAndNames)
{
    setCurrentLanguage(Language::English);
    // The checks fit rule n being table text 40 + n: rule 0 is text 40 "Newer date" and rule 13 is
    // text 53.
    EXPECT_EQ(ruleCaption(0), "Newer date");
    EXPECT_EQ(ruleCaption(7), "Shorter absolute path");
    EXPECT_EQ(ruleCaption(13), "Smaller relative path");
    setCurrentLanguage(Language::Japanese);
    // Captions follow the current language, taken from the same table rows in Japanese.
    EXPECT_EQ(ruleCaption(0), "日付が新しい");
    EXPECT_EQ(ruleCaption(13), "相対パスが小さい");
    // -1 is below the rules and 14 equals kRuleCount (14, by the size check below). 40 is a valid
    // message number but not a rule, so rule numbers are not message numbers.
    for (int rule : {-1, 14, 40}) {
        EXPECT_EQ(ruleCaption(rule), "") << rule;
        // ruleIdName uses the same bounds and also returns empty outside them.
        EXPECT_EQ(ruleIdName(rule), "") << rule;
    }
    // Internal names in rule order; index n pairs with the caption of rule n.
    const std::vector<std::string_view> names = {"dtNewDate",
                                                 "dtOldDate",
                                                 "dtLongFile",
                                                 "dtShortFile",
                                                 "dtBigFile",
                                                 "dtSmallFile",
                                                 "dtLongAbPath",
                                                 "dtShortAbPath",
                                                 "dtBigAbPath",
                                                 "dtSmallAbPath",
                                                 "dtLongRePath",
                                                 "dtShortRePath",
                                                 "dtBigRePath",
                                                 "dtSmallRePath"};
    // Guards the indexing in the loop below, which would read past names if kRuleCount were
    // larger.
    ASSERT_EQ(names.size(), static_cast<size_t>(kRuleCount));
    for (int rule = 0; rule < kRuleCount; ++rule) {
        // Names do not depend on the current language, which was left at Japanese above.
        EXPECT_EQ(ruleIdName(rule), names[static_cast<size_t>(rule)]);
    }
}

TEST_F(MessagesTest, ParseRuleNameAcceptsNamesAndCaptionsInEitherLanguage)
{
    struct Case
    {
        std::string_view text;
        // nullopt when the text names no rule.
        std::optional<int> rule;
    };
    // Internal names match whatever their ASCII case, so "DTNEWDATE" gives 0. Captions in either
    // language must match exactly, so "newer date" fails. A surrounding space or a mere prefix
    // such as "dtNew" also fails, as does the empty string.
    const Case cases[] = {
        {"dtNewDate", 0},
        {"DTNEWDATE", 0},
        {"dtsmallrepath", 13},
        {"DtBigAbPath", 8},
        {"Newer date", 0},
        {"Smaller relative path", 13},
        {"日付が古い", 1},
        {"ﾌｧｲﾙ名が大きい", 4},
        {"newer date", std::nullopt},
        {"NEWER DATE", std::nullopt},
        {" dtNewDate", std::nullopt},
        {"dtNewDate ", std::nullopt},
        {"dtNew", std::nullopt},
        {"", std::nullopt},
    };
    // Every case runs under each current language, showing that a caption in the other language is
    // still recognised.
    for (Language language : {Language::English, Language::Japanese}) {
        setCurrentLanguage(language);
        for (const Case& c : cases) {
            EXPECT_EQ(parseRuleName(c.text), c.rule) << c.text;
            // ruleNumberOf is the same lookup with kRuleCount meaning no match, so "dtNew" gives
            // 14 and "dtBigAbPath" gives 8.
            EXPECT_EQ(ruleNumberOf(c.text), c.rule.value_or(kRuleCount)) << c.text;
            // Parsing must not switch the current language, even when the text is a caption in the
            // other language.
            EXPECT_EQ(currentLanguage(), language);
        }
    }
}

TEST_F(MessagesTest, PairDescriptionQuotesEachSide)
{
    setCurrentLanguage(Language::English);
    // With an empty member, a side is just its path, filled into text 28 ("\"%1\" and \"%2\" are
    // identical.").
    EXPECT_EQ(pairDescription("/a/x", "", "/b/y", ""), "\"/a/x\" and \"/b/y\" are identical.");
    // A side with a member first becomes text 27, "\"d/m.txt\" in \"/a/z.zip\"". Text 28 then
    // quotes it again, hence the doubled quotes at each end.
    EXPECT_EQ(pairDescription("/a/z.zip", "d/m.txt", "/b/y", ""),
              "\"\"d/m.txt\" in \"/a/z.zip\"\" and \"/b/y\" are identical.");
    // The member form works the same on the second side, so either side alone may be inside an
    // archive.
    EXPECT_EQ(pairDescription("/a/x", "", "/b/t.tar", "m"),
              "\"/a/x\" and \"\"m\" in \"/b/t.tar\"\" are identical.");
    // A side already filled in is not read for placeholders again.
    EXPECT_EQ(pairDescription("/a/%2.zip", "%1", "/b/%1", ""),
              "\"\"%1\" in \"/a/%2.zip\"\" and \"/b/%1\" are identical.");
    setCurrentLanguage(Language::Japanese);
    // Japanese wraps each side in ｢｣ and uses text 28's own ending.
    EXPECT_EQ(pairDescription("/a/x", "", "/b/y", ""), "｢/a/x｣と｢/b/y｣が同じです。");
    // The member-in-archive form uses 『』 inside the outer ｢｣, so nesting uses two bracket kinds
    // instead of doubled marks.
    EXPECT_EQ(pairDescription("/a/z.zip", "m", "/b/t.tar", "n"),
              "｢『/a/z.zip』の中の『m』｣と｢『/b/t.tar』の中の『n』｣が同じです。");
}

} // namespace
} // namespace vesk
