#pragma once

#include <cstddef>

namespace velk::common {

// Bytes on the heap in one block, of any size memory allows: a QByteArray stops short of 2 GiB, and a long take's
// scene text is larger than that. Past its end the buffer always holds `kPadding` zero bytes of its own, so a
// reader may treat it as a nul-terminated text and scan it in aligned blocks of sixteen bytes.
class ByteBuffer {
public:
    static constexpr std::size_t kPadding = 32;

    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Makes the buffer `size` bytes long, keeping the bytes it held up to there; bytes it gains are not set.
    // False, with the buffer unchanged, when memory cannot hold that many.
    bool Resize(std::size_t size);
    void Clear();

    char* Data() { return m_Data; }
    const char* Data() const { return m_Data; }
    std::size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }

private:
    char* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};

} // namespace velk::common
