/*
 * Tests ProgressTicker, which turns a ProgressSnapshot from the worker into a TickView of optional
 * caption, progress, elapsed time, queue draining and run end. A test calls startRun with display
 * settings and a start time, then calls tick once per timer tick with a snapshot, or null when
 * there is no engine. The ticker remembers the previous phase, so a run ends only on the second
 * consecutive tick that sees the same end phase. The caption and percent helpers, and the limit
 * messages, are checked on their own.
 */
#include "ui/model/ProgressTick.h"

#include "text/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace vesk {
namespace {

using std::chrono::seconds;

// A start time far from the clock's zero point, so a zero start time in a snapshot can be told
// apart from a real one.
const LocalClock::time_point kStart = LocalClock::time_point{} + std::chrono::hours(24 * 365 * 50);

// A snapshot in the given phase whose start time is the run's start.
ProgressSnapshot snapshotIn(int32_t phase)
{
    ProgressSnapshot snapshot;
    snapshot.phase = phase;
    snapshot.startTime = kStart;
    return snapshot;
}

class ProgressTickTest : public ::testing::Test
{
protected:
    // Runs in English so captions can be compared as text. The list limits set here are used by
    // LimitMessagesComeLast.
    void SetUp() override
    {
        m_language = currentLanguage();
        setCurrentLanguage(Language::English);
        settings.sameListLimit = 5000;
        settings.diffListLimit = 1000;
    }
    void TearDown() override { setCurrentLanguage(m_language); }

    // A run that has reached `phase` through the phases before it.
    void runTo(int32_t phase)
    {
        ticker.startRun(settings, kStart);
        // Restarts the run and ticks once in each earlier phase, never past kPhaseComparing. The
        // ticker's previous phase is thereby the one just before `phase`.
        for (int32_t p = kPhaseScanningSource; p < phase && p <= kPhaseComparing; ++p) {
            const ProgressSnapshot s = snapshotIn(p);
            ticker.tick(&s, kStart);
        }
    }

    RunDisplaySettings settings;
    ProgressTicker ticker;

private:
    Language m_language = Language::Japanese;
};

TEST_F(ProgressTickTest, StartShowsSearchingAtZero)
{
    ticker.startRun(settings, kStart);
    const TickView view = ticker.startView();
    EXPECT_EQ(view.caption, "Searching files");
    EXPECT_EQ(view.progress, 0);
    EXPECT_EQ(view.elapsed, "00:00:00");
}

TEST_F(ProgressTickTest, ScanningCaptionCountsTheSideBeingSearched)
{
    ticker.startRun(settings, kStart);
    ProgressSnapshot s = snapshotIn(kPhaseScanningSource);
    // A count of 0 adds no "(searching n)" suffix. After that, the count shown belongs to the side
    // of the current phase: source in the source scan, destination in the destination scan.
    EXPECT_EQ(ticker.tick(&s, kStart).caption, "Vesk progress");
    s.sourceCount = 7;
    s.destCount = 99;
    EXPECT_EQ(ticker.tick(&s, kStart).caption, "Vesk progress  (searching 7)");
    s.phase = kPhaseScanningDestination;
    // 3725 seconds after the start are 1 hour, 2 minutes and 5 seconds.
    const TickView view = ticker.tick(&s, kStart + seconds(3725));
    EXPECT_EQ(view.caption, "Vesk progress  (searching 99)");
    EXPECT_EQ(view.elapsed, "01:02:05");
    EXPECT_TRUE(view.drainQueues);
    // Scanning shows no progress value and ends nothing, but still asks for the queues to be
    // drained.
    EXPECT_FALSE(view.progress);
    EXPECT_FALSE(view.end);
}

struct CompareCase
{
    const char* what;
    const char* source;
    const char* dest;
    uint64_t size;
    uint64_t compared;
    const char* caption;
};

TEST_F(ProgressTickTest, ComparingCaption)
{
    // A share is shown only when the file size exceeds 10000 bytes, and it is rounded up. For
    // example, 10000 of 30000 is 33.3 percent and shows 34, and 1 of 10001 shows 1. The share is
    // capped at 100, and the maximum uint64 values still give 50.
    const CompareCase cases[] = {
        {"no names yet", "", "", 20000, 100, "Comparing files"},
        {"names, nothing compared", "a", "b", 20000, 0, "Comparing files (\"a\" and \"b\")"},
        {"one name is enough", "", "b", 20000, 0, "Comparing files (\"\" and \"b\")"},
        {"10000 bytes never show a share",
         "a",
         "b",
         10000,
         9999,
         "Comparing files (\"a\" and \"b\")"},
        {"10001 bytes with 1 compared",
         "a",
         "b",
         10001,
         1,
         "Comparing files ([1%]-\"a\" and \"b\")"},
        {"the share is rounded up",
         "a",
         "b",
         30000,
         10000,
         "Comparing files ([34%]-\"a\" and \"b\")"},
        {"just short of the end is 100",
         "a",
         "b",
         20000,
         19999,
         "Comparing files ([100%]-\"a\" and \"b\")"},
        {"more than the size is capped",
         "a",
         "b",
         20000,
         50000,
         "Comparing files ([100%]-\"a\" and \"b\")"},
        {"sizes beyond 10^17 do not overflow",
         "a",
         "b",
         std::numeric_limits<uint64_t>::max(),
         std::numeric_limits<uint64_t>::max() / 2,
         "Comparing files ([50%]-\"a\" and \"b\")"},
        {"%2 inside a name stays", "%2", "x", 0, 0, "Comparing files (\"%2\" and \"x\")"},
    };
    // comparingCaption reads only the snapshot, so no run needs to be started for these cases.
    for (const CompareCase& c : cases) {
        ProgressSnapshot s = snapshotIn(kPhaseComparing);
        s.sourceName = c.source;
        s.destName = c.dest;
        s.currentSize = c.size;
        s.bytesCompared = c.compared;
        EXPECT_EQ(comparingCaption(s), c.caption) << c.what;
    }
}

TEST_F(ProgressTickTest, ProgressBarFollowsTheComparisons)
{
    runTo(kPhaseComparing);
    ProgressSnapshot s = snapshotIn(kPhaseComparing);
    // With no comparison total, the progress bar value is left unset.
    EXPECT_FALSE(ticker.tick(&s, kStart).progress) << "no comparisons counted yet";
    s.comparisonsDone = 1;
    s.comparisonsTotal = 3;
    // Unlike the caption's share, the bar rounds down: 1 of 3 gives 33.
    EXPECT_EQ(ticker.tick(&s, kStart).progress, 33);
    s.comparisonsDone = 3;
    EXPECT_EQ(ticker.tick(&s, kStart).progress, 100);
    EXPECT_EQ(progressPercent(uint64_t{1} << 63, std::numeric_limits<uint64_t>::max()), 50);
}

// Elapsed time is counted from the snapshot's start time only when that time is not before the
// run's start. An earlier time, or a zero time, falls back to the run's start.
TEST_F(ProgressTickTest, ElapsedTimeNeverCountsFromAnEarlierRun)
{
    // Start publishes phase 1 before the worker sets the run's start time.
    ticker.startRun(settings, kStart);
    ProgressSnapshot s = snapshotIn(kPhaseScanningSource);
    s.startTime = kStart - std::chrono::hours(5);
    EXPECT_EQ(ticker.tick(&s, kStart + seconds(2)).elapsed, "00:00:02");
    s.startTime = LocalClock::time_point{};
    EXPECT_EQ(ticker.tick(&s, kStart + seconds(2)).elapsed, "00:00:02");
    s.startTime = kStart + seconds(1);
    // 90002 minus 1 gives 90001 seconds, which is 25 hours, 0 minutes and 1 second. The hours wrap
    // past 24, so the display shows 01:00:01.
    EXPECT_EQ(ticker.tick(&s, kStart + seconds(90002)).elapsed, "01:00:01") << "a day wraps";
}

TEST_F(ProgressTickTest, StopBlinksTheCaptionAndFreezesTheElapsedTime)
{
    runTo(kPhaseComparing);
    ProgressSnapshot s = snapshotIn(kPhaseComparing);
    s.comparisonsDone = 1;
    s.comparisonsTotal = 2;
    EXPECT_EQ(ticker.tick(&s, kStart + seconds(10)).elapsed, "00:00:10");

    s.stopRequested = true;
    // While a stop is requested during comparing, the caption alternates between "Stopping…" and
    // empty on each tick.
    const char* const blink[] = {"Stopping…", "", "Stopping…", ""};
    for (int i = 0; i < 4; ++i) {
        const TickView view = ticker.tick(&s, kStart + seconds(11 + i));
        EXPECT_EQ(view.caption, blink[i]) << "tick " << i;
        // The elapsed time is left unset while stopping, yet the queues are still drained and
        // progress keeps its last value of 50.
        EXPECT_FALSE(view.elapsed) << "tick " << i;
        EXPECT_TRUE(view.drainQueues);
        EXPECT_EQ(view.progress, 50);
    }

    // A stop during a scan freezes the time too, with the search caption as before.
    runTo(kPhaseScanningSource);
    ProgressSnapshot scan = snapshotIn(kPhaseScanningSource);
    scan.stopRequested = true;
    scan.sourceCount = 4;
    const TickView view = ticker.tick(&scan, kStart + seconds(5));
    EXPECT_EQ(view.caption, "Vesk progress  (searching 4)");
    EXPECT_FALSE(view.elapsed);
}

TEST_F(ProgressTickTest, TheRunEndsOnTheSecondTickThatSeesItEnded)
{
    runTo(kPhaseComparing);
    const ProgressSnapshot finished = snapshotIn(kPhaseFinished);

    // The first tick that sees the finished phase only drains and updates the time, with no
    // caption and no end yet.
    TickView view = ticker.tick(&finished, kStart + seconds(2));
    EXPECT_FALSE(view.end);
    EXPECT_TRUE(view.drainQueues);
    EXPECT_EQ(view.elapsed, "00:00:02");
    EXPECT_FALSE(view.caption);

    // The second tick with the same phase ends the run. It does not ask for draining here, and the
    // ticker stops running.
    view = ticker.tick(&finished, kStart + seconds(3));
    ASSERT_TRUE(view.end);
    EXPECT_EQ(view.end->kind, RunEndKind::Finished);
    EXPECT_FALSE(view.drainQueues) << "the end drains once more itself";
    EXPECT_EQ(view.elapsed, "00:00:03");
    EXPECT_FALSE(ticker.running());

    // The timer is off: a stray tick neither ends the run again nor drains.
    view = ticker.tick(&finished, kStart + seconds(4));
    // After the end, further ticks produce no end, no draining and no time.
    EXPECT_FALSE(view.end);
    EXPECT_FALSE(view.drainQueues);
    EXPECT_FALSE(view.elapsed);
}

TEST_F(ProgressTickTest, AChangeOfPhaseOrAMissingEngineStartsTheCountAgain)
{
    runTo(kPhaseComparing);
    const ProgressSnapshot stopped = snapshotIn(kPhaseStopped);
    const ProgressSnapshot finished = snapshotIn(kPhaseFinished);
    // A stopped phase followed by a finished phase is two different phases, so neither tick ends
    // the run.
    EXPECT_FALSE(ticker.tick(&stopped, kStart).end);
    EXPECT_FALSE(ticker.tick(&finished, kStart).end) << "phase 4 then 5 are not the same end";

    // A null snapshot yields an empty view and resets the previous phase to idle. The finished
    // phase must then be seen twice again before the run ends.
    const TickView none = ticker.tick(nullptr, kStart);
    EXPECT_FALSE(none.caption);
    EXPECT_FALSE(none.elapsed);
    EXPECT_FALSE(none.drainQueues);
    EXPECT_EQ(ticker.previousPhase(), kPhaseIdle);
    EXPECT_FALSE(ticker.tick(&finished, kStart).end);
    EXPECT_TRUE(ticker.tick(&finished, kStart).end);
}

struct EndCase
{
    const char* what;
    int32_t phase;
    bool showDiffList;
    bool sameOptionsRun;
    bool autoRun;
    // Holds, in aggregate order: kind, build the different-files list, building caption, final
    // caption, fill the progress bar, clearAutoRun, closeProgram.
    RunEnd expected;
};

TEST_F(ProgressTickTest, WhatTheEndDoes)
{
    const std::string building = "Building different-files list";
    // A stop fills nothing and builds no list, but expects clearAutoRun to be set. A finished run
    // fills the bar. It builds the list only when it is wanted and the run did not use the same
    // options for both sides. It closes the program only in auto-run mode without the list.
    const EndCase cases[] = {
        {"stopped: no list, auto-run stays",
         kPhaseStopped,
         true,
         false,
         true,
         {RunEndKind::Stopped, false, "", "Stopped", false, true, false}},
        {"finished with the list wanted",
         kPhaseFinished,
         true,
         false,
         false,
         {RunEndKind::Finished, true, building, "Finished", true, false, false}},
        {"finished, list not wanted, auto-run ends the program",
         kPhaseFinished,
         false,
         false,
         true,
         {RunEndKind::Finished, false, "", "Finished", true, false, true}},
        {"same options for both sides build no list",
         kPhaseFinished,
         true,
         true,
         false,
         {RunEndKind::Finished, false, "", "Finished", true, false, false}},
    };
    for (const EndCase& c : cases) {
        settings.showDiffList = c.showDiffList;
        settings.sameOptionsRun = c.sameOptionsRun;
        settings.autoRunMode = c.autoRun;
        // Each case restarts the run so the previous case's ending phase does not count toward
        // this one.
        runTo(kPhaseComparing);
        const ProgressSnapshot s = snapshotIn(c.phase);
        // The first tick only records the end phase; the second one returns the end.
        ticker.tick(&s, kStart);
        const TickView view = ticker.tick(&s, kStart);
        ASSERT_TRUE(view.end) << c.what;
        const RunEnd& end = *view.end;
        EXPECT_EQ(end.kind, c.expected.kind) << c.what;
        EXPECT_EQ(end.buildDiffList, c.expected.buildDiffList) << c.what;
        EXPECT_EQ(end.buildingCaption, c.expected.buildingCaption) << c.what;
        EXPECT_EQ(end.finalCaption, c.expected.finalCaption) << c.what;
        EXPECT_EQ(end.progressToFull, c.expected.progressToFull) << c.what;
        EXPECT_EQ(end.clearAutoRun, c.expected.clearAutoRun) << c.what;
        EXPECT_EQ(end.closeProgram, c.expected.closeProgram) << c.what;
    }
}

// Uses the limits 5000 and 1000 from SetUp.
TEST_F(ProgressTickTest, LimitMessagesComeLast)
{
    ticker.startRun(settings, kStart);
    // A message appears only once a count reaches its limit. The same-files line always comes
    // before the different-files line.
    EXPECT_TRUE(ticker.limitLines(4999, 999).empty());
    const std::string sameLine =
        "The same-files list reached the display limit (5000). Some matches may be hidden.";
    EXPECT_EQ(ticker.limitLines(5000, 0), std::vector<std::string>{sameLine});
    EXPECT_EQ(ticker.limitLines(5000, 1000),
              (std::vector<std::string>{sameLine,
                                        "The different-files list reached the display limit "
                                        "(1000). Some files may be hidden."}));

    // With default settings the limits are left unset, so no message appears even for counts of
    // zero.
    ticker.startRun(RunDisplaySettings{});
    EXPECT_TRUE(ticker.limitLines(0, 0).empty()) << "limits not filled in";
}

} // namespace
} // namespace vesk
