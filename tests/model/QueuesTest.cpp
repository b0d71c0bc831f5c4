/*
 * Tests LockedQueue first on one thread, then across two. On one thread, pop leaves its argument
 * alone when the queue is empty, takeAll drains the rest in push order, and clear empties the
 * queue. Then a producer thread runs against a consumer that alternates pop loops with takeAll
 * bursts, checking that 50000 records arrive once each and in order.
 */
#include "model/Queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk {
namespace {

TEST(QueuesTest, PushPopTakeAllClearKeepOrder)
{
    LockedQueue<std::string> queue;
    std::string out = "untouched";
    // pop on an empty queue returns false and must not write to out; "untouched" shows it was left
    // alone.
    EXPECT_FALSE(queue.pop(out));
    EXPECT_EQ(out, "untouched");

    queue.push("a");
    queue.push("b");
    queue.push("c");
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out, "a");
    const auto rest = queue.takeAll();
    EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.end()),
              (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(queue.takeAll().empty());

    queue.push("d");
    queue.clear();
    EXPECT_FALSE(queue.pop(out));
}

// A producer pushes while a consumer takes everything in bursts: every record arrives once,
// in order.
TEST(QueuesTest, ProducerAndConsumerThreadsLoseAndDuplicateNothing)
{
    LockedQueue<SamePair> queue;
    constexpr int kCount = 50000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            SamePair pair;
            pair.size = i;
            queue.push(pair);
        }
        done = true;
    });

    std::vector<int64_t> received;
    received.reserve(kCount);
    bool usePop = false;
    while (true) {
        // done is read before draining. If it was already true, every push happened before this
        // read, so this pass plus the final takeAll below see everything and nothing can arrive
        // later.
        const bool finished = done;
        if (usePop) {
            SamePair pair;
            while (queue.pop(pair)) {
                received.push_back(pair.size);
            }
        } else {
            for (const SamePair& pair : queue.takeAll()) {
                received.push_back(pair.size);
            }
        }
        // Switching between pop and takeAll on each pass exercises both ways of draining against
        // concurrent pushes.
        usePop = !usePop;
        if (finished) {
            for (const SamePair& pair : queue.takeAll()) {
                received.push_back(pair.size);
            }
            break;
        }
    }
    producer.join();

    ASSERT_EQ(received.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(received[i], i);
    }
}

} // namespace
} // namespace vesk
