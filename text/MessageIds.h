#pragma once

// The ids of the message table's texts (text/Messages.h). Each enumerator's value is the text's
// number in the table, which users and tests see, so a value never changes. Every id the program
// uses is named here; a new use adds its enumerator with the table's number.

#include <optional>

namespace vesk {

// The table's ids are 0 to kMessageCount - 1.
constexpr int kMessageCount = 205;

enum class MessageId : int
{
    kVeskSettingsFile = 5,
    kSizeRangeInvalid = 7,
    kCompareBufferFailed = 8,
    kMyComputerAsSource = 9,
    kMyComputerAsDestination = 10,
    kSettingsFileNotFound = 13,
    kLogWriteFailed = 15,
    kFileWriteFailed = 16,
    kWorkFolderFailed = 17,
    kAskDelete = 18,
    kDeleted = 19,
    kAskDeleteEmptyFolders = 21,
    kAskContinueExtract = 22,
    kExtractFailed = 23,
    kReadFailed = 24,
    kCannotOpenArchive = 25,
    kMemberInArchive = 27,
    kIdentical = 28,
    kArchiveMembersInSource = 29,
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
    kSearchInsideArchives = 65,
    kCompareMembersIndividually = 82,
    kSameFilesLimit = 94,
    kDifferentFilesLimit = 95,
    kVeskProgress = 115,
    kDeleteButton = 126,
    kSearching = 138,
    kComparing = 139,
    kComparingPair = 140,
    kComparingPercent = 141,
    kStopping = 142,
    kSameFilesLimitReached = 149,
    kDifferentFilesLimitReached = 150,
    kConfirmDelete = 151,
    kFolderLabel = 152,
    kFileLabel = 153,
    kModifiedLabel = 154,
    kComparedEqual = 155,
    kWhichToDelete = 156,
    kKeepBoth = 157,
    kCancel = 158,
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
