#pragma once

// The only way from the engine and the FileWorker to the user. Log lines and identical pairs
// are queued; questions and error boxes are answered on the user-interface thread while the
// worker waits.

#include "model/Records.h"

#include <cstdint>
#include <string>

namespace vesk {

// Answer codes of the questions.
enum Answer : int
{
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerYes = 6,
    kAnswerNo = 7
};

// Answers of AskWhichToDelete.
enum DeleteAnswer : int
{
    kDeleteKeepCopy = 0,   // delete the copy the rules chose to keep instead
    kDeleteDeleteCopy = 1, // delete the copy the rules chose to delete
    kDeleteNeither = 2,    // keep both
    kDeleteCancelRun = 3   // cancel the run
};

class IVeskHost
{
public:
    virtual ~IVeskHost() = default;

    virtual void Log(const std::string& text) = 0;
    // The log line of an identical pair; the entries stay valid until the engine releases its
    // results. Unless a host queues the pair as it is, the line is made at once.
    virtual void LogPair(const FileEntry& keep, const FileEntry& other)
    {
        Log(LogItem{{}, &keep, &other}.line());
    }
    virtual void AddSamePair(const PairRecord& pair) = 0;
    // Yes/No/Cancel question: kAnswerYes, kAnswerNo or kAnswerCancel.
    virtual int AskYesNoCancel(const std::string& text) = 0;
    // One of DeleteAnswer.
    virtual int AskWhichToDelete(const DeleteChoice& choice) = 0;
    // kAnswerYes or kAnswerNo.
    virtual int AskDeleteEmptyFolders() = 0;
    // kAnswerYes or kAnswerNo.
    virtual int AskContinueAfterExtractError(const std::string& archivePath,
                                             const std::string& memberPath) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ReportScanCount(int32_t count) = 0;
    virtual void PublishProgress() = 0;
};

} // namespace vesk
