#pragma once

// Checksums of the size groups ahead of the pairing walk, computed on helper threads.
//
// Before a group's pairs are compared, the heads of all its files are read for their CRCs
// (Checksums::prepareGroupChecksums). On a tree of many small files this opening and reading
// is most of the run, and it does not depend on the pairing, so helper threads do it for the
// groups the walk has not reached yet while the walk compares the group it is on.
//
// The work is a list of tasks in walk order: a group of ordinary size is one task (its whole
// preparation), a large group is split into runs of entries whose heads are read by separate
// tasks, so that one big group keeps every helper busy too; the rest of its preparation (the
// classes of equal heads) is done by the walk once the runs are in. Each task is done exactly
// once, by whoever claims it first: a helper, or the walk itself when it reaches a task nobody
// has started. While it waits for a task a helper is in the middle of, the walk runs short
// tasks further on. A helper touches nothing but the entries of the group it claimed and what
// it owns: a ScanRecord holding the scans' local offset and a Checksums without a head pool (no
// compare buffer, no host: it logs nothing and keeps no heads). Groups of different sizes never
// share a file, so the walk's comparisons and deletions in its group cannot meet a helper's
// reads. A file a helper cannot read leaves the pairing there (FileEntry::leftOut); the walk
// reports it when it reaches the group.

#include "base/StopToken.h"
#include "files/Checksums.h"
#include "files/ScanRecord.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk {

class ChecksumsAhead
{
public:
    struct Group
    {
        FileEntry* source = nullptr; // first entry of the source group
        FileEntry* dest = nullptr;   // first entry of the destination group
        uint64_t size = 0;
    };

    // Starts `helpers` threads on the groups, in walk order. Their records check Modified with
    // the local offset of `scanned` (the walk's record), as the scan computed it, and open files
    // through its folder handles. With no helpers nothing runs ahead and reach() prepares each
    // group itself.
    ChecksumsAhead(std::vector<Group> groups, const ScanRecord& scanned, unsigned helpers);
    // Stops the helpers (cancelling their current group) and waits for them.
    ~ChecksumsAhead();
    ChecksumsAhead(const ChecksumsAhead&) = delete;
    ChecksumsAhead& operator=(const ChecksumsAhead&) = delete;

    // Returns once the checksums of group `index` are prepared: at once when helpers have
    // finished it, after waiting for a helper still on it, else after preparing it (or what
    // is left of it) with `walk`, the walk's checksums. While waiting, a stop requested on
    // `walk`'s token stops the helpers too.
    void reach(size_t index, Checksums& walk);

    size_t size() const { return m_groups.size(); }
    uint64_t keyAt(size_t index) const { return m_groups[index].size; }

    // Helper threads worth starting on this machine: one fewer than its processors, at most 3.
    static unsigned helpersForThisMachine();

private:
    enum : uint8_t
    {
        kPending = 0,
        kClaimed = 1,
        kDone = 2
    };

    // The whole preparation of a group (count 0), or the heads of `count` entries of one of
    // its sides from `first` on.
    struct Task
    {
        size_t group = 0;
        FileEntry* first = nullptr;
        uint32_t count = 0;
    };
    // Groups with more plain entries on a side than this are split into runs of this many.
    static constexpr uint32_t kRunLength = 128;

    void addTasks(size_t group);
    void run(const Task& task, Checksums& checksums);
    bool claim(size_t task);
    void finish(size_t task);
    void helperLoop(Checksums& checksums);
    // Runs one short task ahead while the walk waits; false when there was none to take.
    bool helpWhileWaiting();
    // How far past the helpers' position the waiting walk looks for a task.
    static constexpr size_t kHelpWindow = 64;
    void cancelHelpers();

    std::vector<Group> m_groups;
    std::vector<Task> m_tasks;
    std::vector<size_t> m_firstTask; // per group, its first task; one more at the end
    std::unique_ptr<std::atomic<uint8_t>[]> m_state; // per task
    std::atomic<size_t> m_nextForHelpers{0};
    // The helpers' own stop (the walk's checksums keep the run's): requested when the walk is
    // done with them or stops, read by the helper threads and their checksums.
    StopToken m_stop;
    std::mutex m_doneLock;
    std::condition_variable m_done;
    // What one helper owns: the record it checks files against, holding the scans' local
    // offset (the run's own deletions happen in groups the helpers are done with), and its
    // checksums, which keep no heads.
    struct Helper
    {
        Helper(const ScanRecord& scanned, const StopToken& stop);
        ScanRecord record;
        Checksums checksums{record};
    };
    std::vector<std::unique_ptr<Helper>> m_helpers;
    std::unique_ptr<Helper> m_walkHelper; // the walk's, for tasks it runs while waiting
    std::vector<std::thread> m_threads;
};

} // namespace vesk
