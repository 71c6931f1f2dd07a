// String companions: texts carrying a narrow or UTF-8 copy, and the shared empty and bogus
// strings.
#ifndef VORNCOMMON_COMMON_VXSTRING_H
#define VORNCOMMON_COMMON_VXSTRING_H

#include <string>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// A UnicodeString that also holds a narrow copy made with ICU's default converter, for
/// system calls and printf-style formatting.
class VxCStr : public UnicodeString {
public:
    VxCStr() = default;
    VxCStr(const UnicodeString& s) : UnicodeString(s) { m_narrow = toNarrow(s); }
    VxCStr(const char* s) : UnicodeString(s ? s : "") { m_narrow = s ? s : ""; }
    const char* c_str() const { return m_narrow.c_str(); }
    operator const char*() const { return m_narrow.c_str(); }

protected:
    struct NoCopy {};
    VxCStr(const UnicodeString& s, NoCopy) : UnicodeString(s) {}
    static std::string toNarrow(const UnicodeString& s) {
        std::string out;
        int32_t n = s.extract(0, s.length(), static_cast<char*>(nullptr), 0u);
        out.resize(static_cast<size_t>(n));
        if (n > 0) s.extract(0, s.length(), &out[0], static_cast<uint32_t>(n + 1));
        return out;
    }
    std::string m_narrow;
};

/// The same with a UTF-8 copy.
class VxUtfStr : public VxCStr {
public:
    VxUtfStr() = default;
    VxUtfStr(const UnicodeString& s) : VxCStr(s, NoCopy{}) { s.toUTF8String(m_narrow); }
    VxUtfStr(const char* utf8) : VxCStr(UnicodeString::fromUTF8(utf8 ? utf8 : ""), NoCopy{}) {
        m_narrow = utf8 ? utf8 : "";
    }
    const std::string& utf8() const { return m_narrow; }
};

/// The shared empty string, returned by reference where there is no text.
class VxEmptyString : public UnicodeString {
public:
    VxEmptyString() = default;
    static const VxEmptyString EMPTY_VALUE;
};

/// The shared bogus string: a missing value where the empty string is a valid value.
class VxBogusString : public UnicodeString {
public:
    VxBogusString() { setToBogus(); }
    static const VxBogusString BOGUS_VALUE;
};

} // namespace VornCommon

#endif
