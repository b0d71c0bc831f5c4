#include "console/UiCalls.h"

#include "engine/CompareEngine.h"
#include "engine/RunThread.h"
#include "tests/support/AnswerPrinters.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vesk {
namespace {

// A worker posts calls one after another; the main loop runs each on its own thread, and the
// worker goes on only once its call has run.
TEST(UiCallsTest, PostedCallsRunOnTheMainLoopWhileTheWorkerWaits)
{
    UiCalls calls;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> returned{0};
    std::vector<int> seenByWorker;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            int answer = -1;
            calls.post([&, i] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                EXPECT_EQ(returned.load(), i); // the worker is still waiting
                answer = i * 10;
            });
            seenByWorker.push_back(answer);
            ++returned;
        }
        calls.finish();
    });
    int ran = 0;
    while (!calls.finished()) {
        if (const std::function<void()>* call =
                calls.wait(UiCalls::Clock::now() + std::chrono::seconds(60))) {
            (*call)();
            ++ran;
            calls.done();
        }
    }
    worker.join();
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(seenByWorker, (std::vector<int>{0, 10, 20}));
}

TEST(UiCallsTest, WaitEndsAtTheDeadlineOrWhenFinished)
{
    UiCalls calls;
    EXPECT_EQ(calls.wait(UiCalls::Clock::now()), nullptr);
    EXPECT_FALSE(calls.finished());
    std::thread worker([&] { calls.finish(); });
    while (!calls.finished()) {
        EXPECT_EQ(calls.wait(UiCalls::Clock::now() + std::chrono::seconds(60)), nullptr);
    }
    worker.join();
}

// A front end whose boxes are answered over UiCalls: every box says Yes, the delete dialog
// picks the kept copy.
class AnsweringUi : public IUserInterface
{
public:
    explicit AnsweringUi(UiCalls& calls)
        : m_calls(calls)
    {}
    void callOnUiThread(const std::function<void()>& fn) override { m_calls.post(fn); }
    Answer showMessageBox(const std::string&, MessageBoxButtons, MessageBoxIcon) override
    {
        return Answer::Yes;
    }
    WhichToDelete showDeleteDialog(const DeleteChoice&) override { return WhichToDelete::KeepCopy; }

private:
    UiCalls& m_calls;
};

// Each question is asked twice: the main loop runs the first call and releases the second
// without running it, as a toolkit may drop a call. The second must answer Cancel, not the
// first one's answer left behind.
TEST(UiCallsTest, AQuestionWhoseCallNeverRunsIsAnsweredCancel)
{
    CompareEngine engine;
    test::TempTree tree;
    engine.job().sourceFolders = {tree.dir("s")};
    engine.job().destFolders = {tree.dir("d")};
    engine.prepareStart();
    UiCalls calls;
    AnsweringUi ui(calls);
    auto run = std::make_unique<RunThread>(engine, ui);
    // The run over two empty folders asks nothing; afterwards its host is asked directly.
    run->wait();
    IVeskHost& host = run->host();

    struct Asked
    {
        Answer first = Answer::Ok;
        Answer dropped = Answer::Ok;
    };
    std::vector<Asked> answers(3);
    WhichToDelete firstChoice = WhichToDelete::Neither;
    WhichToDelete droppedChoice = WhichToDelete::Neither;
    std::thread worker([&] {
        const std::function<Answer()> questions[] = {
            [&] { return host.askYesNoCancel("Delete?"); },
            [&] { return host.askDeleteEmptyFolders(); },
            [&] { return host.askContinueAfterExtractError("/a.zip", "m.txt"); },
        };
        for (size_t i = 0; i < answers.size(); ++i) {
            answers[i].first = questions[i]();
            answers[i].dropped = questions[i]();
        }
        firstChoice = host.askWhichToDelete(DeleteChoice{});
        droppedChoice = host.askWhichToDelete(DeleteChoice{});
        calls.finish();
    });
    int posted = 0;
    while (!calls.finished()) {
        if (const std::function<void()>* call =
                calls.wait(UiCalls::Clock::now() + std::chrono::seconds(60))) {
            if (posted++ % 2 == 0) {
                (*call)();
            }
            calls.done();
        }
    }
    worker.join();

    EXPECT_EQ(posted, 8);
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].first, Answer::Yes) << "question " << i;
        EXPECT_EQ(answers[i].dropped, Answer::Cancel) << "question " << i;
    }
    EXPECT_EQ(firstChoice, WhichToDelete::KeepCopy);
    EXPECT_EQ(droppedChoice, WhichToDelete::CancelRun);
    waitAndFreeWorker(run, engine);
}

} // namespace
} // namespace vesk
