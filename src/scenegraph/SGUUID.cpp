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
std::string FreshText()
{
    std::mt19937_64& generator = Generator();
    const std::uint64_t words[2] = { generator(), generator() };
    std::uint8_t bytes[16];
    std::memcpy(bytes, words, sizeof(bytes));
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    // Where each byte's two digits go: the groups are 8-4-4-4-12 digits long.
    static constexpr std::uint8_t kAt[16] = { 0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34 };
    char text[36];
    text[8] = text[13] = text[18] = text[23] = '-';
    for (int i = 0; i < 16; ++i) {
        std::memcpy(text + kAt[i], kHexPairs.data() + 2u * bytes[i], 2);
    }
    return std::string(text, sizeof(text));
}

} // namespace

SGUUID::SGUUID()
    : m_Text(FreshText())
{
}

SGUUID::SGUUID(const std::string& text)
    : m_Text(text)
{
}

} // namespace velk::scenegraph
