#pragma once

// The console's stand-in for a window system's blocking call onto the user-interface thread:
// the worker posts a function and waits; the main loop picks it up, runs it and releases the
// worker. One call is in flight at a time (the engine has one worker).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vesk {

class UiCalls
{
public:
    using Clock = std::chrono::steady_clock;

    // Worker side: hands fn to the main loop and returns once the loop has released it with
    // done(), normally after running it. A result fn stores is set to its "no answer" value
    // before posting, so a call released without running it cannot leave an older result.
    void post(const std::function<void()>& fn);

    // Main side: waits until a call is posted, finish() was called or the deadline passed.
    // Returns the posted call, which the caller runs and then releases with done(); nullptr
    // when there is none.
    const std::function<void()>* wait(Clock::time_point deadline);
    void done();

    // Marks that no more calls will come (the worker has ended); wakes the main loop.
    void finish();
    bool finished();

    // Any thread: wakes the main loop's wait early, to drain the queues the worker fills.
    void nudge();
    // Main side: whether a nudge came since the last call (and clears it).
    bool takeNudge();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_pending = nullptr;
    bool m_finished = false;
    bool m_nudged = false;
};

} // namespace vesk
