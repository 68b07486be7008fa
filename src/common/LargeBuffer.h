#pragma once

#include <cstddef>

namespace velk::common {

// A buffer of many megabytes written once from end to end (a scene document's text, an uncompressed file) costs a
// page fault per 4 KiB it touches, and under virtualisation a fault can cost tens of microseconds: tens of
// megabytes then take longer to fault in than to fill. Asking for huge pages first makes it one fault per 2 MiB.
// Call it on memory not yet written; it is advice only: it does nothing below 2 MiB, where the system offers no
// such advice, or when the kernel declines.
void AdviseLargeBuffer(void* data, std::size_t size);

} // namespace velk::common
