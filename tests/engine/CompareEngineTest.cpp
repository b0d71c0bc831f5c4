/*
 * Tests for CompareEngine that run whole jobs through test::runJob, with a FakeHost that records
 * log lines, questions, pairs and scan counts, over folders built by TempTree. They check the log
 * layout and its language, stopping during a scan, the single scan used when sameOptions is set,
 * release of folder handles, how comparisons are counted, progress snapshots, releasing results
 * and the finish sound. Each test gets a new tree, engine and host from the fixture. The last test
 * checks the tone WAV that makeToneWav builds.
 */
#include "engine/CompareEngine.h"

#include "platform/SoundPlayer.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

// Raw string, so the backslashes reach std::regex unchanged: four digits, then slash-separated
// two-digit groups, a space and a colon-separated time.
const std::string kTime = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})";

class CompareEngineTest : public ::testing::Test
{
protected:
    // Runs before every test, so a test that switches the language (ClosingLinesFollowTheLanguage)
    // does not leave it switched for the tests after it.
    void SetUp() override { setCurrentLanguage(Language::English); }

    // Runs the engine's job on this thread with the recording host.
    void run() { test::runJob(engine, host); }

    // Checks the log line by line; an entry "~regex" is matched as a regular expression.
    void expectLog(const std::vector<std::string>& expected)
    {
        // ASSERT rather than EXPECT, so the loop below never reads past the end of host.lines; on
        // a mismatch the whole log is printed.
        ASSERT_EQ(host.lines.size(), expected.size()) << ::testing::PrintToString(host.lines);
        for (size_t i = 0; i < expected.size(); ++i) {
            // The empty check guards expected[i][0]. The '~' is dropped by substr(1), and
            // regex_match must match the whole line, not part of it.
            if (!expected[i].empty() && expected[i][0] == '~') {
                EXPECT_TRUE(std::regex_match(host.lines[i], std::regex(expected[i].substr(1))))
                    << "line " << i << ": " << host.lines[i];
            } else {
                EXPECT_EQ(host.lines[i], expected[i]) << "line " << i;
            }
        }
    }

    // Members are destroyed in reverse order, so host and engine go before tree removes the
    // folders.
    TempTree tree;
    CompareEngine engine;
    FakeHost host;
};

TEST_F(CompareEngineTest, EmptyRunLogsHeaderCountsAndClosingLine)
{
    const std::string src = tree.dir("src");
    const std::string dst = tree.dir("dst");
    engine.job().sourceFolders = {src};
    engine.job().destFolders = {dst};

    run();

    // With nothing to compare, no pair lines appear between the counts and the closing lines, and
    // the run is expected to take less than a second.
    expectLog({"~Started \\(" + kTime + "\\)",
               "[Source folders]",
               src,
               "[Destination folders]",
               dst,
               "Starting search.",
               "Found 0 source files.",
               "Found 0 destination files.",
               "~Finished \\(" + kTime + "\\)",
               "Elapsed time: 00:00:00"});
    EXPECT_EQ(engine.phase(), kPhaseFinished);
    EXPECT_EQ(engine.readProgress().phase, kPhaseFinished);
    EXPECT_EQ(engine.comparisonsTotal(), 0u);
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(CompareEngineTest, ClosingLinesFollowTheLanguage)
{
    // Set after SetUp, so it overrides English for this run only.
    setCurrentLanguage(Language::Japanese);
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("dst")};

    run();

    // Guards the size() - 2 below from wrapping around on a short log.
    ASSERT_GE(host.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(host.lines[0], std::regex("処理開始（" + kTime + "）")));
    EXPECT_TRUE(std::regex_match(host.lines[host.lines.size() - 2],
                                 std::regex("処理終了（" + kTime + "）")));
    EXPECT_EQ(host.lines.back(), "処理時間は00:00:00です");
}

TEST_F(CompareEngineTest, StopDuringSourceScanSkipsDestinationAndEndsStopped)
{
    tree.file("src/a", "1").file("src/b", "22").file("src/c", "333").file("dst/d", "1");
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("dst")};
    engine.job().deleteEmptyFolders = true;
    // Called with each running count of the scan. Stopping at count 1 requests the stop while the
    // first source entry is being handled.
    host.onScanCount = [this](int32_t count) {
        if (count == 1) {
            engine.requestStop();
        }
    };

    run();

    // No "Found" lines: the log goes straight from the start of the search to "Stopped". The
    // elapsed time is matched loosely because a stopped run may take longer.
    expectLog({"~Started \\(" + kTime + "\\)",
               "[Source folders]",
               tree.dir("src"),
               "[Destination folders]",
               tree.dir("dst"),
               "Starting search.",
               "~Stopped \\(" + kTime + "\\)",
               "~Elapsed time: \\d\\d:\\d\\d:\\d\\d"});
    EXPECT_EQ(engine.phase(), kPhaseStopped);
    // The stop flag stays set in the snapshot after the run has ended.
    EXPECT_TRUE(engine.readProgress().stopRequested);
    EXPECT_EQ(engine.sourceList().total(), 1); // the scan ends after the entry being handled
    EXPECT_EQ(engine.destList().total(), 0);
    EXPECT_TRUE(host.questions.empty()); // no empty-folder question after a stop
}

TEST_F(CompareEngineTest, SameOptionsPairsTheSourceListWithoutASecondScan)
{
    tree.file("src/a", "xx").file("src/b", "yy").file("src/c", "zzz");
    engine.job().sameOptions = true;
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("src")};

    run();

    // Log indices 0 to 5 are Started, [Source folders], the folder, [Destination folders], the
    // folder and "Starting search.", so the counts land at 6 and 7.
    EXPECT_EQ(host.lines[6], "Found 3 source files.");
    EXPECT_EQ(host.lines[7], "Found 3 destination files.");
    // One scan only: the running counts come from the source scan.
    EXPECT_EQ(host.scanCounts, (std::vector<int32_t>{1, 2, 3}));
    // destCount is filled in from the source count, because no destination scan reported any
    // count.
    EXPECT_EQ(engine.readProgress().destCount, 3);
    // Groups 2 {a, b} and 3 {c}: each pair of equal size in the product counts.
    EXPECT_EQ(engine.comparisonsTotal(), 2u * 2u + 1u);
    // The file alone in its size is not paired with itself, yet its comparison counts as done.
    EXPECT_EQ(engine.comparisonsDone(), engine.comparisonsTotal());

    // The destination side is the source list: no second copy of it is left behind.
    EXPECT_LE(engine.destList().total(), 2);
}

// The number of descriptors the process has open.
size_t openDescriptors()
{
    // Linux only. The iterator's own descriptor is counted both before and after the run, so it
    // cancels out in the comparison.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(CompareEngineTest, FoldersAreKeptOpenForTheRunOnly)
{
    // Size 4 holds src/x/a, src/x/y/b and src/c ("diff") against dst/x/a. Only a and b match it,
    // which gives the 2 pairs checked below. dst/z/d has 5 bytes and pairs with nothing.
    tree.file("src/x/a", "same").file("src/x/y/b", "same").file("src/c", "diff");
    tree.file("dst/x/a", "same").file("dst/z/d", "other");
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("dst")};
    // Subfolders on both sides, so x, x/y and z are scanned and opened.
    engine.job().includeSubfolders = {true, true};
    size_t keptAfterScans = 0;
    host.onScanCount = [&](int32_t count) {
        // By count 2 of the destination scan both destination files have been found. The handles
        // are sampled during the run because they are all closed afterwards.
        if (engine.phase() == kPhaseScanningDestination && count == 2) {
            keptAfterScans = engine.worker().folderHandles().folderCount();
        }
    };
    // Taken before the run, so only descriptors opened by the run could make the final count
    // differ.
    const size_t before = openDescriptors();

    run();

    // Both trees' folders: src, src/x, src/x/y, dst, dst/x, dst/z.
    EXPECT_EQ(keptAfterScans, 6u);
    EXPECT_EQ(host.pairs.size(), 2u);
    // Nothing stays open once the run is over (a disk of the run could not be unmounted).
    EXPECT_EQ(engine.worker().folderHandles().folderCount(), 0u);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(CompareEngineTest, CountComparisonsMultipliesGroupsOfEqualSize)
{
    struct Case
    {
        std::vector<uint64_t> source;
        std::vector<uint64_t> dest;
        uint64_t expected;
    };
    // Worked cases: no source gives 0; no shared size gives 0; size 5 gives 2×1 and size 7 gives
    // 1×2, with 9 unmatched, for 4 in all; 2^63 gives 1×2 = 2, showing that very large sizes still
    // group correctly.
    const Case cases[] = {
        {{}, {1, 2}, 0},
        {{1, 2, 3}, {4, 5}, 0},
        {{5, 5, 7}, {5, 7, 7, 9}, 2 * 1 + 1 * 2},
        {{1ull << 63, 3}, {1ull << 63, 1ull << 63}, 2},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so the lists start empty. Entries are added directly, with
        // no scan.
        CompareEngine e;
        for (uint64_t size : c.source) {
            FileEntry entry;
            entry.path = "/s";
            e.sourceList().add(size, std::move(entry));
        }
        for (uint64_t size : c.dest) {
            FileEntry entry;
            entry.path = "/d";
            e.destList().add(size, std::move(entry));
        }
        e.countComparisons();
        EXPECT_EQ(e.comparisonsTotal(), c.expected);
    }
}

TEST_F(CompareEngineTest, StopRequestActsOnlyWhileRunning)
{
    // Before prepareStart the engine is not running, so the request changes neither the engine
    // flag nor the worker's token.
    engine.requestStop();
    EXPECT_FALSE(engine.stopRequested());
    EXPECT_FALSE(engine.worker().stopToken().requested());

    engine.prepareStart(); // phase 1, as Start sets it before the worker exists
    engine.requestStop();
    EXPECT_TRUE(engine.stopRequested());
    EXPECT_TRUE(engine.worker().stopToken().requested());
    EXPECT_TRUE(engine.readProgress().stopRequested);
}

TEST_F(CompareEngineTest, ScanCountsArePublishedForTheSideBeingScanned)
{
    // reportScanCount writes sourceCount in the phase set by prepareStart and destCount once the
    // phase is the destination scan.
    engine.prepareStart();
    engine.reportScanCount(7);
    EXPECT_EQ(engine.readProgress().sourceCount, 7);
    engine.setPhase(kPhaseScanningDestination);
    engine.reportScanCount(4);
    const ProgressSnapshot snapshot = engine.readProgress();
    EXPECT_EQ(snapshot.destCount, 4);
    EXPECT_EQ(snapshot.phase, kPhaseScanningDestination);
}

TEST_F(CompareEngineTest, ReleaseResultsEmptiesBothLists)
{
    // One 1-byte file on each side: one group of 1×1, so exactly one comparison.
    tree.file("src/a", "x").file("dst/b", "x");
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("dst")};
    run();
    EXPECT_EQ(engine.sourceList().total(), 1);
    EXPECT_EQ(engine.destList().total(), 1);
    EXPECT_EQ(engine.comparisonsTotal(), 1u);

    engine.releaseResults();
    EXPECT_EQ(engine.sourceList().total(), 0);
    EXPECT_EQ(engine.destList().total(), 0);
    EXPECT_TRUE(engine.readProgress().sourceName.empty());
}

// Records each call as text instead of making a sound, so the test can compare exactly what would
// have been played.
class RecordingPlayer : public ISoundPlayer
{
public:
    void beep(int frequencyHz, int durationMs) override
    {
        calls.push_back("beep " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    }
    void playFileAsync(const std::string& path) override { calls.push_back("play " + path); }
    std::vector<std::string> calls;
};

TEST_F(CompareEngineTest, FinishSoundPlaysAfterFinishedAndStoppedRuns)
{
    // "beep" is matched regardless of case and gives a 1000 Hz tone of 1000 ms. Any other value,
    // including the empty string, is passed on as a file path.
    const std::pair<std::string, std::string> cases[] = {
        {"beep", "beep 1000 1000"},
        {"BeEp", "beep 1000 1000"},
        {"/sounds/done.wav", "play /sounds/done.wav"},
        {"", "play "}};
    engine.job().sourceFolders = {tree.dir("src")};
    engine.job().destFolders = {tree.dir("dst")};
    for (const auto& [sound, expected] : cases) {
        RecordingPlayer player;
        engine.setSoundPlayer(&player);
        engine.job().finishSound = sound;
        run();
        EXPECT_EQ(player.calls, std::vector<std::string>{expected});
    }

    // A run stopped during the scan plays it too.
    RecordingPlayer player;
    engine.setSoundPlayer(&player);
    engine.job().finishSound = "beep";
    // Without a file the scan would report no count, and the callback below would never stop the
    // run.
    tree.file("src/a", "x");
    host.onScanCount = [this](int32_t) { engine.requestStop(); };
    run();
    EXPECT_EQ(engine.phase(), kPhaseStopped);
    EXPECT_EQ(player.calls, std::vector<std::string>{"beep 1000 1000"});
}

TEST(SoundPlayerTest, ToneIsAPcmWaveOfTheRequestedLength)
{
    // 1000 ms at 8000 samples per second is 8000 samples of 2 bytes each, after the 44-byte
    // header.
    const std::string wav = makeToneWav(1000, 1000, 8000);
    ASSERT_EQ(wav.size(), 44u + 8000u * 2u);
    // RIFF chunk id at 0, its size at 4, then "WAVE" and the "fmt " chunk id at 8; the "data" id
    // sits at 36 and the samples start at 44.
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    // 1000 Hz at 8000 samples per second repeats every 8 samples.
    auto sample = [&wav](size_t i) {
        // Little-endian 16-bit samples. The uint8_t casts stop a negative char from sign-extending
        // into the high byte.
        return static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i])
                                    | static_cast<uint8_t>(wav[45 + 2 * i]) << 8);
    };
    // The wave starts at zero. Sample 2 is a quarter of the 8-sample period, and samples 3 and 11
    // are one period apart.
    EXPECT_EQ(sample(0), 0);
    EXPECT_GT(sample(2), 11000); // a quarter period: the peak
    EXPECT_EQ(sample(3), sample(11));
}

} // namespace
} // namespace vesk
