#pragma once

#include "platform/reader/ReaderBudget.h"
#include "platform/reader/ReaderChild.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velk::platform::reader {

// The reader kept between requests, idle, and its watch. A reader whose last answer was whole waits here for the
// next request, so that it starts no process again; while it waits it is held to an IdleBudget: a watch, on a thread
// of its own that lives only while a reader is kept, ends it once it has used more processor time than the budget
// allows since it was kept, or waited longer. So a reader its last file took over, which answered and then spins,
// costs the user at most that budget while the program waits for nothing, and the next request gets a fresh reader.
// Take and Keep may come from any thread; the watch never touches a reader a request took out.
class KeptReader {
public:
    explicit KeptReader(const IdleBudget& budget = IdleBudget());
    // Ends the reader kept, and its watch.
    ~KeptReader();
    KeptReader(const KeptReader&) = delete;
    KeptReader& operator=(const KeptReader&) = delete;

    // The reader kept, out of the watch's hands; null when none is, or the one kept went past its idle budget (it is
    // ended then).
    std::unique_ptr<ReaderChild> Take();
    // Keeps `child` for the next request, unless another reader is kept already (`child` is ended then).
    void Keep(std::unique_ptr<ReaderChild> child);
    // Ends the reader kept, if any, and waits for its watch to end: no thread of the watch runs once it returns.
    void End();
    // Whether a reader is kept.
    bool Holds() const;

private:
    using Clock = std::chrono::steady_clock;

    // Whether the reader kept has gone past its idle budget. Under the lock.
    bool Spent() const;
    // The watch of `generation`, which ends when no reader is kept or another generation's watch is asked for.
    void Watch(std::uint64_t generation);

    const IdleBudget m_Budget;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::unique_ptr<ReaderChild> m_Child;
    Clock::time_point m_KeptAt;
    long long m_CpuAtKeep = 0;
    std::thread m_Watch;
    // The generation of the watch that is to run, and whether it runs.
    std::uint64_t m_Generation = 0;
    bool m_Watching = false;
    bool m_Ending = false;
};

} // namespace velk::platform::reader
