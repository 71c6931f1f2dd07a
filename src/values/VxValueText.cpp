#include "VxValueText.h"

#include <cstdlib>

namespace VornCommon {
namespace vxtext {

double parseNumber(const char16_t* p, const char16_t* limit, const char16_t** end, bool* fraction) {
    const char16_t* start = p;
    if (fraction) *fraction = false;
    if (end) *end = start;
    char buf[100];
    int n = 0;
    p = skipWhite(p, limit);
    if (p < limit && (*p == '+' || *p == '-')) buf[n++] = static_cast<char>(*p++);
    bool intDigits = p < limit && isDigit(*p);
    bool dotDigits = p + 1 < limit && *p == '.' && isDigit(p[1]);
    if (!intDigits && !dotDigits) return 0;
    while (p < limit && isDigit(*p)) {
        if (n >= 97) return 0; // the integer part alone fills the buffer
        buf[n++] = static_cast<char>(*p++);
    }
    if (p + 1 < limit && *p == '.' && isDigit(p[1])) {
        if (fraction) *fraction = true;
        buf[n++] = '.';
        ++p;
        while (p < limit && isDigit(*p)) {
            if (n < 98) buf[n++] = static_cast<char>(*p);
            ++p;
        }
    }
    buf[n] = 0;
    if (end) *end = p;
    return std::strtod(buf, nullptr);
}

bool parseString(const char16_t* p, const char16_t* limit, const char16_t** end, int mode,
                 UnicodeString& out) {
    out.remove();
    if (end) *end = p;
    p = skipWhite(p, limit);
    while (p < limit && *p == 0xC) ++p;
    if (p >= limit) return false;
    char16_t delim = *p;
    bool ok = ((mode & 1) && delim == '"') || ((mode & 2) && delim == '\'');
    if (!ok) return false;
    ++p;
    const char16_t* run = p;
    while (p < limit) {
        char16_t c = *p;
        if (c == delim) {
            out.append(run, static_cast<int32_t>(p - run));
            if ((mode & 4) && p + 1 < limit && p[1] == delim) {
                out.append(delim);
                p += 2;
                run = p;
                continue;
            }
            if (end) *end = p + 1;
            return true;
        }
        if ((mode & 8) && c == '\\') {
            out.append(run, static_cast<int32_t>(p - run));
            ++p;
            if (p >= limit) break;
            c = *p;
            if (c == 0xA || c == 0xC) {
                ++p;
            } else if (c == 0xD) {
                ++p;
                if (p < limit && *p == 0xA) ++p;
            } else if (isHexDigit(c)) {
                uint32_t cp = 0;
                for (int i = 0; i < 6 && p < limit && isHexDigit(*p); ++i, ++p)
                    cp = cp * 16 + static_cast<uint32_t>(hexValue(*p));
                if (p < limit && (isWhite(*p) || *p == 0xC)) ++p;
                if (cp > 0x10FFFF) cp = 0xFFFD;
                out.append(static_cast<UChar32>(cp));
            } else {
                out.append(c);
                ++p;
            }
            run = p;
            continue;
        }
        ++p;
    }
    out.remove();
    return false;
}

UnicodeString quoteString(const UnicodeString& text, int mode) {
    char16_t delim = 0;
    if ((mode & 3) == 1)
        delim = '"';
    else if ((mode & 3) == 2)
        delim = '\'';
    else if ((mode & 3) == 3)
        delim = (text.indexOf(u'"') >= 0 && text.indexOf(u'\'') < 0) ? u'\'' : u'"';
    UnicodeString out;
    if (delim) out.append(delim);
    if (mode & 8) {
        int32_t n = text.length();
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = text.charAt(i);
            const char16_t* esc = nullptr;
            if (delim && c == delim)
                esc = c == '"' ? u"\\22" : u"\\27";
            else if (c == 0xA)
                esc = u"\\A";
            else if (c == 0xC)
                esc = u"\\C";
            else if (c == 0xD)
                esc = u"\\D";
            else if (c == '\\')
                esc = u"\\5C";
            if (!esc) {
                out.append(c);
                continue;
            }
            out.append(esc, -1);
            if (i + 1 < n) {
                char16_t d = text.charAt(i + 1);
                if (isHexDigit(d) || isWhite(d) || d == 0xC) out.append(u' ');
            }
        }
    } else if ((mode & 4) && delim) {
        int32_t n = text.length();
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = text.charAt(i);
            out.append(c);
            if (c == delim) out.append(c);
        }
    } else {
        out.append(text);
    }
    if (delim) out.append(delim);
    return out;
}

UnicodeString quoteUri(const UnicodeString& text) {
    UnicodeString out(u"url(\"");
    int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        char16_t c = text.charAt(i);
        if (c == '"')
            out.append(u"%22", 3);
        else
            out.append(c);
    }
    out.append(u"\")", 2);
    return out;
}

UnicodeString unquoteUri(const UnicodeString& text) {
    const char16_t* b = text.getBuffer();
    if (!b) return UnicodeString();
    const char16_t* p = b;
    const char16_t* e = b + text.length();
    while (p < e && (isWhite(*p) || *p == 0xC)) ++p;
    while (e > p && (isWhite(e[-1]) || e[-1] == 0xC)) --e;
    if (e - p >= 4 && equalsIgnoreCaseAscii(p, 4, "url(")) {
        p += 4;
        if (e > p && e[-1] == ')') --e;
        while (p < e && (isWhite(*p) || *p == 0xC)) ++p;
        while (e > p && (isWhite(e[-1]) || e[-1] == 0xC)) --e;
    }
    if (e - p >= 2 && (*p == '"' || *p == '\'') && e[-1] == *p) {
        UnicodeString out;
        const char16_t* end = nullptr;
        if (parseString(p, e, &end, *p == '"' ? 9 : 10, out) && end == e) return out;
        return UnicodeString(p + 1, static_cast<int32_t>(e - p - 2));
    }
    return UnicodeString(p, static_cast<int32_t>(e - p));
}

bool equalsIgnoreCaseAscii(const char16_t* p, int len, const char* ascii) {
    int i = 0;
    for (; i < len; ++i) {
        char a = ascii[i];
        if (!a) return false;
        char16_t c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (c != static_cast<char16_t>(a)) return false;
    }
    return ascii[i] == 0;
}

} // namespace vxtext
} // namespace VornCommon
