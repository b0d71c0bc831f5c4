#pragma once

// The CompareEngine runs one CompareJob at a time on the worker thread: it scans both sides
// into FileLists, counts the comparisons, pairs the lists with the mode the sides call for
// (PairingModes.h, which see the run through a PairingContext) and closes the run. It owns the job,
// the FileWorker, both lists, the published progress record and the three queues.
//
// The user-interface thread touches it in four ways only: it writes the job before a worker
// starts, requests a stop, reads the progress and drains the queues, and after a run reads the
// lists and calls releaseResults. The engine lock guards the progress record and nothing else;
// the worker's own counters are atomics so the stop request may publish them at any time.

#include "base/StopToken.h"
#include "base/ThreadAnnotations.h"
#include "files/FileWorker.h"
#include "model/CompareJob.h"
#include "model/FileList.h"
#include "model/Queues.h"
#include "model/Records.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

class IVeskHost;

// Plays the sound of the end of a run. The default does nothing; front ends plug in theirs.
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    virtual void beep(int frequencyHz, int durationMs) = 0;
    // Plays a sound file without waiting; an empty name plays nothing.
    virtual void playFileAsync(const std::string& path) = 0;
};

// Shortcuts of the pairing that change its cost but never its results; tests turn them off
// to check that.
struct PairingShortcuts
{
    bool checksums = true;          // head and full CRCs rule pairs out before any reading
    bool checksumIndex = true;      // a source entry only meets its checksum buckets
    bool transitiveEquality = true; // pairs inside one class of identical files are not re-read
    // Threads preparing the checksums of later groups while a group is compared: -1 as many
    // as the machine has processors to spare, 0 none (the walk prepares every group itself).
    int checksumHelpers = -1;
    // With one set of folders and no archives, the destination side is copied group by group
    // as the walk reaches each group instead of as a whole before the walk.
    bool copyGroupByGroup = true;
    // Files are opened relative to a kept handle of their folder, not by their full path.
    bool folderHandles = true;
    // A helper thread lists subfolders ahead of the scan: -1 when the machine has a processor
    // to spare and the folders hold enough names to pay for it, 0 never, 1 always.
    int scanHelper = -1;
};

// A size both lists hold, with the group of each list. The copies of the groups are taken when
// the walk reaches the size; no entry is added to either while it is paired.
struct CommonGroup
{
    uint64_t size = 0;
    SizeGroup source;
    SizeGroup dest;
};

class CompareEngine
{
public:
    // Initialize: empty job state, idle phase, an empty published record.
    CompareEngine();
    ~CompareEngine();
    CompareEngine(const CompareEngine&) = delete;
    CompareEngine& operator=(const CompareEngine&) = delete;

    // The whole run; called only from the worker thread's body.
    void runJob() EXCLUDES(m_lock);

    void setPhase(int32_t phase) EXCLUDES(m_lock);
    // Copies counters, phase, stop flag, start time and the current pair's paths into the
    // published record. Cheap: called after every comparison.
    void publishProgress() EXCLUDES(m_lock);
    ProgressSnapshot readProgress() const EXCLUDES(m_lock);
    // The running count of the side being scanned.
    void reportScanCount(int32_t count) EXCLUDES(m_lock);
    void resetCurrentPair() EXCLUDES(m_lock);
    // resetCurrentPair, then empties both lists.
    void releaseResults() EXCLUDES(m_lock);
    // Stop request from the user interface: acts only while a run is in progress.
    void requestStop() EXCLUDES(m_lock);
    // The number of pairs of equal size between the two lists.
    void countComparisons();

    // Whether the kept copy of every queued pair is a plain file (false after the
    // source-archive pairing, whose kept copies are members).
    bool sourceSideIsFile() const { return m_sourceSideIsFile.load(); }

    // The ContentComparer's compare buffer; false when the memory cannot be had. Runs ask for
    // kCompareBufferSize bytes before they start.
    bool allocateCompareBuffer(uint64_t bytes);
    static constexpr uint64_t kCompareBufferSize = 1048576;

    // Clears the stop flags and the published names and publishes phase 1, as Start does
    // before the worker runs.
    void prepareStart() EXCLUDES(m_lock);

    CompareJob& job() { return m_job; }
    const CompareJob& job() const { return m_job; }
    FileWorker& worker() { return m_worker; }
    FileList& sourceList() { return m_sourceList; }
    FileList& destList() { return m_destList; }
    LogQueue& logQueue() { return m_logQueue; }
    SamePairQueue& samePairQueue() { return m_samePairQueue; }
    DeletedArchiveQueue& deletedArchiveQueue() { return m_deletedArchiveQueue; }
    // Pairs whose copy was deleted during the run (the delete fields name the deleted copy),
    // for front ends that report them; the window does not need them.
    SamePairQueue& deletedPairQueue() { return m_deletedPairQueue; }

    PairingShortcuts shortcuts;
    // Whether the log lines of identical pairs are wanted: a front end that shows no log and
    // writes none turns them off, so a pair costs no log entry.
    bool reportPairLines = true;
    // Whether every identical pair is wanted one by one (for log lines, the CSV file, a
    // same-files list). Without it and without pair lines, a run that deletes nothing reports
    // each group of identical files within one set of folders as the copy the rules keep
    // paired with each of the others: every copy in the role the pairs would give it, in a
    // number of records that grows with the files, not with the pairs.
    bool reportEveryPair = true;

    void setHost(IVeskHost* host) { m_host = host; }
    IVeskHost* host() const { return m_host; }
    void setSoundPlayer(ISoundPlayer* player) { m_soundPlayer = player; }

    // Deletions the run was asked to do that did not happen (refused because a file changed or
    // may be one file with its copy, or failed), each reported by a log line. Read after the
    // run; the lines (the first kNotDeletedLinesKept of them) for front ends that show them
    // again at the end.
    uint64_t notDeletedCount() const { return m_notDeletedCount.load(); }
    const std::vector<std::string>& notDeletedLines() const { return m_notDeletedLines; }
    static constexpr size_t kNotDeletedLinesKept = 1000;

    int32_t phase() const { return m_phase.load(); }
    bool stopRequested() const { return m_stop.requested(); }
    uint64_t comparisonsTotal() const { return m_comparisonsTotal.load(); }
    uint64_t comparisonsDone() const { return m_comparisonsDone.load(); }

private:
    // The pairing modes see the run through it (see PairingContext.h).
    friend class PairingContext;

    // Calls `visit` for each size both sides hold, in ascending order, with the groups of both
    // lists (the source group as both while the destination mirrors it). Ends early on a stop
    // request.
    void forEachCommonGroup(const std::function<void(const CommonGroup& group)>& visit);
    // Entries of the destination side: its list, or the source list's when it mirrors it.
    int32_t destTotal() const
    {
        return m_destMirrorsSource ? m_sourceList.total() : m_destList.total();
    }
    void log(const std::string& line);
    // Stops the run from the worker thread (a question was cancelled) and publishes the stop.
    void stopRun();
    // Pairs the lists with the mode the sides call for (see PairingModes.h).
    void runPairing(bool searchSource, bool searchDest);
    void finishSound();
    // Steps 17 to 21 of a run: clean-up, the empty-folder question (only when both sides were
    // `searched`), the closing lines, the sound and the final phase.
    void finishRun(LocalClock::time_point start, bool searched = true);

    CompareJob m_job;
    FileWorker m_worker;
    // The two work folders of the run (each ending in "/"), made when a side searches
    // archives; empty otherwise.
    std::array<std::string, 2> m_workFolders;
    FileList m_sourceList;
    FileList m_destList;
    // With one set of folders and no archives the destination side is the source list itself:
    // the destination list then holds a copy of the group being paired only (made by
    // mirrorSourceGroup), never a copy of the whole list.
    std::atomic<bool> m_destMirrorsSource{false};
    // Set while an archive mode pairs (see pairRecord).
    bool m_archiveStylePairs = false;
    IVeskHost* m_host = nullptr;
    ISoundPlayer* m_soundPlayer = nullptr;

    mutable Mutex m_lock;
    ProgressSnapshot m_published GUARDED_BY(m_lock);

    std::atomic<int32_t> m_phase{kPhaseIdle};
    // The run's one stop request, shared with the worker (which requests it itself when the
    // user answers No after an extraction error).
    StopToken m_stop;
    std::atomic<FileEntry*> m_currentSource{nullptr};
    std::atomic<FileEntry*> m_currentDest{nullptr};
    std::atomic<uint64_t> m_currentSize{0};
    std::atomic<uint64_t> m_comparisonsTotal{0};
    std::atomic<uint64_t> m_comparisonsDone{0};
    // Start of the run, as ticks of LocalClock (read by a stop request at any time).
    std::atomic<LocalClock::rep> m_startTicks{0};

    std::atomic<bool> m_sourceSideIsFile{true};
    std::atomic<uint64_t> m_notDeletedCount{0};
    std::vector<std::string> m_notDeletedLines; // written by the worker only

    LogQueue m_logQueue;
    SamePairQueue m_samePairQueue;
    DeletedArchiveQueue m_deletedArchiveQueue;
    SamePairQueue m_deletedPairQueue;
};

} // namespace vesk
