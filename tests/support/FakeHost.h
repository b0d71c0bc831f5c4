#pragma once

// A host that records every call and answers questions from a script.

#include "model/IVeskHost.h"
#include "tests/support/AnswerPrinters.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace vesk {
class CompareEngine;
}

namespace vesk::test {

class FakeHost : public IVeskHost
{
public:
    void log(const std::string& text) override;
    void addSamePair(const PairRecord& pair) override;
    Answer askYesNoCancel(const std::string& text) override;
    WhichToDelete askWhichToDelete(const DeleteChoice& choice) override;
    Answer askDeleteEmptyFolders() override;
    Answer askContinueAfterExtractError(const std::string& archivePath,
                                        const std::string& memberPath) override;
    void showError(const std::string& text) override;
    void reportScanCount(int32_t count) override;
    void publishProgress() override;

    // Answers handed out in order by the asking operations; an empty script answers Cancel
    // (or WhichToDelete::CancelRun) and records that it ran dry. An answer of the wrong kind
    // for the question fails the test.
    std::deque<std::variant<Answer, WhichToDelete>> answers;
    bool ranDry = false;

    std::vector<std::string> lines;
    std::vector<SamePair> pairs;        // as samePairOf makes them, at once
    std::vector<std::string> questions; // texts, or a tag for dialogs
    std::vector<std::string> errors;
    std::vector<int32_t> scanCounts;
    int publishCount = 0;
    // Called with the text of each Yes/No/Cancel question before it is answered, e.g. to
    // change a file while the question waits.
    std::function<void(const std::string&)> onQuestion;
    // Called after each reportScanCount, e.g. to request a stop mid-scan.
    std::function<void(int32_t)> onScanCount;
    // Called after each publishProgress, e.g. to change a file while it is compared.
    std::function<void()> onPublish;
    // Scan counts and progress are forwarded to this engine when set.
    CompareEngine* engine = nullptr;

private:
    template <typename T> T nextAnswer(T fallback);
    std::mutex m_mutex;
};

} // namespace vesk::test
