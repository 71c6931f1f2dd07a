// Character classes shared by the tokenizer, the XML parser and the layout code: XML names,
// white space of XML and CSS, digits, East Asian width, punctuation and Japanese typesetting.
#ifndef VORNCOMMON_COMMON_VXCHAR_H
#define VORNCOMMON_COMMON_VXCHAR_H

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// Static character predicates and helpers. Code points are `int`, UTF-16 units `wchar_t`.
/// Nothing here throws; any int is a valid argument (values outside 0-10FFFF are simply in
/// no class).
class VxChar {
public:
    VxChar() = delete;

    // ---- Fixed ranges ----

    /// The XML Char production: 9, A, D, 20-D7FF, E000-FFFD, 10000-10FFFF.
    static bool isValidChar(int c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    }
    /// XML white space: 9, A, D, 20.
    static bool isWhitespace(int c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }
    /// CSS white space: 9, A, C, D, 20.
    static bool isCssWhitespace(int c) { return isWhitespace(c) || c == 0xC; }
    /// CSS newline: A, C, D.
    static bool isCssNewline(int c) { return c == 0xA || c == 0xC || c == 0xD; }
    /// Space and no-break space: 20, A0.
    static bool isSpaceChar(int c) { return c == 0x20 || c == 0xA0; }
    /// XML white space and no-break space.
    static bool isSpaceChar2(int c) { return isWhitespace(c) || c == 0xA0; }

    /// First character of an XML name without colon (C0-2FF counts whole, D7 and F7 too).
    static bool isNCNameStartChar(int c);
    /// Following character of an XML name without colon.
    static bool isNCNameChar(int c);
    /// As isNCNameStartChar, plus ':'.
    static bool isNameStartChar(int c) { return c == ':' || isNCNameStartChar(c); }
    /// As isNCNameChar, plus ':'.
    static bool isNameChar(int c) { return c == ':' || isNCNameChar(c); }
    /// As isNCNameChar without '-' (a minus in a property expression is an operator).
    static bool isNCNameCharForCSSExp(int c) { return c != '-' && isNCNameChar(c); }
    /// A MIME token character: 21-7E except the separators ( ) , / : ; < = > ? @ [ \ ] and ".
    static bool isMIMETokenChar(int c);

    static bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
    static bool isAsciiDigitNonzero(int c) { return c >= '1' && c <= '9'; }
    static bool isAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool isHexDigit(int c) {
        return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    }
    /// Half-width katakana block: FF61-FF9F.
    static bool isHankakuKana(int c) { return c >= 0xFF61 && c <= 0xFF9F; }
    /// ASCII or half-width katakana.
    static bool isHankakuChar(int c) { return (c >= 0 && c < 0x80) || isHankakuKana(c); }
    static bool isArabic(int c) { return c >= 0x600 && c <= 0x6FF; }
    /// The BMP private use area E000-F8FF.
    static bool isPUA(int c) { return c >= 0xE000 && c <= 0xF8FF; }
    static bool isArrow(int c) { return c >= 0x2190 && c <= 0x21FF; }
    static bool isToneLetters(int c) { return c >= 0x2E5 && c <= 0x2E9; }
    /// Mathematical operators and alphanumerics: 2200-22FF, 27C0-27FF, 2980-2AFF, 1D400-1D7FF.
    static bool isMathOperator(int c) {
        return (c >= 0x2200 && c <= 0x22FF) || (c >= 0x27C0 && c <= 0x27FF) ||
               (c >= 0x2980 && c <= 0x2AFF) || (c >= 0x1D400 && c <= 0x1D7FF);
    }
    /// Hyphen-minus, soft hyphen, hyphen, non-breaking hyphen.
    static bool isHyphen(int c) { return c == 0x2D || c == 0xAD || c == 0x2010 || c == 0x2011; }
    /// Line feed, form feed, line and paragraph separators.
    static bool isHardBreak(int c) { return c == 0xA || c == 0xC || c == 0x2028 || c == 0x2029; }
    /// isHardBreak or FFFF.
    static bool isHardBreakOrInvalid(int c) { return isHardBreak(c) || c == 0xFFFF; }
    /// Zero width joiner and word joiner.
    static bool isJoiningChar(int c) { return c == 0x200D || c == 0x2060; }
    static bool isVariationSelectorCharacter(int c) { return c >= 0xFE00 && c <= 0xFE0F; }
    static bool isIdeographicVariationSelectorCharacter(int c) {
        return c >= 0xE0100 && c <= 0xE01EF;
    }
    /// Spaces of fixed width: 2000-200A, 205F.
    static bool isFixedWidthSpaceChar(int c) { return (c >= 0x2000 && c <= 0x200A) || c == 0x205F; }
    /// Ideographic and full-width full stops.
    static bool isFullStopChar(int c) { return c == 0x3002 || c == 0xFF0E; }
    /// Commas and full stops that may hang at a line end: 3001, 3002, FF0C, FF0E.
    static bool isHangingPunctuationEndChar(int c) {
        return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E;
    }
    /// Katakana middle dot, full-width colon and semicolon.
    static bool isZenkakuMidDotEtc(int c) { return c == 0x30FB || c == 0xFF1A || c == 0xFF1B; }

    // ---- ICU character properties ----

    /// General category (U_UNASSIGNED for values outside the code space).
    static UCharCategory getCategory(int c);
    /// East Asian width property.
    static UEastAsianWidth getEastAsianWidth(int c);
    /// Line break property.
    static ULineBreak getLineBreak(int c);

    /// The Alphabetic property.
    static bool isAlphabetic(int c);
    /// General category Lu, Ll, Lt, Lm or Lo.
    static bool isLetter(int c);
    /// Not assigned in the Unicode version ICU carries.
    static bool isUndefined(int c);
    /// FF5E (full-width tilde) or a punctuation category.
    static bool isPunct(int c);
    /// Category Pd, Ps, Pe, Pc, Po, Pi or Pf.
    static bool isPunct(UCharCategory category);
    /// Category Sm, Sc, Sk or So.
    static bool isSymbol(int c);
    /// Opening punctuation (line-break class OP), 2018 or 201C.
    static bool isOpenParenEtc(int c);
    /// Closing punctuation (line-break class CL or CP), 2019 or 201D.
    static bool isCloseParenEtc(int c);
    /// Opening or closing punctuation, 30FB, FF1A, FF1B: punctuation set in half an em.
    static bool isHalfPunct(int c);
    /// East Asian width Fullwidth or Wide.
    static bool isZenkaku(int c);
    static bool isZenkaku(UEastAsianWidth width) {
        return width == U_EA_FULLWIDTH || width == U_EA_WIDE;
    }
    /// East Asian width Ambiguous, Fullwidth or Wide.
    static bool isZenkakuAmbiguous(UEastAsianWidth width) {
        return width == U_EA_AMBIGUOUS || isZenkaku(width);
    }
    /// East Asian width Halfwidth.
    static bool isHankaku(int c);
    static bool isHankaku(UEastAsianWidth width) { return width == U_EA_HALFWIDTH; }
    /// Not a mark (Mn, Mc, Me) and not a format character (Cf): starts a grapheme cluster.
    static bool isGraphemeCluster(int c);
    /// Takes no width: variation selectors, controls, anything neither graphic nor blank;
    /// never the soft hyphen AD.
    static bool isZeroWidthControlCode(int c);

    // ---- Helpers ----

    /// Value of a hex digit ('0'-'9' -> 0-9, 'A'-'F'/'a'-'f' -> 10-15); -1 for anything else.
    static int hex2dig(int c);
    /// ASCII 21-7E to the full-width forms FF01-FF5E; every other unit unchanged.
    static wchar_t toZenkaku(wchar_t c) {
        return (c >= 0x21 && c <= 0x7E) ? static_cast<wchar_t>(c + 0xFEE0) : c;
    }
    /// Half-width katakana and punctuation (FF61-FF9F) to full-width; others unchanged.
    /// The voiced and semi-voiced sound marks become the spacing marks 309B and 309C.
    static wchar_t toZenkakuKana(wchar_t c);
    /// Last UTF-16 unit; 0 for the empty string.
    static wchar_t last(const UnicodeString& s);
    /// Last code point (a trailing surrogate pair counts as one); 0 for the empty string.
    static int last32(const UnicodeString& s);
    /// True when every unit is 9, A, D or 20, including for the empty string.
    static bool isEmptyOrWhitespace(const UnicodeString& s);
    /// True when the string is not empty and every unit is 9, A, D or 20.
    static bool isWhitespace(const UnicodeString& s) {
        return !s.isEmpty() && isEmptyOrWhitespace(s);
    }
    /// True for a pair that must not be separated: two equal dashes or leaders (2014, 2015,
    /// 2024-2026), or the upper halves of the vertical repeat marks (3033, 3034) before their
    /// lower half 3035.
    static bool isNonSeparateChars(int a, int b);
    /// Characters set in half width in proportional Latin text: below 100 and the
    /// Windows-1252 additions (quotes, dashes, bullets, euro, trade mark, ...).
    static bool isHalf(int c);
    /// Bullet-like characters used as list markers.
    static bool isBullet(int c);
    /// May not start a line in Japanese text: small kana, the prolonged sound mark and the
    /// iteration marks (in 3005-30FE, 31F0-31FF, FF67-FF70).
    static bool isNonStarterJIS(int c);
    /// One of the JIS X 0208 symbol rows and the Windows-31J special characters (section
    /// sign, degree, plus-minus, arrows, circled numbers, Roman numerals and the like).
    static bool isSymbolJIS(int c);
    /// Kept upright neither way in vertical text: below 2000, FF60-FF9F, and within 2000-206F
    /// and 2100-214F everything that is not a JIS symbol.
    static bool isNoVerticalChar(int c);

    // ---- Private character codes ----
    //
    // A private code stands for a BMP character in one of the two supplementary private use
    // planes, so it can travel through text without clashing with real characters:
    //   F0000 + u   (u in 0-FFFD): the character u itself;
    //   100000 + u  (u in 0-FFFD): the compatibility form u (for example a CJK compatibility
    //               ideograph), whose plain Unicode character is u's canonical (NFC) form.
    // Both functions below return their argument unchanged when it is not a private code.

    /// True for F0000-FFFFD and 100000-10FFFD.
    static bool isZidedazCode(int c) {
        return (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
    }
    /// The Unicode character a private code stands for: u, or for a compatibility form u's NFC
    /// form when that is one code point (F900 -> 8C48, 212B -> C5), else u.
    static int zidedaz2unicode(int c);
    /// The character to show for a private code: u in both planes.
    static int zidedaz2compatible(int c);
};

} // namespace VornCommon

#endif
