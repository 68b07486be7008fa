#include "platform/reader/KeptReader.h"

#include <algorithm>

namespace velk::platform::reader {

namespace {

// How often the watch reads the kept reader's processor time: a spinning reader is ended within this much of going
// past its budget.
constexpr auto kWatchPeriod = std::chrono::milliseconds(200);

} // namespace

KeptReader::KeptReader(const IdleBudget& budget)
    : m_Budget(budget)
{
}

KeptReader::~KeptReader()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ending = true;
    }
    End();
}

std::unique_ptr<ReaderChild> KeptReader::Take()
{
    std::unique_ptr<ReaderChild> child;
    bool spent = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        spent = m_Child != nullptr && Spent();
        child = std::move(m_Child);
    }
    // The watch ends, with nothing left to watch.
    m_Changed.notify_all();
    if (spent) {
        // Ended here, outside the lock: ending waits for the process.
        child.reset();
    }
    return child;
}

void KeptReader::Keep(std::unique_ptr<ReaderChild> child)
{
    std::unique_ptr<ReaderChild> spare;
    std::thread ended;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Child != nullptr || m_Ending) {
            spare = std::move(child);
        } else {
            m_Child = std::move(child);
            m_KeptAt = Clock::now();
            m_CpuAtKeep = std::max(0LL, m_Child->CpuMilliseconds());
            if (!m_Watching) {
                // The watch of an earlier kept reader has returned, or is about to: it is joined below.
                ended = std::move(m_Watch);
                m_Watching = true;
                m_Watch = std::thread(&KeptReader::Watch, this, ++m_Generation);
            }
        }
    }
    m_Changed.notify_all();
    if (ended.joinable()) {
        ended.join();
    }
}

void KeptReader::End()
{
    std::unique_ptr<ReaderChild> child;
    std::thread watch;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        child = std::move(m_Child);
        watch = std::move(m_Watch);
        // Whatever watch runs ends; a reader kept from now on gets a watch of its own.
        ++m_Generation;
        m_Watching = false;
    }
    m_Changed.notify_all();
    if (watch.joinable()) {
        watch.join();
    }
}

bool KeptReader::Holds() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Child != nullptr;
}

bool KeptReader::Spent() const
{
    const long long used = m_Child->CpuMilliseconds();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_KeptAt).count();
    return (used >= 0 && static_cast<std::uint64_t>(std::max(0LL, used - m_CpuAtKeep)) > m_Budget.cpuMilliseconds)
        || static_cast<std::uint64_t>(waited) > m_Budget.wallMilliseconds;
}

void KeptReader::Watch(std::uint64_t generation)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (generation == m_Generation && m_Child != nullptr) {
        const auto waitedOut = m_KeptAt + std::chrono::milliseconds(m_Budget.wallMilliseconds + 1);
        m_Changed.wait_until(lock, std::min(waitedOut, Clock::now() + kWatchPeriod));
        if (generation != m_Generation || m_Child == nullptr || !Spent()) {
            continue;
        }
        std::unique_ptr<ReaderChild> spent = std::move(m_Child);
        lock.unlock();
        spent.reset();
        lock.lock();
    }
    if (generation == m_Generation) {
        m_Watching = false;
    }
}

} // namespace velk::platform::reader
