#include <vorncommon/common/VxCompactText.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <vorncommon/common/VxSmallAlloc.h>

namespace VornCommon {

static_assert(sizeof(VxCompactText) == 12, "VxCompactText keeps nodes small");

namespace {

inline bool isLead(char16_t c) {
    return (c & 0xFC00) == 0xD800;
}
inline bool isTrail(char16_t c) {
    return (c & 0xFC00) == 0xDC00;
}

#ifdef __SSE2__
// Bit mask (two bits per unit) of the units at or above 0x80 among eight.
inline unsigned nonAsciiMask(const char16_t* s) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return 0xFFFFu &
           ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
}
// Writes eight units as bytes (units above 0xFF saturate: only an ASCII front is kept).
inline void packEight(const char16_t* s, unsigned char* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
}
#endif

// Writes the leading units below 0x80 as bytes to `out` (room for `n`) and returns how many
// there were.
int32_t packAsciiFront(const char16_t* s, int32_t n, unsigned char* out) {
    int32_t i = 0;
#ifdef __SSE2__
    for (; n - i >= 8; i += 8) {
        const unsigned other = nonAsciiMask(s + i);
        packEight(s + i, out + i);
        if (other) return i + __builtin_ctz(other) / 2;
    }
#endif
    for (; i < n && s[i] < 0x80; ++i) out[i] = static_cast<unsigned char>(s[i]);
    return i;
}

// Writes the units as UTF-8 (an unpaired surrogate as a three-byte sequence) and returns the
// bytes written, or a value above `limit` as soon as the output would pass it. `out` needs
// room for `limit` + 4 bytes.
std::size_t encodeUtf8(const char16_t* s, int32_t n, unsigned char* out, std::size_t limit) {
    unsigned char* o = out;
    const unsigned char* const stop = out + limit;
    int32_t i = 0;
    while (i < n) {
#ifdef __SSE2__
        // ASCII eight units at a time; a block holding other units still gives its ASCII front.
        while (n - i >= 8 && o + 8 <= stop) {
            const unsigned other = nonAsciiMask(s + i);
            packEight(s + i, o);
            if (!other) {
                o += 8;
                i += 8;
                continue;
            }
            const int front = __builtin_ctz(other) / 2;
            o += front;
            i += front;
            break;
        }
#endif
        // The other units one at a time, up to the next ASCII one (or to the end when fewer
        // than eight are left).
        while (i < n) {
            uint32_t c = s[i];
            if (c < 0x80 && n - i >= 8 && o + 8 <= stop) break;
            if (o >= stop) return limit + 1;
            ++i;
            if (c < 0x80) {
                *o++ = static_cast<unsigned char>(c);
            } else if (c < 0x800) {
                o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
                o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                o += 2;
            } else if (isLead(static_cast<char16_t>(c)) && i < n && isTrail(s[i])) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
                o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
                o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                o += 4;
            } else {
                o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
                o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                o += 3;
            }
        }
    }
    const std::size_t written = static_cast<std::size_t>(o - out);
    return written <= limit ? written : limit + 1;
}

// The stored form of a text written to `out` (room for 2 * length + 4 bytes): UTF-8 while it
// takes no more bytes than UTF-16 (encoding stops as soon as it would), else the text itself.
VxCompactText::Encoded encodeInto(const char16_t* text, int32_t length, unsigned char* out) {
    const std::size_t n16 = 2 * static_cast<std::size_t>(length);
    const int32_t front = packAsciiFront(text, length, out);
    if (front == length) return {out, static_cast<std::size_t>(length), false};
    const std::size_t limit = n16 - static_cast<std::size_t>(front);
    const std::size_t rest = encodeUtf8(text + front, length - front, out + front, limit);
    if (rest <= limit) return {out, front + rest, false};
    return {text, n16, true};
}

// Encoding room, reused by each thread up to this size: the UTF-8 form is written once, then
// copied to a block of exactly its size.
constexpr std::size_t kKeptScratch = 1 << 20;

unsigned char* scratch(std::size_t size) {
    __attribute__((tls_model("initial-exec"))) thread_local std::unique_ptr<unsigned char[]> buffer;
    __attribute__((tls_model("initial-exec"))) thread_local std::size_t capacity = 0;
    if (size > capacity) {
        capacity = std::max<std::size_t>(size, 2 * capacity);
        buffer.reset(new unsigned char[capacity]);
    }
    return buffer.get();
}

} // namespace

// The bytes were written by encodeUtf8, so they are well formed.
int32_t VxCompactText::decodeUtf8(const void* in, std::size_t n, char16_t* out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* end = p + n;
    char16_t* o = out;
    while (p < end) {
        // ASCII runs 16 bytes at a time: the common case for the text this form is chosen for.
#ifdef __SSE2__
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (high == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
                o += 16;
                p += 16;
                continue;
            }
            // The ASCII bytes in front of the first other one.
            const int plain = __builtin_ctz(high);
            for (int k = 0; k < plain; ++k) o[k] = p[k];
            o += plain;
            p += plain;
            break;
        }
#endif
        if (p >= end) break;
        const uint32_t b = *p;
        if (b < 0x80) {
            *o++ = static_cast<char16_t>(b);
            p += 1;
        } else if (b < 0xE0) {
            *o++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b < 0xF0) {
            *o++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const uint32_t c =
                ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *o++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
            *o++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            p += 4;
        }
    }
    return static_cast<int32_t>(o - out);
}

// Stored lengths are kept below this (a UTF-16 length is an int32_t).
constexpr std::size_t kMostBytes = std::size_t(1) << 31;

char* VxCompactText::newBlock(std::size_t n, char*& text) {
    if (n >= kMostBytes) throw std::length_error("text too long for a node");
    if (n <= kLengthMask) {
        text = static_cast<char*>(VxSmallAlloc::allocateObject(n));
        return text;
    }
    char* b = static_cast<char*>(VxSmallAlloc::allocateObject(n + kBigHeader));
    const std::uint64_t length = n;
    std::memcpy(b, &length, sizeof length);
    text = b + kBigHeader;
    return b;
}

void VxCompactText::install(char* b, std::size_t n, bool utf16) {
    std::memcpy(store, &b, sizeof b);
    const uint32_t length = n <= kLengthMask ? static_cast<uint32_t>(n) : kBig;
    word = (word & kOwnerMask) | length | (utf16 ? kUtf16 : 0);
}

void VxCompactText::installInPlace(std::size_t n, bool utf16) {
    word = (word & kOwnerMask) | static_cast<uint32_t>(n) | (utf16 ? kUtf16 : 0) |
           (n > kInline ? kBehind : 0);
}

void VxCompactText::release() {
    if (!isInline() && !isBehind()) {
        const std::size_t n = storedBytes();
        char* p;
        std::memcpy(&p, store, sizeof p);
        VxSmallAlloc::deallocateObject(p, (word & kBig) ? n + kBigHeader : n);
    }
    word &= kOwnerMask;
}

void VxCompactText::assign(const char16_t* text, int32_t length) {
    if (!text || length <= 0) {
        release();
        return;
    }
    // Most texts are ASCII: written as such straight to a block of their length, which is
    // dropped again when another unit turns up. (`text` may be this object's own storage: the
    // new storage is filled before the old goes.)
    if (static_cast<std::size_t>(length) > kInline) {
        char* to = nullptr;
        char* b = newBlock(static_cast<std::size_t>(length), to);
        if (packAsciiFront(text, length, reinterpret_cast<unsigned char*>(to)) == length) {
            release();
            install(b, static_cast<std::size_t>(length), false);
            return;
        }
        VxSmallAlloc::deallocateObject(b, static_cast<std::size_t>(to - b) + length);
    }
    const std::size_t room = 2 * static_cast<std::size_t>(length) + 4;
    std::unique_ptr<unsigned char[]> large;
    unsigned char* out = nullptr;
    if (room <= kKeptScratch) {
        out = scratch(room);
    } else {
        large.reset(new unsigned char[room]);
        out = large.get();
    }
    assignEncoded(encodeInto(text, length, out), 0);
}

VxCompactText::Encoded VxCompactText::encode(const char16_t* text, int32_t length) {
    if (!text || length <= 0) return Encoded{nullptr, 0, false};
    if (length > kMaxEncoded) throw std::length_error("text too long to encode");
    return encodeInto(text, length, scratch(2 * static_cast<std::size_t>(length) + 4));
}

void VxCompactText::assignEncoded(const Encoded& text, std::size_t room) {
    const std::size_t n = text.size;
    char* b = nullptr;
    if (n > kInline && (n - kInline > room || n > kLengthMask)) {
        char* to = nullptr;
        b = newBlock(n, to);
        std::memcpy(to, text.data, n);
    }
    release();
    if (b) {
        install(b, n, text.utf16);
        return;
    }
    // Inline, or on into the room behind the object, which its owner allocated along with it
    // (`text` may be this object's own inline bytes).
    if (n) std::memmove(store, text.data, n);
    installInPlace(n, text.utf16);
}

bool VxCompactText::isAsciiLong(const char16_t* text, int32_t length) {
    int32_t i = 0;
#ifdef __SSE2__
    for (; length - i >= 8; i += 8)
        if (nonAsciiMask(text + i)) return false;
#endif
    for (; i < length; ++i)
        if (text[i] >= 0x80) return false;
    return true;
}

bool VxCompactText::assignAsciiInPlace(const char16_t* text, int32_t length, std::size_t room) {
    release();
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (n > kInline + room || n > kLengthMask) return false;
    if (packAsciiFront(text, length, reinterpret_cast<unsigned char*>(store)) != length) {
        std::memset(store, 0, kInline);
        return false;
    }
    installInPlace(n, false);
    return true;
}

VxCompactText& VxCompactText::operator=(const VxCompactText& other) {
    if (this == &other) return *this;
    const std::size_t n = other.storedBytes();
    char* b = nullptr;
    if (n > kInline) {
        char* to = nullptr;
        b = newBlock(n, to);
        std::memcpy(to, other.bytes(), n);
    }
    char small[kInline] = {};
    if (!b) std::memcpy(small, other.store, kInline);
    release();
    if (b) {
        install(b, n, other.isUtf16());
    } else {
        std::memcpy(store, small, kInline);
        installInPlace(n, other.isUtf16());
    }
    return *this;
}

int32_t VxCompactText::length() const {
    const std::size_t n = storedBytes();
    if (isUtf16()) return static_cast<int32_t>(n / 2);
    // Every byte but continuation bytes starts a unit; four-byte sequences make two.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes());
    int32_t units = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

void VxCompactText::appendTo(UnicodeString& out) const {
    const std::size_t n = storedBytes();
    if (n == 0) return;
    if (isUtf16()) {
        out.append(reinterpret_cast<const char16_t*>(bytes()), static_cast<int32_t>(n / 2));
        return;
    }
    // UTF-8 needs at most one unit per byte.
    const int32_t start = out.length();
    if (n > static_cast<std::size_t>(INT32_MAX - start)) throw std::length_error("string too long");
    char16_t* buf = out.getBuffer(start + static_cast<int32_t>(n));
    if (!buf) throw std::bad_alloc();
    const int32_t units = decodeUtf8(bytes(), n, buf + start);
    out.releaseBuffer(start + units);
}

UnicodeString VxCompactText::toString() const {
    const std::size_t n = storedBytes();
    if (n == 0) return UnicodeString();
    if (isUtf16())
        return UnicodeString(reinterpret_cast<const char16_t*>(bytes()),
                             static_cast<int32_t>(n / 2));
    UnicodeString s;
    appendTo(s);
    return s;
}

} // namespace VornCommon
