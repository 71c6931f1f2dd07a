// Built-in decoders of the XML parser and its block-buffered byte input.
#include "XmlDecoders.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>

#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/streams/VxICUStream.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VornCommon {
namespace XmlDecode {

namespace {

// Initial size of the byte buffer. fillBytes asks each read for all the free room, so one read can
// bring in up to this many bytes, and the buffer grows only when a caller asks for more.
constexpr size_t kByteBlock = 64 * 1024;

/// Yields a saved run of bytes, then the rest of a source stream (not owned).
class PrefixStreamBuf : public std::streambuf {
public:
    // The get area starts over the saved bytes. An empty prefix gives an empty get area, so the
    // first read goes straight to underflow and the source.
    PrefixStreamBuf(std::string prefix, std::istream* source)
        : m_prefix(std::move(prefix)), m_source(source) {
        setg(&m_prefix[0], &m_prefix[0], &m_prefix[0] + m_prefix.size());
    }

protected:
    // Called once the prefix or the previous block is used up. It refills from the source's
    // streambuf into m_block, so the prefix is never yielded twice. A null source or a source with
    // no streambuf ends the stream after the prefix.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::streambuf* sb = m_source ? m_source->rdbuf() : nullptr;
        if (sb == nullptr) return traits_type::eof();
        std::streamsize n = sb->sgetn(m_block, sizeof m_block);
        if (n <= 0) return traits_type::eof();
        setg(m_block, m_block, m_block + n);
        return traits_type::to_int_type(*gptr());
    }
    // Copies across prefix and block boundaries, refilling through underflow as it goes. It
    // returns fewer than n bytes only when underflow reports the end.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            if (gptr() == egptr() && underflow() == traits_type::eof()) break;
            std::streamsize k = std::min<std::streamsize>(n - done, egptr() - gptr());
            std::memcpy(s + done, gptr(), static_cast<size_t>(k));
            gbump(static_cast<int>(k));
            done += k;
        }
        return done;
    }

private:
    std::string m_prefix;
    std::istream* m_source;
    char m_block[8192];
};

// Strips ASCII space, tab, CR and LF from both ends and uppercases only a to z, so " utf-8\n"
// becomes "UTF-8". Other bytes are kept as they are.
std::string upperTrim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    std::string out = s.substr(b, e - b);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

/// Decodes the UTF-8 sequence at p (p < pe) into cp and returns the bytes it takes. A complete
/// sequence that encodes a surrogate or a value beyond U+10FFFF gives 0xFFFF, which the scanner
/// reports as no character. Any other ill-formed input, overlong forms included, is replaced:
/// one U+FFFD for each maximal subpart (the longest start of a well-formed sequence, else a
/// single byte), so that an overlong form never reads as the character it spells.
size_t decodeUtf8Sequence(const uint8_t* p, const uint8_t* pe, uint32_t& cp) {
    const uint32_t b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // Continuation bytes announced by the lead byte: 110xxxxx needs 1, 1110xxxx needs 2, 11110xxx
    // needs 3. A continuation byte or F8 to FF gives 0.
    const size_t need = (b & 0xE0) == 0xC0   ? 1
                        : (b & 0xF0) == 0xE0 ? 2
                        : (b & 0xF8) == 0xF0 ? 3
                                             : 0;
    // The first pass needs the lead byte plus all of its continuation bytes inside the buffer. It
    // only detects complete sequences that decode to a surrogate or to a value above U+10FFFF.
    if (need != 0 && pe - p > static_cast<ptrdiff_t>(need)) {
        // Keeps the lead byte's payload bits: 0x1F for two-byte sequences, 0x0F for three and 0x07
        // for four.
        uint32_t v = b & (0x3Fu >> need);
        size_t i = 1;
        for (; i <= need && (p[i] & 0xC0) == 0x80; ++i) v = (v << 6) | (p[i] & 0x3Fu);
        // Both checks must pass: every continuation byte was present, and the value is out of
        // range. ED A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000; each yields 0xFFFF and
        // consumes the whole sequence.
        if (i > need && ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)) {
            cp = 0xFFFF;
            return i;
        }
    }
    // Well-formed sequences by the second byte's range, which is narrower after E0, ED, F0, F4.
    uint8_t lo = 0x80, hi = 0xBF;
    // Reaching here, C0, C1, a stray continuation byte and F5 to FF are each replaced by one
    // U+FFFD per byte. This is why the overlong C0 80 never reads as NUL.
    if (b < 0xC2 || b > 0xF4) {
        cp = 0xFFFD;
        return 1;
    }
    // E0 needs A0 to BF, which excludes overlong three-byte forms. ED needs 80 to 9F, which
    // excludes surrogates. F0 needs 90 to BF, which excludes overlong four-byte forms. F4 needs 80
    // to 8F, which stays at or below U+10FFFF.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    uint32_t v = b & (0x3Fu >> need);
    size_t len = 1;
    for (; len <= need; ++len) {
        // On the first bad or missing byte, len counts only the bytes accepted so far, and the
        // offending byte is left for the next call. E2 82 41 gives U+FFFD for two bytes, then 'A'.
        if (p + len >= pe || p[len] < lo || p[len] > hi) {
            cp = 0xFFFD;
            return len;
        }
        v = (v << 6) | (p[len] & 0x3Fu);
        // Only the second byte has a narrowed range. Every later continuation byte uses the full
        // 80 to BF range.
        lo = 0x80;
        hi = 0xBF;
    }
    cp = v;
    return len;
}

// Exact, case-sensitive comparison. Callers pass a name already run through upperTrim.
bool isOneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

} // namespace

int kindForName(const std::string& name, int current) {
    std::string n = upperTrim(name);
    if (n == "UTF-8" || n == "UTF8") return KIND_UTF8;
    if (n == "UTF-16LE") return KIND_UTF16LE;
    if (n == "UTF-16BE") return KIND_UTF16BE;
    if (n == "UTF-32LE") return KIND_UTF32LE;
    if (n == "UTF-32BE") return KIND_UTF32BE;
    // The generic names leave the byte order open. An order already detected in current (LE or BE)
    // is kept; otherwise the result is the open-order kind.
    if (isOneOf(n, {"UTF-16", "UCS-2", "UNICODE", "ISO-10646-UCS-2"}))
        return (current == KIND_UTF16LE || current == KIND_UTF16BE) ? current : KIND_UTF16;
    if (isOneOf(n, {"UTF-32", "UCS-4", "ISO-10646-UCS-4"}))
        return (current == KIND_UTF32LE || current == KIND_UTF32BE) ? current : KIND_UTF32;
    if (isOneOf(n, {"ANSI_X3.4", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ASCII", "ISO646-US",
                    "ISO_646.IRV", "ISO_646.IRV:1991", "US-ASCII"}))
        return KIND_ASCII;
    if (isOneOf(n, {"ISO-8859-1", "ISO_8859-1", "ISO_8859-1:1987", "LATIN1"})) return KIND_LATIN1;
    // Requires at least one character after "ISO-8859-". Part 1 never reaches here with a valid
    // match, because "ISO-8859-1" is matched just above.
    if (n.size() >= 10 && n.compare(0, 9, "ISO-8859-") == 0) {
        std::string num = n.substr(9);
        int part = 0;
        // Digits only; the loop stops as soon as the number passes 99.
        for (char c : num) {
            if (c < '0' || c > '9') return -1;
            part = part * 10 + (c - '0');
            if (part > 99) return -1;
        }
        // Rejects leading zeros and more than two digits. "ISO-8859-02", "ISO-8859-0" and
        // "ISO-8859-002" all give -1.
        if (num.size() > 2 || num[0] == '0') return -1;
        // Parts 2 to 9 map onto consecutive kinds 10 to 17, so "ISO-8859-5" gives 10 + 3 = 13.
        // Parts 11, 12 and 17 to 99 fall through to -1.
        if (part >= 2 && part <= 9) return KIND_ISO2 + part - 2;
        if (part == 10) return KIND_ISO10;
        // Parts 13 to 16 map onto kinds 19 to 22, so ISO-8859-15 gives 21.
        if (part >= 13 && part <= 16) return KIND_ISO13 + part - 13;
    }
    return -1;
}

std::string canonicalName(const std::string& name) {
    std::string n = upperTrim(name);
    // KIND_NONE makes the UTF-16 and UTF-32 aliases resolve to their open-order kinds, so "UCS-2"
    // gives "UTF-16".
    int k = kindForName(n, KIND_NONE);
    switch (k) {
    case KIND_UTF8:
        return "UTF-8";
    case KIND_UTF16:
        return "UTF-16";
    case KIND_UTF32:
        return "UTF-32";
    case KIND_ASCII:
        return "US-ASCII";
    case KIND_LATIN1:
        return "ISO-8859-1";
    default:
        break;
    }
    // The remaining built-in kinds return their trimmed uppercase spelling, so "iso-8859-5"
    // becomes "ISO-8859-5" and "utf-16le" becomes "UTF-16LE".
    if (k >= 0) return n;
    // Names we do not decode ourselves keep their spelling for the converter.
    return upperTrim(name);
}

ByteInput::ByteInput() {
    m_buf.resize(kByteBlock);
}

ByteInput::~ByteInput() {
    closeConverter();
}

// Drops any converter and all buffered bytes; the buffer keeps its size. The kind goes back to
// KIND_NONE, so a decoder must be set again before decode. A null stream marks the input as ended,
// which keeps fillBytes from ever dereferencing m_stream.
void ByteInput::reset(std::istream* stream) {
    closeConverter();
    m_raw = stream;
    m_stream = stream;
    m_pos = m_end = 0;
    m_eof = stream == nullptr;
    m_failed = false;
    m_total = 0;
    m_kind = KIND_NONE;
    m_pendingCR = false;
    xml11 = false;
}

size_t ByteInput::fillBytes(size_t n) {
    // Once m_eof is set, no further reads are made until reset or openConverter clears it.
    if (available() >= n || m_eof) return available();
    // Moves the unread bytes to the front, so new data is appended right after them.
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_buf.size() < n) m_buf.resize(n);
    // Loops because sgetn may deliver less than asked. Each read asks for all the free room, so
    // the result can exceed n.
    while (m_end < n && !m_eof) {
        std::streambuf* sb = m_stream->rdbuf();
        std::streamsize got = 0;
        if (sb != nullptr) {
            try {
                // An exception from the streambuf is recorded as a failure and treated as the end
                // of input.
                got = sb->sgetn(reinterpret_cast<char*>(m_buf.data() + m_end),
                                static_cast<std::streamsize>(m_buf.size() - m_end));
            } catch (...) {
                m_failed = true;
                got = 0;
            }
        } else {
            m_failed = true;
        }
        if (got <= 0) {
            // A source that ends because it failed (a transfer cut short) is not a clean end.
            if (m_stream->bad() || m_raw->bad()) m_failed = true;
            m_eof = true;
            // The end is also marked on the stream being read, which is the converter once one is
            // open.
            m_stream->setstate(std::ios::eofbit);
            break;
        }
        m_end += static_cast<size_t>(got);
        // Counts bytes read from m_stream. After openConverter these are the converter's UTF-16LE
        // output, not raw bytes.
        m_total += static_cast<uint64_t>(got);
    }
    return available();
}

bool ByteInput::openConverter(const std::string& name) {
    // Needs a raw stream and allows only one converter at a time.
    if (m_raw == nullptr || hasConverter()) return false;
    // The unconsumed buffered bytes become the prefix, so the converter sees them first. If the
    // raw stream has already ended, a null source ends the input after the prefix.
    auto prefixBuf = std::make_unique<PrefixStreamBuf>(
        std::string(reinterpret_cast<const char*>(bytes()), available()), m_eof ? nullptr : m_raw);
    auto prefix = std::make_unique<std::istream>(prefixBuf.get());
    std::unique_ptr<std::istream> conv;
    // Undecodable bytes become U+FFFD and reading goes on, as in the built-in decoders: a
    // converter that stopped there would look like the end of the document.
    auto vx = std::make_unique<VxConvStream>(prefix.get(), name.c_str(), true);
    // The library's converter is tried first; ICU is used only when the library's converter does
    // not open.
    if (vx->is_open()) {
        conv = std::move(vx);
    } else {
        vx.reset();
        auto icu = std::make_unique<VxICUStream>(prefix.get(), name.c_str(), true);
        // On failure, no member has been touched and the temporaries are freed.
        if (!icu->is_open()) return false;
        conv = std::move(icu);
    }
    // The streambuf and prefix stream are kept as members because the converter reads through
    // them. closeConverter frees them in reverse order of dependency.
    m_prefixBuf = std::move(prefixBuf);
    m_prefixStream = std::move(prefix);
    m_convStream = std::move(conv);
    m_stream = m_convStream.get();
    // The buffer is emptied because its bytes now live in the prefix. m_eof is cleared so
    // fillBytes reads the converter.
    m_pos = m_end = 0;
    m_eof = false;
    m_kind = KIND_UTF16LE;
    return true;
}

bool readsAsciiAsItself(const std::string& name) {
    // Built-in kinds return true without opening a converter.
    if (kindForName(name, KIND_NONE) >= 0) return true;
    // Decoded by the converter the parser would use, TAB and the printable ASCII characters must
    // come back unchanged (UTF-16LE).
    std::string sample("\t");
    // The sample is TAB followed by 0x20 to 0x7E, 96 bytes in all.
    for (char c = 0x20; c < 0x7F; ++c) sample += c;
    std::string out;
    std::istringstream in(sample);
    VxConvStream vx(&in, name.c_str(), true);
    if (vx.is_open()) {
        out.assign(std::istreambuf_iterator<char>(vx), std::istreambuf_iterator<char>());
    } else {
        std::istringstream again(sample);
        VxICUStream icu(&again, name.c_str(), true);
        // No converter knows the name, so the answer is true, as documented.
        if (!icu.is_open()) return true;
        out.assign(std::istreambuf_iterator<char>(icu), std::istreambuf_iterator<char>());
    }
    // A leading FF FE byte-order mark from the converter is dropped before comparing.
    if (out.size() >= 2 && static_cast<unsigned char>(out[0]) == 0xFF &&
        static_cast<unsigned char>(out[1]) == 0xFE)
        out.erase(0, 2);
    // Each sample byte must come back as exactly one UTF-16LE unit with a zero high byte, which
    // means 192 output bytes for the 96 input bytes.
    if (out.size() != 2 * sample.size()) return false;
    for (size_t i = 0; i < sample.size(); ++i)
        if (out[2 * i] != sample[i] || out[2 * i + 1] != 0) return false;
    return true;
}

// The converter is freed before the streams it reads. Converted bytes still in the buffer and
// m_kind are left as they are.
void ByteInput::closeConverter() {
    m_convStream.reset();
    m_prefixStream.reset();
    m_prefixBuf.reset();
    m_stream = m_raw;
}

// Emits one code point with line-end handling and counts it; the LF of a CR LF pair is dropped
// uncounted, so that a call asking for one code point never returns none before the input ends.
#define VX_EMIT(cp)                                                                                \
    do {                                                                                           \
        uint32_t c_ = (cp);                                                                        \
        if (m_pendingCR) {                                                                         \
            m_pendingCR = false;                                                                   \
            if (c_ == 0x0A || c_ == 0x85) break;                                                   \
        }                                                                                          \
        if (c_ == 0x0D) {                                                                          \
            c_ = 0x0A;                                                                             \
            m_pendingCR = true;                                                                    \
        } else if (xml11 && (c_ == 0x85 || c_ == 0x2028)) {                                        \
            c_ = 0x0A;                                                                             \
        } else if (xml11 && isRestricted11(c_)) {                                                  \
            c_ = 0xFFFF;                                                                           \
        }                                                                                          \
        if (c_ >= 0x10000) {                                                                       \
            c_ -= 0x10000;                                                                         \
            *d++ = static_cast<char16_t>(0xD800 + (c_ >> 10));                                     \
            *d++ = static_cast<char16_t>(0xDC00 + (c_ & 0x3FF));                                   \
        } else {                                                                                   \
            *d++ = static_cast<char16_t>(c_);                                                      \
        }                                                                                          \
        ++count;                                                                                   \
    } while (0)

size_t ByteInput::decode(char16_t* dst, size_t cap, size_t maxCodePoints) {
    char16_t* d = dst;
    // Ending one unit short of cap means that whenever d < de, there is room for a surrogate pair.
    // This is why cap must be at least 2.
    char16_t* const de = dst + cap - 1; // room for a surrogate pair
    size_t count = 0;
    const int kind = m_kind;
    // Bytes per code unit. UTF-8 and the single-byte kinds both use 1 and are told apart by kind
    // below.
    const size_t unit = (kind == KIND_UTF16LE || kind == KIND_UTF16BE)   ? 2
                        : (kind == KIND_UTF32LE || kind == KIND_UTF32BE) ? 4
                                                                         : 1;
    while (d < de && count < maxCodePoints) {
        // Enough bytes for the longest sequence, unless the stream ends.
        if (available() < 4 * unit) fillBytes(4 * unit);
        size_t avail = available();
        // An empty buffer after refilling means the input has ended. This is the only way the
        // function returns 0.
        if (avail == 0) break;
        const uint8_t* p = bytes();
        const uint8_t* pe = p + avail;
        // XML 1.1 documents take the general path, which checks every character for 1.1.
        if (kind == KIND_UTF8 && !m_pendingCR && !xml11 &&
            maxCodePoints == static_cast<size_t>(-1) && avail >= 4) {
            // Bulk path: whole sequences that lie inside the buffer, line ends and errors aside.
            const uint8_t* const safe = pe - 3;
            const uint8_t* q = p;
            while (q < safe && d < de) {
                uint32_t b = *q;
                if (b < 0x80) {
                    if (b == 0x0D) break;
#if defined(__SSE2__)
                    // A byte sets a mask bit if its high bit is set or it equals CR. All 16
                    // widened units are stored even when only a front part is valid; de - d >= 16
                    // keeps those writes in dst.
                    const __m128i crv = _mm_set1_epi8(0x0D), zero = _mm_setzero_si128();
                    while (safe - q >= 16 && de - d >= 16) {
                        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                        const unsigned other = static_cast<unsigned>(
                            _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, crv))));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, zero));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8),
                                         _mm_unpackhi_epi8(v, zero));
                        if (other) {
                            // Keep the ASCII front of the block; the rest is decoded below.
                            const unsigned front = static_cast<unsigned>(__builtin_ctz(other));
                            d += front;
                            q += front;
                            break;
                        }
                        d += 16;
                        q += 16;
                    }
                    b = *q;
                    // The outer while re-checks the limits and the byte at q. A plain ASCII byte
                    // that is not CR is copied just below.
                    if (b >= 0x80 || b == 0x0D || q >= safe || d >= de) continue;
#endif
                    *d++ = static_cast<char16_t>(b);
                    ++q;
                    continue;
                }
                // Anything but a well-formed shortest form (overlong, surrogate, beyond Unicode)
                // breaks out to the general path, which replaces it.
                if (b >= 0xC2 && b <= 0xDF && (q[1] & 0xC0) == 0x80) {
                    *d++ = static_cast<char16_t>(((b & 0x1F) << 6) | (q[1] & 0x3F));
                    q += 2;
                    continue;
                }
                if ((b & 0xF0) == 0xE0 && (q[1] & 0xC0) == 0x80 && (q[2] & 0xC0) == 0x80) {
                    uint32_t cp = ((b & 0x0F) << 12) | ((q[1] & 0x3Fu) << 6) | (q[2] & 0x3F);
                    // Below 0x800 is overlong; D800 to DFFF is a surrogate. Both go to the general
                    // path.
                    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) break;
                    *d++ = static_cast<char16_t>(cp);
                    q += 3;
                    continue;
                }
                if ((b & 0xF8) == 0xF0 && (q[1] & 0xC0) == 0x80 && (q[2] & 0xC0) == 0x80 &&
                    (q[3] & 0xC0) == 0x80) {
                    uint32_t cp = ((b & 0x07) << 18) | ((q[1] & 0x3Fu) << 12) |
                                  ((q[2] & 0x3Fu) << 6) | (q[3] & 0x3F);
                    // Below 0x10000 is overlong; above 0x10FFFF can come from leads F5 to F7.
                    if (cp > 0x10FFFF || cp < 0x10000) break;
                    // F0 9F 98 80 gives 0x1F600, minus 0x10000 is 0xF600, so the units are D83D
                    // and DE00.
                    cp -= 0x10000;
                    *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                    *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
                    q += 4;
                    continue;
                }
                break;
            }
            consume(static_cast<size_t>(q - p));
            // If no bytes were taken, the byte at p falls through to the general path, which
            // replaces or normalises it.
            if (q != p) continue;
        }
        if (kind == KIND_UTF8) {
            // ASCII run: the common case, copied without per-character branching beyond CR.
            if (!m_pendingCR && !xml11) {
                // Each ASCII byte is one unit and one code point, so the run is bounded by both
                // the output room and the remaining count.
                size_t room = std::min<size_t>(de - d, maxCodePoints - count);
                const uint8_t* lim = p + std::min<size_t>(room, avail);
                const uint8_t* q = p;
#if defined(__SSE2__)
                // Sixteen bytes at a time while they are ASCII without CR, widened to UTF-16.
                {
                    const __m128i crv = _mm_set1_epi8(0x0D), zero = _mm_setzero_si128();
                    while (lim - q >= 16) {
                        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                        if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, crv))) != 0) break;
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, zero));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8),
                                         _mm_unpackhi_epi8(v, zero));
                        d += 16;
                        q += 16;
                    }
                }
#endif
                // Eight bytes at a time while they are ASCII without CR.
                while (lim - q >= 8) {
                    uint64_t w;
                    std::memcpy(&w, q, 8);
                    // A byte of cr is zero exactly where w holds CR. The subtract-and-mask sets
                    // that byte's high bit, and OR with w adds the high bits of non-ASCII bytes,
                    // so zero means eight plain ASCII bytes.
                    const uint64_t cr = w ^ 0x0D0D0D0D0D0D0D0DULL;
                    if (((w | ((cr - 0x0101010101010101ULL) & ~cr)) & 0x8080808080808080ULL) != 0)
                        break;
                    for (int i = 0; i < 8; ++i) d[i] = q[i];
                    d += 8;
                    q += 8;
                }
                while (q < lim && *q < 0x80 && *q != 0x0D) *d++ = *q++;
                count += static_cast<size_t>(q - p);
                consume(static_cast<size_t>(q - p));
                // Reaching lim means either the room is used up or every buffered byte was taken;
                // the outer loop stops or refills.
                if (q == lim) continue;
                p = q;
                if (d >= de || count >= maxCodePoints) break;
                // decodeUtf8Sequence needs up to four bytes. fillBytes may move the data, so p and
                // pe are fetched again.
                if (pe - p < 4) {
                    fillBytes(4);
                    p = bytes();
                    pe = p + available();
                    if (p == pe) break;
                }
            }
            uint32_t cp;
            // With a pending CR or XML 1.1 on, the ASCII run is skipped, so each character, ASCII
            // included, passes through here one per iteration.
            const size_t len = decodeUtf8Sequence(p, pe, cp);
            consume(len);
            VX_EMIT(cp);
        } else if (unit == 2) {
            // A single trailing byte, left after fillBytes asked for eight, becomes one U+FFFD.
            if (avail < 2) {
                consume(avail);
                VX_EMIT(0xFFFD);
                continue;
            }
            auto rd = [&](const uint8_t* q) -> uint32_t {
                return kind == KIND_UTF16LE ? (q[0] | (q[1] << 8)) : ((q[0] << 8) | q[1]);
            };
            uint32_t u = rd(p);
            // A high surrogate followed by a low one forms one code point. The LE bytes 3D D8 00
            // DE give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (avail >= 4) {
                    uint32_t u2 = rd(p + 2);
                    if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                        consume(4);
                        VX_EMIT(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                        continue;
                    }
                }
                // An unpaired high surrogate consumes only its own two bytes, so the unit after it
                // is decoded on its own.
                u = 0xFFFD;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                u = 0xFFFD;
            }
            consume(2);
            VX_EMIT(u);
        } else if (unit == 4) {
            // One to three bytes left at the end become a single U+FFFD.
            if (avail < 4) {
                consume(avail);
                VX_EMIT(0xFFFD);
                continue;
            }
            uint32_t u =
                kind == KIND_UTF32LE
                    ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                    : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
            consume(4);
            VX_EMIT(u);
        } else {
            // Single-byte kinds.
            uint32_t b = *p;
            consume(1);
            // For the ISO-8859 kinds, only bytes A0 to FF go through a table; lower bytes are
            // their own code point, as in Latin-1.
            if (b >= 0xA0 && kind >= KIND_ISO2 && kind <= KIND_ISO16) {
                // Kinds 10 to 17 use tables 0 to 7, kind 18 uses table 8, and kinds 19 to 22 use
                // tables 9 to 12. ISO-8859-13 is kind 19 and uses table 9.
                int table = kind <= 17           ? kind - KIND_ISO2
                            : kind == KIND_ISO10 ? 8
                                                 : 9 + (kind - KIND_ISO13);
                b = kIso8859Upper[table][b - 0xA0];
            }
            VX_EMIT(b);
        }
    }
    // The result is in UTF-16 units, not code points: a supplementary character adds two.
    return static_cast<size_t>(d - dst);
}

#undef VX_EMIT

} // namespace XmlDecode
} // namespace VornCommon
