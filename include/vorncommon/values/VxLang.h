// Language tags: an ICU locale built from two- or three-letter language codes, written back as
// language-country.
#ifndef VORNCOMMON_VALUES_VXLANG_H
#define VORNCOMMON_VALUES_VXLANG_H

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>
#include <vorncommon/values/VxScript.h>

namespace VornCommon {

using icu::Locale;
using icu::UnicodeString;

/// A Windows language identifier as ICU reports it (0 when ICU knows none).
using LanguageID = uint32_t;

/// A language (and optional country) held as an ICU locale. Bibliographic ISO 639-2 codes
/// (ger, fre, chi, ...) are mapped to their terminology forms before ICU sees them; "none"
/// gives the null language. A value class, copied freely.
class VxLang {
public:
    /// The null language (empty language code).
    VxLang();
    VxLang(const Locale& locale);
    /// A tag such as "de", "ger", "ger-DE" or "fre_CA".
    VxLang(const UnicodeString& tag);
    VxLang(const char* tag);
    VxLang(const char16_t* tag);
    VxLang(const UnicodeString& language, const UnicodeString& country);
    /// The name's text as a tag; the built-in name "none" gives the null language.
    VxLang(VxName name);
    VxLang(VxNameEnum name);
    VxLang(const VxLang&) = default;
    VxLang& operator=(const VxLang&) = default;

    const Locale& getLocale() const { return m_locale; }
    UnicodeString getLanguage() const;
    UnicodeString getCountry() const;
    UnicodeString getISO3Language() const;
    UnicodeString getISO3Country() const;
    /// The three-letter language code, interned.
    VxName getLanguageName() const;
    LanguageID getLCID() const;

    /// language, or language-country.
    UnicodeString toString() const;
    /// The same from the three-letter codes.
    UnicodeString toISO3String() const;
    /// The script of the language (from toISO3String()).
    VxScript toScript() const;
    bool isNullLang() const;

    bool operator==(const VxLang& o) const { return m_locale == o.m_locale; }
    bool operator!=(const VxLang& o) const { return m_locale != o.m_locale; }
    /// Orders by language code, then country code (byte strings).
    bool operator<(const VxLang& o) const;

    static const Locale& getDefaultLocale();
    static bool isDefaultLocaleJapanese();
    static bool isDefaultLocaleEnglish();

    /// Quotes, opening brackets and bullets may hang before the line start.
    bool isHangingStartChar(int c, VxScript script) const;
    /// May hang past the line end: the CJK set of a CJK script, else the Western set. The script
    /// of this language wins over the argument when the language is not null.
    bool isHangingEndChar(int c, VxScript script) const;
    /// The CJK set of the chosen script or the Western set, whatever the script.
    bool isHangingLastChar(int c, VxScript script) const;

    /// Nothing is cached; kept for the library's cleanup sequence.
    static void cleanup();

private:
    VxScript chooseScript(VxScript script) const;

    Locale m_locale;
};

} // namespace VornCommon

#endif
