#pragma once

// What the worker publishes for the windows: the progress record, identical pairs that were
// not deleted, and the choice shown by the delete confirmation.

#include <chrono>
#include <cstdint>
#include <string>

namespace vesk {

using LocalClock = std::chrono::system_clock;

enum EnginePhase : int32_t
{
    kPhaseIdle = 0,
    kPhaseScanningSource = 1,
    kPhaseScanningDestination = 2,
    kPhaseComparing = 3,
    kPhaseStopped = 4,
    kPhaseFinished = 5
};

inline bool phaseIsRunning(int32_t phase)
{
    return phase >= kPhaseScanningSource && phase <= kPhaseComparing;
}

// What the FileWorker is doing, published with the progress.
enum WorkerActivity : int32_t
{
    kActivityNone = 0,
    kActivityExtracting = 1,
    kActivityComparing = 2
};

struct ProgressSnapshot
{
    int32_t phase = kPhaseIdle;
    int32_t activity = kActivityNone;
    int32_t sourceCount = 0;
    int32_t destCount = 0;
    uint64_t currentSize = 0;
    uint64_t comparisonsDone = 0;
    uint64_t comparisonsTotal = 0;
    uint64_t bytesCompared = 0;
    std::string sourceName;
    std::string destName;
    bool stopRequested = false;
    LocalClock::time_point startTime{};
};

// One identical pair that was not deleted. Folders end in "/".
struct SamePair
{
    std::string keepName;
    std::string keepFolder;
    std::string deleteName;
    std::string deleteFolder;
    uint64_t keepTime = 0; // 100 ns units since 1601, local time
    uint64_t deleteTime = 0;
    int64_t size = 0;
    bool mirrorPair = false; // the delete-priority rules decided the roles

    bool operator==(const SamePair&) const = default;
};

struct FileEntry;

// One identical pair as the worker reports it: the two entries themselves, valid until the
// engine releases its results (releaseResults), so that a pair costs a few words however long
// its paths are; whoever shows it makes the texts (samePairOf, pairLogLine).
struct PairRecord
{
    const FileEntry* keep = nullptr;
    const FileEntry* other = nullptr; // the copy deleted, or the one that would be
    uint64_t size = 0;
    bool mirrorPair = false; // the delete-priority rules decided the roles
    // Archive modes show a plain file's folder without its trailing "/".
    bool archiveStyle = false;
};

// The same-files record of a pair: folders and names as the list shows them (a member as its
// archive's path and its path inside), the times and the size.
SamePair samePairOf(const PairRecord& record);

// One log line as the worker queues it: a text, or an identical pair whose line ("... and ...
// are identical.") is made by whoever shows it, in the language then in force.
struct LogItem
{
    std::string text;
    const FileEntry* keep = nullptr; // set for the line of an identical pair
    const FileEntry* other = nullptr;

    bool isPair() const { return keep != nullptr; }
    std::string line() const;
    // The line appended to `out`.
    void appendTo(std::string& out) const;
};

// The pair shown by the delete confirmation: keep is the copy the rules chose to keep.
struct DeleteChoice
{
    std::string keepName;
    std::string keepFolder;
    std::string deleteName;
    std::string deleteFolder;
    uint64_t keepTime = 0;
    uint64_t deleteTime = 0;
};

} // namespace vesk
