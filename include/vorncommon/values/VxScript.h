// Scripts: ICU script codes plus the library's own (auto, none, mathematical operators), their
// ISO 15924 names, and the script questions typesetting asks.
#ifndef VORNCOMMON_VALUES_VXSCRIPT_H
#define VORNCOMMON_VALUES_VXSCRIPT_H

#include <cstdint>

#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

/// ICU's UScriptCode numbers, plus the negative codes of VxScript.
using VxUScriptCode = int32_t;

/// One script code, copied by value.
class VxScript {
public:
    /// Codes of the library's own; non-negative values are ICU's.
    static constexpr VxUScriptCode INVALID = -1;
    static constexpr VxUScriptCode AUTO = -2;
    static constexpr VxUScriptCode NONE = -3;
    static constexpr VxUScriptCode MATH = -11;

    /// Auto: no script chosen.
    VxScript() = default;
    VxScript(VxUScriptCode code) : m_code(code) {}
    /// A script name (Hans, Latn, ...), a language tag (ja, zh-TW, ...) or an ICU script name;
    /// empty and "auto" give auto, unknown text gives -1.
    VxScript(const UnicodeString& text);
    VxScript(const char16_t* text) : VxScript(UnicodeString(text)) {}
    /// Built-in script and language names first, else as the text constructor.
    VxScript(VxName name);
    VxScript(const VxScript&) = default;
    VxScript& operator=(const VxScript&) = default;

    operator VxUScriptCode() const { return m_code; }
    VxUScriptCode getUScriptCode() const { return m_code; }

    /// The ISO 15924 code as a name (Latn, Hang, Math, ...); the empty name for auto and
    /// unknown codes.
    VxName getScriptCode() const;
    /// The text of getScriptCode(); valid until cleanup().
    const UnicodeString& toString() const;
    /// ICU's long name of the script (Latin, Han, ...); the code text for the library's own.
    UnicodeString getScriptName() const;

    /// The script of one code point; mathematical operators give MATH.
    static VxScript getScript(int c);
    /// With privateScheme set, characters of the private character scheme are looked up first.
    static VxScript getScript(int c, bool privateScheme);
    /// The first deciding script of a text; Latin if only Latin and neutral characters were
    /// seen, else Common.
    static VxScript getScriptFromText(const UnicodeString& text);

    static bool isHebrewScript(int c) { return c >= 0x590 && c <= 0x5FF; }
    static bool isArabicScript(int c) {
        return c >= 0x600 && c <= 0x6FF && !(c >= 0x660 && c <= 0x669) &&
               !(c >= 0x6F0 && c <= 0x6F9);
    }
    static bool isDevanagariScript(int c) { return c >= 0x900 && c <= 0x97F; }
    static bool isMathematicalOperators(int c) { return c >= 0x2200 && c <= 0x22FF; }

    bool isAuto() const { return m_code == AUTO; }
    /// Hiragana, Katakana, Katakana-or-Hiragana or Japanese.
    bool isJA() const { return m_code == 20 || m_code == 22 || m_code == 54 || m_code == 105; }
    bool isSC() const { return m_code == 73; }
    bool isTC() const { return m_code == 74; }
    bool isKanaScript() const { return isKanaScript(m_code); }
    static bool isKanaScript(VxUScriptCode code) { return code == 20 || code == 22 || code == 54; }
    bool isCJK() const;
    bool isCJKorAuto() const { return isAuto() || isCJK(); }
    /// CJK scripts justify by inter-character spacing; Latin, Greek and Cyrillic when asked.
    bool isCJKJustify(bool western) const;
    /// Scripts hanging from a top line (Devanagari, Bengali, ...).
    bool isHangingBaseline() const;
    /// Complex scripts whose glyphs are never set one by one.
    bool isIndependentScript() const;
    bool isGlyphOrientationPossible() const { return !isIndependentScript(); }
    /// Whether c is set full-width in text of this script.
    bool isZenkakuScript(int c) const;
    /// A representative letter of the script ('A' for scripts without one).
    wchar_t getA() const;

private:
    VxUScriptCode m_code = AUTO;
};

} // namespace VornCommon

#endif
