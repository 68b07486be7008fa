#include "SceneGraphFixture.h"

#include "scenegraph/SGValueLock.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::scenegraph::test {
namespace {

using EvaluationThreadsTest = SceneGraphTest;

// The GUI thread writes inputs while the render thread reads results, each under the scene mutex, as the
// application runs them. Attribute mutexes are taken downstream first on every path, so a pull through a chain
// and fan-in never inverts their order.
TEST_F(EvaluationThreadsTest, WriterAndReaderThreadsShareTheGraphUnderTheSceneMutex)
{
    std::vector<CountingNode*> chain;
    for (int i = 0; i < 20; ++i) {
        chain.push_back(AddNode("n" + std::to_string(i)));
        if (i > 0) {
            ASSERT_TRUE(m_Graph->Connect(chain[i - 1]->GetAttribute("Out"), chain[i]->GetAttribute("In")));
        }
    }
    CountingNode* side = AddNode("side");
    side->AddAttribute<double>("Hub", AttributeKind::ArrayInput, 0.0);
    for (CountingNode* node : chain) {
        ASSERT_TRUE(m_Graph->Connect(node->GetAttribute("Out"), side->GetAttribute("Hub")));
    }

    std::mutex sceneMutex;
    constexpr int kSteps = 200;
    std::thread writer([&] {
        for (int step = 1; step <= kSteps; ++step) {
            std::lock_guard<std::mutex> lock(sceneMutex);
            SetAttributeValue(chain.front()->GetUuid(), "In", static_cast<double>(step));
        }
    });
    double last = 0.0;
    std::thread reader([&] {
        for (int step = 0; step < kSteps; ++step) {
            std::lock_guard<std::mutex> lock(sceneMutex);
            last = chain.back()->Typed<double>("Out")->GetValue();
            side->ToJson();
            m_Graph->SetChanged(false);
        }
    });
    writer.join();
    reader.join();
    EXPECT_GE(last, 20.0);
    EXPECT_EQ(chain.back()->Typed<double>("Out")->GetValue(), kSteps + 20.0);
}

// Threads that find a value lock taken first try again, then sleep until an unlock wakes them. Counting under
// the lock loses no increment either way, and ThreadSanitizer sees every increment ordered by the lock.
TEST(ValueLockTest, ExcludesEveryOtherThreadAndWakesThoseSleepingOnIt)
{
    SGValueLock lock;
    int count = 0;
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::atomic<int> started { 0 };
    std::vector<std::thread> threads;
    // Held while the others start, so that they queue behind it, most of them past their tries.
    lock.lock();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++started;
            for (int i = 0; i < kIncrements; ++i) {
                std::lock_guard<SGValueLock> guard(lock);
                ++count;
            }
        });
    }
    while (started.load() < kThreads) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(count, kThreads * kIncrements);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

// Waiters that find the lock held past their tries go to sleep: the lock is held until every one of them is
// asleep, however long that takes. The unlock must wake them, and each must then hold the lock alone: a waiter
// that left its sleep without the lock would find it free from inside, or meet another inside.
TEST(ValueLockTest, WaitersPastTheirTriesSleepUntilAnUnlockAndThenTakeTheLockInTurn)
{
    SGValueLock lock;
    constexpr int kWaiters = 3;
    constexpr int kIncrements = 1000;
    int count = 0;
    std::atomic<bool> inside { false };
    std::atomic<int> entered { 0 };
    const auto holdAlone = [&] {
        EXPECT_FALSE(inside.exchange(true));
        EXPECT_FALSE(lock.try_lock()) << "the lock was free to a thread that had taken it";
        ++count;
        inside = false;
    };
    ASSERT_EQ(SGValueLock::SleepingThreads(), 0);
    lock.lock();
    std::vector<std::thread> waiters;
    for (int t = 0; t < kWaiters; ++t) {
        waiters.emplace_back([&] {
            {
                std::lock_guard<SGValueLock> guard(lock);
                ++entered;
                holdAlone();
            }
            for (int i = 0; i < kIncrements; ++i) {
                std::lock_guard<SGValueLock> guard(lock);
                holdAlone();
            }
        });
    }
    while (SGValueLock::SleepingThreads() < kWaiters) {
        std::this_thread::yield();
    }
    EXPECT_EQ(entered.load(), 0);
    holdAlone();
    lock.unlock();
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(entered.load(), kWaiters);
    EXPECT_EQ(count, 1 + kWaiters * (1 + kIncrements));
    EXPECT_EQ(SGValueLock::SleepingThreads(), 0);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

} // namespace
} // namespace velk::scenegraph::test
