#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::numik {

// Threads kept alive between the solver's parallel sections, so that a section costs a
// wake-up instead of thread creation. One section runs at a time: `Run` is called from
// one thread, never from inside a task, and returns only when every task of the section
// has finished.
class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs task(0) .. task(taskCount - 1), each exactly once, on `helperCount` pool
    // threads and the calling thread together. The pool is resized to `helperCount`
    // first when it differs (0: everything runs on the calling thread, in index order).
    void Run(int taskCount, int helperCount, const std::function<void(int)>& task);

    int GetHelperCount() const { return static_cast<int>(m_Threads.size()); }

private:
    void Resize(int helperCount);
    void Stop();
    void WorkerLoop();
    // Claims and runs tasks of the current section until none is left unclaimed.
    void Drain(std::unique_lock<std::mutex>& lock);

    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;
    std::condition_variable m_WorkDone;
    std::vector<std::thread> m_Threads;
    const std::function<void(int)>* m_Task = nullptr;
    int m_TaskCount = 0;
    int m_NextTask = 0;
    int m_Unfinished = 0;
    bool m_Stopping = false;
};

} // namespace velk::numik
