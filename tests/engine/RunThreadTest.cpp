/*
 * Checks that a run's questions reach the front end on its own user-interface thread, and that
 * each run gets a fresh host. ScriptedUi keeps a thread waiting on a condition variable for a task
 * pointer. callOnUiThread hands it the caller's function and blocks until that thread has run it
 * and cleared the pointer. Each question handler checks it is on that thread, records what it was
 * asked and returns the next scripted answer.
 */
#include "engine/RunThread.h"

#include "engine/CompareEngine.h"
#include "tests/support/AnswerPrinters.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace vesk {
namespace {

// A front end whose "user-interface thread" is a thread of its own, answering from a script.
class ScriptedUi : public IUserInterface
{
public:
    // The thread starts here, but m_uiThread is the last member, so the mutex, condition variable
    // and flags that loop uses are already built.
    ScriptedUi()
        : m_uiThread([this] { loop(); })
    {}
    // Setting m_quit under the lock before notifying means loop cannot miss the wake-up; a pending
    // task still runs first, since loop checks m_task before m_quit.
    ~ScriptedUi() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_uiThread.join();
    }

    void callOnUiThread(const std::function<void()>& fn) override
    {
        std::unique_lock lock(m_mutex);
        // Only the address of fn is stored: the wait below keeps the caller here until the task is
        // cleared, so the pointer stays valid while the other thread uses it.
        m_task = &fn;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_task == nullptr; });
    }

    Answer
    showMessageBox(const std::string& text, MessageBoxButtons buttons, MessageBoxIcon) override
    {
        EXPECT_EQ(std::this_thread::get_id(), m_uiThread.get_id());
        boxes.push_back(text);
        buttonsSeen.push_back(buttons);
        return next(Answer::Cancel);
    }
    WhichToDelete showDeleteDialog(const DeleteChoice& choice) override
    {
        EXPECT_EQ(std::this_thread::get_id(), m_uiThread.get_id());
        dialogs.push_back(choice);
        return next(WhichToDelete::CancelRun);
    }

    std::deque<std::variant<Answer, WhichToDelete>> answers;
    std::vector<std::string> boxes;
    std::vector<MessageBoxButtons> buttonsSeen;
    std::vector<DeleteChoice> dialogs;

private:
    // Takes the front scripted answer, or fallback (Cancel or CancelRun) when none is left; an
    // answer of the wrong type is still consumed, fails the test and yields fallback.
    template <typename T> T next(T fallback)
    {
        if (answers.empty()) {
            return fallback;
        }
        const std::variant<Answer, WhichToDelete> answer = answers.front();
        answers.pop_front();
        const T* typed = std::get_if<T>(&answer);
        EXPECT_NE(typed, nullptr) << "the scripted answer is not one for this question";
        return typed ? *typed : fallback;
    }
    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_cv.wait(lock, [this] { return m_quit || m_task != nullptr; });
            if (m_task) {
                (*m_task)();
                m_task = nullptr;
                m_cv.notify_all();
            } else if (m_quit) {
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    const std::function<void()>* m_task = nullptr;
    bool m_quit = false;
    std::thread m_uiThread;
};

TEST(RunThreadTest, QuestionsAreAnsweredOnTheUserInterfaceThread)
{
    setCurrentLanguage(Language::English);
    CompareEngine engine;
    ScriptedUi ui;
    // Consumed in order by the four questions below: three message boxes and one delete dialog,
    // hence three entries in boxes and one in dialogs.
    ui.answers = {Answer::No, WhichToDelete::DeleteCopy, Answer::Yes, Answer::Yes};
    test::TempTree tree;
    engine.job().sourceFolders = {tree.dir("s")};
    engine.job().destFolders = {tree.dir("d")};
    engine.prepareStart();
    auto worker = std::make_unique<RunThread>(engine, ui);
    // The run has ended before its host is asked the questions directly.
    worker->wait();

    IVeskHost& host = worker->host();
    EXPECT_EQ(host.askYesNoCancel("Delete?"), Answer::No);
    DeleteChoice choice;
    choice.keepName = "k";
    choice.deleteName = "d";
    EXPECT_EQ(host.askWhichToDelete(choice), WhichToDelete::DeleteCopy);
    EXPECT_EQ(host.askDeleteEmptyFolders(), Answer::Yes);
    EXPECT_EQ(host.askContinueAfterExtractError("/a.zip", "m.txt"), Answer::Yes);

    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0], "Delete?");
    EXPECT_EQ(ui.buttonsSeen[0], MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(ui.boxes[1], "Delete empty folders in the destination?");
    EXPECT_EQ(ui.buttonsSeen[1], MessageBoxButtons::YesNo);
    EXPECT_EQ(ui.boxes[2], "Failed to extract \"m.txt\" from archive \"/a.zip\".\nContinue?");
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].deleteName, "d");

    // The log lines of the run went into the engine's queue.
    EXPECT_FALSE(engine.logQueue().takeAll().empty());
    waitAndFreeWorker(worker, engine);
}

TEST(RunThreadTest, SecondRunGetsAFreshHostAndTheFirstIsFreed)
{
    setCurrentLanguage(Language::English);
    CompareEngine engine;
    ScriptedUi ui;
    test::TempTree tree;
    tree.file("s/a", "x");
    engine.job().sourceFolders = {tree.dir("s")};
    engine.job().destFolders = {tree.dir("s")};

    std::unique_ptr<RunThread> worker;
    for (int run = 0; run < 2; ++run) {
        // On the first pass worker is still null, and the engine is expected to have no host.
        waitAndFreeWorker(worker, engine);
        EXPECT_EQ(engine.host(), nullptr);
        ASSERT_TRUE(engine.allocateCompareBuffer(CompareEngine::kCompareBufferSize));
        engine.prepareStart();
        worker = std::make_unique<RunThread>(engine, ui);
        worker->wait();
        // Each RunThread installs its own host in both the engine and its worker, in place of the
        // freed one.
        EXPECT_EQ(engine.host(), &worker->host());
        EXPECT_EQ(engine.worker().host(), &worker->host());
        EXPECT_EQ(engine.phase(), kPhaseFinished);
        EXPECT_EQ(engine.sourceList().total(), 1);
    }
    waitAndFreeWorker(worker, engine);
    EXPECT_EQ(worker, nullptr);
    EXPECT_EQ(engine.host(), nullptr);
}

} // namespace
} // namespace vesk
