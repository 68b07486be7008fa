#pragma once

#include <cstddef>

namespace velk::motionedit {

// Asks the kernel to back the whole 2 MB pages inside a freshly allocated block with huge pages. A large take's
// values and tracks are written once into memory the process has never touched, and the allocator maps and
// unmaps blocks this large on every load: with 4 KB pages each load pays one fault per 4 KB, which on a
// virtual machine costs more than the parsing. Blocks under a few megabytes, and systems that refuse, are left
// as they are; nothing else about the block changes.
void PreferHugePages(void* block, std::size_t bytes);

} // namespace velk::motionedit
