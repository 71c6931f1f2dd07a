/*
 * Wraps an ICU Locale built from a language tag, after mapping ISO 639-2 bibliographic codes to
 * the terminology codes ICU knows. The accessors read the language and country back from that
 * locale, and toString and toISO3String join them with '-'. The hanging-punctuation tests take the
 * script from the language, or the caller's script when the language is null. They then check a
 * character against a western or a CJK set.
 */
#include <vorncommon/values/VxLang.h>

#include <cstring>
#include <string>

#include "common/VxCleanup.h"
#include <vorncommon/common/VxChar.h>

namespace VornCommon {

namespace {

// ISO 639-2 bibliographic codes and their terminology forms, which ICU understands. "none"
// stands for the null language.
struct CodePair {
    const char* given;
    const char* used;
};
const CodePair kBibliographic[] = {
    {"none", ""},   {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "zho"},
    {"scr", "hrv"}, {"cze", "ces"}, {"dut", "nld"}, {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"},
    {"gre", "ell"}, {"ice", "isl"}, {"jav", "jaw"}, {"mac", "mkd"}, {"may", "msa"}, {"mao", "mri"},
    {"per", "fas"}, {"rum", "ron"}, {"scc", "srp"}, {"slo", "slk"}, {"tib", "bod"}, {"wel", "cym"},
};

// Linear search. "none" yields an empty code, which gives the null language.
const char* lookupCode(const std::string& code) {
    for (const CodePair& p : kBibliographic)
        if (code == p.given) return p.used;
    return nullptr;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Applies the code map to a tag: "ger-DE" -> "deu-DE", "ger" -> "deu", others unchanged.
std::string mapTag(const std::string& tag) {
    // A fourth character that is not a letter ends a three-letter primary code, so only that code
    // is mapped and the rest is kept. A tag such as "german" is looked up whole and stays as it
    // is.
    if (tag.size() >= 4 && !isAsciiLetter(tag[3])) {
        if (const char* used = lookupCode(tag.substr(0, 3))) return used + tag.substr(3);
        return tag;
    }
    if (const char* used = lookupCode(tag)) return used;
    return tag;
}

std::string narrow(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

Locale makeLocale(const std::string& tag) {
    std::string mapped = mapTag(tag);
    return Locale(mapped.c_str());
}

// Ideographic and fullwidth commas and full stops close like brackets for line breaking but
// hang only by the CJK rules.
bool isCJKCommaOrStop(int c) {
    return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E || c == 0xFF64 ||
           (c >= 0xFE50 && c <= 0xFE52);
}

// The western punctuation that may hang: quotation marks, comma, hyphen-minus, full stop, soft
// hyphen and hyphen, plus closing brackets other than the CJK commas and stops.
bool inWesternEndSet(int c) {
    switch (c) {
    case 0x22:
    case 0x27:
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0xAD:
    case 0x2010:
        return true;
    default:
        return VxChar::isCloseParenEtc(c) && !isCJKCommaOrStop(c);
    }
}

// Japanese and simplified Chinese hang the ideographic and fullwidth comma and full stop.
// Traditional Chinese hangs the small-form variants and the halfwidth ideographic comma. Other
// scripts hang none of these.
bool inCJKEndSet(int c, VxScript script) {
    if (script.isJA() || script.isSC())
        return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E;
    if (script.isTC()) return c == 0xFE50 || c == 0xFE51 || c == 0xFE52 || c == 0xFF64;
    return false;
}

} // namespace

VxLang::VxLang() : m_locale("") {}

VxLang::VxLang(const Locale& locale) : m_locale(locale) {}

VxLang::VxLang(const UnicodeString& tag) : m_locale(makeLocale(narrow(tag))) {}

// A null pointer is treated as the empty tag, which is the null language.
VxLang::VxLang(const char* tag) : m_locale(makeLocale(tag ? tag : "")) {}

VxLang::VxLang(const char16_t* tag) : VxLang(UnicodeString(tag)) {}

// Only the language part is mapped; the country goes to ICU as given.
VxLang::VxLang(const UnicodeString& language, const UnicodeString& country)
    : m_locale(mapTag(narrow(language)).c_str(), narrow(country).c_str()) {}

VxLang::VxLang(VxName name) : VxLang(name.toString()) {}

VxLang::VxLang(VxNameEnum name) : VxLang(VxName(name)) {}

// An empty codepage converts ICU's invariant-character code to UTF-16.
UnicodeString VxLang::getLanguage() const {
    return UnicodeString(m_locale.getLanguage(), "");
}
UnicodeString VxLang::getCountry() const {
    return UnicodeString(m_locale.getCountry(), "");
}
UnicodeString VxLang::getISO3Language() const {
    return UnicodeString(m_locale.getISO3Language(), "");
}
UnicodeString VxLang::getISO3Country() const {
    return UnicodeString(m_locale.getISO3Country(), "");
}

VxName VxLang::getLanguageName() const {
    return VxName(getISO3Language());
}

LanguageID VxLang::getLCID() const {
    return m_locale.getLCID();
}

// Language "de" with country "DE" gives "de-DE"; without a country, only the language is returned.
UnicodeString VxLang::toString() const {
    UnicodeString s = getLanguage();
    UnicodeString country = getCountry();
    if (!country.isEmpty()) s.append(u'-').append(country);
    return s;
}

UnicodeString VxLang::toISO3String() const {
    UnicodeString s = getISO3Language();
    UnicodeString country = getISO3Country();
    if (!country.isEmpty()) s.append(u'-').append(country);
    return s;
}

VxScript VxLang::toScript() const {
    return VxScript(toISO3String());
}

// True for the empty locale and for tags that mapped to "", such as "none".
bool VxLang::isNullLang() const {
    return *m_locale.getLanguage() == '\0';
}

// Orders by language, then country, using strcmp. Locales that differ only in other parts compare
// equal.
bool VxLang::operator<(const VxLang& o) const {
    int c = std::strcmp(m_locale.getLanguage(), o.m_locale.getLanguage());
    if (c != 0) return c < 0;
    return std::strcmp(m_locale.getCountry(), o.m_locale.getCountry()) < 0;
}

const Locale& VxLang::getDefaultLocale() {
    return Locale::getDefault();
}

bool VxLang::isDefaultLocaleJapanese() {
    return std::strcmp(Locale::getDefault().getLanguage(), "ja") == 0;
}

bool VxLang::isDefaultLocaleEnglish() {
    return std::strcmp(Locale::getDefault().getLanguage(), "en") == 0;
}

// A null language defers to the caller's script; any other language decides by its own script.
VxScript VxLang::chooseScript(VxScript script) const {
    return isNullLang() ? script : toScript();
}

// The script is ignored: quotes, opening brackets and bullets hang the same way in every language.
bool VxLang::isHangingStartChar(int c, VxScript) const {
    return c == 0x22 || c == 0x27 || VxChar::isOpenParenEtc(c) || VxChar::isBullet(c);
}

// CJK text hangs only its own commas and full stops; every other script uses the western set.
bool VxLang::isHangingEndChar(int c, VxScript script) const {
    VxScript chosen = chooseScript(script);
    return chosen.isCJK() ? inCJKEndSet(c, chosen) : inWesternEndSet(c);
}

// Uses the union of both sets, so the last character of a line may hang by either rule.
bool VxLang::isHangingLastChar(int c, VxScript script) const {
    return inCJKEndSet(c, chooseScript(script)) || inWesternEndSet(c);
}

// Empty; it is still registered so that Lang has its step in the cleanup order.
void VxLang::cleanup() {}

static const CleanupRegistration s_langCleanup(CleanupOrder::Lang, &VxLang::cleanup);

} // namespace VornCommon
