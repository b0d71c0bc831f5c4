#pragma once

// The progress window's timer tick without Qt. Every 50 ms the window reads the engine's
// published progress and hands it to ProgressTicker::tick, which says what to show (the window
// caption, the progress bar, the elapsed time), whether to drain the engine's queues, and
// whether this tick ends the run. The window only applies the answer, so the rules of the
// captions, the blinking "Stopping…", the frozen elapsed time and the end of the run on its
// second tick are tested here without a window.

#include "model/Records.h"
#include "settings/JobBuilder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

enum class RunEndKind
{
    Stopped,
    Finished
};

// The end of a run, in the order the window carries it out after draining the queues once more
// and stopping the timer.
struct RunEnd
{
    RunEndKind kind = RunEndKind::Finished;
    // Finished with the different-files list wanted: show `buildingCaption` (and let it paint)
    // before building the list.
    bool buildDiffList = false;
    std::string buildingCaption;
    // The caption once the results are released: "Stopped" or "Finished".
    std::string finalCaption;
    // Finished: the progress bar goes to 100.
    bool progressToFull = false;
    // Stopped: the main window's auto-run box is cleared, so a stopped auto-run keeps the
    // program open.
    bool clearAutoRun = false;
    // Finished in auto-run mode: the main window closes, which ends the program.
    bool closeProgram = false;
};

// What one tick shows and does; a field left empty leaves its control as it is.
struct TickView
{
    std::optional<std::string> caption; // the window caption, raw bytes (UTF-8 but for names)
    std::optional<int> progress;        // the progress bar, 0..100
    std::optional<std::string> elapsed; // "hh:mm:ss"; none while a stop is requested
    bool drainQueues = false;           // take the log lines and identical pairs queued so far
    std::optional<RunEnd> end;          // this tick ends the run (the end drains the queues)
};

// Pairs at or below this size never show a percentage: they are compared in a blink.
inline constexpr uint64_t kPercentMinimumSize = 10000;

class ProgressTicker
{
public:
    // A run begins at `startedAt`: its display settings, and the blink starts over. The phase
    // seen last carries over from the previous run; a run passes through phases 1 to 3 before
    // it ends, so its first tick never ends it. The elapsed time counts from the engine's start
    // time, but never from before `startedAt`: until the worker sets it, the engine still
    // publishes the previous run's (or none), which would show as hours.
    void startRun(const RunDisplaySettings& settings,
                  LocalClock::time_point startedAt = LocalClock::now());
    // What the window shows when a run starts: "Searching files", the bar at 0, "00:00:00".
    TickView startView() const;

    // One tick. `snapshot` is the engine's published progress, or null when there is no
    // engine (the phase counts as 0 and nothing is shown or drained). A run ends on the second
    // tick in a row that reads phase 4 (stopped) or 5 (finished), so that the worker's last
    // queued items are in; that tick drains nothing itself (the end does) and the run is over:
    // later ticks, until the next startRun, show and do nothing.
    TickView tick(const ProgressSnapshot* snapshot, LocalClock::time_point now);

    // The log lines that end a run whose lists reached their limits, in this order: the
    // same-files list at `sameListLimit` rows or more, the different-files list at
    // `diffListLimit` rows or more. A limit of 0 (settings not filled in) gives no line.
    std::vector<std::string> limitLines(size_t sameRows, size_t diffRows) const;

    // The different-files list is shown and built: wanted, and the two sides were searched
    // with options of their own.
    bool diffListWanted() const { return m_settings.showDiffList && !m_settings.sameOptionsRun; }

    bool running() const { return m_running; }
    int32_t previousPhase() const { return m_previousPhase; }
    bool stopBlink() const { return m_stopBlink; }
    const RunDisplaySettings& settings() const { return m_settings; }

private:
    RunEnd endOf(int32_t phase) const;

    RunDisplaySettings m_settings;
    LocalClock::time_point m_startedAt{};
    int32_t m_previousPhase = kPhaseIdle;
    bool m_stopBlink = false;
    bool m_running = false;
};

// The caption while comparing without a stop pending: "Comparing files", with the pair's names
// when either is known, and with the share of the pair compared so far (rounded up, at most
// 100) once some of a pair above kPercentMinimumSize bytes is compared.
std::string comparingCaption(const ProgressSnapshot& snapshot);

// The caption while searching: "Vesk progress  (searching n)", or "Vesk progress" when n is 0.
std::string searchingCaption(int32_t count);

// done × 100 / total (integer division), at most 100; total must not be 0.
int progressPercent(uint64_t done, uint64_t total);

} // namespace vesk
