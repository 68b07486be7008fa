#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::importexport {

// zlib's Adler-32 checksum of `size` bytes, continued from `adler` (1 for a new one), sixteen bytes at a time: the
// checksum of a scene file's text costs as much as a third of inflating it with zlib's own byte-by-byte loop.
std::uint32_t Adler32(std::uint32_t adler, const unsigned char* data, std::size_t size);

} // namespace velk::importexport
