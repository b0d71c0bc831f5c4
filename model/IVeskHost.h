#pragma once

// The only way from the engine and the FileWorker to the user. Log lines and identical pairs
// are queued; questions and error boxes are answered on the user-interface thread while the
// worker waits.

#include "model/Records.h"

#include <cstdint>
#include <string>

namespace vesk {

// The answer to a question or message box. A question that gets no answer counts as Cancel.
enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No
};

// The answer to askWhichToDelete: which copy of an identical pair goes.
enum class WhichToDelete
{
    KeepCopy,   // the copy the rules chose to keep, instead of the other
    DeleteCopy, // the copy the rules chose to delete
    Neither,    // keep both
    CancelRun   // cancel the run
};

class IVeskHost
{
public:
    virtual ~IVeskHost() = default;

    virtual void log(const std::string& text) = 0;
    // The log line of an identical pair; the entries stay valid until the engine releases its
    // results. Unless a host queues the pair as it is, the line is made at once.
    virtual void logPair(const FileEntry& keep, const FileEntry& other)
    {
        log(LogItem{{}, &keep, &other}.line());
    }
    virtual void addSamePair(const PairRecord& pair) = 0;
    // Yes/No/Cancel question: Answer::Yes, Answer::No or Answer::Cancel.
    virtual Answer askYesNoCancel(const std::string& text) = 0;
    // WhichToDelete::CancelRun when no answer came.
    virtual WhichToDelete askWhichToDelete(const DeleteChoice& choice) = 0;
    // Answer::Yes or Answer::No; Answer::Cancel (no answer came) counts as No.
    virtual Answer askDeleteEmptyFolders() = 0;
    // Answer::Yes or Answer::No; Answer::Cancel (no answer came) counts as No.
    virtual Answer askContinueAfterExtractError(const std::string& archivePath,
                                                const std::string& memberPath) = 0;
    virtual void showError(const std::string& text) = 0;
    virtual void reportScanCount(int32_t count) = 0;
    virtual void publishProgress() = 0;
};

} // namespace vesk
