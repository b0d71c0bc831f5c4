#pragma once

// The three first-in-first-out queues between the worker (producer) and the window (consumer).
// Each has a lock of its own, held only while the container is touched.

#include "base/ThreadAnnotations.h"
#include "model/Records.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace vesk {

template <typename T> class LockedQueue
{
public:
    // At most `items` payloads wait at a time: a push() beyond that calls `onFull` (which should
    // make the consumer take them; it is called without the lock) and waits until the consumer
    // has taken some. 0, the default, never waits. Set before the producer starts; only for a
    // consumer on another thread, or the producer would wait for itself.
    void setCapacity(size_t items, std::function<void()> onFull) EXCLUDES(m_mutex)
    {
        MutexLock lock(m_mutex);
        m_capacity = items;
        m_onFull = std::move(onFull);
    }

    // Appends a copy of the payload at the tail.
    void push(T payload) EXCLUDES(m_mutex)
    {
        std::function<void()> onFull;
        {
            MutexLock lock(m_mutex);
            if (!full()) {
                m_items.push_back(std::move(payload));
                return;
            }
            onFull = m_onFull;
        }
        if (onFull) {
            onFull();
        }
        MutexLock lock(m_mutex);
        while (full()) {
            m_taken.wait_for(m_mutex, std::chrono::milliseconds(20));
        }
        m_items.push_back(std::move(payload));
    }

    // Moves the head payload out; false (and out untouched) when the queue is empty.
    bool pop(T& out) EXCLUDES(m_mutex)
    {
        {
            MutexLock lock(m_mutex);
            if (m_items.empty()) {
                return false;
            }
            out = std::move(m_items.front());
            m_items.pop_front();
        }
        m_taken.notify_all();
        return true;
    }

    // Detaches everything queued so far, oldest first, in one lock.
    std::deque<T> takeAll() EXCLUDES(m_mutex)
    {
        std::deque<T> taken;
        {
            MutexLock lock(m_mutex);
            taken.swap(m_items);
        }
        m_taken.notify_all();
        return taken;
    }

    void clear() EXCLUDES(m_mutex)
    {
        std::deque<T> dropped;
        {
            MutexLock lock(m_mutex);
            dropped.swap(m_items);
        }
        m_taken.notify_all();
    }

private:
    bool full() const REQUIRES(m_mutex) { return m_capacity != 0 && m_items.size() >= m_capacity; }

    mutable Mutex m_mutex;
    std::condition_variable_any m_taken;
    std::deque<T> m_items GUARDED_BY(m_mutex);
    size_t m_capacity GUARDED_BY(m_mutex) = 0;
    std::function<void()> m_onFull GUARDED_BY(m_mutex);
};

using LogQueue = LockedQueue<LogItem>;
using SamePairQueue = LockedQueue<PairRecord>;
using DeletedArchiveQueue = LockedQueue<std::string>; // full paths of deleted archives

} // namespace vesk
