#pragma once

// What a pairing mode gets from the run: the job, the two lists, the worker, the host, the stop
// token, the progress it publishes, the one builder of pair records, the reports of deletions
// that did not happen, and the walk over the size groups both lists hold.
//
// The engine makes one for the pairing of a run and hands it to the mode it chose. The context
// is the engine's friend so that the modes need not be: a mode sees the run only through it.
// Everything a mode calls once per pair is inline here and costs what the same line in the
// engine did.

#include "engine/CompareEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk {

class ChecksumsAhead;

// Whether an identical pair is a mirror pair: both its entries are listed on both sides, so the
// pair is reported once (in the plain-file pairing the delete-priority rules then decide which
// copy is kept).
enum class PairKind
{
    OneWay,
    Mirror
};

// How the records of a mode's pairs show a plain file's folder: the archive modes show it in
// their own style; plain files and whole archives paired like files keep the plain one.
enum class PairStyle
{
    Plain,
    Archive
};

class PairingContext
{
public:
    PairingContext(CompareEngine& engine, PairStyle style)
        : m_engine(engine)
        , m_style(style)
    {}
    PairingContext(const PairingContext&) = delete;
    PairingContext& operator=(const PairingContext&) = delete;

    // ---- The run ----
    const CompareJob& job() const { return m_engine.m_job; }
    FileList& sourceList() { return m_engine.m_sourceList; }
    FileList& destList() { return m_engine.m_destList; }
    FileWorker& worker() { return m_engine.m_worker; }
    // Null when the engine has no host.
    IVeskHost* host() const { return m_engine.m_host; }
    const PairingShortcuts& shortcuts() const { return m_engine.shortcuts; }
    // See CompareEngine::reportEveryPair.
    bool reportEveryPair() const { return m_engine.reportEveryPair; }
    // With one set of folders and no archives, the destination group the walk hands a step is
    // a copy of the source group, dropped after the step.
    bool destMirrorsSource() const { return m_engine.m_destMirrorsSource.load(); }
    bool stopRequested() const { return m_engine.m_stop.requested(); }
    // Stops the run from the worker thread (a question was cancelled) and publishes the stop.
    void stopRun() { m_engine.stopRun(); }

    // ---- Progress ----
    // The pair being looked at. Only the worker thread writes them: plain stores, which
    // readers see at the next publication (taken under the engine's lock) or sooner.
    void setCurrentSource(FileEntry* entry)
    {
        m_engine.m_currentSource.store(entry, std::memory_order_release);
    }
    void setCurrentDest(FileEntry* entry)
    {
        m_engine.m_currentDest.store(entry, std::memory_order_release);
    }
    // Pairs of the run counted as done; only the worker thread writes the count.
    uint64_t comparisonsDone() const { return m_engine.m_comparisonsDone.load(); }
    void countCompared(uint64_t pairs = 1)
    {
        m_engine.m_comparisonsDone.store(m_engine.m_comparisonsDone.load(std::memory_order_relaxed)
                                             + pairs,
                                         std::memory_order_release);
    }
    void setComparisonsDone(uint64_t pairs) { m_engine.m_comparisonsDone = pairs; }
    // See CompareEngine::publishProgress.
    void publishProgress() { m_engine.publishProgress(); }

    // ---- Pairs ----
    // The record of an identical pair, the one place records are made: `keep` the copy kept
    // (or that would be), `other` the one deleted (or that would be).
    PairRecord
    pairRecord(const FileEntry* keep, const FileEntry* other, uint64_t size, PairKind kind) const
    {
        return PairRecord{.keep = keep,
                          .other = other,
                          .size = size,
                          .mirrorPair = kind == PairKind::Mirror,
                          .archiveStyle = m_style == PairStyle::Archive};
    }
    // The log line of an identical pair, when pair lines are wanted.
    void logPair(const PairRecord& pair);
    // The pair for the same-files list.
    void addSamePair(const PairRecord& pair);
    // A pair whose copy was deleted; a destination archive deleted as a whole.
    void pushDeletedPair(const PairRecord& pair) { m_engine.m_deletedPairQueue.push(pair); }
    void pushDeletedArchive(const std::string& archive)
    {
        m_engine.m_deletedArchiveQueue.push(archive);
    }
    void log(const std::string& line) { m_engine.log(line); }

    // ---- Deletions ----
    // Asks the Yes/No/Cancel question whether to delete: true for Yes; Cancel stops the run.
    bool confirmDeletion(const std::string& question) EXCLUDES(m_engine.m_lock);
    // Logs why a deletion the run was asked to do did not happen and counts it. `outcome` is
    // what SafeDeleter::deleteIfUnchanged answered for deleting `victim` in favour of `keep`;
    // `error` the system's reason of a failure.
    void reportNotDeleted(SafeDelete outcome,
                          std::string_view victim,
                          std::string_view keep,
                          const std::string& error);
    // Logs a line saying why a deletion the run was asked to do did not happen, and counts it.
    void noteNotDeleted(std::string line);

    // ---- The walk ----
    // Calls `step` for each size both lists hold, in ascending order, until done or stopped:
    // before the step the group's buffer layout and checksums are prepared (its destination
    // copy made, when mirroring), after it the archive backend's member cache is cleared and
    // the group's pairs never looked at are counted as done. Resets the count of pairs done.
    using GroupStep = std::function<void(const CommonGroup& group)>;
    void walkCommonGroups(const GroupStep& step);

private:
    // One set of folders, and a file alone in its size: it would only meet itself, so the walk
    // has nothing to read or report. Decided by the count alone, so the entry is not touched
    // (most groups of a big tree are such).
    bool passesOver(const CommonGroup& group) const;
    // The checksum preparation of the groups the walk will meet.
    std::unique_ptr<ChecksumsAhead> checksumsAhead();
    // Fills the destination list with copies of the source group and returns their group.
    SizeGroup mirrorSourceGroup(const SizeGroup& source);
    // Empties the destination list of those copies.
    void dropMirroredGroup(const SizeGroup& source);
    // Logs the entries of the group that the checksum pass took out of the pairing.
    void reportLeftOut(const CommonGroup& group);

    CompareEngine& m_engine;
    const PairStyle m_style;
};

} // namespace vesk
