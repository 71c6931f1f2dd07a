// Character tests and small scanning helpers shared by the value parsers.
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

/// True when the text equals the ASCII text `ascii` ignoring ASCII case.
bool equalsIgnoreCaseAscii(const char16_t* p, int len, const char* ascii);

} // namespace vxtext
} // namespace VornCommon

#endif
