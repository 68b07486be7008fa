#include "motionedit/grammars/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace velk::motionedit {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
// Below this a block either comes from memory the heap keeps or costs too few faults to matter.
constexpr std::size_t kSmallestBlock = std::size_t(4) << 20;

} // namespace

void PreferHugePages(void* block, std::size_t bytes)
{
    if (!block || bytes < kSmallestBlock)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace velk::motionedit
