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
    while (e - p >= 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i stop =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, lt), _mm256_cmpeq_epi16(v, amp)),
                            _mm256_cmpeq_epi16(v, rb));
        const __m256i ctl = _mm256_cmpeq_epi16(_mm256_subs_epu16(v, c1f), zero);
        const __m256i allowed =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, tab), _mm256_cmpeq_epi16(v, lf)),
                            _mm256_cmpeq_epi16(v, cr));
        stop = _mm256_or_si256(stop, _mm256_andnot_si256(allowed, ctl));
        stop = _mm256_or_si256(stop, _mm256_cmpeq_epi16(_mm256_adds_epu16(v, one), ffff));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(stop));
        if (mask) return p + (__builtin_ctz(mask) >> 1);
        p += 16;
    }
    return scanText(p, e);
}
#endif

} // namespace XmlChars
} // namespace VornCommon
