#include <vorncommon/common/VxCompactText.h>

#include <stdexcept>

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

// UTF-8 bytes for the units; a surrogate pair takes 4, an unpaired surrogate 3.
std::size_t utf8Length(const char16_t* s, int32_t n) {
    std::size_t bytes = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (isLead(c) && i + 1 < n && isTrail(s[i + 1])) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

void encodeUtf8(const char16_t* s, int32_t n, char* out) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = s[i];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (isLead(static_cast<char16_t>(c)) && i + 1 < n && isTrail(s[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
}

// Decodes bytes written by encodeUtf8 (so well formed); returns the units written.
int32_t decodeUtf8(const char* in, std::size_t n, char16_t* out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* end = p + n;
    char16_t* o = out;
    while (p < end) {
        // Eight ASCII bytes at a time: the common case for the text this form is chosen for.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k) o[k] = p[k];
            o += 8;
            p += 8;
        }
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
            const uint32_t c = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                               (p[3] & 0x3F);
            *o++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
            *o++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            p += 4;
        }
    }
    return static_cast<int32_t>(o - out);
}

} // namespace

void VxCompactText::release() {
    if (!isInline()) {
        char* p;
        std::memcpy(&p, store, sizeof p);
        VxSmallAlloc::deallocateObject(p, storedBytes());
    }
    size = 0;
}

void VxCompactText::assign(const char16_t* text, int32_t length) {
    if (!text || length <= 0) {
        release();
        return;
    }
    const std::size_t n8 = utf8Length(text, length);
    const std::size_t n16 = 2 * static_cast<std::size_t>(length);
    const bool utf8 = n8 <= n16;
    const std::size_t n = utf8 ? n8 : n16;
    if (n >= kUtf16) throw std::length_error("text too long for a node");

    char* target = store;
    char* block = nullptr;
    if (n > kInline) target = block = static_cast<char*>(VxSmallAlloc::allocateObject(n));
    // `text` may be this object's own text (reassigned through a string made from it): free the
    // old storage only after encoding.
    char tmp[kInline];
    if (!block) target = tmp;
    if (utf8)
        encodeUtf8(text, length, target);
    else
        std::memcpy(target, text, n16);
    release();
    if (block)
        std::memcpy(store, &block, sizeof block);
    else
        std::memcpy(store, tmp, n);
    size = static_cast<uint32_t>(n) | (utf8 ? 0 : kUtf16);
}

VxCompactText& VxCompactText::operator=(const VxCompactText& other) {
    if (this == &other) return *this;
    const std::size_t n = other.storedBytes();
    char* block = nullptr;
    if (n > kInline) {
        block = static_cast<char*>(VxSmallAlloc::allocateObject(n));
        std::memcpy(block, other.bytes(), n);
    }
    release();
    if (block)
        std::memcpy(store, &block, sizeof block);
    else
        std::memcpy(store, other.store, kInline);
    size = other.size;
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
