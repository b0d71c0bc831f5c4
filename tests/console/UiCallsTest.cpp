#include "console/UiCalls.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
} // namespace vesk
