#include "importexport/Adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk::importexport {

namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes, a multiple of sixteen, after which both sums still fit in 32 bits before the modulus is taken.
constexpr std::size_t kRun = 5536;

} // namespace

std::uint32_t Adler32(std::uint32_t adler, const unsigned char* data, std::size_t size)
{
    std::uint32_t a = adler & 0xffff;
    std::uint32_t b = adler >> 16;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Byte i of a sixteen-byte chunk counts 16 - i times in b by the chunk's end.
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        const std::size_t run = (size < kRun ? size : kRun) & ~std::size_t(15);
        size -= run;
        // Per lane: the bytes so far, the running total of that before each chunk, and the weighted bytes.
        __m128i sums = zero;
        __m128i sumsBefore = zero;
        __m128i weighted = zero;
        for (std::size_t done = 0; done < run; done += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(chunk, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(chunk, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(chunk, zero), weightsHigh));
        }
        data += run;
        alignas(16) std::uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        const std::uint64_t bytes = std::uint64_t(lanes[0][0]) + lanes[0][2];
        const std::uint64_t before = std::uint64_t(lanes[1][0]) + lanes[1][2];
        const std::uint64_t weights = std::uint64_t(lanes[2][0]) + lanes[2][1] + lanes[2][2] + lanes[2][3];
        b = static_cast<std::uint32_t>((b + std::uint64_t(a) * run + 16 * before + weights) % kModulus);
        a = static_cast<std::uint32_t>((a + bytes) % kModulus);
    }
#endif
    while (size > 0) {
        const std::size_t run = size < kRun ? size : kRun;
        size -= run;
        for (std::size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        data += run;
        a %= kModulus;
        b %= kModulus;
    }
    return (b << 16) | a;
}

} // namespace velk::importexport
