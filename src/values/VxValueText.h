// Text scanning used by the value parsers: bounded (pointer and limit) forms of the quoting
// and number routines, so that the tokenizer's inner loops never allocate.
#ifndef VORNCOMMON_SRC_VALUES_VXVALUETEXT_H
#define VORNCOMMON_SRC_VALUES_VXVALUETEXT_H

#include <unicode/unistr.h>

#include <vorncommon/common/VxChar.h>

namespace VornCommon {
namespace vxtext {

using icu::UnicodeString;

inline bool isWhite(int c) {
    return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD;
}
inline bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool isHexDigit(int c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
inline int hexValue(int c) {
    return isDigit(c) ? c - '0' : (c & 0xF) + 9;
}

inline bool isNCNameStartChar(int c) {
    return VxChar::isNCNameStartChar(c);
}
inline bool isNCNameChar(int c) {
    return VxChar::isNCNameChar(c);
}
inline bool isNCNameCharForCSSExp(int c) {
    return VxChar::isNCNameCharForCSSExp(c);
}
inline bool isMIMETokenChar(int c) {
    return VxChar::isMIMETokenChar(c);
}

/// The code point at p (p < limit), with its length in units.
inline int codePointAt(const char16_t* p, const char16_t* limit, int& len) {
    char16_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p + 1 < limit && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        len = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
    }
    len = 1;
    return c;
}

/// Skips tab, LF, CR and space.
inline const char16_t* skipWhite(const char16_t* p, const char16_t* limit) {
    while (p < limit && isWhite(*p)) ++p;
    return p;
}

/// Scans [white space] [+|-] digits [. digits] | . digits. Returns 0 with *end = p when
/// there is no number. `fraction` reports a decimal point. No exponent.
double parseNumber(const char16_t* p, const char16_t* limit, const char16_t** end, bool* fraction);

/// Reads a delimited string at p (after white space) in quoting mode `mode` (bits: 1 double
/// quote, 2 apostrophe, 4 doubled delimiter, 8 CSS escapes). False when there is no opening
/// delimiter or the string is not terminated.
bool parseString(const char16_t* p, const char16_t* limit, const char16_t** end, int mode,
                 UnicodeString& out);

/// Quotes a text in mode `mode` (bits as above).
UnicodeString quoteString(const UnicodeString& text, int mode);
/// url("...") with double quotes escaped as %22.
UnicodeString quoteUri(const UnicodeString& text);
/// The URI inside a CSS url(...) token: wrapper, white space and quotes removed.
UnicodeString unquoteUri(const UnicodeString& text);

/// True when the text equals the ASCII text `ascii` ignoring ASCII case.
bool equalsIgnoreCaseAscii(const char16_t* p, int len, const char* ascii);

} // namespace vxtext
} // namespace VornCommon

#endif
