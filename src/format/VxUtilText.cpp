// VxUtil text helpers: quoting and unquoting, number scanning, rounding, NaN and toString.
#include <vorncommon/format/VxUtil.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <limits>

#include <vorncommon/common/VxString.h>

namespace VornCommon {

namespace {

// Sizes of the scan buffers: longer numbers are cut (integer part) or shortened (fraction).
constexpr int kNumberBufferChars = 97;

// CSS white space, used around escapes and before a delimited string.
inline bool isCssSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}
// Number scanning skips white space without the form feed.
inline bool isNumberSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
inline bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
inline int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}
inline bool isHex(char16_t c) {
    return hexValue(c) >= 0;
}

// With both quote styles allowed, the double quote is used unless the text has a double quote and
// no apostrophe. So say "hi" gets apostrophes, while text holding both kinds keeps double quotes.
// Zero means no delimiter is written.
char16_t chooseDelimiter(const UnicodeString& text, int mode) {
    bool dq = (mode & VxUtil::QUOTE_DOUBLE) != 0, ap = (mode & VxUtil::QUOTE_APOSTROPHE) != 0;
    if (dq && ap) return text.indexOf(u'"') >= 0 && text.indexOf(u'\'') < 0 ? u'\'' : u'"';
    if (dq) return u'"';
    if (ap) return u'\'';
    return 0;
}

} // namespace

// The body is written in one of three ways. CSS escapes take precedence, then doubled delimiters
// when a delimiter was chosen, otherwise the text unchanged. For a\nb in CSS mode the body becomes
// a\A b, the space stopping b from extending the hex escape.
UnicodeString VxUtil::quoteString(const UnicodeString& text, int mode) {
    const char16_t delim = chooseDelimiter(text, mode);
    UnicodeString out;
    if (delim) out.append(delim);
    const int32_t len = text.length();
    if (mode & QUOTE_CSS) {
        for (int32_t i = 0; i < len; ++i) {
            char16_t c = text.charAt(i);
            const char16_t* esc = nullptr;
            // Only the delimiter actually in use is escaped; the other quote character passes
            // through.
            if (delim && c == delim)
                esc = c == u'"' ? u"\\22" : u"\\27";
            else if (c == u'\n')
                esc = u"\\A";
            else if (c == u'\f')
                esc = u"\\C";
            else if (c == u'\r')
                esc = u"\\D";
            else if (c == u'\\')
                esc = u"\\5C";
            if (!esc) {
                out.append(c);
                continue;
            }
            out.append(UnicodeString(esc));
            // A following hex digit or blank would be read as part of the escape.
            if (i + 1 < len && (isHex(text.charAt(i + 1)) || isCssSpace(text.charAt(i + 1))))
                out.append(u' ');
        }
    } else if ((mode & QUOTE_DOUBLED) && delim) {
        for (int32_t i = 0; i < len; ++i) {
            char16_t c = text.charAt(i);
            out.append(c);
            if (c == delim) out.append(c);
        }
    } else {
        // The text is copied unchanged even if it contains the delimiter.
        out.append(text);
    }
    if (delim) out.append(delim);
    return out;
}

// Reads one string starting at p and reports in *end the unit after it. The bogus value is
// returned, with *end left at p, for a null pointer, a missing opening delimiter when one is
// required, or a delimited string that runs into the terminating NUL.
UnicodeString VxUtil::parseString(const char16_t* p, const char16_t** end, int mode) {
    if (end) *end = p;
    if (!p) return VxBogusString::BOGUS_VALUE;
    const char16_t* s = p;
    while (isCssSpace(*s)) ++s;
    char16_t delim = 0;
    if (mode & (QUOTE_DOUBLE | QUOTE_APOSTROPHE)) {
        if ((*s == u'"' && (mode & QUOTE_DOUBLE)) || (*s == u'\'' && (mode & QUOTE_APOSTROPHE)))
            delim = *s++;
        else
            return VxBogusString::BOGUS_VALUE;
    } else {
        // Without delimiters, the leading white space skipped above is kept in the result.
        s = p; // undelimited: the text as it stands, to its end
    }
    UnicodeString out;
    for (;;) {
        const char16_t c = *s;
        if (c == 0) {
            if (delim) return VxBogusString::BOGUS_VALUE;
            if (end) *end = s;
            return out;
        }
        if (delim && c == delim) {
            // With doubling, two delimiters in a row stand for one; a single delimiter closes the
            // string.
            if ((mode & QUOTE_DOUBLED) && s[1] == delim) {
                out.append(delim);
                s += 2;
                continue;
            }
            if (end) *end = s + 1;
            return out;
        }
        if (c == u'\\' && (mode & QUOTE_CSS)) {
            const char16_t n = s[1];
            // A trailing backslash is dropped. The NUL read next ends an undelimited string or
            // makes a delimited one bogus.
            if (n == 0) {
                ++s; // a lone backslash at the end: the scan stops there
            } else if (n == u'\n' || n == u'\f') {
                // Escaped line breaks are removed entirely, joining the lines.
                s += 2;
            } else if (n == u'\r') {
                s += s[2] == u'\n' ? 3 : 2;
            } else if (isHex(n)) {
                const char16_t* after = s + 1;
                // At most six hex digits are read, and one following CSS space is swallowed, so
                // \41 B reads as AB.
                uint32_t cp = parseHexNum(s + 1, &after, 6);
                s = after;
                if (isCssSpace(*s)) ++s;
                // Code points that cannot stand in a string become the replacement character.
                out.append(static_cast<UChar32>(cp == 0 || cp > 0x10FFFF ? 0xFFFD : cp));
            } else {
                // Any other escaped character stands for itself, so \" gives a plain double quote.
                out.append(n);
                s += 2;
            }
            continue;
        }
        out.append(c);
        ++s;
    }
}

// When the parse stops before the end of the trimmed text, plain quoting falls back to everything
// between the first and last characters, provided they match. In apostrophe mode, 'it's' stops at
// the second apostrophe, and the fallback gives it's. Doubled and CSS quoting have no such
// fallback.
UnicodeString VxUtil::unquoteString(const UnicodeString& text, int mode) {
    UnicodeString t(text);
    t.trim();
    const char16_t* buf = t.getTerminatedBuffer();
    if (!buf) return VxBogusString::BOGUS_VALUE;
    const char16_t* end = buf;
    UnicodeString r = parseString(buf, &end, mode);
    const int32_t len = t.length();
    if (r.isBogus() || end == buf + len) return r;
    // Text after the closing delimiter: take it as one string between the outer delimiters.
    if (mode & (QUOTE_DOUBLED | QUOTE_CSS)) return VxBogusString::BOGUS_VALUE;
    if (len >= 2 && t.charAt(len - 1) == t.charAt(0)) return UnicodeString(t, 1, len - 2);
    return VxBogusString::BOGUS_VALUE;
}

// Double quotes become %22, and every other unit is copied as it stands.
UnicodeString VxUtil::quoteUri(const UnicodeString& uri) {
    UnicodeString out(u"url(\"");
    const int32_t len = uri.length();
    for (int32_t i = 0; i < len; ++i) {
        char16_t c = uri.charAt(i);
        if (c == u'"')
            out.append(u"%22", 3);
        else
            out.append(c);
    }
    out.append(u"\")", 2);
    return out;
}

// Reads an optional sign, digits and an optional fraction, with no exponent, after skipping white
// space other than form feed. When no digit is found it returns 0 and leaves *end at p. Both 5.
// and .5 count as numbers with a fraction; a bare point does not.
double VxUtil::parseNumber(const char16_t* p, const char16_t** end, bool* fraction) {
    if (end) *end = p;
    if (fraction) *fraction = false;
    if (!p) return 0;
    const char16_t* s = p;
    while (isNumberSpace(*s)) ++s;
    char buf[kNumberBufferChars + 1];
    int n = 0;
    bool negative = false;
    if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
    const char16_t* digits = s;
    while (isDigit(*s)) {
        // An integer part too long for the buffer is no number.
        if (n >= kNumberBufferChars - 1) return 0;
        buf[n++] = static_cast<char>(*s++);
    }
    bool hasInt = s > digits, hasFrac = false;
    if (*s == u'.' && (hasInt || isDigit(s[1]))) {
        hasFrac = true;
        buf[n++] = '.';
        for (++s; isDigit(*s); ++s)
            if (n < kNumberBufferChars) buf[n++] = static_cast<char>(*s);
    }
    if (!hasInt && !hasFrac) return 0;
    double value = 0;
    std::from_chars(buf, buf + n, value);
    if (end) *end = s;
    if (fraction) *fraction = hasFrac;
    // The sign is applied after conversion because only digits and the point are passed to
    // from_chars.
    return negative ? -value : value;
}

// Reads hex digits after optional white space, at most maxDigits of them when maxDigits is
// positive, and reports values beyond 32 bits as 0xFFFFFFFF. For 1234567 with maxDigits 6 the
// result is 0x123456, with *end at the 7. With no digit it returns 0 and leaves *end at p.
uint32_t VxUtil::parseHexNum(const char16_t* p, const char16_t** end, int maxDigits) {
    if (end) *end = p;
    if (!p) return 0;
    const char16_t* s = p;
    while (isNumberSpace(*s)) ++s;
    uint64_t value = 0;
    int count = 0;
    int d;
    while ((maxDigits <= 0 || count < maxDigits) && (d = hexValue(*s)) >= 0) {
        // Past 32 bits the value stays saturated; digits after the 97th are dropped.
        if (count < kNumberBufferChars && value <= 0xFFFFFFFFu) value = value * 16 + unsigned(d);
        ++count;
        ++s;
    }
    if (count == 0) return 0;
    if (end) *end = s;
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and values outside
// the int range, infinities included, clamp to INT_MAX or INT_MIN.
int VxUtil::roundToInteger(double value) {
    if (std::isnan(value)) return 0;
    double r = value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

int VxUtil::roundToInteger(float value) {
    if (std::isnan(value)) return 0;
    float r = value >= 0 ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f);
    // 2^31 is used because INT_MAX has no exact float, so any float at or above it clamps.
    if (r >= 2147483648.0f) return INT_MAX;
    if (r <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(r);
}

double VxUtil::getNaN() {
    return std::numeric_limits<double>::quiet_NaN();
}
float VxUtil::getNaNf() {
    return std::numeric_limits<float>::quiet_NaN();
}
bool VxUtil::isNaN(double value) {
    return std::isnan(value);
}
bool VxUtil::isNaN(float value) {
    return std::isnan(value);
}

UnicodeString VxUtil::toString(int value) {
    char buf[16];
    // Sixteen bytes hold any 32-bit int; the longest is -2147483648 with its terminator.
    int n = std::snprintf(buf, sizeof buf, "%d", value);
    return UnicodeString(buf, n, US_INV);
}

UnicodeString VxUtil::toString(double value) {
    char buf[40];
    // %g keeps six significant digits, so 1234567 becomes 1.23457e+06.
    int n = std::snprintf(buf, sizeof buf, "%g", value);
    // A negative count reports an encoding error and gives an empty string.
    if (n < 0) return UnicodeString();
    // On truncation, snprintf reports the full length, so only the characters actually stored are
    // used.
    if (n >= static_cast<int>(sizeof buf)) n = static_cast<int>(sizeof buf) - 1;
    // The C library may use the locale's decimal point; ours is always '.'.
    for (int i = 0; i < n; ++i)
        if (buf[i] != '-' && buf[i] != '+' && buf[i] != 'e' && !std::isalnum((unsigned char)buf[i]))
            buf[i] = '.';
    return UnicodeString(buf, n, US_INV);
}

} // namespace VornCommon
