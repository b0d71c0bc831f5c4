#include "engine/ChecksumsAhead.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace vesk {

ChecksumsAhead::Helper::Helper(const ScanRecord& scanned, const StopToken& stop)
{
    record.setLocalOffset(scanned.localOffset());
    record.setFolderHandles(scanned.folderHandles());
    checksums.setStopToken(stop);
}

ChecksumsAhead::ChecksumsAhead(std::vector<Group> groups,
                               const ScanRecord& scanned,
                               unsigned helpers)
    : m_groups(std::move(groups))
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        m_firstTask.push_back(m_tasks.size());
        addTasks(g);
    }
    m_firstTask.push_back(m_tasks.size());
    m_state.reset(new std::atomic<uint8_t>[m_tasks.size()]);
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        m_state[i].store(kPending, std::memory_order_relaxed);
    }
    if (m_tasks.size() < 2) {
        return; // the walk does a single task as fast by itself
    }
    for (unsigned i = 0; i < helpers; ++i) {
        m_helpers.push_back(std::make_unique<Helper>(scanned, m_stop));
    }
    for (auto& helper : m_helpers) {
        try {
            m_threads.emplace_back([this, h = helper.get()] { helperLoop(h->checksums); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the walk and the helpers running do the work
        }
    }
    if (helpers > 0) {
        m_walkHelper = std::make_unique<Helper>(scanned, m_stop);
    }
}

void ChecksumsAhead::addTasks(size_t group)
{
    const Group& g = m_groups[group];
    auto plainCount = [](const FileEntry* head) {
        uint64_t n = 0;
        for (const FileEntry* e = head; e; e = e->next) {
            n += e->isPlainFile() ? 1 : 0;
        }
        return n;
    };
    if (plainCount(g.source) <= kRunLength && plainCount(g.dest) <= kRunLength) {
        m_tasks.push_back(Task{group, nullptr, 0});
        return;
    }
    // A side that is the other side itself is read once.
    for (FileEntry* head : {g.source, g.dest == g.source ? nullptr : g.dest}) {
        FileEntry* first = head;
        uint32_t count = 0;
        for (FileEntry* e = head; e; e = e->next) {
            if (++count == kRunLength || !e->next) {
                m_tasks.push_back(Task{group, first, count});
                first = e->next;
                count = 0;
            }
        }
    }
}

void ChecksumsAhead::run(const Task& task, Checksums& checksums)
{
    const Group& g = m_groups[task.group];
    if (task.count == 0) {
        checksums.prepareGroupChecksums(g.source, g.dest, g.size);
        return;
    }
    FileEntry* e = task.first;
    for (uint32_t i = 0; i < task.count && e && !checksums.stopToken().requested();
         ++i, e = e->next) {
        checksums.computeHeadCrc(e, g.size);
    }
}

ChecksumsAhead::~ChecksumsAhead()
{
    cancelHelpers();
    for (std::thread& t : m_threads) {
        t.join();
    }
}

unsigned ChecksumsAhead::helpersForThisMachine()
{
    // The processors this process may run on, not the machine's: a run pinned to one core
    // (taskset, a container's cpuset) only loses time to helpers that take turns with it.
    unsigned processors = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        processors = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return processors <= 1 ? 0 : std::min(processors - 1, 3u);
}

bool ChecksumsAhead::claim(size_t index)
{
    uint8_t expected = kPending;
    return m_state[index].compare_exchange_strong(expected, kClaimed, std::memory_order_acquire);
}

void ChecksumsAhead::finish(size_t index)
{
    {
        std::lock_guard<std::mutex> lock(m_doneLock);
        m_state[index].store(kDone, std::memory_order_release);
    }
    m_done.notify_all();
}

void ChecksumsAhead::cancelHelpers()
{
    m_stop.request();
}

void ChecksumsAhead::helperLoop(Checksums& checksums)
{
    while (!m_stop.requested()) {
        const size_t index = m_nextForHelpers.fetch_add(1);
        if (index >= m_tasks.size()) {
            return;
        }
        if (!claim(index)) {
            continue; // the walk got there first
        }
        try {
            run(m_tasks[index], checksums);
        } catch (const std::bad_alloc&) {
            // The group keeps what was computed. A checksum only ever rules a pair out, so one
            // missing costs a comparison, never a wrong answer.
        }
        finish(index);
    }
}

bool ChecksumsAhead::helpWhileWaiting()
{
    // Rather than sit idle, the walk takes a task just ahead of the helpers that nobody has
    // started, with checksums of its own (the heads its pool keeps belong to the group it is on).
    // Only groups of small files: such a task is short, so the walk is soon back to see
    // whether its group is in, and a stop is not held up.
    if (!m_walkHelper || m_stop.requested()) {
        return false;
    }
    const size_t from = m_nextForHelpers.load();
    const size_t to = std::min(m_tasks.size(), from + kHelpWindow);
    for (size_t t = from; t < to; ++t) {
        if (m_groups[m_tasks[t].group].size <= Checksums::kWholeReadMax
            && m_state[t].load(std::memory_order_relaxed) == kPending && claim(t)) {
            run(m_tasks[t], m_walkHelper->checksums);
            finish(t);
            return true;
        }
    }
    return false;
}

void ChecksumsAhead::reach(size_t index, Checksums& walk)
{
    if (index >= m_groups.size()) {
        return;
    }
    const size_t first = m_firstTask[index];
    const size_t last = m_firstTask[index + 1];
    for (size_t t = first; t < last; ++t) {
        if (claim(t)) {
            run(m_tasks[t], walk);
            m_state[t].store(kDone, std::memory_order_release);
        }
    }
    for (size_t t = first; t < last; ++t) {
        while (m_state[t].load(std::memory_order_acquire) != kDone) {
            // A helper may be reading large files; a stop must not wait for all of it.
            if (walk.stopToken().requested()) {
                cancelHelpers();
            } else if (helpWhileWaiting()) {
                continue;
            }
            std::unique_lock<std::mutex> lock(m_doneLock);
            if (m_state[t].load(std::memory_order_acquire) != kDone) {
                m_done.wait_for(lock, std::chrono::milliseconds(50));
            }
        }
    }
    // A group read in runs still needs its classes of equal heads (and what a run left
    // unread); the heads themselves are in.
    if (last - first > 1 || (last > first && m_tasks[first].count != 0)) {
        const Group& g = m_groups[index];
        walk.prepareGroupChecksums(g.source, g.dest, g.size);
    }
}

} // namespace vesk
