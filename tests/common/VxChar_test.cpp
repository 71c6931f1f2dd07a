#include <vorncommon/common/VxChar.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>

#include "common/VxCharData.h"

using namespace VornCommon;

namespace {

using Pred = bool (*)(int);

struct BorderCase {
    const char* name;
    Pred test;
    std::initializer_list<int> in;  // on or just inside each border
    std::initializer_list<int> out; // just outside each border
};

bool zenkaku(int c) {
    return VxChar::isZenkaku(c);
}
bool hankaku(int c) {
    return VxChar::isHankaku(c);
}
bool punct(int c) {
    return VxChar::isPunct(c);
}
bool xmlSpace(int c) {
    return VxChar::isWhitespace(c);
}
bool zenkakuAmbiguous(int c) {
    return VxChar::isZenkakuAmbiguous(VxChar::getEastAsianWidth(c));
}

// clang-format off
const BorderCase kBorders[] = {
    {"isValidChar", VxChar::isValidChar, {0x9, 0xA, 0xD, 0x20, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF},
        {0x0, 0x8, 0xB, 0xC, 0xE, 0x1F, 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0x110000, -1}},
    {"isWhitespace", xmlSpace, {0x9, 0xA, 0xD, 0x20}, {0x8, 0xB, 0xC, 0x1F, 0x21, 0xA0, 0x3000}},
    {"isCssWhitespace", VxChar::isCssWhitespace, {0x9, 0xA, 0xC, 0xD, 0x20}, {0x8, 0xB, 0xE, 0x1F, 0xA0}},
    {"isCssNewline", VxChar::isCssNewline, {0xA, 0xC, 0xD}, {0x9, 0xB, 0x20}},
    {"isSpaceChar", VxChar::isSpaceChar, {0x20, 0xA0}, {0x9, 0x1F, 0x21, 0x9F, 0xA1, 0x3000}},
    {"isSpaceChar2", VxChar::isSpaceChar2, {0x9, 0xA, 0xD, 0x20, 0xA0}, {0xC, 0xB, 0x21, 0xA1}},
    {"isNCNameStartChar", VxChar::isNCNameStartChar,
        {'A', 'Z', '_', 'a', 'z', 0xC0, 0xD7, 0xF7, 0x2FF, 0x370, 0x37D, 0x37F, 0x1FFF, 0x200C, 0x200D,
         0x2070, 0x218F, 0x2C00, 0x2FEF, 0x3001, 0xD7FF, 0xF900, 0x10000, 0xEFFFF},
        {':', '-', '.', '0', '9', '@', '[', '`', '{', 0xB7, 0xBF, 0x300, 0x36F, 0x37E, 0x2000, 0x200B,
         0x200E, 0x206F, 0x2190, 0x2BFF, 0x2FF0, 0x3000, 0xD800, 0xF8FF, 0xF0000, -1}},
    {"isNCNameChar", VxChar::isNCNameChar, {'-', '.', '0', '9', 0xB7, 0x300, 0x36F, 0x203F, 0x2040, 'A', 0x37F},
        {':', '/', 0xB6, 0xB8, 0x37E, 0x203E, 0x2041, ' '}},
    {"isNameStartChar", VxChar::isNameStartChar, {':', 'A', '_'}, {'-', '.', '0'}},
    {"isNameChar", VxChar::isNameChar, {':', '-', '.', '0'}, {'/', ';'}},
    {"isNCNameCharForCSSExp", VxChar::isNCNameCharForCSSExp, {'.', '0', '_', 'a', 0xB7}, {'-', ':'}},
    {"isMIMETokenChar", VxChar::isMIMETokenChar, {0x21, 0x23, 0x27, 0x2A, 0x2B, 0x2D, 0x2E, 0x39, 0x41, 0x5A, 0x5E, 0x7E},
        {0x20, 0x22, 0x28, 0x29, 0x2C, 0x2F, 0x3A, 0x3B, 0x3D, 0x40, 0x5B, 0x5C, 0x5D, 0x7F, 0xA0}},
    {"isAsciiDigit", VxChar::isAsciiDigit, {'0', '9'}, {'/', ':', 0xFF10}},
    {"isAsciiDigitNonzero", VxChar::isAsciiDigitNonzero, {'1', '9'}, {'0', ':'}},
    {"isAsciiLetter", VxChar::isAsciiLetter, {'A', 'Z', 'a', 'z'}, {'@', '[', '`', '{', 0xC0}},
    {"isHexDigit", VxChar::isHexDigit, {'0', '9', 'A', 'F', 'a', 'f'}, {'/', ':', '@', 'G', '`', 'g'}},
    {"isHankakuKana", VxChar::isHankakuKana, {0xFF61, 0xFF9F}, {0xFF60, 0xFFA0}},
    {"isHankakuChar", VxChar::isHankakuChar, {0x0, 0x7F, 0xFF61, 0xFF9F}, {0x80, 0xFF60, 0xFFA0, -1}},
    {"isArabic", VxChar::isArabic, {0x600, 0x6FF}, {0x5FF, 0x700}},
    {"isPUA", VxChar::isPUA, {0xE000, 0xF8FF}, {0xDFFF, 0xF900, 0xF0000}},
    {"isArrow", VxChar::isArrow, {0x2190, 0x21FF}, {0x218F, 0x2200}},
    {"isToneLetters", VxChar::isToneLetters, {0x2E5, 0x2E9}, {0x2E4, 0x2EA}},
    {"isMathOperator", VxChar::isMathOperator, {0x2200, 0x22FF, 0x27C0, 0x27FF, 0x2980, 0x2AFF, 0x1D400, 0x1D7FF},
        {0x21FF, 0x2300, 0x27BF, 0x2800, 0x297F, 0x2B00, 0x1D3FF, 0x1D800}},
    {"isHyphen", VxChar::isHyphen, {0x2D, 0xAD, 0x2010, 0x2011}, {0x2C, 0x2E, 0x2012, 0x2212}},
    {"isHardBreak", VxChar::isHardBreak, {0xA, 0xC, 0x2028, 0x2029}, {0xB, 0xD, 0x2027, 0x202A, 0xFFFF}},
    {"isHardBreakOrInvalid", VxChar::isHardBreakOrInvalid, {0xA, 0xC, 0x2028, 0x2029, 0xFFFF}, {0xD, 0xFFFE}},
    {"isJoiningChar", VxChar::isJoiningChar, {0x200D, 0x2060}, {0x200C, 0x200E, 0x205F, 0x2061}},
    {"isVariationSelectorCharacter", VxChar::isVariationSelectorCharacter, {0xFE00, 0xFE0F}, {0xFDFF, 0xFE10}},
    {"isIdeographicVariationSelectorCharacter", VxChar::isIdeographicVariationSelectorCharacter,
        {0xE0100, 0xE01EF}, {0xE00FF, 0xE01F0}},
    {"isFixedWidthSpaceChar", VxChar::isFixedWidthSpaceChar, {0x2000, 0x200A, 0x205F}, {0x1FFF, 0x200B, 0x205E, 0x2060, 0x20}},
    {"isFullStopChar", VxChar::isFullStopChar, {0x3002, 0xFF0E}, {0x3001, 0x2E, 0xFF0D}},
    {"isHangingPunctuationEndChar", VxChar::isHangingPunctuationEndChar, {0x3001, 0x3002, 0xFF0C, 0xFF0E},
        {0x3000, 0x3003, 0xFF0D, 0x2C}},
    {"isZenkakuMidDotEtc", VxChar::isZenkakuMidDotEtc, {0x30FB, 0xFF1A, 0xFF1B}, {0x30FA, 0x30FC, 0xFF19, 0xFF1C, 0xB7}},
    // Built on ICU properties.
    {"isAlphabetic", VxChar::isAlphabetic, {'a', 0x3042, 0x4E00, 0x2160}, {'1', '-', 0x3001, -1, 0x110000}},
    {"isLetter", VxChar::isLetter, {'A', 'z', 0x1C5, 0x2B0, 0x3042}, {'1', 0x2160, 0x300, '_'}},
    {"isUndefined", VxChar::isUndefined, {0x378, 0xFFFF, 0x10FFFF, 0x110000, -1}, {'a', 0xE000, 0xD800}},
    {"isPunct", punct, {'!', '-', '(', ')', '_', 0xAB, 0xBB, 0x3001, 0xFF5E}, {'a', '+', '$', '^', '~'}},
    {"isSymbol", VxChar::isSymbol, {'+', '$', '^', 0xA9, '~'}, {'a', '!', '1', '_'}},
    {"isOpenParenEtc", VxChar::isOpenParenEtc, {'(', '[', '{', 0x2018, 0x201C, 0x300C, 0xFF08}, {')', 0x2019, 0x201D, 'a', 0x300D}},
    {"isCloseParenEtc", VxChar::isCloseParenEtc, {')', ']', '}', 0x2019, 0x201D, 0x3001, 0x300D, 0xFF09},
        {'(', 0x2018, 0x201C, '.', 0x300C}},
    {"isHalfPunct", VxChar::isHalfPunct, {'(', ')', 0x30FB, 0xFF1A, 0xFF1B, 0x3001}, {'a', 0x3042, 0x30FC}},
    {"isZenkaku", zenkaku, {0x3000, 0x3042, 0x4E00, 0xFF01, 0xFF5E}, {'a', 0xFF61, 0xB0, 0x20}},
    {"isZenkakuAmbiguous", zenkakuAmbiguous, {0xB0, 0x3042, 0xFF01}, {'a', 0xFF61}},
    {"isHankaku", hankaku, {0xFF61, 0xFF9F, 0x20A9}, {'a', 0x3042, 0xFF01}},
    {"isGraphemeCluster", VxChar::isGraphemeCluster, {'a', 0x3042, 0x20, 0x0}, {0x300, 0x20DD, 0x903, 0x200D, 0xAD, 0xFE0F}},
    {"isZeroWidthControlCode", VxChar::isZeroWidthControlCode, {0x0, 0x9, 0x1F, 0x7F, 0x9F, 0xFE00, 0xFE0F, 0xE0100, 0xE01EF, 0x200B},
        {0xAD, 'a', 0x20, 0x3000, 0x1F600, 0xFDFC}},
    // Helpers.
    {"isHalf", VxChar::isHalf, {0x0, 0xFF, 0x152, 0x178, 0x192, 0x2C6, 0x2DC, 0x2010, 0x2013, 0x2014, 0x2018, 0x201A,
        0x201C, 0x201E, 0x2020, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122},
        {0x100, 0x151, 0x154, 0x2011, 0x2015, 0x201B, 0x201F, 0x2023, 0x2123, 0x3042, -1}},
    {"isBullet", VxChar::isBullet, {0x2022, 0x2023, 0x2043, 0x204C, 0x204D, 0x2219, 0x25D8, 0x25E6, 0x2619, 0x2765, 0x2767, 0x29BE, 0x29BF},
        {0x2021, 0x2024, 0x204E, 0x25E7, 0x2766, 0x29C0, 0xB7}},
    {"isNonStarterJIS", VxChar::isNonStarterJIS, {0x3005, 0x303B, 0x3041, 0x3083, 0x309D, 0x309E, 0x30A1, 0x30C3,
        0x30FC, 0x30FD, 0x30FE, 0x31F0, 0x31FF, 0xFF67, 0xFF6F, 0xFF70},
        {0x3004, 0x3042, 0x30A2, 0x30FF, 0x31EF, 0x3200, 0xFF66, 0xFF71, 0x3001, 0x10000, -1}},
    {"isSymbolJIS", VxChar::isSymbolJIS, {0xA7, 0xB0, 0xB1, 0x2190, 0x2460, 0x2473, 0x2160, 0x2010, 0x203B, 0x2103, 0x212B, 0x2116, 0x2121},
        {'a', 0x2011, 0x2474, 0x3042, 0x2122, 0x10000, -1}},
    {"isNoVerticalChar", VxChar::isNoVerticalChar, {0x0, 0x1FFF, 0xFF60, 0xFF9F, 0x2000, 0x2011, 0x206F, 0x2100, 0x2122, 0x214F},
        {0x2010, 0x2015, 0x2026, 0x2103, 0x212B, 0x2150, 0x2070, 0x20FF, 0xFF5F, 0xFFA0, 0x3042}},
    {"isZidedazCode", VxChar::isZidedazCode, {0xF0000, 0xFFFFD, 0x100000, 0x10FFFD}, {0xEFFFF, 0xFFFFE, 0xFFFFF, 0x10FFFE, 0xE000}},
};
// clang-format on

TEST(VxChar, ClassesAtTheirBorders) {
    for (const BorderCase& c : kBorders) {
        for (int cp : c.in) EXPECT_TRUE(c.test(cp)) << c.name << " U+" << std::hex << cp;
        for (int cp : c.out) EXPECT_FALSE(c.test(cp)) << c.name << " U+" << std::hex << cp;
    }
}

// The lookups binary-search these tables.
TEST(VxChar, TablesAreSortedWithoutDuplicates) {
    using namespace CharData;
    EXPECT_TRUE(std::adjacent_find(kNonStarterJIS, kNonStarterJIS + kNonStarterJISCount,
                                   std::greater_equal<unsigned short>()) ==
                kNonStarterJIS + kNonStarterJISCount);
    EXPECT_TRUE(std::adjacent_find(kSymbolJIS, kSymbolJIS + kSymbolJISCount,
                                   std::greater_equal<unsigned short>()) ==
                kSymbolJIS + kSymbolJISCount);
    EXPECT_EQ(kNonStarterJISCount, 57);
    EXPECT_EQ(kSymbolJISCount, 221);
}

TEST(VxChar, PropertyValues) {
    EXPECT_EQ(VxChar::getCategory(0x3042), U_OTHER_LETTER);
    EXPECT_EQ(VxChar::getCategory('('), U_START_PUNCTUATION);
    EXPECT_EQ(VxChar::getCategory(0x110000), U_UNASSIGNED);
    EXPECT_EQ(VxChar::getEastAsianWidth(0x3042), U_EA_WIDE);
    EXPECT_EQ(VxChar::getEastAsianWidth(0xFF21), U_EA_FULLWIDTH);
    EXPECT_EQ(VxChar::getEastAsianWidth(0xFF76), U_EA_HALFWIDTH);
    EXPECT_EQ(VxChar::getEastAsianWidth(0xB0), U_EA_AMBIGUOUS);
    EXPECT_EQ(VxChar::getLineBreak(0x3042), U_LB_IDEOGRAPHIC);
    EXPECT_EQ(VxChar::getLineBreak(0x3041), U_LB_CONDITIONAL_JAPANESE_STARTER);
    EXPECT_TRUE(VxChar::isPunct(U_DASH_PUNCTUATION));
    EXPECT_TRUE(VxChar::isPunct(U_FINAL_PUNCTUATION));
    EXPECT_FALSE(VxChar::isPunct(U_MATH_SYMBOL));
    EXPECT_TRUE(VxChar::isZenkaku(U_EA_WIDE));
    EXPECT_FALSE(VxChar::isZenkaku(U_EA_AMBIGUOUS));
    EXPECT_TRUE(VxChar::isZenkakuAmbiguous(U_EA_AMBIGUOUS));
    EXPECT_FALSE(VxChar::isZenkakuAmbiguous(U_EA_NEUTRAL));
    EXPECT_TRUE(VxChar::isHankaku(U_EA_HALFWIDTH));
    EXPECT_FALSE(VxChar::isHankaku(U_EA_NARROW));
}

TEST(VxChar, DigitsAndWidthConversions) {
    const int digits[][2] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10},
                             {'f', 15}, {'G', -1}, {'/', -1}, {':', -1}, {0xFF10, -1}};
    for (const auto& d : digits) EXPECT_EQ(VxChar::hex2dig(d[0]), d[1]) << d[0];

    EXPECT_EQ(VxChar::toZenkaku(L'A'), wchar_t(0xFF21));
    EXPECT_EQ(VxChar::toZenkaku(L'!'), wchar_t(0xFF01));
    EXPECT_EQ(VxChar::toZenkaku(L'~'), wchar_t(0xFF5E));
    EXPECT_EQ(VxChar::toZenkaku(L' '), L' ');
    EXPECT_EQ(VxChar::toZenkaku(wchar_t(0x7F)), wchar_t(0x7F));
    EXPECT_EQ(VxChar::toZenkaku(wchar_t(0x3042)), wchar_t(0x3042));

    const int kana[][2] = {{0xFF60, 0xFF60}, {0xFF61, 0x3002}, {0xFF62, 0x300C}, {0xFF64, 0x3001},
                           {0xFF65, 0x30FB}, {0xFF66, 0x30F2}, {0xFF67, 0x30A1}, {0xFF70, 0x30FC},
                           {0xFF71, 0x30A2}, {0xFF76, 0x30AB}, {0xFF9D, 0x30F3}, {0xFF9E, 0x309B},
                           {0xFF9F, 0x309C}, {0xFFA0, 0xFFA0}, {'A', 'A'},       {0x3042, 0x3042}};
    for (const auto& k : kana)
        EXPECT_EQ(VxChar::toZenkakuKana(wchar_t(k[0])), wchar_t(k[1])) << std::hex << k[0];
}

TEST(VxChar, StringHelpers) {
    EXPECT_EQ(VxChar::last(UnicodeString()), wchar_t(0));
    EXPECT_EQ(VxChar::last32(UnicodeString()), 0);
    EXPECT_EQ(VxChar::last(u"ab"), L'b');
    UnicodeString astral(u"a\U0001F600");
    EXPECT_EQ(VxChar::last(astral), wchar_t(0xDE00));
    EXPECT_EQ(VxChar::last32(astral), 0x1F600);
    EXPECT_EQ(VxChar::last32(UnicodeString(u"x\xD800")), 0xD800);

    EXPECT_TRUE(VxChar::isEmptyOrWhitespace(UnicodeString()));
    EXPECT_FALSE(VxChar::isWhitespace(UnicodeString()));
    EXPECT_TRUE(VxChar::isEmptyOrWhitespace(u" \t\r\n"));
    EXPECT_TRUE(VxChar::isWhitespace(UnicodeString(u" \t\r\n")));
    EXPECT_FALSE(VxChar::isWhitespace(UnicodeString(u" \f")));
    EXPECT_FALSE(VxChar::isEmptyOrWhitespace(u"\u00A0"));
    EXPECT_FALSE(VxChar::isEmptyOrWhitespace(u"  x"));
}

TEST(VxChar, NonSeparatePairs) {
    for (int c : {0x2014, 0x2015, 0x2024, 0x2025, 0x2026}) {
        EXPECT_TRUE(VxChar::isNonSeparateChars(c, c)) << std::hex << c;
        EXPECT_FALSE(VxChar::isNonSeparateChars(c, c == 0x2014 ? 0x2015 : 0x2014));
    }
    EXPECT_FALSE(VxChar::isNonSeparateChars(0x2013, 0x2013));
    EXPECT_FALSE(VxChar::isNonSeparateChars(0x2027, 0x2027));
    EXPECT_TRUE(VxChar::isNonSeparateChars(0x3033, 0x3035));
    EXPECT_TRUE(VxChar::isNonSeparateChars(0x3034, 0x3035));
    EXPECT_FALSE(VxChar::isNonSeparateChars(0x3035, 0x3035));
    EXPECT_FALSE(VxChar::isNonSeparateChars(0x3033, 0x3033));
    EXPECT_FALSE(VxChar::isNonSeparateChars(0x3032, 0x3035));
}

TEST(VxChar, PrivateCodes) {
    const int cases[][3] = {
        // code, unicode, compatible
        {0xF0000 + 0x3042, 0x3042, 0x3042},
        {0xF0000, 0x0, 0x0},
        {0xFFFFD, 0xFFFD, 0xFFFD},
        {0x100000 + 0xF900, 0x8C48, 0xF900}, // CJK compatibility ideograph -> unified
        {0x100000 + 0x212B, 0xC5, 0x212B},   // angstrom sign -> A with ring
        {0x100000 + 0x3042, 0x3042, 0x3042}, // no singleton equivalent
        {0x100000 + 0xE9, 0xE9, 0xE9},       // already composed
        {0x100000 + 0x344, 0x344, 0x344},    // NFC is two code points: kept
        {0x100000 + 0xD800, 0xD800, 0xD800},
        {0x3042, 0x3042, 0x3042}, // not a private code: unchanged
        {0xFFFFE, 0xFFFFE, 0xFFFFE},
        {-5, -5, -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VxChar::zidedaz2unicode(c[0]), c[1]) << std::hex << c[0];
        EXPECT_EQ(VxChar::zidedaz2compatible(c[0]), c[2]) << std::hex << c[0];
    }
}

} // namespace
