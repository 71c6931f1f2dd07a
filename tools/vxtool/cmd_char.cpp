// vxtool char <code point or character>: the character classes a code point belongs to.
#include "VxToolCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vorncommon/common/VxChar.h>

using VornCommon::VxChar;

namespace {

// Parses all of `text` as an unsigned number in `base`; false on junk or overflow.
bool parseNumber(const std::string& text, int base, long& out) {
    const char* digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (text.empty() || text.find_first_not_of(digits) != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    out = v;
    return true;
}

// "U+3042", "0x3042", "12354" or one UTF-8 character. All-digit text is read as a number, so
// the digit characters themselves are given as U+0030 and so on.
bool parseCodePoint(const std::string& arg, long& cp, std::string& error) {
    const bool unicodeForm = arg.size() > 2 && (arg[0] == 'U' || arg[0] == 'u') && arg[1] == '+';
    const bool hexForm = arg.size() > 2 && arg[0] == '0' && (arg[1] == 'x' || arg[1] == 'X');
    if (unicodeForm || hexForm) {
        if (!parseNumber(arg.substr(2), 16, cp)) {
            error = "bad hexadecimal code point '" + arg + "'";
            return false;
        }
    } else if (arg.find_first_not_of("0123456789") == std::string::npos) {
        if (!parseNumber(arg, 10, cp)) {
            error = "bad decimal code point '" + arg + "'";
            return false;
        }
    } else {
        const auto* s = reinterpret_cast<const uint8_t*>(arg.data());
        const int32_t length = static_cast<int32_t>(arg.size());
        int32_t i = 0;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0 || i != length) {
            error = "expected U+XXXX, 0xXXXX, a decimal number or one UTF-8 character, got '" +
                    arg + "'";
            return false;
        }
        cp = c;
    }
    if (cp < 0 || cp > 0x10FFFF) {
        error = "code point out of range (0 to 10FFFF): '" + arg + "'";
        return false;
    }
    return true;
}

const char* propertyName(UProperty property, int value) {
    const char* name = u_getPropertyValueName(property, value, U_SHORT_PROPERTY_NAME);
    return name ? name : "?";
}

struct Predicate {
    const char* name;
    bool (*test)(int);
};

bool zenkakuAmbiguous(int c) {
    return VxChar::isZenkakuAmbiguous(VxChar::getEastAsianWidth(c));
}

const Predicate kPredicates[] = {
    {"isValidChar", &VxChar::isValidChar},
    {"isWhitespace", static_cast<bool (*)(int)>(&VxChar::isWhitespace)},
    {"isCssWhitespace", &VxChar::isCssWhitespace},
    {"isCssNewline", &VxChar::isCssNewline},
    {"isSpaceChar", &VxChar::isSpaceChar},
    {"isSpaceChar2", &VxChar::isSpaceChar2},
    {"isNCNameStartChar", &VxChar::isNCNameStartChar},
    {"isNCNameChar", &VxChar::isNCNameChar},
    {"isNameStartChar", &VxChar::isNameStartChar},
    {"isNameChar", &VxChar::isNameChar},
    {"isNCNameCharForCSSExp", &VxChar::isNCNameCharForCSSExp},
    {"isMIMETokenChar", &VxChar::isMIMETokenChar},
    {"isAsciiDigit", &VxChar::isAsciiDigit},
    {"isAsciiDigitNonzero", &VxChar::isAsciiDigitNonzero},
    {"isAsciiLetter", &VxChar::isAsciiLetter},
    {"isHexDigit", &VxChar::isHexDigit},
    {"isHankakuKana", &VxChar::isHankakuKana},
    {"isHankakuChar", &VxChar::isHankakuChar},
    {"isArabic", &VxChar::isArabic},
    {"isPUA", &VxChar::isPUA},
    {"isArrow", &VxChar::isArrow},
    {"isToneLetters", &VxChar::isToneLetters},
    {"isMathOperator", &VxChar::isMathOperator},
    {"isHyphen", &VxChar::isHyphen},
    {"isHardBreak", &VxChar::isHardBreak},
    {"isHardBreakOrInvalid", &VxChar::isHardBreakOrInvalid},
    {"isJoiningChar", &VxChar::isJoiningChar},
    {"isVariationSelectorCharacter", &VxChar::isVariationSelectorCharacter},
    {"isIdeographicVariationSelectorCharacter", &VxChar::isIdeographicVariationSelectorCharacter},
    {"isFixedWidthSpaceChar", &VxChar::isFixedWidthSpaceChar},
    {"isFullStopChar", &VxChar::isFullStopChar},
    {"isHangingPunctuationEndChar", &VxChar::isHangingPunctuationEndChar},
    {"isZenkakuMidDotEtc", &VxChar::isZenkakuMidDotEtc},
    {"isAlphabetic", &VxChar::isAlphabetic},
    {"isLetter", &VxChar::isLetter},
    {"isUndefined", &VxChar::isUndefined},
    {"isPunct", static_cast<bool (*)(int)>(&VxChar::isPunct)},
    {"isSymbol", &VxChar::isSymbol},
    {"isOpenParenEtc", &VxChar::isOpenParenEtc},
    {"isCloseParenEtc", &VxChar::isCloseParenEtc},
    {"isHalfPunct", &VxChar::isHalfPunct},
    {"isZenkaku", static_cast<bool (*)(int)>(&VxChar::isZenkaku)},
    {"isZenkakuAmbiguous", &zenkakuAmbiguous},
    {"isHankaku", static_cast<bool (*)(int)>(&VxChar::isHankaku)},
    {"isGraphemeCluster", &VxChar::isGraphemeCluster},
    {"isZeroWidthControlCode", &VxChar::isZeroWidthControlCode},
    {"isHalf", &VxChar::isHalf},
    {"isBullet", &VxChar::isBullet},
    {"isNonStarterJIS", &VxChar::isNonStarterJIS},
    {"isSymbolJIS", &VxChar::isSymbolJIS},
    {"isNoVerticalChar", &VxChar::isNoVerticalChar},
    {"isZidedazCode", &VxChar::isZidedazCode},
};

int cmdChar(const std::vector<std::string>& args) {
    if (args.size() != 1) return vxtool::usageError("char takes one code point or character");
    long value = 0;
    std::string error;
    if (!parseCodePoint(args[0], value, error)) return vxtool::usageError(error);
    const int c = static_cast<int>(value);

    std::printf("U+%04X", static_cast<unsigned>(c));
    // Show the character itself only when it is printable text.
    if (!VxChar::isUndefined(c) && !U_IS_SURROGATE(c) && u_isgraph(c)) {
        char buf[U8_MAX_LENGTH + 1] = {};
        int32_t n = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), n, c);
        std::printf(" %s", buf);
    }
    std::printf("\n");
    std::printf("category: %s\n", propertyName(UCHAR_GENERAL_CATEGORY, VxChar::getCategory(c)));
    std::printf("east-asian-width: %s\n",
                propertyName(UCHAR_EAST_ASIAN_WIDTH, VxChar::getEastAsianWidth(c)));
    std::printf("line-break: %s\n", propertyName(UCHAR_LINE_BREAK, VxChar::getLineBreak(c)));
    for (const Predicate& p : kPredicates)
        if (p.test(c)) std::printf("%s\n", p.name);
    if (VxChar::isZidedazCode(c))
        std::printf("zidedaz2unicode: U+%04X\nzidedaz2compatible: U+%04X\n",
                    static_cast<unsigned>(VxChar::zidedaz2unicode(c)),
                    static_cast<unsigned>(VxChar::zidedaz2compatible(c)));
    return 0;
}

const vxtool::CommandRegistration reg("char", "char <U+XXXX | 0xXXXX | decimal | character>",
                                      &cmdChar);
} // namespace
