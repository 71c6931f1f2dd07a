// Helpers for the converting-stream tests: encode with ICU directly, read streams whole.
#ifndef VORNCOMMON_TESTS_STREAMS_VXCONVTESTUTIL_H
#define VORNCOMMON_TESTS_STREAMS_VXCONVTESTUTIL_H

#include <istream>
#include <iterator>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "support/VxTestSupport.h"

namespace convtest {

using icu::UnicodeString;

/// The text encoded by ICU's converter of that name (the reference the streams are checked on).
inline std::string icuEncode(const UnicodeString& text, const char* encoding) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(encoding, &err);
    std::string out(static_cast<size_t>(text.length()) * 8 + 16, '\0');
    int32_t n = ucnv_fromUChars(conv, &out[0], static_cast<int32_t>(out.size()), text.getBuffer(),
                                text.length(), &err);
    ucnv_close(conv);
    out.resize(U_SUCCESS(err) ? static_cast<size_t>(n) : 0);
    return out;
}

/// UTF-16LE bytes as text (an odd last byte is ignored).
inline UnicodeString fromUtf16LE(const std::string& bytes) {
    UnicodeString s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.append(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return s;
}

/// The text's code units as UTF-16LE bytes.
inline std::string toUtf16LE(const UnicodeString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out += static_cast<char>(text.charAt(i) & 0xFF);
        out += static_cast<char>(text.charAt(i) >> 8);
    }
    return out;
}

inline std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using vxtest::utf8;

} // namespace convtest

#endif
