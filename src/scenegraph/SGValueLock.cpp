#include "scenegraph/SGValueLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velk::scenegraph {

namespace {
// Sleepers on every value lock wait here together: a value lock is rarely contended, and a pair of these per
// attribute would cost what the lock saves.
std::mutex& SleepMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& SleepCondition()
{
    static std::condition_variable condition;
    return condition;
}

// Guarded by the sleep mutex.
int gSleepingThreads = 0;

constexpr int kTriesBeforeSleeping = 64;
} // namespace

void SGValueLock::LockContended()
{
    for (int i = 0; i < kTriesBeforeSleeping; ++i) {
        std::this_thread::yield();
        if (try_lock()) {
            return;
        }
    }
    std::unique_lock<std::mutex> sleep(SleepMutex());
    // Marking the lock as slept on before each wait tells its holder to wake us: the holder's unlock takes the
    // sleep mutex to wake, so it cannot slip between this exchange and the wait. Taking the lock this way leaves
    // the mark on, which costs at most one wake-up that finds nobody.
    while (m_State.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) {
        ++gSleepingThreads;
        SleepCondition().wait(sleep);
        --gSleepingThreads;
    }
}

int SGValueLock::SleepingThreads()
{
    std::lock_guard<std::mutex> sleep(SleepMutex());
    return gSleepingThreads;
}

void SGValueLock::WakeSleepers()
{
    std::lock_guard<std::mutex> sleep(SleepMutex());
    SleepCondition().notify_all();
}

} // namespace velk::scenegraph
