/*
 * Hands one function at a time from a worker thread to the main loop through one mutex-guarded
 * pointer: post publishes the function's address and blocks, wait returns it, done clears it to
 * release the poster; finish and nudge set flags that also wake wait.
 */
#include "console/UiCalls.h"

#include <utility>

namespace vesk {

void UiCalls::post(const std::function<void()>& fn)
{
    std::unique_lock lock(m_mutex);
    // Waits for any earlier call to be released, so a second poster cannot overwrite the pending
    // pointer.
    m_changed.wait(lock, [this] { return m_pending == nullptr; });
    m_pending = &fn;
    m_changed.notify_all();
    // Returns once done has cleared the pointer, so fn, which lives on the caller's stack, is no
    // longer referenced.
    m_changed.wait(lock, [this, &fn] { return m_pending != &fn; });
}

const std::function<void()>* UiCalls::wait(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // A set nudge flag keeps this wait returning at once until takeNudge clears it.
    m_changed.wait_until(
        lock, deadline, [this] { return m_pending != nullptr || m_finished || m_nudged; });
    return m_pending;
}

void UiCalls::done()
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = nullptr;
    }
    m_changed.notify_all();
}

void UiCalls::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

void UiCalls::nudge()
{
    {
        const std::lock_guard lock(m_mutex);
        m_nudged = true;
    }
    m_changed.notify_all();
}

bool UiCalls::takeNudge()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_nudged, false);
}

bool UiCalls::finished()
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

} // namespace vesk
