/*
 * Holds constant tables that pair main-window objectNames with message IDs: captions, hints with
 * an optional second message, and the controls whose English captions wrap. The public functions
 * expose the tables as spans or look them up. Texts come from messageText when called, so the
 * window must ask again after a language change. Hint text is joined and then has its line ends
 * converted before Qt shows it.
 */
#include "ui/model/MainWindowTexts.h"

#include "text/Messages.h"

#include <algorithm>
#include <array>

namespace vesk {

namespace {

using enum MessageId;

// Controls on the two sides share one MessageId, as Label2 and Label4 do. Grouping by page is only
// for reading, since the window matches entries by objectName. JoukenSetsumei gets its caption
// here but appears in no kHints entry; its hint comes from kAlwaysHintedMessage instead.
constexpr ControlCaption kCaptions[] = {
    // Main page.
    {"GroupBox1", kSourceGroup},
    {"GroupBox2", kDestinationGroup},
    {"Label2", kSearchFolder},
    {"Label4", kSearchFolder},
    {"SubDirChk1", kIncludeSubfolders},
    {"SubDirChk2", kIncludeSubfolders},
    {"ArcChk1", kSearchInsideArchives},
    {"ArcChk2", kSearchInsideArchives},
    {"NoDelChk", kDoNotDelete},
    {"DelChk", kConfirmBeforeDelete},
    {"CheckSame", kSameOptions},
    {"SwapBtn", kSwapButton},
    {"AutoRunChk", kRunAutomatically},
    // Filters page.
    {"GroupBox3", kSourceGroup},
    {"GroupBox4", kDestinationGroup},
    {"Label14", kFileMask},
    {"Label1", kFileMask},
    {"FmaskLabel1", kIncludeMask},
    {"FmaskLabel2", kIncludeMask},
    {"noFmaskLabel1", kExcludeMask},
    {"noFmaskLabel2", kExcludeMask},
    {"SizeBox1", kLimitByFileSize},
    {"Label6", kSizeRangeSeparator},
    {"Label7", kBytes},
    {"SizeZeroChk", kIncludeZeroByteFiles},
    {"FileNSameChk", kSameFileNamesOnly},
    {"PathNSameChk", kSameRelativePathsOnly},
    {"DelChkLbl", kDeletePriority},
    // Archives page.
    {"GroupBox5", kSourceGroup},
    {"GroupBox6", kDestinationGroup},
    {"Label8", kArchiveMasks},
    {"Label15", kArchiveMasks},
    {"ArcFmaskLabel1", kIncludeMask},
    {"ArcFmaskLabel2", kIncludeMask},
    {"noArcFmaskLabel1", kExcludeMask},
    {"noArcFmaskLabel2", kExcludeMask},
    {"Label10", kArchiveTypes},
    {"Label11", kArchiveTypes},
    {"ArcExeChk", kIncludeSelfExtracting},
    {"ArcAllChk", kCompareMembersIndividually},
    {"ArcErrChk", kIgnoreExtractErrors},
    {"JoukenSetsumei", kArchiveCompareDetails},
    // Other page.
    {"DiffListChk", kShowDifferentFiles},
    {"CheckDelDir", kDeleteEmptyFolders},
    {"CheckLog", kWriteLogFile},
    {"CheckTrash", kSendToTrash},
    {"SoundGroup", kFinishSound},
    // Advanced page.
    {"Label19", kLargerValuesMaySlow},
    {"LogLineLabel", kLogLineLimit},
    {"SameListLabel", kSameFilesLimit},
    {"DiffListLabel", kDifferentFilesLimit},
    {"CheckHidden", kIncludeHiddenFiles},
    {"CheckSystem", kIncludeSystemFiles},
    {"kanrenChk", kAssociateVsk},
    {"s_hozon", kSaveSettingsOnExit},
    // Below the pages.
    {"StartBtn", kStartButton},
    {"EndBtn", kExitButton},
    // Tab pages.
    {"TabSheet1", kMainTab},
    {"TabSheet2", kFiltersTab},
    {"TabSheet5", kArchivesTab},
    {"TabSheet3", kOtherTab},
    {"TabSheet4", kAdvancedTab},
    // Menus.
    {"File1", kFileMenu},
    {"OptLoad", kOpenSettingsMenuItem},
    {"OptSave", kSaveSettingsMenuItem},
    {"Exit1", kExitMenuItem},
    {"help", kHelpMenu},
    {"helpOpen", kHelpContentsMenuItem},
    {"HintChk", kShowHintsMenuItem},
    {"verinfo", kAboutMenuItem},
    {"LanguageMenu", kLanguageMenu},
    {"JapaneseItem", kJapaneseMenuItem},
    {"EnglishItem", kEnglishMenuItem},
    {"Delete1", kRemoveFolderMenuItem},
    {"Delete2", kRemoveFolderMenuItem},
    {"Add1", kAddFolderMenuItem},
    {"Add2", kAddFolderMenuItem},
    {"Clr1", kClearFoldersMenuItem},
    {"Clr2", kClearFoldersMenuItem},
};

// An edit and its label carry the same hint, as Fmask1 and FmaskLabel1 do, so the text is the same
// over either. `{}` means no suffix, so hintText adds nothing after the main message.
constexpr ControlHint kHints[] = {
    {"Label2", kSourceFolderHint, kFolderListHint},
    {"Label4", kDestinationFolderHint, kFolderListHint},
    {"SubDirChk1", kIncludeSubfoldersHint, {}},
    {"SubDirChk2", kIncludeSubfoldersHint, {}},
    {"ArcChk1", kSearchInsideArchivesHint, {}},
    {"ArcChk2", kSearchInsideArchivesHint, {}},
    {"SwapBtn", kSwapHint, {}},
    {"NoDelChk", kDoNotDeleteHint, {}},
    {"DelChk", kConfirmBeforeDeleteHint, {}},
    {"CheckSame", kSameOptionsHint, {}},
    {"StartBtn", kStartHint, {}},
    {"EndBtn", kExitHint, {}},
    {"Fmask1", kIncludeMaskHint, kMaskSyntaxHint},
    {"FmaskLabel1", kIncludeMaskHint, kMaskSyntaxHint},
    {"Fmask2", kIncludeMaskHint, kMaskSyntaxHint},
    {"FmaskLabel2", kIncludeMaskHint, kMaskSyntaxHint},
    {"noFmask1", kExcludeMaskHint, kMaskSyntaxHint},
    {"noFmaskLabel1", kExcludeMaskHint, kMaskSyntaxHint},
    {"noFmask2", kExcludeMaskHint, kMaskSyntaxHint},
    {"noFmaskLabel2", kExcludeMaskHint, kMaskSyntaxHint},
    {"ArcFmask1", kArchiveIncludeMaskHint, kMaskSyntaxHint},
    {"ArcFmaskLabel1", kArchiveIncludeMaskHint, kMaskSyntaxHint},
    {"ArcFmask2", kArchiveIncludeMaskHint, kMaskSyntaxHint},
    {"ArcFmaskLabel2", kArchiveIncludeMaskHint, kMaskSyntaxHint},
    {"noArcFmask1", kArchiveExcludeMaskHint, kMaskSyntaxHint},
    {"noArcFmaskLabel1", kArchiveExcludeMaskHint, kMaskSyntaxHint},
    {"noArcFmask2", kArchiveExcludeMaskHint, kMaskSyntaxHint},
    {"noArcFmaskLabel2", kArchiveExcludeMaskHint, kMaskSyntaxHint},
    {"ArcPnl1", kArchiveTypesHint, {}},
    {"ArcPnl2", kArchiveTypesHint, {}},
    {"SizeBox1", kLimitByFileSizeHint, {}},
    {"FileNSameChk", kSameFileNamesOnlyHint, {}},
    {"PathNSameChk", kSameRelativePathsOnlyHint, {}},
    {"ArcAllChk", kCompareMembersIndividuallyHint, {}},
    {"CheckTrash", kSendToTrashHint, {}},
    {"CheckDelDir", kDeleteEmptyFoldersHint, {}},
    {"DiffListChk", kShowDifferentFilesHint, {}},
    {"CheckLog", kWriteLogFileHint, {}},
    {"SoundGroup", kFinishSoundHint, {}},
    {"kanrenChk", kAssociateVskHint, {}},
    {"s_hozon", kSaveSettingsOnExitHint, {}},
    {"LogLineLabel", kLogLineLimitHint, {}},
    {"LogLineMax", kLogLineLimitHint, {}},
    {"SameListLabel", kSameFilesLimitHint, {}},
    {"SameListMax", kSameFilesLimitHint, {}},
    {"DiffListLabel", kDifferentFilesLimitHint, {}},
    {"DiffListMax", kDifferentFilesLimitHint, {}},
    {"ArcExeChk", kIncludeSelfExtractingHint, {}},
    {"CheckHidden", kIncludeHiddenFilesHint, {}},
    {"CheckSystem", kIncludeSystemFilesHint, {}},
    {"ArcErrChk", kIgnoreExtractErrorsHint, {}},
    {"DelChkPnl", kDeletePriorityHint, {}},
    {"SizeZeroChk", kIncludeZeroByteFilesHint, {}},
};

// The declared size must match the initializers. More names than 11 would not compile, and fewer
// would leave empty string_views that wrapsInEnglish("") would then match.
constexpr std::array<std::string_view, 11> kWrapInEnglish = {"CheckSame",
                                                             "ArcAllChk",
                                                             "SizeZeroChk",
                                                             "PathNSameChk",
                                                             "kanrenChk",
                                                             "s_hozon",
                                                             "DiffListChk",
                                                             "CheckDelDir",
                                                             "ArcExeChk",
                                                             "NoDelChk",
                                                             "DelChk"};

// "\r\n" made "\n": Qt breaks lines at "\n" and shows the "\r".
std::string withUnixLineEnds(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a "\r" directly followed by "\n" is dropped. "a\r\nb" becomes "a\nb", but "a\rb"
        // and a trailing "\r" stay as they are.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

// The arrays have static storage, so the returned spans stay valid for the whole program.
std::span<const ControlCaption> mainWindowCaptions()
{
    return kCaptions;
}

std::span<const ControlHint> mainWindowHints()
{
    return kHints;
}

// Join the message and its suffix first, so the line break that opens the suffix is converted
// along with the rest.
std::string hintText(const ControlHint& hint)
{
    std::string text = messageText(hint.id);
    if (hint.suffix) {
        text += messageText(*hint.suffix); // begins with its own line break
    }
    return withUnixLineEnds(std::move(text));
}

bool wrapsInEnglish(std::string_view objectName)
{
    // This is a linear search over eleven entries, and it is case-sensitive, like the objectName
    // match.
    return std::find(kWrapInEnglish.begin(), kWrapInEnglish.end(), objectName)
           != kWrapInEnglish.end();
}

} // namespace vesk
