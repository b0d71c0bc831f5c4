/*
 * Implements the recording host. Each call appends to a public list. Questions draw their answers
 * from the scripted queue through nextAnswer. Scan counts and progress go to the engine first,
 * then to the test's optional callback. Only log and addSamePair take the mutex; the other records
 * are appended without it.
 */
#include "tests/support/FakeHost.h"

#include "engine/CompareEngine.h"

#include <gtest/gtest.h>

namespace vesk::test {

// Pops the front scripted answer. The fallback is returned in two cases: when the script is empty,
// which also sets ranDry, and when the answer holds the other variant kind, which also fails the
// test. A wrong-kind answer is still consumed.
template <typename T> T FakeHost::nextAnswer(T fallback)
{
    if (answers.empty()) {
        ranDry = true;
        return fallback;
    }
    const std::variant<Answer, WhichToDelete> answer = answers.front();
    answers.pop_front();
    if (const T* typed = std::get_if<T>(&answer)) {
        return *typed;
    }
    ADD_FAILURE() << "the scripted answer is not one for this question";
    return fallback;
}

void FakeHost::log(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    lines.push_back(text);
}

void FakeHost::addSamePair(const PairRecord& pair)
{
    std::lock_guard lock(m_mutex);
    pairs.push_back(samePairOf(pair));
}

Answer FakeHost::askYesNoCancel(const std::string& text)
{
    // The text is recorded before the callback runs, so the callback already sees its own question
    // in the list.
    questions.push_back(text);
    if (onQuestion) {
        onQuestion(text);
    }
    return nextAnswer(Answer::Cancel);
}

WhichToDelete FakeHost::askWhichToDelete(const DeleteChoice& choice)
{
    questions.push_back("which:" + choice.keepFolder + choice.keepName + "|" + choice.deleteFolder
                        + choice.deleteName);
    return nextAnswer(WhichToDelete::CancelRun);
}

Answer FakeHost::askDeleteEmptyFolders()
{
    questions.push_back("empty-folders");
    return nextAnswer(Answer::No);
}

Answer FakeHost::askContinueAfterExtractError(const std::string& archivePath,
                                              const std::string& memberPath)
{
    questions.push_back("extract:" + archivePath + "|" + memberPath);
    return nextAnswer(Answer::No);
}

void FakeHost::showError(const std::string& text)
{
    errors.push_back(text);
}

void FakeHost::reportScanCount(int32_t count)
{
    scanCounts.push_back(count);
    if (engine) {
        engine->reportScanCount(count);
    }
    if (onScanCount) {
        onScanCount(count);
    }
}

void FakeHost::publishProgress()
{
    ++publishCount;
    if (engine) {
        engine->publishProgress();
    }
    if (onPublish) {
        onPublish();
    }
}

} // namespace vesk::test
