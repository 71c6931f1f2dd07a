// XmlParserImpl input: opening, encoding selection and detection, the decoded character buffer,
// entity input frames, line counting, names and their interning.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <vorncommon/format/VxUtil.h>

#include "XmlChars.h"
#include "XmlParserImpl.h"
#include "common/VxSystemError.h"

namespace VornCommon {

using namespace XmlDecode;

namespace {

std::string toUtf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::u16string toU16(const std::string& s) {
    UnicodeString u = UnicodeString::fromUTF8(s);
    return std::u16string(u.getBuffer(), static_cast<size_t>(u.length()));
}

} // namespace

void XmlParserImpl::openInput(std::istream* stream, bool owned, const UnicodeString& encoding) {
    (void)owned;
    m_rawInput = stream;
    m_bytes.reset(stream);
    if (m_bytes.fillBytes(1) == 0) {
        bool failed = m_bytes.streamFailed() || stream->bad();
        closeStream();
        if (failed) raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_SET_INPUT);
        raiseIOError(IOERR_UNEXPECTED_END, LOC_PARSER_SET_INPUT);
    }
    m_inputOpen = true;
    m_cur = m_end = m_lineScan = m_docBuf.data();
    if (!encoding.isEmpty()) {
        applyEncoding(encoding, false);
        m_encodingChosen = true;
    }
}

void XmlParserImpl::applyEncoding(const UnicodeString& name, bool fromDeclaration) {
    (void)fromDeclaration;
    std::string n = toUtf8(name);
    // Built-in encodings keep their own spelling ("UTF-16" stays so); others take the library's
    // canonical name.
    const UnicodeString canonical = VxUtil::getCanonicalEncoding(name);
    int builtin = kindForName(n, KIND_NONE);
    if (builtin < 0) builtin = kindForName(toUtf8(canonical), KIND_NONE);
    if (builtin >= 0) {
        m_encodingName = toU16(canonicalName(n));
    } else {
        m_encodingName.assign(canonical.getBuffer(), static_cast<size_t>(canonical.length()));
    }
    if (m_bytes.hasConverter()) return;
    int kind = kindForName(n, m_bytes.kind());
    if (kind < 0) kind = kindForName(toUtf8(canonical), m_bytes.kind());
    if (kind >= 0) {
        m_bytes.setKind(kind);
        return;
    }
    if (m_features[FEATURE_STRICT_ENCODING]) report(XERR_ENCODING, name);
    if (m_bytes.openConverter(n)) return;
    if (m_features[FEATURE_IGNORE_BAD_ENCODING]) return;
    report(XERR_ENCODING, name);
}

void XmlParserImpl::detectEncoding() {
    m_line = 1;
    m_column = 0;
    m_lineScan = m_cur;
    size_t n = m_bytes.fillBytes(4);
    const uint8_t* b = m_bytes.bytes();
    int kind = m_bytes.kind();
    auto setDetected = [&](int k, const char16_t* name, size_t consume, bool bom) {
        m_bytes.consume(consume);
        if (!m_bytes.hasConverter()) m_bytes.setKind(k);
        m_encodingName = name;
        m_bomSeen = bom;
    };
    bool open = kind == KIND_NONE || kind == KIND_UTF16 || kind == KIND_UTF32;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        setDetected(KIND_UTF8, u"UTF-8", 3, true);
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        setDetected(KIND_UTF16BE, u"UTF-16", 2, true);
    } else if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        setDetected(KIND_UTF32LE, u"UTF-32", 4, true);
    } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        setDetected(KIND_UTF16LE, u"UTF-16", 2, true);
    } else if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        setDetected(KIND_UTF32BE, u"UTF-32", 4, true);
    } else if (n >= 2 && b[0] == 0 && b[1] == 0) {
        setDetected(KIND_UTF32BE, u"UTF-32BE", 0, false);
    } else if (n >= 2 && b[0] == 0 && b[1] != 0) {
        setDetected(KIND_UTF16BE, u"UTF-16BE", 0, false);
    } else if (n >= 2 && b[0] == 0x3C && open) {
        if (b[1] != 0)
            setDetected(KIND_UTF8, u"UTF-8", 0, false);
        else if (n >= 3 && b[2] != 0)
            setDetected(KIND_UTF16LE, u"UTF-16LE", 0, false);
        else if (n >= 4 && b[2] == 0 && b[3] != 0)
            setDetected(KIND_UTF16LE, u"UTF-16LE", 0, false);
        else if (n >= 4)
            setDetected(KIND_UTF32LE, u"UTF-32LE", 0, false);
    } else if (n >= 1 && (b[0] == 0xEF || b[0] == 0xFE || b[0] == 0xFF)) {
        report(XERR_INVALID_CHAR);
    }
    // Nothing decided: XML's default is UTF-8; an open byte order defaults to big-endian.
    if (!m_bytes.hasConverter()) {
        if (m_bytes.kind() == KIND_NONE) {
            m_bytes.setKind(KIND_UTF8);
            if (m_encodingName.empty()) m_encodingName = u"UTF-8";
        } else if (m_bytes.kind() == KIND_UTF16) {
            m_bytes.setKind(KIND_UTF16BE);
        } else if (m_bytes.kind() == KIND_UTF32) {
            m_bytes.setKind(KIND_UTF32BE);
        }
    }
    // Until the XML declaration is read, decode one character at a time so that an encoding
    // it names applies from the byte after it.
    m_declPhase = true;
    m_firstToken = true;
}

bool XmlParserImpl::refill(size_t need) {
    if (!m_frames.empty() || !m_inputOpen) return false;
    updateLines();
    char16_t* base = m_docBuf.data();
    size_t keep = static_cast<size_t>(m_end - m_cur);
    size_t scanOffset = static_cast<size_t>(m_lineScan - m_cur);
    if (m_cur != base && keep > 0) std::memmove(base, m_cur, keep * sizeof(char16_t));
    if (keep + need + 64 > m_docBuf.size()) {
        m_docBuf.resize(keep + need + 32 * 1024);
        base = m_docBuf.data();
    }
    size_t got = m_bytes.decode(base + keep, m_docBuf.size() - keep,
                                m_declPhase ? 1 : static_cast<size_t>(-1));
    m_cur = base;
    m_end = base + keep + got;
    m_lineScan = base + scanOffset;
    if (got == 0) m_docEof = true;
    return got > 0;
}

int32_t XmlParserImpl::peekSlow() {
    for (;;) {
        if (m_cur < m_end) return *m_cur;
        if (!m_frames.empty()) {
            if (m_noEntityPop && m_frames.size() <= m_popFloor) return -1;
            popFrame();
            continue;
        }
        if (m_docEof || !refill(1)) return -1;
    }
}

size_t XmlParserImpl::ensureSlow(size_t n) {
    size_t avail = static_cast<size_t>(m_end - m_cur);
    while (avail < n && m_frames.empty() && !m_docEof) {
        if (!refill(n - avail)) break;
        avail = static_cast<size_t>(m_end - m_cur);
    }
    return avail;
}

bool XmlParserImpl::lookingAt(const char16_t* s, size_t n) {
    if (ensure(n) < n) return false;
    return std::memcmp(m_cur, s, n * sizeof(char16_t)) == 0;
}

bool XmlParserImpl::skipWhitespaceSlow(bool any) {
    for (;;) {
        int32_t c = peek();
        if (c == 0x20 || c == 0x0A || c == 0x09 || c == 0x0D) {
            ++m_cur;
            any = true;
        } else if (c == '%' && m_externalDecls && expandParameterReference(true)) {
            // In an external subset a parameter-entity reference may stand wherever blanks
            // may; its text comes with a blank on each side.
            any = true;
        } else {
            return any;
        }
    }
}

void XmlParserImpl::pushFrame(VxName entity, bool parameter, const std::u16string& text,
                              const ExternalText* origin, size_t originStart) {
    if (m_frames.empty()) {
        updateLines();
        m_docCur = m_cur;
        m_docEnd = m_end;
    } else {
        m_frames.back().cur = m_cur;
    }
    m_frames.emplace_back();
    Frame& f = m_frames.back();
    f.text = text;
    f.cur = f.text.data();
    f.end = f.cur + f.text.size();
    f.entity = entity;
    f.parameter = parameter;
    f.depth = static_cast<int>(m_elements.size());
    f.origin = origin;
    f.originStart = originStart;
    m_cur = f.cur;
    m_end = f.end;
}

bool XmlParserImpl::externalPosition(UnicodeString& uri, int& line, int& column) const {
    for (size_t i = m_frames.size(); i-- > 0;) {
        const Frame& f = m_frames[i];
        if (!f.origin) continue;
        // Counted on demand: positions inside entities are wanted only for messages.
        const char16_t* begin = f.text.data() + std::min(f.originStart, f.text.size());
        const char16_t* at = i + 1 == m_frames.size() ? m_cur : f.cur;
        if (at < begin) at = begin;
        line = f.origin->line;
        column = f.origin->column;
        for (const char16_t* p = begin; p < at && p < f.text.data() + f.text.size(); ++p) {
            if (*p == 0x0A) {
                ++line;
                column = 0;
            } else if ((*p & 0xFC00) != 0xDC00) {
                ++column;
            }
        }
        uri = f.origin->uri;
        return true;
    }
    return false;
}

void XmlParserImpl::popFrame() {
    int depth = m_frames.back().depth;
    bool parameter = m_frames.back().parameter;
    m_frames.pop_back();
    if (m_frames.empty()) {
        m_cur = m_docCur;
        m_end = m_docEnd;
    } else {
        m_cur = m_frames.back().cur;
        m_end = m_frames.back().end;
    }
    // An entity's content must close every element it opens.
    if (!parameter && depth != static_cast<int>(m_elements.size())) report(XERR_MISSING_END_TAG);
}

#if defined(__SSE2__)
namespace {
// Set bits in a 16-bit mask. Counted with shifts: baseline x86-64 has no popcnt instruction,
// and the builtin would call the runtime library.
inline int bitsIn16(unsigned m) {
    m = (m & 0x5555u) + ((m >> 1) & 0x5555u);
    m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
    m = (m & 0x0F0Fu) + ((m >> 4) & 0x0F0Fu);
    return static_cast<int>((m & 0xFFu) + (m >> 8));
}
// One bit per unit among sixteen: the units equal to `value` after masking with `mask`.
inline unsigned unitMask(__m128i a, __m128i b, __m128i mask, __m128i value) {
    const __m128i ea = _mm_cmpeq_epi16(_mm_and_si128(a, mask), value);
    const __m128i eb = _mm_cmpeq_epi16(_mm_and_si128(b, mask), value);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ea, eb)));
}
} // namespace
#endif

void XmlParserImpl::updateLines() {
    if (m_line < 0 || m_lineScan == nullptr) return;
    const char16_t* target = m_frames.empty() ? m_cur : m_docCur;
    const char16_t* p = m_lineScan;
    if (target == nullptr || p >= target) return;
    // One pass: line feeds are counted, and the column restarts after each (a column counts
    // code points, so trail surrogates add nothing).
    int lines = 0;
    int col = m_column;
#if defined(__SSE2__)
    const __m128i all = _mm_set1_epi16(-1);
    const __m128i lf = _mm_set1_epi16(0x0A);
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i trail = _mm_set1_epi16(static_cast<short>(0xDC00));
    // The document's buffer goes on past the target: a short last stretch (the usual case, as
    // this runs at every start tag) is read whole and masked instead of going unit by unit.
    const char16_t* const limit = m_frames.empty() ? m_end : m_docEnd;
#if defined(__x86_64__)
    static const bool avx2 = XmlChars::hasAvx2();
    if (avx2) p = XmlChars::countLinesAvx2(p, target, limit, lines, col);
#endif
    while (p < target && limit - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const std::ptrdiff_t left = target - p;
        const unsigned keep = left >= 16 ? 0xFFFFu : (1u << left) - 1;
        const unsigned lfs = unitMask(a, b, all, lf) & keep;
        const unsigned trails = unitMask(a, b, surrogateBits, trail) & keep;
        const int units = left >= 16 ? 16 : static_cast<int>(left);
        p += units;
        if (!(lfs | trails)) {
            col += units;
            continue;
        }
        const unsigned counted = keep & ~trails;
        if (lfs) {
            lines += bitsIn16(lfs);
            // Units after the last line feed of the block.
            const int last = 31 - __builtin_clz(lfs);
            col = bitsIn16(counted >> (last + 1));
        } else {
            col += bitsIn16(counted);
        }
    }
#endif
    for (; p < target; ++p) {
        if (*p == 0x0A) {
            ++lines;
            col = 0;
        } else if ((*p & 0xFC00) != 0xDC00) {
            ++col;
        }
    }
    m_line += lines;
    m_column = col;
    m_lineScan = target;
}

bool XmlParserImpl::appendName(bool colons, std::u16string& out) {
    const size_t start = out.size();
    bool started = false;
    for (;;) {
        if (m_cur >= m_end) {
            // Names never continue across the end of an entity's text.
            if (!m_frames.empty() || ensure(1) == 0) break;
        }
        const char16_t* p = m_cur;
        const char16_t* e = m_end;
        if (!started) {
            started = true;
            char16_t c = *p;
            if (c < 0x80) {
                if (!(XmlChars::kAscii[c] & XmlChars::NAME_START) || (c == ':' && !colons)) break;
                ++p;
            } else {
                uint32_t cp = c;
                size_t len = 1;
                if ((c & 0xFC00) == 0xD800) {
                    if (ensure(2) < 2) break;
                    p = m_cur;
                    e = m_end;
                    cp = 0x10000 + ((c - 0xD800u) << 10) + (p[1] - 0xDC00u);
                    len = 2;
                }
                if (!XmlChars::isNameStart(cp)) break;
                p += len;
            }
        }
        while (p < e) {
            char16_t c = *p;
            if (c < 0x80) {
                if (!(XmlChars::kAscii[c] & XmlChars::NAME_CHAR) || (c == ':' && !colons)) break;
                ++p;
                continue;
            }
            uint32_t cp = c;
            if ((c & 0xFC00) == 0xD800) {
                if (p + 1 >= e) break; // pair split by the buffer end: take the slow path
                cp = 0x10000 + ((c - 0xD800u) << 10) + (p[1] - 0xDC00u);
                if (!XmlChars::isNameChar(cp)) break;
                p += 2;
                continue;
            }
            if (!XmlChars::isNameChar(cp)) break;
            ++p;
        }
        out.append(m_cur, static_cast<size_t>(p - m_cur));
        m_cur = p;
        if (p < e) {
            // Stopped on a character: a split surrogate pair needs more input.
            if ((*p & 0xFC00) == 0xD800 && p + 1 == e && m_frames.empty()) {
                if (ensure(2) < 2) break;
                uint32_t cp = 0x10000 + ((m_cur[0] - 0xD800u) << 10) + (m_cur[1] - 0xDC00u);
                if (!XmlChars::isNameChar(cp)) break;
                out.append(m_cur, m_cur + 2);
                m_cur += 2;
                continue;
            }
            break;
        }
        if (out.size() == start) break;
    }
    return out.size() > start;
}

namespace {
// The end of an ASCII name without colons that starts at `p` (p itself when none starts there).
inline const char16_t* asciiNCName(const char16_t* p, const char16_t* e) {
    if (p >= e || *p >= 0x80 || *p == ':' || !(XmlChars::kAscii[*p] & XmlChars::NAME_START))
        return p;
    ++p;
#if defined(__SSE2__)
    // Eight units at a time: the ASCII name characters but ':' are the letters, the digits,
    // '-', '.' and '_'.
    const __m128i caseBit = _mm_set1_epi16(0x20), a = _mm_set1_epi16('a');
    const __m128i zero = _mm_setzero_si128(), n25 = _mm_set1_epi16(25), n9 = _mm_set1_epi16(9);
    const __m128i d0 = _mm_set1_epi16('0'), dash = _mm_set1_epi16('-');
    const __m128i dot = _mm_set1_epi16('.'), low = _mm_set1_epi16('_');
    while (e - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i letter =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(_mm_or_si128(v, caseBit), a), n25), zero);
        const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, d0), n9), zero);
        const __m128i other =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, dash), _mm_cmpeq_epi16(v, dot)),
                         _mm_cmpeq_epi16(v, low));
        const unsigned ok = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
        if (ok != 0xFFFFu) return p + (__builtin_ctz(~ok) >> 1);
        p += 8;
    }
#endif
    for (; p < e; ++p) {
        const char16_t c = *p;
        if (c >= 0x80 || c == ':' || !(XmlChars::kAscii[c] & XmlChars::NAME_CHAR)) break;
    }
    return p;
}
} // namespace

bool XmlParserImpl::readQName(VxName& prefix, VxName& local, bool keepText) {
    if (m_frames.empty()) {
        // Nearly every name is ASCII and lies whole in the document's buffer: read in place.
        // Anything else (a non-ASCII character, the buffer's end, a second colon) is left to
        // the general reading below, from the same place.
        const char16_t* const start = m_cur;
        const char16_t* end = asciiNCName(start, m_end);
        if (end != start && end < m_end && *end < 0x80) {
            const char16_t* colon = nullptr;
            bool named = true;
            if (*end == ':') {
                colon = end;
                end = asciiNCName(colon + 1, m_end);
                named = end != colon + 1;
            }
            if (named && end < m_end && *end < 0x80 && *end != ':') {
                if (keepText) {
                    m_qnameBuf.clear();
                    m_qnameBuf.append(start, static_cast<size_t>(end - start));
                }
                m_cur = end;
                if (colon) {
                    prefix = intern(start, static_cast<size_t>(colon - start));
                    local = intern(colon + 1, static_cast<size_t>(end - colon - 1));
                } else {
                    prefix = VxName();
                    local = intern(start, static_cast<size_t>(end - start));
                }
                return true;
            }
        }
    }
    m_qnameBuf.clear();
    if (!appendName(false, m_qnameBuf)) return false;
    if (peek() == ':') {
        const size_t colon = m_qnameBuf.size();
        ++m_cur;
        m_qnameBuf += u':';
        if (!appendName(false, m_qnameBuf)) return false;
        prefix = intern(m_qnameBuf.data(), colon);
        local = intern(m_qnameBuf.data() + colon + 1, m_qnameBuf.size() - colon - 1);
        // A second colon makes no qualified name.
        return peek() != ':';
    }
    prefix = VxName();
    local = intern(m_qnameBuf.data(), m_qnameBuf.size());
    return true;
}

VxName XmlParserImpl::intern(const char16_t* s, size_t n) {
    // The first and last four units as two words (a shorter name padded with zeros) key the
    // cache and, with the length, settle names of up to eight units without a comparison loop.
    uint64_t head = 0, tail = 0;
    if (n >= 4) {
        std::memcpy(&head, s, sizeof head);
        std::memcpy(&tail, s + n - 4, sizeof tail);
    } else {
        for (size_t i = 0; i < n; ++i) head |= static_cast<uint64_t>(s[i]) << (16 * i);
    }
    constexpr unsigned kCacheBits = 11; // on first use: probes stay cheap
    if (m_nameCache.empty()) m_nameCache.resize(size_t{1} << kCacheBits);
    const uint64_t x = (head ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n) * 0x9E3779B97F4A7C15ull;
    CacheEntry& e = m_nameCache[static_cast<size_t>(x >> (64 - kCacheBits))];
    if (e.value >= 0 && e.head == head && e.tail == tail && e.text.size() == n) {
        bool same = true;
        for (size_t i = 4; i + 4 < n && same; i += 4) {
            // The middle, four units at a time (the last step may overlap the tail).
            const size_t at = std::min(i, n - 8);
            uint64_t a, b;
            std::memcpy(&a, s + at, sizeof a);
            std::memcpy(&b, e.text.data() + at, sizeof b);
            same = a == b;
        }
        if (same) return VxName(e.value);
    }
    VxNameEnum v = VxNameTable::getSharedNameEnum(UnicodeString(s, static_cast<int32_t>(n)));
    e.head = head;
    e.tail = tail;
    e.text.assign(s, n);
    e.value = v;
    return VxName(v);
}

} // namespace VornCommon
