/*
 * Manages one malloc block whose capacity leaves out the padding, so Resize reallocates only when
 * the size passes that capacity or there is no block yet, and shrinking keeps the memory.
 */
#include "common/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace velk::common {

ByteBuffer::~ByteBuffer()
{
    std::free(m_Data);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr))
    , m_Size(std::exchange(other.m_Size, 0))
    , m_Capacity(std::exchange(other.m_Capacity, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        std::free(m_Data);
        m_Data = std::exchange(other.m_Data, nullptr);
        m_Size = std::exchange(other.m_Size, 0);
        m_Capacity = std::exchange(other.m_Capacity, 0);
    }
    return *this;
}

bool ByteBuffer::Resize(std::size_t size)
{
    // Keeps size + kPadding from wrapping round to a small number.
    if (size > std::numeric_limits<std::size_t>::max() - kPadding) {
        return false;
    }
    // The null test gives Resize(0) on a fresh buffer its 32 padding bytes.
    if (size > m_Capacity || m_Data == nullptr) {
        // realloc moves a block of many megabytes by remapping its pages, not by copying them.
        void* grown = std::realloc(m_Data, size + kPadding);
        if (grown == nullptr) {
            return false;
        }
        m_Data = static_cast<char*>(grown);
        m_Capacity = size;
    }
    m_Size = size;
    // Shrinking from 100 to 40 zeroes bytes 40 to 71.
    std::memset(m_Data + m_Size, 0, kPadding);
    return true;
}

void ByteBuffer::Clear()
{
    std::free(m_Data);
    m_Data = nullptr;
    m_Size = 0;
    m_Capacity = 0;
}

} // namespace velk::common
