#include "numik/WorkerPool.h"

#include <algorithm>

namespace velk::numik {

WorkerPool::~WorkerPool()
{
    Stop();
}

void WorkerPool::Run(int taskCount, int helperCount, const std::function<void(int)>& task)
{
    if (taskCount <= 0) {
        return;
    }
    Resize(helperCount < 0 ? 0 : helperCount);
    if (m_Threads.empty()) {
        for (int i = 0; i < taskCount; ++i) {
            task(i);
        }
        return;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Task = &task;
    m_TaskCount = taskCount;
    m_NextTask = 0;
    m_Unfinished = taskCount;
    // The caller takes a task itself: wake only as many helpers as there are further
    // tasks. A helper still busy with the previous section finds the work when it looks.
    const int wanted = std::min(taskCount - 1, static_cast<int>(m_Threads.size()));
    for (int i = 0; i < wanted; ++i) {
        m_WorkReady.notify_one();
    }
    // The caller works too, so the section advances even while the helpers are still
    // waking up on a busy machine.
    Drain(lock);
    m_WorkDone.wait(lock, [this] { return m_Unfinished == 0; });
    m_Task = nullptr;
    m_TaskCount = 0;
    m_NextTask = 0;
}

void WorkerPool::Drain(std::unique_lock<std::mutex>& lock)
{
    while (m_Task != nullptr && m_NextTask < m_TaskCount) {
        const int index = m_NextTask++;
        const std::function<void(int)>& task = *m_Task;
        lock.unlock();
        task(index);
        lock.lock();
        if (--m_Unfinished == 0) {
            m_WorkDone.notify_all();
        }
    }
}

void WorkerPool::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_WorkReady.wait(lock, [this] { return m_Stopping || (m_Task != nullptr && m_NextTask < m_TaskCount); });
        if (m_Stopping) {
            return;
        }
        Drain(lock);
    }
}

void WorkerPool::Resize(int helperCount)
{
    if (static_cast<int>(m_Threads.size()) == helperCount) {
        return;
    }
    Stop();
    m_Stopping = false;
    m_Threads.reserve(static_cast<std::size_t>(helperCount));
    for (int i = 0; i < helperCount; ++i) {
        m_Threads.emplace_back(&WorkerPool::WorkerLoop, this);
    }
}

void WorkerPool::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_WorkReady.notify_all();
    for (std::thread& thread : m_Threads) {
        thread.join();
    }
    m_Threads.clear();
}

} // namespace velk::numik
