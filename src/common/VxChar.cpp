/*
 * Classifies code points for XML names, MIME tokens and East Asian text layout. Some tests are
 * coded ranges or lists, others ask ICU for the general category, East Asian width or line break
 * class, and two binary-search sorted generated tables. Values outside the Unicode code space
 * never reach ICU, so the ICU-based getters return their unassigned, neutral or unknown value and
 * those classes all answer false. A few code points are special-cased before any ICU lookup. The
 * kana and zidedaz conversions map code points through a table or by fixed offsets.
 */
#include <vorncommon/common/VxChar.h>

#include <algorithm>

#include <unicode/normalizer2.h>

#include "common/VxCharData.h"

namespace VornCommon {

namespace {
bool inSorted(const unsigned short* table, int count, int c) {
    // The tables hold 16-bit values, so larger or negative input must be rejected first: without
    // this guard 0x10041 would be cast to 0x41 and could match.
    if (c < 0 || c > 0xFFFF) return false;
    return std::binary_search(table, table + count, static_cast<unsigned short>(c));
}

// ICU answers for any UChar32 but its behaviour for values outside the code space is not
// something to rely on; such values are in no class.
bool inCodeSpace(int c) {
    return c >= 0 && c <= 0x10FFFF;
}
} // namespace

bool VxChar::isNCNameStartChar(int c) {
    // Below 0xC0 only ASCII letters and underscore start a name; digits, '-' and '.' are added
    // only by isNCNameChar, and the colon is in neither.
    if (c < 0xC0) return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
    return c <= 0x2FF || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C ||
           c == 0x200D || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
           (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xEFFFF);
}

bool VxChar::isNCNameChar(int c) {
    return isNCNameStartChar(c) || c == '-' || c == '.' || isAsciiDigit(c) || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

bool VxChar::isMIMETokenChar(int c) {
    // Only printable ASCII can qualify. The cases reject single separators, and the default
    // rejects 0x3A..0x40 as a range: 'a' (0x61) passes, '=' (0x3D) fails on the range and '/' on
    // its case.
    if (c < 0x21 || c > 0x7E) return false;
    switch (c) {
    case 0x22:
    case 0x28:
    case 0x29:
    case 0x2C:
    case 0x2F:
    case 0x5B:
    case 0x5C:
    case 0x5D:
        return false;
    default:
        return c < 0x3A || c > 0x40;
    }
}

UCharCategory VxChar::getCategory(int c) {
    // Out-of-range values report U_UNASSIGNED, so isLetter, isSymbol and isPunct answer false for
    // them while isGraphemeCluster answers true.
    if (!inCodeSpace(c)) return U_UNASSIGNED;
    return static_cast<UCharCategory>(u_charType(c));
}

UEastAsianWidth VxChar::getEastAsianWidth(int c) {
    if (!inCodeSpace(c)) return U_EA_NEUTRAL;
    return static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
}

ULineBreak VxChar::getLineBreak(int c) {
    if (!inCodeSpace(c)) return U_LB_UNKNOWN;
    return static_cast<ULineBreak>(u_getIntPropertyValue(c, UCHAR_LINE_BREAK));
}

bool VxChar::isAlphabetic(int c) {
    return inCodeSpace(c) && u_isUAlphabetic(c);
}

bool VxChar::isLetter(int c) {
    switch (getCategory(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

bool VxChar::isUndefined(int c) {
    return !inCodeSpace(c) || !u_isdefined(c);
}

bool VxChar::isPunct(int c) {
    // 0xFF5E counts as punctuation whatever category ICU gives it.
    return c == 0xFF5E || isPunct(getCategory(c));
}

bool VxChar::isPunct(UCharCategory category) {
    switch (category) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

bool VxChar::isSymbol(int c) {
    switch (getCategory(c)) {
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

bool VxChar::isOpenParenEtc(int c) {
    // The two code points tested first count without ICU; any other must be punctuation and have
    // line break class OP.
    if (c == 0x2018 || c == 0x201C) return true;
    return isPunct(c) && getLineBreak(c) == U_LB_OPEN_PUNCTUATION;
}

bool VxChar::isCloseParenEtc(int c) {
    if (c == 0x2019 || c == 0x201D) return true;
    // Unicode later split ')' and ']' out of CL into CP; both still close.
    if (!isPunct(c)) return false;
    ULineBreak lb = getLineBreak(c);
    return lb == U_LB_CLOSE_PUNCTUATION || lb == U_LB_CLOSE_PARENTHESIS;
}

bool VxChar::isHalfPunct(int c) {
    return isZenkakuMidDotEtc(c) || isOpenParenEtc(c) || isCloseParenEtc(c);
}

bool VxChar::isZenkaku(int c) {
    return isZenkaku(getEastAsianWidth(c));
}

bool VxChar::isHankaku(int c) {
    return isHankaku(getEastAsianWidth(c));
}

bool VxChar::isGraphemeCluster(int c) {
    // Only marks and format characters are false; everything else, unassigned and out-of-range
    // values included, is true.
    switch (getCategory(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_FORMAT_CHAR:
        return false;
    default:
        return true;
    }
}

bool VxChar::isZeroWidthControlCode(int c) {
    // 0xAD is excluded before any other test, and variation selectors count before the code space
    // check. Out-of-range values are false; then controls are true, then anything neither graphic
    // nor blank, so an ordinary space is not zero-width.
    if (c == 0xAD) return false;
    if (isVariationSelectorCharacter(c) || isIdeographicVariationSelectorCharacter(c)) return true;
    if (!inCodeSpace(c)) return false;
    if (u_iscntrl(c)) return true;
    return !u_isgraph(c) && !u_isblank(c);
}

int VxChar::hex2dig(int c) {
    if (isAsciiDigit(c)) return c - '0';
    // The low four bits of 'A'..'F' and 'a'..'f' run 1..6, so adding 9 gives the digit: 'C' (0x43)
    // gives 3 + 9 = 12.
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) return (c & 0xF) + 9;
    return -1;
}

wchar_t VxChar::toZenkakuKana(wchar_t c) {
    // Only values isHankakuKana accepts reach the table, which is indexed from kZenkakuKanaFirst:
    // 0xFF61 reads index 0.
    if (!isHankakuKana(static_cast<int>(c))) return c;
    return static_cast<wchar_t>(CharData::kZenkakuKana[c - CharData::kZenkakuKanaFirst]);
}

wchar_t VxChar::last(const UnicodeString& s) {
    return s.isEmpty() ? 0 : static_cast<wchar_t>(s.charAt(s.length() - 1));
}

int VxChar::last32(const UnicodeString& s) {
    // Returns 0 on an empty string; if the string ends in a surrogate pair, char32At on its trail
    // unit yields the whole code point.
    return s.isEmpty() ? 0 : s.char32At(s.length() - 1);
}

bool VxChar::isEmptyOrWhitespace(const UnicodeString& s) {
    // Tests UTF-16 code units rather than code points; an empty string counts as whitespace.
    for (int32_t i = 0; i < s.length(); ++i)
        if (!isWhitespace(static_cast<int>(s.charAt(i)))) return false;
    return true;
}

bool VxChar::isNonSeparateChars(int a, int b) {
    // True for two equal code points from the listed set, or for 0x3033 or 0x3034 followed by
    // 0x3035; the reverse order does not match.
    if (a == b && (a == 0x2014 || a == 0x2015 || (a >= 0x2024 && a <= 0x2026))) return true;
    return (a == 0x3033 || a == 0x3034) && b == 0x3035;
}

bool VxChar::isHalf(int c) {
    // Every value 0..0xFF is half width; above that only the listed code points are.
    if (c >= 0 && c < 0x100) return true;
    switch (c) {
    case 0x152:
    case 0x153:
    case 0x160:
    case 0x161:
    case 0x178:
    case 0x17D:
    case 0x17E:
    case 0x192:
    case 0x2C6:
    case 0x2DC:
    case 0x2010:
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2020:
    case 0x2021:
    case 0x2022:
    case 0x2026:
    case 0x2030:
    case 0x2039:
    case 0x203A:
    case 0x20AC:
    case 0x2122:
        return true;
    default:
        return false;
    }
}

bool VxChar::isBullet(int c) {
    switch (c) {
    case 0x2022:
    case 0x2023:
    case 0x2043:
    case 0x204C:
    case 0x204D:
    case 0x2219:
    case 0x25D8:
    case 0x25E6:
    case 0x2619:
    case 0x2765:
    case 0x2767:
    case 0x29BE:
    case 0x29BF:
        return true;
    default:
        return false;
    }
}

bool VxChar::isNonStarterJIS(int c) {
    return inSorted(CharData::kNonStarterJIS, CharData::kNonStarterJISCount, c);
}

bool VxChar::isSymbolJIS(int c) {
    return inSorted(CharData::kSymbolJIS, CharData::kSymbolJISCount, c);
}

bool VxChar::isNoVerticalChar(int c) {
    // Everything below 0x2000 and the range FF60..FF9F is true; the two ranges tested next are
    // true unless in the JIS symbol set; all else is false.
    if (c < 0x2000 || (c >= 0xFF60 && c <= 0xFF9F)) return true;
    if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x2100 && c <= 0x214F)) return !isSymbolJIS(c);
    return false;
}

int VxChar::zidedaz2unicode(int c) {
    // F0000..FFFFD drops its offset directly. 100000..10FFFD drops its offset and is then composed
    // by NFC; for 0x100041, u is 0x41, NFC leaves 'A', and 0x41 is returned. Other values pass
    // through unchanged.
    if (c >= 0xF0000 && c <= 0xFFFFD) return c - 0xF0000;
    if (c < 0x100000 || c > 0x10FFFD) return c;
    const int u = c - 0x100000;
    if (u >= 0xD800 && u <= 0xDFFF) return u; // a lone surrogate has no normal form
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return u;
    UnicodeString composed = nfc->normalize(UnicodeString(static_cast<UChar32>(u)), status);
    // If NFC fails or yields more than one code point, the shifted value u is returned as is.
    if (U_SUCCESS(status) && composed.countChar32() == 1) return composed.char32At(0);
    return u;
}

int VxChar::zidedaz2compatible(int c) {
    // The same offsets without NFC, so results differ from zidedaz2unicode only where NFC turns
    // one code point into another.
    if (c >= 0xF0000 && c <= 0xFFFFD) return c - 0xF0000;
    if (c >= 0x100000 && c <= 0x10FFFD) return c - 0x100000;
    return c;
}

} // namespace VornCommon
