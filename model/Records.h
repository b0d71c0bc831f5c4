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
    int32_t Phase = kPhaseIdle;
    int32_t Activity = kActivityNone;
    int32_t SourceCount = 0;
    int32_t DestCount = 0;
    uint64_t CurrentSize = 0;
    uint64_t ComparisonsDone = 0;
    uint64_t ComparisonsTotal = 0;
    uint64_t BytesCompared = 0;
    std::string SourceName;
    std::string DestName;
    bool StopRequested = false;
    LocalClock::time_point StartTime{};
};

// One identical pair that was not deleted. Folders end in "/".
struct SamePair
{
    std::string KeepName;
    std::string KeepFolder;
    std::string DeleteName;
    std::string DeleteFolder;
    uint64_t KeepTime = 0; // 100 ns units since 1601, local time
    uint64_t DeleteTime = 0;
    int64_t Size = 0;
    bool MirrorPair = false; // the delete-priority rules decided the roles

    bool operator==(const SamePair&) const = default;
};

struct FileEntry;

// One identical pair as the worker reports it: the two entries themselves, valid until the
// engine releases its results (releaseResults), so that a pair costs a few words however long
// its paths are; whoever shows it makes the texts (samePairOf, pairLogLine).
struct PairRecord
{
    const FileEntry* Keep = nullptr;
    const FileEntry* Other = nullptr; // the copy deleted, or the one that would be
    uint64_t Size = 0;
    bool MirrorPair = false; // the delete-priority rules decided the roles
    // Archive modes show a plain file's folder without its trailing "/".
    bool ArchiveStyle = false;
};

// The same-files record of a pair: folders and names as the list shows them (a member as its
// archive's path and its path inside), the times and the size.
SamePair samePairOf(const PairRecord& record);

// One log line as the worker queues it: a text, or an identical pair whose line ("... and ...
// are identical.") is made by whoever shows it, in the language then in force.
struct LogItem
{
    std::string Text;
    const FileEntry* Keep = nullptr; // set for the line of an identical pair
    const FileEntry* Other = nullptr;

    bool isPair() const { return Keep != nullptr; }
    std::string line() const;
    // The line appended to `out`.
    void appendTo(std::string& out) const;
};

// The pair shown by the delete confirmation: Keep is the copy the rules chose to keep.
struct DeleteChoice
{
    std::string KeepName;
    std::string KeepFolder;
    std::string DeleteName;
    std::string DeleteFolder;
    uint64_t KeepTime = 0;
    uint64_t DeleteTime = 0;
};

} // namespace vesk
