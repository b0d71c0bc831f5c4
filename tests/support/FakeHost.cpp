#include "tests/support/FakeHost.h"

#include "engine/CompareEngine.h"

namespace vesk::test {

int FakeHost::nextAnswer(int fallback)
{
    if (answers.empty()) {
        ranDry = true;
        return fallback;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeHost::Log(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    lines.push_back(text);
}

void FakeHost::AddSamePair(const PairRecord& pair)
{
    std::lock_guard lock(m_mutex);
    pairs.push_back(samePairOf(pair));
}

int FakeHost::AskYesNoCancel(const std::string& text)
{
    questions.push_back(text);
    if (onQuestion) {
        onQuestion(text);
    }
    return nextAnswer(kAnswerCancel);
}

int FakeHost::AskWhichToDelete(const DeleteChoice& choice)
{
    questions.push_back("which:" + choice.KeepFolder + choice.KeepName + "|" + choice.DeleteFolder
                        + choice.DeleteName);
    return nextAnswer(kDeleteCancelRun);
}

int FakeHost::AskDeleteEmptyFolders()
{
    questions.push_back("empty-folders");
    return nextAnswer(kAnswerNo);
}

int FakeHost::AskContinueAfterExtractError(const std::string& archivePath,
                                           const std::string& memberPath)
{
    questions.push_back("extract:" + archivePath + "|" + memberPath);
    return nextAnswer(kAnswerNo);
}

void FakeHost::ShowError(const std::string& text)
{
    errors.push_back(text);
}

void FakeHost::ReportScanCount(int32_t count)
{
    scanCounts.push_back(count);
    if (engine) {
        engine->ReportScanCount(count);
    }
    if (onScanCount) {
        onScanCount(count);
    }
}

void FakeHost::PublishProgress()
{
    ++publishCount;
    if (engine) {
        engine->PublishProgress();
    }
    if (onPublish) {
        onPublish();
    }
}

} // namespace vesk::test
