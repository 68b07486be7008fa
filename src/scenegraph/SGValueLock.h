#pragma once

#include <atomic>
#include <cstdint>

namespace velk::scenegraph {

// The lock of one attribute's value, one byte in size: a scene holds millions of attributes, and a mutex each
// would take more than most of their values. It is held only while a value is copied or compared, so a thread
// finding it taken tries again for a short while; past that it sleeps until an unlock wakes it, as on a mutex.
// Not recursive. Meets the standard's Lockable requirements, for std::lock_guard and std::unique_lock.
class SGValueLock {
public:
    SGValueLock() = default;
    SGValueLock(const SGValueLock&) = delete;
    SGValueLock& operator=(const SGValueLock&) = delete;

    void lock()
    {
        std::uint8_t expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
            LockContended();
        }
    }

    bool try_lock()
    {
        std::uint8_t expected = kFree;
        return m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock()
    {
        if (m_State.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) {
            WakeSleepers();
        }
    }

    // The threads asleep on any value lock at this moment. Only a test needs it: nothing else can tell that a
    // waiter got past its tries, and without it a test could only hold the lock for a while and hope.
    static int SleepingThreads();

private:
    static constexpr std::uint8_t kFree = 0;
    static constexpr std::uint8_t kHeld = 1;
    static constexpr std::uint8_t kHeldWithSleepers = 2;

    void LockContended();
    static void WakeSleepers();

    std::atomic<std::uint8_t> m_State { kFree };
};

} // namespace velk::scenegraph
