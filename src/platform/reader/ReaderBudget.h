#pragma once

#include <algorithm>
#include <cstdint>

namespace velk::platform::reader {

// What one request may cost its reader. Every byte a reader can touch is counted in `memoryBytes`: its own address
// space gets what the reply memory leaves of it, so that a reader that fills the memory it shares with the program
// and then its own heap still holds no more than its limit.
struct ReaderBudget {
    // All the memory the reader may touch, its reply memory included; 0: no limit (a sanitizer's build, whose
    // shadow memory needs terabytes of address space).
    std::uint64_t memoryBytes = 0;
    // Of which the memory it shares with the program for its answer (ReplyBytes).
    std::uint64_t replyBytes = 0;
    // Processor seconds for this request, on top of what the reader used before.
    std::uint64_t cpuSeconds = 0;
    // Wall-clock milliseconds before the reader is ended.
    std::uint64_t wallMilliseconds = 0;

    // How many times the processor time of a user's build a reader of this build is allowed. A sanitizer build
    // checks every access and allocation of our code, and its shadow memory makes each page the reader touches
    // dearer, several times over on a busy machine: the limit is there to end a reader that loops, not to time a
    // build made for checking.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::uint64_t kProcessorTimeScale = 4;
#else
    static constexpr std::uint64_t kProcessorTimeScale = 1;
#endif

    // The reply memory of a reader whose whole memory is `memoryBytes` (0: no limit) and whose largest answer in
    // memory is `largest`: at most `share` of what it may touch. A larger answer travels on the pipe, or is no answer
    // the program takes. The reader maps what it writes there in its own address space, which its reply memory
    // leaves of its limit: a share of the limit costs a reader that fills it twice that share of room to work in.
    static constexpr std::uint64_t ReplyBytes(std::uint64_t memoryBytes, std::uint64_t largest, std::uint64_t share)
    {
        return memoryBytes == 0 ? largest : std::min(largest, memoryBytes / share);
    }
};

// What a reader kept between requests may spend while it waits for the next one: a reader taken over by its last
// file must not spend the user's processor while the program waits for nothing, and a kept reader is not kept for
// ever. Past either it is ended, and the next request gets a fresh one.
struct IdleBudget {
    // Processor time (a real reader uses next to none: it waits, and once gives its heap's spare memory back).
    std::uint64_t cpuMilliseconds = 1000 * ReaderBudget::kProcessorTimeScale;
    // Wall-clock time since its last answer.
    std::uint64_t wallMilliseconds = 300 * 1000;
};

} // namespace velk::platform::reader
