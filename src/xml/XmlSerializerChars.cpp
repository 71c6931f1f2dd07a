// The serializer's character writer: escaping by option set and the three output forms, and the
// output buffer it writes into.
#include <vorncommon/xml/VxXmlSerializer.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "common/VxSystemError.h"

namespace VornCommon {

namespace {

// What happens to a unit below U+0080 under an option set; 0 copies it as one byte.
enum AsciiAction : uint8_t { COPY = 0, DROP, REFERENCE, AMP, LT, GT, QUOT };

// One table per option set, indexed by (options & 0x1E) | (options != 0): only "any bit" and
// the bits 0x02..0x10 change the result.
struct ActionTables {
    uint8_t table[32][128];
    // Per UTF-8 byte: 1 when it is copied as it stands (a plain unit below U+0080, or a byte of
    // a sequence other than 0xED, which may lead an encoded surrogate).
    uint8_t plainUtf8[32][256];
    ActionTables() {
        for (unsigned idx = 0; idx < 32; ++idx) {
            for (unsigned c = 0; c < 128; ++c) {
                const bool ws = c == 0x09 || c == 0x0A || c == 0x0D;
                uint8_t a = COPY;
                if (idx != 0) {
                    if (c == '&')
                        a = AMP;
                    else if (c == '<')
                        a = LT;
                    else if (c == '>')
                        a = GT;
                    else if (c == '"' && (idx & XmlSerializerImpl::ESCAPE_QUOT))
                        a = QUOT;
                    else if (c == '\'' && (idx & XmlSerializerImpl::ESCAPE_APOS))
                        a = REFERENCE;
                    else if ((c < 0x20 || c == 0x7F) &&
                             ((idx & XmlSerializerImpl::ESCAPE_CONTROL) ||
                              (ws && (idx & XmlSerializerImpl::ESCAPE_WHITESPACE))))
                        a = REFERENCE;
                }
                // Other controls cannot appear in XML 1.0 at all, not even as references.
                if (a == COPY && c < 0x20 && !ws) a = DROP;
                // A raw CR in escaped text would be read back as LF: it goes as a reference.
                if (c == 0x0D && idx != 0) a = REFERENCE;
                table[idx][c] = a;
            }
            for (unsigned b = 0; b < 256; ++b)
                plainUtf8[idx][b] = b < 0x80 ? table[idx][b] == COPY : b != 0xED;
        }
    }
};

const ActionTables kActions;

// At most this many bytes come out of one UTF-16 unit ("&#65533;" for a lone surrogate in the
// ASCII form; a pair gives at most "&#1114111;" for two units).
constexpr size_t kMaxBytesPerUnit = 8;
constexpr int kChunkUnits = 4096;

inline char* putReference(char* p, UChar32 c) {
    char digits[8];
    int n = 0;
    auto v = static_cast<uint32_t>(c);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    *p++ = '&';
    *p++ = '#';
    while (n) *p++ = digits[--n];
    *p++ = ';';
    return p;
}

#if defined(__SSE2__)
// Bit i (two bits per unit) is set for each of the 8 units at s that may need more than a plain
// byte copy: outside U+0020..U+007E, or one of & < > " '. The table decides on those.
inline unsigned specialMask(__m128i v) {
    __m128i m = _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)), // also >= U+8000
                             _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7E)));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16('&')));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16('\'')));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// The bytes of 16 that every UTF-8 run checks besides controls: & < >, and 0xED (which may lead
// an encoded surrogate).
inline __m128i utf8MarkupBytes(__m128i v) {
    __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    return _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
}

// The control bytes of 16 (v - 0x1F saturates to 0).
inline __m128i utf8ControlBytes(__m128i v) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(0x1F)), _mm_setzero_si128());
}

// Bit i is set for each of the 16 bytes that may need more than a copy: controls, DEL, the
// markup characters, and 0xED. Other bytes from 0x80 on are copied as they stand.
inline unsigned utf8SpecialMask(__m128i v) {
    __m128i m = _mm_or_si128(utf8ControlBytes(v), utf8MarkupBytes(v));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// As utf8SpecialMask for character data, where TAB, LF, DEL and the quotes stand as they are:
// other controls, & < >, and 0xED.
inline unsigned textSpecialMask(__m128i v) {
    const __m128i plain = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const __m128i m =
        _mm_or_si128(_mm_andnot_si128(plain, utf8ControlBytes(v)), utf8MarkupBytes(v));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

inline char* putLiteral(char* p, const char* s, size_t n) {
    std::memcpy(p, s, n);
    return p + n;
}

// Writes what an action other than COPY makes of the unit `c` below U+0080.
inline char* putEscaped(char* p, uint8_t action, unsigned c) {
    switch (action) {
    case DROP:
        return p;
    case REFERENCE:
        return putReference(p, static_cast<UChar32>(c));
    case AMP:
        return putLiteral(p, "&amp;", 5);
    case LT:
        return putLiteral(p, "&lt;", 4);
    case GT:
        return putLiteral(p, "&gt;", 4);
    default:
        return putLiteral(p, "&quot;", 6);
    }
}

} // namespace

void XmlSerializerImpl::growBuffer(size_t n) {
    size_t size = outBuffer.size() < kFlushSize ? kFlushSize : outBuffer.size();
    while (size < bufLength + n) size *= 2;
    outBuffer.resize(size);
}

// Writes a code point from U+0080 on in the current form; the caller has reserved room.
char* XmlSerializerImpl::writeCodePoint(char* p, UChar32 c) {
    if (form == FORM_ASCII) return putReference(p, c);
    // Shift_JIS: the cp932 bytes when they convert back to the same character.
    uint32_t entry = 0;
    if (c <= 0xFFFF && !sjisCache.empty()) entry = sjisCache[c];
    if (entry == 0) {
        entry = 1;
        UErrorCode status = U_ZERO_ERROR;
        if (!sjis) sjis = ucnv_open("cp932", &status);
        if (sjis && U_SUCCESS(status)) {
            UChar in[2];
            int32_t inLen = 0;
            U16_APPEND_UNSAFE(in, inLen, c);
            char bytes[8];
            int32_t n = ucnv_fromUChars(sjis, bytes, sizeof bytes, in, inLen, &status);
            UChar back[4];
            int32_t backLen = U_SUCCESS(status) && n > 0 && n <= 3
                                  ? ucnv_toUChars(sjis, back, 4, bytes, n, &status)
                                  : 0;
            if (U_SUCCESS(status) && backLen == inLen && back[0] == in[0] &&
                (inLen == 1 || back[1] == in[1])) {
                entry = static_cast<uint32_t>(n) << 24;
                for (int i = 0; i < n; ++i)
                    entry |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]))
                             << (8 * (2 - i));
            }
        }
        if (c <= 0xFFFF) {
            if (sjisCache.empty()) sjisCache.assign(0x10000, 0);
            sjisCache[c] = entry;
        }
    }
    if (entry == 1) return putReference(p, c);
    int n = static_cast<int>(entry >> 24);
    for (int i = 0; i < n; ++i) *p++ = static_cast<char>((entry >> (8 * (2 - i))) & 0xFF);
    return p;
}

std::string XmlSerializerImpl::encodeText(const UnicodeString& s, unsigned options) {
    const size_t start = bufLength;
    writeChars(s, options);
    std::string r(outBuffer.data() + start, bufLength - start);
    bufLength = start;
    return r;
}

void XmlSerializerImpl::writeChars(const UChar* s, int length, unsigned options) {
    const uint8_t* actions = kActions.table[(options & 0x1E) | (options != 0 ? 1 : 0)];
    const bool utf8 = form == FORM_UTF8;
    int i = 0;
    while (i < length) {
        // Room for a chunk; a pair straddling the chunk end is read whole (end is length).
        const int chunkEnd = length - i > kChunkUnits ? i + kChunkUnits : length;
        char* p = reserve(static_cast<size_t>(chunkEnd - i + 1) * kMaxBytesPerUnit);
        while (i < chunkEnd) {
#if defined(__SSE2__)
            // Plain ASCII runs go 8 units at a time.
            while (i + 8 <= chunkEnd) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const unsigned mask = specialMask(v);
                if (mask == 0) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
                    p += 8;
                    i += 8;
                    continue;
                }
                // Copy the plain units in front of the first special one; it goes below.
                const int plain = __builtin_ctz(mask) / 2;
                for (int k = 0; k < plain; ++k) *p++ = static_cast<char>(s[i + k]);
                i += plain;
                break;
            }
            if (i >= chunkEnd) break;
#endif
            UChar c = s[i];
            if (c < 0x80) {
                const uint8_t a = actions[c];
                ++i;
                if (a == COPY) {
                    *p++ = static_cast<char>(c);
                    continue;
                }
                p = putEscaped(p, a, c);
                continue;
            }
            ++i;
            if (utf8 && c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
                continue;
            }
            UChar32 cp = c;
            if (U16_IS_SURROGATE(c)) {
                if (U16_IS_SURROGATE_LEAD(c) && i < length && U16_IS_TRAIL(s[i])) {
                    cp = U16_GET_SUPPLEMENTARY(c, s[i]);
                    ++i;
                } else {
                    // A lone surrogate is no character: neither its UTF-8 form nor a reference
                    // to it is well-formed, so it becomes the replacement character.
                    cp = 0xFFFD;
                }
            }
            if (!utf8) {
                p = writeCodePoint(p, cp);
            } else if (cp < 0x10000) {
                *p++ = static_cast<char>(0xE0 | (cp >> 12));
                *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                *p++ = static_cast<char>(0xF0 | (cp >> 18));
                *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        bufLength = static_cast<size_t>(p - outBuffer.data());
    }
}

void XmlSerializerImpl::writeAttributeValue(const UChar* s, int length) {
    // Most values are short and plain: a byte per unit, no setup of the general writer. Unit i
    // goes to p[i] while all are plain.
    const uint8_t* actions = kActions.table[(ESCAPE_ATTRIBUTE & 0x1E) | 1];
    char* p = reserve(static_cast<size_t>(length));
    int i = 0;
#if defined(__SSE2__)
    // Eight units at a time; the last eight (overlapping units copied already, all plain) end
    // the run without a loop over single units.
    if (length >= 8) {
        for (;;) {
            const int at = i + 8 <= length ? i : length - 8;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            const unsigned mask = specialMask(v);
            if (mask != 0) {
                const int plain = at + __builtin_ctz(mask) / 2;
                for (; i < plain; ++i) p[i] = static_cast<char>(s[i]);
                break;
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + at), _mm_packus_epi16(v, v));
            i = at + 8;
            if (i == length) break;
        }
    } else if (length >= 4) {
        // Four to seven units: two blocks of four, the second overlapping the first. The empty
        // upper half of each load counts as special: only the low eight mask bits matter.
        const __m128i v1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        const __m128i v2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + length - 4));
        if (((specialMask(v1) | specialMask(v2)) & 0xFF) == 0) {
            const int32_t b1 = _mm_cvtsi128_si32(_mm_packus_epi16(v1, v1));
            const int32_t b2 = _mm_cvtsi128_si32(_mm_packus_epi16(v2, v2));
            std::memcpy(p, &b1, 4);
            std::memcpy(p + length - 4, &b2, 4);
            i = length;
        }
    }
#endif
    while (i < length && s[i] < 0x80 && actions[s[i]] == COPY) {
        p[i] = static_cast<char>(s[i]);
        ++i;
    }
    bufLength += static_cast<size_t>(i);
    if (i < length) writeChars(s + i, length - i, ESCAPE_ATTRIBUTE);
}

void XmlSerializerImpl::writeAttributeValueUtf8(const char* s, std::size_t length) {
    // As writeAttributeValue: plain bytes (ASCII ones not escaped, and those of sequences but
    // 0xED) copied as they stand while they last, the rest by the general writer. Byte i goes
    // to p[i] while all are plain.
    const uint8_t* plain = kActions.plainUtf8[(ESCAPE_ATTRIBUTE & 0x1E) | 1];
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    char* p = reserve(length);
    size_t i = 0;
#if defined(__SSE2__)
    // Blocks checked whole (a block with no special byte holds no encoded surrogate either, so
    // blocks overlapping plain ones are copied as they stand); the last block ends the value.
    if (length >= 16) {
        for (;;) {
            const size_t at = i + 16 <= length ? i : length - 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at));
            const unsigned mask = utf8SpecialMask(v);
            if (mask != 0) {
                const size_t stop = at + static_cast<size_t>(__builtin_ctz(mask));
                for (; i < stop; ++i) p[i] = static_cast<char>(u[i]);
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + at), v);
            i = at + 16;
            if (i == length) break;
        }
    } else if (length >= 4) {
        // Two blocks of eight (or four), the second ending the value; bytes past a short load
        // are zero, which counts as special: only the loaded bytes' mask bits matter.
        if (length >= 8) {
            const __m128i v1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
            const __m128i v2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + length - 8));
            if (((utf8SpecialMask(v1) | utf8SpecialMask(v2)) & 0xFF) == 0) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v1);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + length - 8), v2);
                i = length;
            }
        } else {
            int32_t w1, w2;
            std::memcpy(&w1, u, 4);
            std::memcpy(&w2, u + length - 4, 4);
            if (((utf8SpecialMask(_mm_cvtsi32_si128(w1)) | utf8SpecialMask(_mm_cvtsi32_si128(w2))) &
                 0xF) == 0) {
                std::memcpy(p, &w1, 4);
                std::memcpy(p + length - 4, &w2, 4);
                i = length;
            }
        }
    }
#endif
    while (i < length && plain[u[i]]) {
        p[i] = static_cast<char>(u[i]);
        ++i;
    }
    bufLength += i;
    if (i < length) writeUtf8Chars(u + i, length - i, ESCAPE_ATTRIBUTE);
}

void XmlSerializerImpl::writeTextUtf8(const unsigned char* s, std::size_t length) {
    if (length < 4) {
        // A few bytes ("\n\t" and the like): copied when all are plain.
        const uint8_t* plain = kActions.plainUtf8[(ESCAPE_TEXT & 0x1E) | 1];
        size_t i = 0;
        while (i < length && plain[s[i]]) ++i;
        if (i == length) {
            char* p = reserve(length);
            for (i = 0; i < length; ++i) p[i] = static_cast<char>(s[i]);
            bufLength += length;
            return;
        }
    }
#if defined(__SSE2__)
    // Four to fifteen bytes: two blocks of eight (or four), the second ending the text, checked
    // whole (bytes past a short load are zero, which counts as special: only the loaded bytes'
    // mask bits matter). With no special byte the text is copied as it stands.
    if (length >= 4 && length < 16) {
        char* p = reserve(length);
        if (length >= 8) {
            const __m128i v1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            const __m128i v2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + length - 8));
            if (((textSpecialMask(v1) | textSpecialMask(v2)) & 0xFF) == 0) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v1);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + length - 8), v2);
                bufLength += length;
                return;
            }
        } else {
            int32_t w1, w2;
            std::memcpy(&w1, s, 4);
            std::memcpy(&w2, s + length - 4, 4);
            if (((textSpecialMask(_mm_cvtsi32_si128(w1)) | textSpecialMask(_mm_cvtsi32_si128(w2))) &
                 0xF) == 0) {
                std::memcpy(p, &w1, 4);
                std::memcpy(p + length - 4, &w2, 4);
                bufLength += length;
                return;
            }
        }
    }
#endif
    writeUtf8Chars(s, length, ESCAPE_TEXT);
}

void XmlSerializerImpl::writeUtf8Chars(const unsigned char* s, size_t length, unsigned options) {
    const unsigned idx = (options & 0x1E) | (options != 0 ? 1 : 0);
    const uint8_t* actions = kActions.table[idx];
    const uint8_t* plain = kActions.plainUtf8[idx];
    size_t i = 0;
    while (i < length) {
        // Room for a chunk and the longest sequence that may straddle its end.
        const size_t chunkEnd = length - i > kChunkUnits ? i + kChunkUnits : length;
        char* p = reserve((chunkEnd - i + 4) * kMaxBytesPerUnit);
        while (i < chunkEnd) {
#if defined(__SSE2__)
            // Runs without special bytes go 16 bytes at a time.
            while (i + 16 <= chunkEnd) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const unsigned mask = utf8SpecialMask(v);
                if (mask == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
                    p += 16;
                    i += 16;
                    continue;
                }
                const int plain = __builtin_ctz(mask);
                std::memcpy(p, s + i, static_cast<size_t>(plain));
                p += plain;
                i += static_cast<size_t>(plain);
                break;
            }
            // Fewer than 16 bytes left: one block ending at the chunk's end, overlapping bytes
            // of this call already written. With no special byte in it, the overlapped bytes
            // were copied as they stand (unless an encoded surrogate begun just before the block
            // reaches into it), so the block is written over them whole.
            if (i < chunkEnd && i + 16 > chunkEnd && chunkEnd >= 16 && plain[s[i]]) {
                const size_t b = chunkEnd - 16;
                if ((b < 1 || s[b - 1] != 0xED) && (b < 2 || s[b - 2] != 0xED)) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + b));
                    if (utf8SpecialMask(v) == 0) {
                        const size_t k = i - b;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(p - k), v);
                        p += 16 - k;
                        i = chunkEnd;
                    }
                }
            }
            if (i >= chunkEnd) break;
#endif
            // A short run (most texts between tags are indentation) byte by byte, in a loop
            // that only copies.
            if (chunkEnd - i < 16) {
                while (i < chunkEnd && plain[s[i]]) *p++ = static_cast<char>(s[i++]);
                if (i >= chunkEnd) break;
            }
            const unsigned char b = s[i];
            if (b < 0x80) {
                const uint8_t a = actions[b];
                ++i;
                if (a == COPY)
                    *p++ = static_cast<char>(b);
                else
                    p = putEscaped(p, a, b);
                continue;
            }
            if (b == 0xED && i + 2 < length && s[i + 1] >= 0xA0) {
                // An encoded surrogate is no character: U+FFFD, as text() writes it.
                p = putLiteral(p, "\xEF\xBF\xBD", 3);
                i += 3;
            } else {
                // Any other byte of a sequence is copied as it stands.
                *p++ = static_cast<char>(b);
                ++i;
            }
        }
        bufLength = static_cast<size_t>(p - outBuffer.data());
    }
}

void XmlSerializerImpl::fillNameSlot(NameSlot& slot, VxName name) {
    const size_t start = bufLength;
    writeChars(name.toString(), 0);
    const size_t n = bufLength - start;
    bufLength = start;
    // A character the output form cannot carry comes out as a reference, which no name may
    // contain (nor '&' itself): the name cannot be written at all.
    if (n > 0 && std::memchr(outBuffer.data() + start, '&', n))
        raiseIOError(IOERR_UNENCODABLE_NAME, LOC_SERIALIZER_CHECK_STREAM, name.toString());
    slot.key = name.getValue();
    if (n <= sizeof slot.bytes) {
        std::memcpy(slot.bytes, outBuffer.data() + start, n);
        slot.length = static_cast<uint8_t>(n);
    } else {
        slot.length = kNameTooLong;
    }
}

void XmlSerializerImpl::requireWritable(VxName name) {
    if (name.isEmpty()) return;
    if (nameCache.empty()) nameCache.resize(kNameSlots);
    NameSlot& slot = nameCache[static_cast<uint32_t>(name.getValue()) % kNameSlots];
    if (slot.key != name.getValue() || slot.length == 0) fillNameSlot(slot, name);
}

void XmlSerializerImpl::writeName(VxName name) {
    if (nameCache.empty()) nameCache.resize(kNameSlots);
    NameSlot& slot = nameCache[static_cast<uint32_t>(name.getValue()) % kNameSlots];
    if (slot.key != name.getValue() || slot.length == 0) fillNameSlot(slot, name);
    if (slot.length == kNameTooLong) {
        writeChars(name.toString(), 0);
        return;
    }
    char* p = reserve(sizeof slot.bytes);
    std::memcpy(p, slot.bytes, sizeof slot.bytes); // fixed size: one cheap copy
    bufLength += slot.length;
}

} // namespace VornCommon
