#pragma once

// The three first-in-first-out queues between the worker (producer) and the window (consumer).
// Each has a lock of its own, held only while the container is touched.

#include "engine/Records.h"
#include "engine/ThreadAnnotations.h"

#include <deque>
#include <string>
#include <utility>

namespace vesk {

template <typename T> class LockedQueue
{
public:
    // Appends a copy of the payload at the tail. Always succeeds.
    void Push(T payload) EXCLUDES(m_mutex)
    {
        MutexLock lock(m_mutex);
        m_items.push_back(std::move(payload));
    }

    // Moves the head payload out; false (and out untouched) when the queue is empty.
    bool Pop(T& out) EXCLUDES(m_mutex)
    {
        MutexLock lock(m_mutex);
        if (m_items.empty()) {
            return false;
        }
        out = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }

    // Detaches everything queued so far, oldest first, in one lock.
    std::deque<T> TakeAll() EXCLUDES(m_mutex)
    {
        std::deque<T> taken;
        MutexLock lock(m_mutex);
        taken.swap(m_items);
        return taken;
    }

    void Clear() EXCLUDES(m_mutex)
    {
        std::deque<T> dropped;
        MutexLock lock(m_mutex);
        dropped.swap(m_items);
    }

private:
    Mutex m_mutex;
    std::deque<T> m_items GUARDED_BY(m_mutex);
};

using LogQueue = LockedQueue<LogItem>;
using SamePairQueue = LockedQueue<PairRecord>;
using DeletedArchiveQueue = LockedQueue<std::string>; // full paths of deleted archives

} // namespace vesk
