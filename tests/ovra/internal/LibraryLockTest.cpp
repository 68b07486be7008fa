#include "ovra/LibraryLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

// True once a reader arriving now is turned away, polling a bounded number of times.
bool new_readers_turned_away(ovra::LibraryLock& lock)
{
    for (int i = 0; i < 100000; ++i) {
        if (!lock.try_lock_shared())
            return true;
        lock.unlock_shared();
        std::this_thread::yield();
    }
    return false;
}

} // namespace

// The render thread's kills must not wait behind an endless stream of casts: once
// a writer waits, readers that come after it wait too.
TEST(OvraLibraryLock, AWaitingWriterGoesBeforeLaterReaders)
{
    ovra::LibraryLock lock;
    std::shared_lock<ovra::LibraryLock> firstReader(lock);
    std::atomic<bool> waiting { false }, wrote { false };
    std::thread writer([&] {
        waiting.store(true);
        std::unique_lock<ovra::LibraryLock> alone(lock);
        wrote.store(true);
    });
    while (!waiting.load())
        std::this_thread::yield();
    EXPECT_TRUE(new_readers_turned_away(lock));
    EXPECT_FALSE(wrote.load());
    firstReader.unlock();
    writer.join();
    EXPECT_TRUE(wrote.load());
    EXPECT_TRUE(lock.try_lock_shared());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock_shared();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}
