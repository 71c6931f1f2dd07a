/*
 * Maps script and language texts, names and single characters to numeric script codes, and answers
 * layout questions about a code. The fixed tables decide first. Otherwise the text constructor
 * reads a language tag through VxLang and its ICU locale and falls back to ICU's uscript_getCode,
 * while characters go through uscript_getScript. getScriptCode and getScriptName turn a code back
 * into text, again table first and ICU second. The remaining methods are switches over m_code, and
 * -1 is the code left for anything unresolved.
 */
#include <vorncommon/values/VxScript.h>

#include <cstring>
#include <string>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <vorncommon/values/VxLang.h>

#include <vorncommon/common/VxChar.h>

namespace VornCommon {

namespace {

struct NamedCode {
    const char16_t* name;
    VxUScriptCode code;
};

// Built-in script and language names with a fixed meaning.
const NamedCode kBuiltinNames[] = {
    {u"auto", -2},    {u"none", -3},  {u"Zyyy", 0},   {u"Qaai", 1},    {u"Arab", 2},
    {u"Cyrl", 8},     {u"Deva", 10},  {u"Grek", 14},  {u"Hani", 17},   {u"Hang", 18},
    {u"Hebr", 19},    {u"Hira", 20},  {u"Kana", 22},  {u"Latf", 25},   {u"Latg", 25},
    {u"Latn", 25},    {u"Thai", 38},  {u"Hans", 73},  {u"Hant", 74},   {u"Jpan", 105},
    {u"ja", 105},     {u"jpn", 105},  {u"ko", 119},   {u"kor", 119},   {u"zh", 73},
    {u"zh-CHN", 73},  {u"zh-CN", 73}, {u"zh-SG", 73}, {u"zho", 73},    {u"zho-CHN", 73},
    {u"zho-CN", 73},  {u"zh-HK", 74}, {u"zh-TW", 74}, {u"zh-TWN", 74}, {u"zho-TW", 74},
    {u"zho-TWN", 74}, {u"Math", -11},
};

// Texts the text constructor takes before reading a language tag.
const NamedCode kTextNames[] = {
    {u"", -2},     {u"auto", -2}, {u"none", -3},  {u"Hans", 73},  {u"Hant", 74},
    {u"Hira", 20}, {u"Kana", 22}, {u"Jpan", 105}, {u"Math", -11},
};

// ISO 15924 codes the library names itself; other codes use ICU's short names.
const NamedCode kCodeNames[] = {
    {u"Math", -11}, {u"Zyyy", 0},  {u"Qaai", 1},  {u"Arab", 2},   {u"Cyrl", 8},
    {u"Deva", 10},  {u"Grek", 14}, {u"Hani", 17}, {u"Hang", 18},  {u"Hang", 119},
    {u"Hebr", 19},  {u"Hira", 20}, {u"Kana", 22}, {u"Latn", 25},  {u"Thai", 38},
    {u"Hrkt", 54},  {u"Hans", 73}, {u"Hant", 74}, {u"Jpan", 105}, {u"none", -3},
};

// Compares exactly, in table order, so the first match wins; code is written only on a match.
bool findCode(const NamedCode* table, size_t n, const UnicodeString& text, VxUScriptCode& code) {
    for (size_t i = 0; i < n; ++i) {
        if (text == table[i].name) {
            code = table[i].code;
            return true;
        }
    }
    return false;
}

// -1 marks an ICU error, and getScriptFromText skips it like codes 0 and 1.
VxUScriptCode icuScript(int c) {
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode s = uscript_getScript(c, &err);
    return U_SUCCESS(err) ? static_cast<VxUScriptCode>(s) : -1;
}

} // namespace

// Table texts win over language tags, so 'Hant' gives 74 without any locale lookup, and the empty
// text gives -2, the code of 'auto'.
VxScript::VxScript(const UnicodeString& text) {
    if (findCode(kTextNames, sizeof kTextNames / sizeof kTextNames[0], text, m_code)) return;

    VxLang lang(text);
    const Locale& loc = lang.getLocale();
    const char* language = loc.getLanguage();
    if (std::strcmp(language, "ja") == 0) {
        m_code = 105;
        return;
    }
    if (std::strcmp(language, "ko") == 0) {
        m_code = 119;
        return;
    }
    // Chinese is traditional for Taiwan, Hong Kong or an explicit Hant script subtag: 'zh-Hant-SG'
    // gives 74, while 'zh-SG' gives 73.
    if (std::strcmp(language, "zh") == 0) {
        const char* country = loc.getCountry();
        bool traditional = std::strcmp(country, "TW") == 0 || std::strcmp(country, "HK") == 0 ||
                           std::strcmp(loc.getScript(), "Hant") == 0;
        m_code = traditional ? 74 : 73;
        return;
    }

    // Any other text goes to ICU as UTF-8; of up to 32 codes returned only the first is kept, and
    // no result gives -1.
    std::string narrowText;
    text.toUTF8String(narrowText);
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode codes[32];
    int32_t n = uscript_getCode(narrowText.c_str(), codes, 32, &err);
    m_code = (U_SUCCESS(err) && n > 0) ? static_cast<VxUScriptCode>(codes[0]) : -1;
}

// Only built-in names consult kBuiltinNames, which also maps region tags such as 'zh-TW' directly;
// all other names go through the text constructor.
VxScript::VxScript(VxName name) {
    if (name.isEmpty()) {
        m_code = -1;
        return;
    }
    const UnicodeString& text = name.toString();
    if (name.isBuiltin() &&
        findCode(kBuiltinNames, sizeof kBuiltinNames / sizeof kBuiltinNames[0], text, m_code))
        return;
    *this = VxScript(text);
}

// The code table is searched first in its order, so 18 and 119 both give 'Hang'. Other positive
// codes take ICU's short name, while negative codes outside the table, such as -1 or the -2 of
// 'auto', give an empty name.
VxName VxScript::getScriptCode() const {
    for (const NamedCode& e : kCodeNames)
        if (e.code == m_code) return VxName(e.name);
    if (m_code > 0) {
        const char* shortName = uscript_getShortName(static_cast<UScriptCode>(m_code));
        if (shortName && *shortName) return VxName(UnicodeString(shortName, ""));
    }
    return VxName();
}

const UnicodeString& VxScript::toString() const {
    return getScriptCode().toString();
}

// Non-negative codes use ICU's long name, or empty text when ICU has none; negative codes reuse
// the short text, such as 'none' or 'Math'.
UnicodeString VxScript::getScriptName() const {
    if (m_code >= 0) {
        const char* longName = uscript_getName(static_cast<UScriptCode>(m_code));
        if (longName) return UnicodeString(longName, "");
        return UnicodeString();
    }
    return toString();
}

VxScript VxScript::getScript(int c) {
    // Math operators are checked before ICU, so they get MATH instead of the script ICU assigns
    // them.
    if (VxChar::isMathOperator(c)) return VxScript(MATH);
    return VxScript(icuScript(c));
}

namespace {
// A private code takes the script of the Unicode character it stands for.
VxScript getZidedazScript(int c) {
    return VxScript::getScript(VxChar::zidedaz2unicode(c));
}
} // namespace

// A code of the private scheme is mapped to its Unicode character first; without privateScheme
// every code is read as Unicode.
VxScript VxScript::getScript(int c, bool privateScheme) {
    if (privateScheme && VxChar::isZidedazCode(c)) return getZidedazScript(c);
    return getScript(c);
}

// The first character with a decisive script wins. Latin letters and the listed Latin-1 signs only
// mark the text as Latin, and characters that ICU gives 0 or 1, or fails on, are skipped. For
// example, '12 ¥' yields 25, '12' yields 0, and 'a' followed by a character of another script
// yields that script.
VxScript VxScript::getScriptFromText(const UnicodeString& text) {
    bool latin = false;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (c >= 0x590 && c <= 0x5FF) return VxScript(19);
        if (isArabicScript(c)) return VxScript(2);
        if (isDevanagariScript(c)) return VxScript(10);
        if ((c >= 0xA2 && c <= 0xA5) || (c >= 0xA7 && c <= 0xAA) || c == 0xAE || c == 0xAF ||
            c == 0xB4 || c == 0xB5 || c == 0xB8 || c == 0xBA) {
            latin = true;
            continue;
        }
        // These kana marks are decided before ICU and give 54, the code the table names Hrkt.
        if ((c >= 0x3099 && c <= 0x309C) || c == 0x30FC) return VxScript(54);
        if (VxChar::isMathOperator(c)) return VxScript(MATH);
        VxUScriptCode s = icuScript(c);
        if (s == 0 || s == 1 || s == -1) continue;
        if (s == 25) {
            latin = true;
            continue;
        }
        return VxScript(s);
    }
    return VxScript(latin ? 25 : 0);
}

bool VxScript::isCJK() const {
    switch (m_code) {
    case 5:
    case 17:
    case 18:
    case 20:
    case 22:
    case 54:
    case 73:
    case 74:
    case 105:
    case 119:
        return true;
    default:
        return false;
    }
}

// Same as isCJK except that it leaves out 18 and 119, both named Hang; the codes named Cyrl, Grek
// and Latn follow the western flag.
bool VxScript::isCJKJustify(bool western) const {
    switch (m_code) {
    case 5:
    case 17:
    case 20:
    case 22:
    case 54:
    case 73:
    case 74:
    case 105:
        return true;
    case 8:
    case 14:
    case 25:
        return western;
    default:
        return false;
    }
}

bool VxScript::isHangingBaseline() const {
    switch (m_code) {
    case 4:
    case 10:
    case 15:
    case 16:
    case 39:
        return true;
    default:
        return false;
    }
}

bool VxScript::isIndependentScript() const {
    switch (m_code) {
    case -11:
    case 2:
    case 4:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
    case 19:
    case 21:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
    case 29:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        return true;
    default:
        return false;
    }
}

// Full-width and wide characters always count. Ambiguous-width ones count only in a CJK script,
// and then only if they are JIS symbols or their script is not 25, the code named Latn. A
// character of any other width never counts.
bool VxScript::isZenkakuScript(int c) const {
    int w = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (w == U_EA_FULLWIDTH || w == U_EA_WIDE) return true;
    if (w == U_EA_AMBIGUOUS && isCJK())
        return VxChar::isSymbolJIS(c) || getScript(c).getUScriptCode() != 25;
    return false;
}

// A representative character of the script, chosen by code, with 'A' for every code not listed.
wchar_t VxScript::getA() const {
    switch (m_code) {
    case 2:
        return 0x0627;
    case 8:
        return 0x0410;
    case 10:
        return 0x0905;
    case 14:
        return 0x0391;
    case 17:
    case 73:
    case 74:
        return 0x4E9C;
    case 18:
    case 119:
        return 0xAC00;
    case 19:
        return 0x05D0;
    case 20:
    case 54:
    case 105:
        return 0x3042;
    case 22:
        return 0x30A2;
    case 38:
        return 0x0E01;
    default:
        return L'A';
    }
}

} // namespace VornCommon
