#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velk::scenegraph {

// Identity of a node or an attribute. The identity is the text itself, compared byte for byte: a text given
// to the constructor is kept as it is (not validated, trimmed or upper-cased), and the empty text stands for
// "no identity".
//
// A scene holds millions of identities, nearly all of them the 36 characters the program makes: a text of up to
// 36 characters is held in the object itself, and only a longer one, which only a file can give, on the heap.
class SGUUID {
public:
    // A fresh random identity: 36 upper-case hexadecimal digits in groups 8-4-4-4-12, no braces.
    SGUUID();
    explicit SGUUID(std::string_view text);
    // Makes the fresh identities of the calling thread a fixed sequence from `seed`, so that a program which writes
    // files at build time writes the same identities at every run.
    static void SeedFreshIdentities(std::uint64_t seed);
    explicit SGUUID(const std::string& text)
        : SGUUID(std::string_view(text))
    {
    }
    explicit SGUUID(const char* text)
        : SGUUID(std::string_view(text))
    {
    }
    SGUUID(const SGUUID& other);
    SGUUID& operator=(const SGUUID& other);
    ~SGUUID();

    // Takes another text in place: a document renames every node and attribute it reads.
    void Assign(std::string_view text)
    {
        if (m_Size != kOnHeap && text.size() <= kInline) {
            // The text may be a view of this very identity's.
            if (!text.empty()) {
                std::memmove(m_Chars, text.data(), text.size());
            }
            m_Size = static_cast<std::uint8_t>(text.size());
            return;
        }
        AssignElsewhere(text);
    }

    std::string ToString() const { return std::string(Text()); }
    // Valid while this identity lives and keeps its text.
    std::string_view Text() const
    {
        if (m_Size != kOnHeap) {
            return std::string_view(m_Chars, m_Size);
        }
        const HeapText heap = Heap();
        return std::string_view(heap.data, heap.size);
    }

private:
    static constexpr std::size_t kInline = 36;
    static constexpr std::uint8_t kOnHeap = 0xff;

    struct HeapText {
        char* data;
        std::size_t size;
    };

    HeapText Heap() const;
    void Release();
    // Assign for a text on the heap, before or after.
    void AssignElsewhere(std::string_view text);

    // The text itself, or, when m_Size is kOnHeap, a HeapText.
    char m_Chars[kInline];
    std::uint8_t m_Size = 0;
};

} // namespace velk::scenegraph
