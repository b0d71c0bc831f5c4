#include "engine/ChecksumsAhead.h"

#include <algorithm>
#include <chrono>

namespace vesk {

ChecksumsAhead::ChecksumsAhead(std::vector<Group> groups, int64_t localOffset, unsigned helpers)
    : m_groups(std::move(groups))
    , m_state(new std::atomic<uint8_t>[m_groups.size()])
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        m_state[i].store(kPending, std::memory_order_relaxed);
    }
    if (m_groups.size() < 2) {
        return; // the walk prepares a single group as fast by itself
    }
    for (unsigned i = 0; i < helpers; ++i) {
        auto worker = std::make_unique<FileWorker>();
        worker->setLocalOffset(localOffset);
        m_workers.push_back(std::move(worker));
    }
    for (auto& worker : m_workers) {
        m_threads.emplace_back([this, w = worker.get()] { helperLoop(*w); });
    }
}

ChecksumsAhead::~ChecksumsAhead()
{
    cancelHelpers();
    for (std::thread& t : m_threads) {
        t.join();
    }
}

unsigned ChecksumsAhead::HelpersForThisMachine()
{
    const unsigned processors = std::thread::hardware_concurrency();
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
    m_stopping = true;
    for (auto& worker : m_workers) {
        worker->CancelRequested = true;
    }
}

void ChecksumsAhead::helperLoop(FileWorker& worker)
{
    while (!m_stopping) {
        const size_t index = m_nextForHelpers.fetch_add(1);
        if (index >= m_groups.size()) {
            return;
        }
        if (!claim(index)) {
            continue; // the walk got there first
        }
        const Group& g = m_groups[index];
        worker.PrepareGroupChecksums(g.source, g.dest, g.size);
        finish(index);
    }
}

void ChecksumsAhead::Reach(size_t index, FileWorker& worker)
{
    if (index >= m_groups.size()) {
        return;
    }
    if (claim(index)) {
        const Group& g = m_groups[index];
        worker.PrepareGroupChecksums(g.source, g.dest, g.size);
        m_state[index].store(kDone, std::memory_order_release);
        return;
    }
    std::unique_lock<std::mutex> lock(m_doneLock);
    while (m_state[index].load(std::memory_order_acquire) != kDone) {
        // A helper may be reading large files; a stop must not wait for all of it.
        if (worker.CancelRequested) {
            cancelHelpers();
        }
        m_done.wait_for(lock, std::chrono::milliseconds(50));
    }
}

} // namespace vesk
