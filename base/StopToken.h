#pragma once

// One stop request shared by whoever works for a run: the engine requests it (the user stopped
// the run, or cancelled a question), its workers and helpers read it between files and blocks.
// A part that must be stopped on its own (the checksum helpers, when the walk no longer needs
// them) holds a token of its own instead.

#include <atomic>

namespace vesk {

class StopToken
{
public:
    StopToken() = default;
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    void request() { m_requested.store(true, std::memory_order_release); }
    // Clears the request before a run starts.
    void reset() { m_requested.store(false, std::memory_order_release); }
    bool requested() const { return m_requested.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_requested{false};
};

} // namespace vesk
