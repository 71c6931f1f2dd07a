// Character classes of the XML scanner: name characters and the stop sets of its fast loops.
#ifndef VORNCOMMON_SRC_XML_XMLCHARS_H
#define VORNCOMMON_SRC_XML_XMLCHARS_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VornCommon {
namespace XmlChars {

enum : uint8_t {
    NAME_START = 0x01,
    NAME_CHAR = 0x02,
    TEXT_STOP = 0x04, // ends a run of character data: < & ] and forbidden controls
    ATTR_STOP = 0x08, // ends a run in an attribute value: quotes < & TAB LF CR, controls
    SPACE = 0x10,     // TAB LF CR SPACE
    DATA_STOP = 0x20, // forbidden controls (comments, PIs, CDATA sections)
};

/// Classes of the ASCII characters.
extern const uint8_t kAscii[128];

/// Name start characters beyond ASCII (the NameStartChar ranges, without ':').
inline bool isNameStart(uint32_t c) {
    if (c < 0x80) return (kAscii[c] & NAME_START) != 0;
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool isNameChar(uint32_t c) {
    if (c < 0x80) return (kAscii[c] & NAME_CHAR) != 0;
    return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

/// The end of an ASCII name (colons allowed) that starts at `p`, or `p` when none starts there.
inline const char16_t* asciiNameEnd(const char16_t* p, const char16_t* e) {
    if (p >= e || *p >= 0x80 || !(kAscii[*p] & NAME_START)) return p;
    for (++p; p < e && *p < 0x80 && (kAscii[*p] & NAME_CHAR); ++p) {
    }
    return p;
}

/// A character allowed in a document (surrogates are always paired in the decoded text).
inline bool isXmlChar(uint32_t c) {
    return c >= 0x20 ? c < 0xFFFE : (c == 0x09 || c == 0x0A || c == 0x0D);
}

inline bool isSpace(int32_t c) {
    return c == 0x20 || c == 0x0A || c == 0x09 || c == 0x0D;
}

/// First unit at or after `p` that ends a run of character data ('<', '&', ']', a forbidden
/// control or U+FFFE/U+FFFF), or `e`.
inline const char16_t* scanText(const char16_t* p, const char16_t* e) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16('<'), amp = _mm_set1_epi16('&'), rb = _mm_set1_epi16(']');
    const __m128i c1f = _mm_set1_epi16(0x1F), one = _mm_set1_epi16(1), ffff = _mm_set1_epi16(-1);
    const __m128i tab = _mm_set1_epi16(0x09), lf = _mm_set1_epi16(0x0A), cr = _mm_set1_epi16(0x0D);
    const __m128i zero = _mm_setzero_si128();
    while (e - p >= 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)),
                                    _mm_cmpeq_epi16(v, rb));
        __m128i ctl = _mm_cmpeq_epi16(_mm_subs_epu16(v, c1f), zero);
        __m128i allowed = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_cmpeq_epi16(v, lf)), _mm_cmpeq_epi16(v, cr));
        stop = _mm_or_si128(stop, _mm_andnot_si128(allowed, ctl));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi16(_mm_adds_epu16(v, one), ffff));
        int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        p += 8;
    }
#endif
    for (; p < e; ++p) {
        char16_t c = *p;
        if (c < 0x80 ? (kAscii[c] & TEXT_STOP) != 0 : c >= 0xFFFE) break;
    }
    return p;
}

#if defined(__x86_64__)
/// scanText sixteen units at a time, on processors with AVX2 (see hasAvx2).
const char16_t* scanTextAvx2(const char16_t* p, const char16_t* e);
/// True when the processor and the system support AVX2.
bool hasAvx2();
/// Line counting sixteen units at a time, on processors with AVX2: from `p` up to `target`
/// (units up to `limit` may be read), adds the line feeds to `lines` and sets `column` to the
/// code points after the last of them (adds all when there is none). Returns where it stopped:
/// `target`, or less than sixteen units before `limit`.
const char16_t* countLinesAvx2(const char16_t* p, const char16_t* target, const char16_t* limit,
                               int& lines, int& column);
#endif

/// scanText with the widest instructions the processor has.
inline const char16_t* scanTextFast(const char16_t* p, const char16_t* e) {
#if defined(__x86_64__)
    static const bool avx2 = hasAvx2();
    if (avx2) return scanTextAvx2(p, e);
#endif
    return scanText(p, e);
}

/// The same for attribute values: quotes, '<', '&', every control, U+FFFE/U+FFFF.
inline const char16_t* scanAttribute(const char16_t* p, const char16_t* e) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16('<'), amp = _mm_set1_epi16('&');
    const __m128i q1 = _mm_set1_epi16('"'), q2 = _mm_set1_epi16('\'');
    const __m128i c1f = _mm_set1_epi16(0x1F), one = _mm_set1_epi16(1), ffff = _mm_set1_epi16(-1);
    const __m128i zero = _mm_setzero_si128();
    while (e - p >= 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)),
                                    _mm_or_si128(_mm_cmpeq_epi16(v, q1), _mm_cmpeq_epi16(v, q2)));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi16(_mm_subs_epu16(v, c1f), zero));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi16(_mm_adds_epu16(v, one), ffff));
        int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        p += 8;
    }
#endif
    for (; p < e; ++p) {
        char16_t c = *p;
        if (c < 0x80 ? (kAscii[c] & ATTR_STOP) != 0 : c >= 0xFFFE) break;
    }
    return p;
}

} // namespace XmlChars
} // namespace VornCommon

#endif
