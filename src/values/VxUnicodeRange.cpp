// unicode-range lists: parsing, merging and lookup.
#include <vorncommon/values/VxUnicodeRange.h>

#include <algorithm>

#include <vorncommon/format/VxUtil.h>

namespace VornCommon {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Stops at the terminating zero, which is not blank; every caller passes a terminated buffer.
const char16_t* skipBlanks(const char16_t* p) {
    while (isBlank(*p)) ++p;
    return p;
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Hex digits right at p (no white space before them); values beyond 32 bits saturate, so they
// are rejected below.
int64_t readHex(const char16_t* p, const char16_t** end) {
    if (!isHexDigit(*p)) {
        *end = p;
        return 0;
    }
    return VxUtil::parseHexNum(p, end, 0);
}

// Upper bound for accepted values. Wildcard expansion saturates one above it, so such ranges are
// rejected.
constexpr int64_t kMaxCode = 0x7FFFFFFF;

} // namespace

bool VxUnicodeRange::parseUnicodeRange(URange& r, const char16_t* text, const char16_t** end) {
    const char16_t* p = skipBlanks(text);
    auto fail = [&](const char16_t* at) {
        if (end) *end = at;
        return false;
    };
    if (p[0] != u'U') return fail(p);
    if (p[1] != u'+') return fail(p + 1);
    p += 2;
    const char16_t* q;
    int64_t first = readHex(p, &q);
    bool digits = q != p;
    p = q;
    int64_t last = first;
    if (*p == u'?') {
        while (*p == u'?') {
            first = std::min(first * 16, kMaxCode + 1);
            last = std::min(last * 16 + 15, kMaxCode + 1);
            ++p;
        }
    } else if (!digits) {
        return fail(p);
    } else if (*p == u'-') {
        ++p;
        last = readHex(p, &q);
        if (q == p) return fail(p);
        p = q;
    }
    p = skipBlanks(p);
    if (end) *end = p;
    // A reversed range such as 'U+50-41' fails here, with end already past it.
    if (first > kMaxCode || last > kMaxCode || first > last) return false;
    r.first = static_cast<int32_t>(first);
    r.last = static_cast<int32_t>(last);
    return true;
}

bool VxUnicodeRange::parseUnicodeRange(URange& r, const UnicodeString& text) {
    UnicodeString copy(text);
    const char16_t* buf = copy.getTerminatedBuffer();
    if (!buf) return false;
    const char16_t* end = nullptr;
    // Succeeds only when the whole text is one range.
    return parseUnicodeRange(r, buf, &end) && end == buf + copy.length();
}

// Parses a comma-separated list and adds each range as soon as it parses, so ranges before a
// failing item stay added. Success also needs the terminator right after the last range.
bool VxUnicodeRange::parseUnicodeRange(const char16_t* text, const char16_t** end) {
    const char16_t* p = text;
    bool ok = false;
    for (;;) {
        URange r;
        const char16_t* q = p;
        ok = parseUnicodeRange(r, p, &q);
        p = q;
        if (!ok) break;
        addRange(r);
        if (*p != u',') break;
        ++p;
    }
    if (end) *end = p;
    return ok && *p == 0;
}

bool VxUnicodeRange::parseUnicodeRange(const UnicodeString& text) {
    UnicodeString copy(text);
    const char16_t* buf = copy.getTerminatedBuffer();
    if (!buf) return false;
    const char16_t* end = nullptr;
    bool ok = parseUnicodeRange(buf, &end);
    return ok && end == buf + copy.length();
}

// Keeps m_ranges sorted, disjoint and non-adjacent, so adding 0x5B–0x60 to 0x41–0x5A yields the
// single range 0x41–0x60. The 64-bit sums keep last + 1 from overflowing at the largest int32
// value.
void VxUnicodeRange::addRange(const URange& r) {
    if (r.first > r.last) return;
    // First range that could touch r: the first whose last + 1 >= r.first.
    auto it =
        std::lower_bound(m_ranges.begin(), m_ranges.end(), r, [](const URange& a, const URange& b) {
            return int64_t(a.last) + 1 < b.first;
        });
    URange merged = r;
    auto stop = it;
    while (stop != m_ranges.end() && int64_t(stop->first) <= int64_t(merged.last) + 1) {
        merged.first = std::min(merged.first, stop->first);
        merged.last = std::max(merged.last, stop->last);
        ++stop;
    }
    if (it == stop) {
        m_ranges.insert(it, merged);
    } else {
        *it = merged;
        m_ranges.erase(it + 1, stop);
    }
}

// Finds the last range starting at or below c, then checks c against its end.
bool VxUnicodeRange::inRange(int c) const {
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), c,
                               [](int v, const URange& a) { return v < a.first; });
    if (it == m_ranges.begin()) return false;
    --it;
    return c <= it->last;
}

} // namespace VornCommon
