// VxUtil Base64: stream to text (plain or as a data URI) and text to stream.
#include <vorncommon/format/VxUtil.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include <unicode/ustring.h>

namespace VornCommon {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoding table for code units below 128: the 6-bit value, kSkip for characters outside the
// alphabet, kPad for '='.
constexpr uint8_t kSkip = 0x80, kPad = 0x81;
struct DecodeTable {
    uint8_t v[128];
    constexpr DecodeTable() : v() {
        for (int i = 0; i < 128; ++i) v[i] = kSkip;
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = uint8_t(i);
        v[static_cast<unsigned char>('=')] = kPad;
    }
};
constexpr DecodeTable kDecode;

// The same, pre-shifted for each place in a group of four; bit 31 marks a non-alphabet unit.
struct ShiftedTables {
    uint32_t t[4][128];
    constexpr ShiftedTables() : t() {
        DecodeTable d;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 128; ++i)
                t[k][i] = d.v[i] & 0x80 ? 0x80000000u : uint32_t(d.v[i]) << (18 - 6 * k);
    }
};
constexpr ShiftedTables kShifted;

// Two alphabet characters for every 12-bit value: one table load per pair of output units.
struct PairTable {
    char16_t v[4096][2];
    constexpr PairTable() : v() {
        for (int i = 0; i < 4096; ++i) {
            v[i][0] = static_cast<char16_t>(kAlphabet[i >> 6]);
            v[i][1] = static_cast<char16_t>(kAlphabet[i & 63]);
        }
    }
};
const PairTable kPairs;

constexpr size_t kReadBlock = 3072;

// Appends the encoding of `in` to `out`, growing its buffer geometrically.
void appendBase64(std::istream& in, unsigned int sizeHint, UnicodeString& out) {
    int32_t len = out.length();
    int32_t want = len + static_cast<int32_t>(std::min<uint64_t>(uint64_t(sizeHint) * 4 / 3 + 10,
                                                                 uint64_t(INT32_MAX / 2)));
    char16_t* buf = out.getBuffer(std::max(want, len + 16));
    if (!buf) throw std::bad_alloc();
    int32_t cap = out.getCapacity();

    unsigned char block[kReadBlock];
    size_t carry = 0; // bytes of an incomplete group kept from the previous read
    for (;;) {
        in.read(reinterpret_cast<char*>(block) + carry,
                static_cast<std::streamsize>(kReadBlock - carry));
        size_t got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        size_t n = carry + got;
        size_t whole = n / 3 * 3;
        int64_t need64 = int64_t(len) + int64_t(whole / 3 * 4) + 4;
        if (need64 > INT32_MAX) throw std::length_error("Base64 text too long for a string");
        int32_t need = static_cast<int32_t>(need64);
        if (need > cap) {
            out.releaseBuffer(len);
            buf = out.getBuffer(std::max(need, cap < INT32_MAX / 2 ? cap * 2 : need));
            if (!buf) throw std::bad_alloc();
            cap = out.getCapacity();
        }
        char16_t* o = buf + len;
        for (size_t i = 0; i < whole; i += 3) {
            uint32_t v = (uint32_t(block[i]) << 16) | (uint32_t(block[i + 1]) << 8) | block[i + 2];
            std::memcpy(o, kPairs.v[v >> 12], 2 * sizeof(char16_t));
            std::memcpy(o + 2, kPairs.v[v & 0xFFF], 2 * sizeof(char16_t));
            o += 4;
        }
        len = static_cast<int32_t>(o - buf);
        carry = n - whole;
        std::memmove(block, block + whole, carry);
    }
    if (carry) {
        if (len + 4 > cap) {
            out.releaseBuffer(len);
            buf = out.getBuffer(len + 4);
            if (!buf) throw std::bad_alloc();
        }
        uint32_t v = uint32_t(block[0]) << 16 | (carry == 2 ? uint32_t(block[1]) << 8 : 0);
        char16_t* o = buf + len;
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = carry == 2 ? kAlphabet[(v >> 6) & 63] : u'=';
        o[3] = u'=';
        len += 4;
    }
    out.releaseBuffer(len);
}

} // namespace

UnicodeString VxUtil::encodeBase64(std::istream& in, unsigned int sizeHint) {
    UnicodeString out;
    appendBase64(in, sizeHint, out);
    return out;
}

UnicodeString VxUtil::encodeBase64(std::istream& in, unsigned int sizeHint,
                                   const UnicodeString& mediaType,
                                   const UnicodeString& parameters) {
    UnicodeString out(u"data:");
    out.append(mediaType);
    if (!parameters.isEmpty()) out.append(u';').append(parameters);
    out.append(u";base64,", 8);
    appendBase64(in, sizeHint, out);
    return out;
}

void VxUtil::decodeBase64(const char16_t* text, int32_t length, std::ostream& out) {
    if (!text) return;
    const size_t n = length < 0 ? static_cast<size_t>(u_strlen(text)) : size_t(length);
    char buf[8192];
    size_t o = 0;
    uint32_t acc = 0;
    int count = 0; // alphabet characters in the current group
    size_t i = 0;
    for (;;) {
        // Whole groups of four alphabet characters, the common case.
        if (count == 0) {
            while (i + 4 <= n) {
                // One 64-bit load for four units; any unit at or above 128 leaves the fast path.
                uint64_t w;
                std::memcpy(&w, text + i, sizeof w);
                if (w & 0xFF80FF80FF80FF80ull) break;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                unsigned c0 = unsigned(w >> 48), c1 = unsigned(w >> 32) & 0xFFFF,
                         c2 = unsigned(w >> 16) & 0xFFFF, c3 = unsigned(w) & 0xFFFF;
#else
                unsigned c0 = unsigned(w) & 0xFFFF, c1 = unsigned(w >> 16) & 0xFFFF,
                         c2 = unsigned(w >> 32) & 0xFFFF, c3 = unsigned(w >> 48);
#endif
                uint32_t v =
                    kShifted.t[0][c0] | kShifted.t[1][c1] | kShifted.t[2][c2] | kShifted.t[3][c3];
                if (v & 0x80000000u) break;
                buf[o] = static_cast<char>(v >> 16);
                buf[o + 1] = static_cast<char>(v >> 8);
                buf[o + 2] = static_cast<char>(v);
                o += 3;
                i += 4;
                if (o > sizeof buf - 3) {
                    out.write(buf, static_cast<std::streamsize>(o));
                    o = 0;
                }
            }
        }
        if (i >= n) break;
        // One character at a time around anything that is not plain alphabet.
        char16_t c = text[i++];
        if (c >= 128) continue;
        uint8_t d = kDecode.v[c];
        if (d == kPad) break;
        if (d == kSkip) continue;
        acc = (acc << 6) | d;
        if (++count == 4) {
            buf[o] = static_cast<char>(acc >> 16);
            buf[o + 1] = static_cast<char>(acc >> 8);
            buf[o + 2] = static_cast<char>(acc);
            o += 3;
            acc = 0;
            count = 0;
            if (o > sizeof buf - 3) {
                out.write(buf, static_cast<std::streamsize>(o));
                o = 0;
            }
        }
    }
    // A partial group yields the bytes it completes; leftover bits are dropped.
    if (count == 2) {
        buf[o++] = static_cast<char>(acc >> 4);
    } else if (count == 3) {
        buf[o++] = static_cast<char>(acc >> 10);
        buf[o++] = static_cast<char>(acc >> 2);
    }
    if (o) out.write(buf, static_cast<std::streamsize>(o));
}

} // namespace VornCommon
