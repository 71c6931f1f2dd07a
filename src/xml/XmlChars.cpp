// Class table of the ASCII characters (see XmlChars.h).
#include "XmlChars.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace VornCommon {
namespace XmlChars {

// clang-format off
const uint8_t kAscii[128] = {
    0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x18, 0x18, 0x2C, 0x2C, 0x18, 0x2C, 0x2C,
    0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C,
    0x10, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0C, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00,
    0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03, 0x00, 0x0C, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x00, 0x00, 0x04, 0x00, 0x03,
    0x00, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

#if defined(__x86_64__)
bool hasAvx2() {
    // The runtime library checks that the system saves the wide registers too.
    __builtin_cpu_init();
    // __builtin_cpu_supports reads what __builtin_cpu_init filled in; scanTextFast calls this once
    // and keeps the answer in a static.
    return __builtin_cpu_supports("avx2");
}

// The same tests as scanText's, on sixteen units at a time; the rest goes to scanText.
__attribute__((target("avx2"))) const char16_t* scanTextAvx2(const char16_t* p, const char16_t* e) {
    const __m256i lt = _mm256_set1_epi16('<'), amp = _mm256_set1_epi16('&');
    const __m256i rb = _mm256_set1_epi16(']');
    const __m256i c1f = _mm256_set1_epi16(0x1F), one = _mm256_set1_epi16(1);
    const __m256i ffff = _mm256_set1_epi16(-1), zero = _mm256_setzero_si256();
    const __m256i tab = _mm256_set1_epi16(0x09), lf = _mm256_set1_epi16(0x0A);
    const __m256i cr = _mm256_set1_epi16(0x0D);
    // Stops with fewer than sixteen units left, so every load stays inside [p, e).
    while (e - p >= 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i stop =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, lt), _mm256_cmpeq_epi16(v, amp)),
                            _mm256_cmpeq_epi16(v, rb));
        // The saturating subtract gives zero only for units up to 0x1F, so ctl marks the controls;
        // tab, line feed and carriage return are taken out next.
        const __m256i ctl = _mm256_cmpeq_epi16(_mm256_subs_epu16(v, c1f), zero);
        const __m256i allowed =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, tab), _mm256_cmpeq_epi16(v, lf)),
                            _mm256_cmpeq_epi16(v, cr));
        stop = _mm256_or_si256(stop, _mm256_andnot_si256(allowed, ctl));
        // The saturating add reaches 0xFFFF only for U+FFFE and U+FFFF.
        stop = _mm256_or_si256(stop, _mm256_cmpeq_epi16(_mm256_adds_epu16(v, one), ffff));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(stop));
        // movemask gives two bits per unit, so the lowest set bit halved is the unit: a stop at
        // unit 5 sets bits 10 and 11, and 10 >> 1 is 5.
        if (mask) return p + (__builtin_ctz(mask) >> 1);
        p += 16;
    }
    // The last fifteen or fewer units go through scanText.
    return scanText(p, e);
}

__attribute__((target("avx2,popcnt"))) const char16_t* countLinesAvx2(const char16_t* p,
                                                                      const char16_t* target,
                                                                      const char16_t* limit,
                                                                      int& lines, int& column) {
    const __m256i lf = _mm256_set1_epi16(0x0A);
    const __m256i surrogateBits = _mm256_set1_epi16(static_cast<short>(0xFC00));
    const __m256i trail = _mm256_set1_epi16(static_cast<short>(0xDC00));
    // Line feeds and the column are counted in locals and written back only at the end.
    int n = 0;
    int col = column;
    // Thirty-two units at a time, one mask bit per unit (the packed halves put back in order);
    // a short last stretch is read whole (the buffer goes on) and masked.
    while (p < target && limit - p >= 32) {
        // Both loads lie before limit; units past target are then masked off by keep.
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
        const std::ptrdiff_t left = target - p;
        const int units = left >= 32 ? 32 : static_cast<int>(left);
        // One bit per unit: with 20 units left before target, keep is 2^20 - 1.
        const unsigned keep = units == 32 ? 0xFFFFFFFFu : (1u << units) - 1;
        const __m256i lf2 = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(v0, lf), _mm256_cmpeq_epi16(v1, lf)), 0xD8);
        const unsigned lfs = static_cast<unsigned>(_mm256_movemask_epi8(lf2)) & keep;
        // Units whose top six bits are 110111 are low surrogates, the second halves of pairs, and
        // don't count as columns.
        const __m256i trail2 = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_and_si256(v0, surrogateBits), trail),
                               _mm256_cmpeq_epi16(_mm256_and_si256(v1, surrogateBits), trail)),
            0xD8);
        const unsigned trails = static_cast<unsigned>(_mm256_movemask_epi8(trail2)) & keep;
        p += units;
        if (lfs) {
            n += _mm_popcnt_u32(lfs);
            const int last = 31 - __builtin_clz(lfs); // the last line feed's unit
            const unsigned after = last == 31 ? 0 : trails >> (last + 1);
            // The column restarts after the last line feed: with 32 units, the last line feed at
            // unit 20 and one low surrogate after it, col is 32 - 20 - 1 - 1 = 10.
            col = units - last - 1 - _mm_popcnt_u32(after);
        } else {
            // With no line feed, the column grows by the code points in the block.
            col += units - _mm_popcnt_u32(trails);
        }
    }
    // Two mask bits per unit from here.
    while (p < target && limit - p >= 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const std::ptrdiff_t left = target - p;
        const int units = left >= 16 ? 16 : static_cast<int>(left);
        // Two bits per unit here, so keep covers 2 * units bits and every count is halved.
        const unsigned keep = units == 16 ? 0xFFFFFFFFu : (1u << (2 * units)) - 1;
        const unsigned lfs =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, lf))) & keep;
        const unsigned trails = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(
                                    _mm256_and_si256(v, surrogateBits), trail))) &
                                keep;
        p += units;
        if (lfs) {
            n += _mm_popcnt_u32(lfs) >> 1;
            // E.g. the last line feed at unit 3 sets bits 6 and 7, 31 - clz gives 7, and 7 >> 1 is
            // 3; after then starts at bit 8.
            const int last = (31 - __builtin_clz(lfs)) >> 1; // the last line feed's unit
            const unsigned after = last == 15 ? 0 : trails >> (2 * (last + 1));
            col = units - last - 1 - (_mm_popcnt_u32(after) >> 1);
        } else {
            col += units - (_mm_popcnt_u32(trails) >> 1);
        }
    }
    // p is now target, or a place fewer than sixteen units before limit that the caller goes on
    // from.
    lines += n;
    column = col;
    return p;
}
#endif

} // namespace XmlChars
} // namespace VornCommon
