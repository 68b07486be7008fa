#include "scenegraph/SGUUID.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

namespace velk::scenegraph {

namespace {

// The two upper-case hexadecimal digits of each byte value.
constexpr std::array<char, 512> HexPairs()
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs {};
    for (int value = 0; value < 256; ++value) {
        pairs[static_cast<std::size_t>(2 * value)] = kDigits[value >> 4];
        pairs[static_cast<std::size_t>(2 * value + 1)] = kDigits[value & 0xf];
    }
    return pairs;
}

constexpr std::array<char, 512> kHexPairs = HexPairs();

// An import makes millions of identities: the system's generator costs hundreds of nanoseconds a call, so each
// thread draws them from a generator of its own, seeded once from the system's.
std::mt19937_64& Generator()
{
    thread_local std::mt19937_64 generator = [] {
        std::array<std::uint32_t, 16> seed {};
        QRandomGenerator::system()->fillRange(seed.data(), static_cast<qsizetype>(seed.size()));
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    return generator;
}

// A random (version 4, variant 1) identity, written as QUuid::toString writes one, in upper case and without
// braces: the text is the identity.
void WriteFreshText(char* text)
{
    std::mt19937_64& generator = Generator();
    const std::uint64_t words[2] = { generator(), generator() };
    std::uint8_t bytes[16];
    std::memcpy(bytes, words, sizeof(bytes));
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    // Where each byte's two digits go: the groups are 8-4-4-4-12 digits long.
    static constexpr std::uint8_t kAt[16] = { 0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34 };
    text[8] = text[13] = text[18] = text[23] = '-';
    for (int i = 0; i < 16; ++i) {
        std::memcpy(text + kAt[i], kHexPairs.data() + 2u * bytes[i], 2);
    }
}

} // namespace

static_assert(sizeof(SGUUID) == 37, "an identity is its 36 characters and a length");

SGUUID::SGUUID()
    : m_Size(kInline)
{
    WriteFreshText(m_Chars);
}

void SGUUID::SeedFreshIdentities(std::uint64_t seed)
{
    Generator().seed(seed);
}

SGUUID::SGUUID(std::string_view text)
{
    Assign(text);
}

SGUUID::SGUUID(const SGUUID& other)
{
    Assign(other.Text());
}

SGUUID& SGUUID::operator=(const SGUUID& other)
{
    if (this != &other) {
        Assign(other.Text());
    }
    return *this;
}

SGUUID::~SGUUID()
{
    Release();
}

SGUUID::HeapText SGUUID::Heap() const
{
    HeapText heap;
    std::memcpy(&heap, m_Chars, sizeof(heap));
    return heap;
}

void SGUUID::Release()
{
    if (m_Size == kOnHeap) {
        delete[] Heap().data;
        m_Size = 0;
    }
}

void SGUUID::AssignElsewhere(std::string_view text)
{
    // The text may be a view of this very identity's: it is copied before the old room is given up.
    if (text.size() <= kInline) {
        char copy[kInline];
        if (!text.empty()) {
            std::memcpy(copy, text.data(), text.size());
        }
        Release();
        if (!text.empty()) {
            std::memcpy(m_Chars, copy, text.size());
        }
        m_Size = static_cast<std::uint8_t>(text.size());
        return;
    }
    HeapText heap { new char[text.size()], text.size() };
    std::memcpy(heap.data, text.data(), text.size());
    Release();
    std::memcpy(m_Chars, &heap, sizeof(heap));
    m_Size = kOnHeap;
}

} // namespace velk::scenegraph
