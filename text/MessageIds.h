#pragma once

// The ids of the message table's texts (text/Messages.h). Each enumerator's value is the text's
// number in the table, which users and tests see, so a value never changes. Every id of the table
// is named here, in numeric order; the table has no gaps, so that is every number from 0 to
// kMessageCount - 1. A text added to the table gets its enumerator with the table's number.

#include <optional>

namespace vesk {

// The table's ids are 0 to kMessageCount - 1.
constexpr int kMessageCount = 205;

enum class MessageId : int
{
    // Language submenu, size unit, settings-file filter and file-type name.
    kLanguageMenu = 0,
    kJapaneseMenuItem = 1,
    kEnglishMenuItem = 2,
    kKilobytes = 3,
    kSettingsFileFilter = 4,
    kVeskSettingsFile = 5,
    // Messages: message boxes, questions and the failure lines of the log.
    kCannotRunHere = 6,
    kSizeRangeInvalid = 7,
    kCompareBufferFailed = 8,
    kMyComputerAsSource = 9,
    kMyComputerAsDestination = 10,
    kCannotAddMyComputer = 11,
    // The top entry of the directory trees.
    kMyComputer = 12,
    kSettingsFileNotFound = 13,
    kFileNotFound = 14,
    kLogWriteFailed = 15,
    kFileWriteFailed = 16,
    kWorkFolderFailed = 17,
    kAskDelete = 18,
    kDeleted = 19,
    kAskDeleteSelected = 20,
    kAskDeleteEmptyFolders = 21,
    kAskContinueExtract = 22,
    kExtractFailed = 23,
    kReadFailed = 24,
    kCannotOpenArchive = 25,
    kArchiveBackendMissing = 26,
    kMemberInArchive = 27,
    kIdentical = 28,
    kArchiveMembersInSource = 29,
    // Log texts of a run.
    kStarted = 30,
    kSourceFolders = 31,
    kDestFolders = 32,
    kStartingSearch = 33,
    kFoundSource = 34,
    kFoundDest = 35,
    kStopped = 36,
    kFinished = 37,
    kElapsedTime = 38,
    kClosingLine = 39,
    // The captions of the delete-priority rules, in rule order.
    kNewerDate = 40,
    kOlderDate = 41,
    kLongerFileName = 42,
    kShorterFileName = 43,
    kLargerFileName = 44,
    kSmallerFileName = 45,
    kLongerAbsolutePath = 46,
    kShorterAbsolutePath = 47,
    kLargerAbsolutePath = 48,
    kSmallerAbsolutePath = 49,
    kLongerRelativePath = 50,
    kShorterRelativePath = 51,
    kLargerRelativePath = 52,
    kSmallerRelativePath = 53,
    // Main window captions: the tab pages, then the controls on them.
    kMainTab = 54,
    kFiltersTab = 55,
    kArchivesTab = 56,
    kOtherTab = 57,
    kAdvancedTab = 58,
    kDoNotDelete = 59,
    kConfirmBeforeDelete = 60,
    // The source and destination group boxes of the Main, Filters and Archives pages.
    kSourceGroup = 61,
    kDestinationGroup = 62,
    kSearchFolder = 63,
    kIncludeSubfolders = 64,
    kSearchInsideArchives = 65,
    kSameOptions = 66,
    kRunAutomatically = 67,
    // The labels of the include and exclude mask edits, plain and inside archives.
    kIncludeMask = 68,
    kExcludeMask = 69,
    kFileMask = 70,
    kSizeRangeSeparator = 71,
    kBytes = 72,
    kLimitByFileSize = 73,
    kIncludeZeroByteFiles = 74,
    // No control shows this caption.
    kCompareDifferentSizes = 75,
    kSameFileNamesOnly = 76,
    kSameRelativePathsOnly = 77,
    kDeletePriority = 78,
    kArchiveCompareDetails = 79,
    kArchiveMasks = 80,
    kArchiveTypes = 81,
    kCompareMembersIndividually = 82,
    kIncludeSelfExtracting = 83,
    kIgnoreExtractErrors = 84,
    kWriteLogFile = 85,
    kDeleteEmptyFolders = 86,
    kSendToTrash = 87,
    kShowDifferentFiles = 88,
    kFinishSound = 89,
    // No control shows these three captions.
    kSpeed = 90,
    kCompareBuffer = 91,
    kReadBothAtOnce = 92,
    kLargerValuesMaySlow = 93,
    kSameFilesLimit = 94,
    kDifferentFilesLimit = 95,
    kLogLineLimit = 96,
    kIncludeHiddenFiles = 97,
    kIncludeSystemFiles = 98,
    kAssociateVsk = 99,
    kSaveSettingsOnExit = 100,
    kStartButton = 101,
    kExitButton = 102,
    // The main menu.
    kFileMenu = 103,
    kOpenSettingsMenuItem = 104,
    kSaveSettingsMenuItem = 105,
    kExitMenuItem = 106,
    kHelpMenu = 107,
    kHelpContentsMenuItem = 108,
    kShowHintsMenuItem = 109,
    kAboutMenuItem = 110,
    // The context menu of the folder lists.
    kRemoveFolderMenuItem = 111,
    kAddFolderMenuItem = 112,
    kClearFoldersMenuItem = 113,
    kSwapButton = 114,
    // Progress window captions: the window, its tab pages and the list columns.
    kVeskProgress = 115,
    kLogTab = 116,
    kSameFilesTab = 117,
    kDifferentFilesTab = 118,
    kDestinationColumn = 119,
    kFolderColumn = 120,
    kModifiedColumn = 121,
    kSizeColumn = 122,
    kSourceColumn = 123,
    // The tool buttons and the context menu of the same-files list. kDeleteButton is both the
    // menu's Delete item and the two delete buttons of the delete-confirmation dialog;
    // kDeleteWithConfirm replaces the Delete caption of button and menu item alike.
    kOpenToolButton = 124,
    kDeleteToolButton = 125,
    kDeleteButton = 126,
    kDeleteWithConfirm = 127,
    kDeleteAllToolButton = 128,
    kSaveToFileToolButton = 129,
    kChangeFontToolButton = 130,
    kOpenMenuItem = 131,
    kDeleteAllMenuItem = 132,
    kSwapSidesMenuItem = 133,
    kSelectAllMenuItem = 134,
    kCloseButton = 135,
    kStopButton = 136,
    // Progress window: the window caption during and after a run, the page captions with row
    // counts, the empty different-files list and the list-limit messages.
    kSearchingFiles = 137,
    kSearching = 138,
    kComparing = 139,
    kComparingPair = 140,
    kComparingPercent = 141,
    kStopping = 142,
    kStoppedCaption = 143,
    kBuildingDifferentFiles = 144,
    kFinishedCaption = 145,
    kSameFilesCountTab = 146,
    kDifferentFilesCountTab = 147,
    kNoDifferentFiles = 148,
    kSameFilesLimitReached = 149,
    kDifferentFilesLimitReached = 150,
    // Delete-confirmation dialog.
    kConfirmDelete = 151,
    kFolderLabel = 152,
    kFileLabel = 153,
    kModifiedLabel = 154,
    kComparedEqual = 155,
    kWhichToDelete = 156,
    kKeepBoth = 157,
    kCancel = 158,
    // Add-folder dialog and About box.
    kAddFolderTitle = 159,
    kAddButton = 160,
    kBackButton = 161,
    kAboutTitle = 162,
    kAuthorLine = 163,
    kOkButton = 164,
    // Hints of the main window's controls. kFolderListHint is appended to the two folder hints
    // and kMaskSyntaxHint to the four mask hints.
    kFolderListHint = 165,
    kSourceFolderHint = 166,
    kDestinationFolderHint = 167,
    kIncludeSubfoldersHint = 168,
    kSearchInsideArchivesHint = 169,
    kSwapHint = 170,
    kDoNotDeleteHint = 171,
    kConfirmBeforeDeleteHint = 172,
    kSameOptionsHint = 173,
    kStartHint = 174,
    kExitHint = 175,
    kMaskSyntaxHint = 176,
    kIncludeMaskHint = 177,
    kExcludeMaskHint = 178,
    kArchiveIncludeMaskHint = 179,
    kArchiveExcludeMaskHint = 180,
    kArchiveTypesHint = 181,
    kLimitByFileSizeHint = 182,
    kSameFileNamesOnlyHint = 183,
    kSameRelativePathsOnlyHint = 184,
    kCompareMembersIndividuallyHint = 185,
    kSendToTrashHint = 186,
    kDeleteEmptyFoldersHint = 187,
    kShowDifferentFilesHint = 188,
    kWriteLogFileHint = 189,
    // No control shows this hint.
    kCompareBufferHint = 190,
    kFinishSoundHint = 191,
    kAssociateVskHint = 192,
    kSaveSettingsOnExitHint = 193,
    kLogLineLimitHint = 194,
    kSameFilesLimitHint = 195,
    kDifferentFilesLimitHint = 196,
    kIncludeSelfExtractingHint = 197,
    kIncludeHiddenFilesHint = 198,
    kIncludeSystemFilesHint = 199,
    kIgnoreExtractErrorsHint = 200,
    kDeletePriorityHint = 201,
    // No control shows this hint.
    kReadBothAtOnceHint = 202,
    kIncludeZeroByteFilesHint = 203,
    // The hint of kArchiveCompareDetails, shown whether hints are switched on or off.
    kArchiveCompareHint = 204,
};

// The id numbered `number` in the table; nullopt outside 0 to kMessageCount - 1. The one way from
// a number to an id, for code that walks the whole table or is handed a number from outside.
constexpr std::optional<MessageId> messageIdFromNumber(int number)
{
    if (number < 0 || number >= kMessageCount) {
        return std::nullopt;
    }
    return static_cast<MessageId>(number);
}

} // namespace vesk
