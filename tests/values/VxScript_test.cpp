// VxScript: codes and names, script of characters and texts, classification.
#include <gtest/gtest.h>

#include <string>

#include <vorncommon/values/VxScript.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {
using vxtest::utf8;
} // namespace

// A default VxScript is auto, with empty text and an empty code. toString gives the short code:
// codes 18 and 119 both print Hang, -3 prints none, and -1, -7 and the out-of-range 100000 print
// nothing.
TEST(VxScript, CodeNames) {
    EXPECT_TRUE(VxScript().isAuto());
    EXPECT_EQ(VxScript().toString(), UnicodeString());
    EXPECT_TRUE(VxScript().getScriptCode().isEmpty());
    struct Case {
        VxUScriptCode code;
        const char* name;
    } cases[] = {{-11, "Math"}, {0, "Zyyy"},   {1, "Qaai"},  {2, "Arab"},  {17, "Hani"},
                 {18, "Hang"},  {119, "Hang"}, {54, "Hrkt"}, {73, "Hans"}, {74, "Hant"},
                 {105, "Jpan"}, {25, "Latn"},  {3, "Armn"},  {-3, "none"}, {-1, ""},
                 {-7, ""},      {100000, ""}};
    for (const Case& c : cases) EXPECT_EQ(utf8(VxScript(c.code).toString()), c.name) << c.code;
    // getScriptName gives the long name, where toString gives the four-letter code.
    EXPECT_EQ(utf8(VxScript(17).getScriptName()), "Han");
    EXPECT_EQ(utf8(VxScript(25).getScriptName()), "Latin");
    EXPECT_EQ(utf8(VxScript(-11).getScriptName()), "Math");
}

// Each text is read two ways. As a UnicodeString, empty text and auto give -2. As a VxName, empty
// text gives -1. Language tags pick a script: ja, jpn and ja-JP give 105, ko gives 119, zh and
// zh-CN give 73, and the TW and HK tags give 74. A full name such as Arabic also works, while
// unknown text gives -1.
TEST(VxScript, FromTextAndName) {
    struct Case {
        const char16_t* text;
        VxUScriptCode code;
    } cases[] = {
        {u"", -2},        {u"auto", -2},  {u"none", -3},  {u"Hans", 73},  {u"Hant", 74},
        {u"Jpan", 105},   {u"Math", -11}, {u"ja", 105},   {u"jpn", 105},  {u"ja-JP", 105},
        {u"ko", 119},     {u"zh", 73},    {u"zh-CN", 73}, {u"zh-TW", 74}, {u"zh-HK", 74},
        {u"zho-TWN", 74}, {u"Latn", 25},  {u"Cyrl", 8},   {u"Arabic", 2}, {u"Armn", 3},
        {u"xyzzy", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VxScript(UnicodeString(c.text)).getUScriptCode(), c.code) << utf8(c.text);
        // c.text[0] is zero only for the empty text, which is where the two readings differ.
        EXPECT_EQ(VxScript(VxName(c.text)).getUScriptCode(), c.text[0] ? c.code : -1)
            << utf8(c.text);
    }
    // Names of the fixed table.
    for (const char16_t* n : {u"Latf", u"Latg"}) EXPECT_EQ(VxScript(VxName(n)), 25);
    for (const char16_t* n : {u"zh-SG", u"zho-CHN", u"zh-CHN"}) EXPECT_EQ(VxScript(VxName(n)), 73);
    for (const char16_t* n : {u"zh-TWN", u"zho-TW"}) EXPECT_EQ(VxScript(VxName(n)), 74);
    EXPECT_EQ(VxScript(VxName(u"kor")), 119);
    EXPECT_EQ(VxScript(VxName(u"Zyyy")), 0);
    EXPECT_EQ(VxScript(VxName(u"Qaai")), 1);
    // Round trip through the ISO code for every ICU script with a short name.
    for (VxUScriptCode c = 0; c < 200; ++c) {
        // Codes with no short code are skipped. Every other code below 200 must read back to
        // itself from its code text, apart from the exceptions below.
        VxScript s(c);
        if (s.getScriptCode().isEmpty()) continue;
        VxScript back(s.getScriptCode());
        // Korean shares Hang with Hangul; Fraktur and Gaelic Latin are read as Latin.
        if (c == 119 || c == 80 || c == 81) continue;
        EXPECT_EQ(back.getUScriptCode(), c) << utf8(s.toString());
    }
}

// A letter gives 25, 0x3042 gives 20, and a digit gives 0. Both the operator 0x2211 and the
// mathematical bold letter 0x1D400 give -11.
TEST(VxScript, ScriptOfCharacters) {
    EXPECT_EQ(VxScript::getScript('A'), 25);
    EXPECT_EQ(VxScript::getScript(0x3042), 20);
    EXPECT_EQ(VxScript::getScript(0x2211), -11);
    EXPECT_EQ(VxScript::getScript(0x1D400), -11);
    EXPECT_EQ(VxScript::getScript('1'), 0);
    // Private codes take the script of the character they stand for.
    EXPECT_EQ(VxScript::getScript(0xF0000 + 0x3042, true), 20);
    EXPECT_EQ(VxScript::getScript(0x100000 + 0xF900, true), 17);
    EXPECT_NE(VxScript::getScript(0xF0000 + 0x3042, false), 20);

    // isArabicScript turns down the Arabic-Indic digits 0x663 and 0x6F5 but accepts the letter
    // 0x627.
    EXPECT_FALSE(VxScript::isArabicScript(0x663));
    EXPECT_TRUE(VxScript::isArabicScript(0x627));
    EXPECT_FALSE(VxScript::isArabicScript(0x6F5));
    EXPECT_TRUE(VxScript::isHebrewScript(0x5D0));
    EXPECT_TRUE(VxScript::isDevanagariScript(0x905));
    EXPECT_TRUE(VxScript::isMathematicalOperators(0x2200));
    EXPECT_FALSE(VxScript::isMathematicalOperators(0x2300));
}

// Common characters alone, including empty text, give 0. Latin letters with digits give 25. A
// Greek, Hebrew or Arabic letter in the text gives that script even after Latin ones, and a math
// symbol among Latin letters gives -11. The prolonged sound mark ー gives 54 when it comes first
// and 17 when it follows kanji. A lone combining accent stays 0.
TEST(VxScript, ScriptOfText) {
    struct Case {
        const char* text;
        VxUScriptCode code;
    } cases[] = {
        {"", 0},      {"123 !?", 0},  {"abc 123", 25}, {"12ab Ωmega", 14},
        {"¢ 5", 25},  {"x ש", 19},    {"ab ٣ ب", 2},   {"٣٤", 2},
        {"नमस्ते", 10}, {"a ∑ b", -11}, {"ー漢字", 54},  {"漢字ー", 17},
        {"゛", 54},   {"́", 0},        {"𝐀", -11},      {"𠀀", 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VxScript::getScriptFromText(UnicodeString::fromUTF8(c.text)).getUScriptCode(),
                  c.code)
            << c.text;
}

TEST(VxScript, Classification) {
    // isJA holds for codes 20, 22, 54 and 105, but not for plain Han (17).
    for (VxUScriptCode c : {20, 22, 54, 105}) EXPECT_TRUE(VxScript(c).isJA()) << c;
    EXPECT_FALSE(VxScript(17).isJA());
    EXPECT_TRUE(VxScript(73).isSC());
    EXPECT_TRUE(VxScript(74).isTC());
    EXPECT_TRUE(VxScript::isKanaScript(54));
    EXPECT_FALSE(VxScript(105).isKanaScript());
    for (VxUScriptCode c : {5, 17, 18, 20, 22, 54, 73, 74, 105, 119})
        EXPECT_TRUE(VxScript(c).isCJK()) << c;
    EXPECT_FALSE(VxScript(25).isCJK());
    EXPECT_TRUE(VxScript().isCJKorAuto());
    // For Latin, isCJKJustify follows the flag. Han is true even with the flag off, and Arabic and
    // code 18 are false even with it on.
    EXPECT_TRUE(VxScript(25).isCJKJustify(true));
    EXPECT_FALSE(VxScript(25).isCJKJustify(false));
    EXPECT_FALSE(VxScript(2).isCJKJustify(true));
    EXPECT_TRUE(VxScript(17).isCJKJustify(false));
    EXPECT_FALSE(VxScript(18).isCJKJustify(true));
    EXPECT_TRUE(VxScript(10).isHangingBaseline());
    EXPECT_FALSE(VxScript(25).isHangingBaseline());
    // The listed codes, among them Math (-11), Arabic (2) and Devanagari (10), count as
    // independent scripts and rule out glyph orientation. Common, Latin, Han and the other codes
    // on the next list do not count as independent.
    for (VxUScriptCode c : {-11, 2, 19, 38, 10, 39}) {
        EXPECT_TRUE(VxScript(c).isIndependentScript()) << c;
        EXPECT_FALSE(VxScript(c).isGlyphOrientationPossible()) << c;
    }
    for (VxUScriptCode c : {0, 25, 17, 30, 40})
        EXPECT_FALSE(VxScript(c).isIndependentScript()) << c;
}

// Wide and fullwidth characters count as zenkaku even for Latin. East Asian ambiguous characters
// count only for a CJK script, and then only if they are JIS symbols or Greek, not accented Latin
// like 0xE9. The halfwidth 0xFF61 does not count.
TEST(VxScript, ZenkakuAndRepresentativeLetter) {
    const VxScript jpan(105), latin(25);
    EXPECT_TRUE(latin.isZenkakuScript(0x3042)); // wide
    EXPECT_TRUE(latin.isZenkakuScript(0xFF21)); // fullwidth
    EXPECT_FALSE(latin.isZenkakuScript('A'));
    EXPECT_FALSE(latin.isZenkakuScript(0xA7));  // ambiguous, not CJK text
    EXPECT_TRUE(jpan.isZenkakuScript(0xA7));    // ambiguous, JIS symbol
    EXPECT_TRUE(jpan.isZenkakuScript(0x3B1));   // ambiguous, Greek
    EXPECT_FALSE(jpan.isZenkakuScript(0xE9));   // ambiguous, Latin and no JIS symbol
    EXPECT_FALSE(jpan.isZenkakuScript(0xFF61)); // halfwidth

    // getA gives one letter for each script: alef for Arabic, U+4E9C for code 74, the first Hangul
    // syllable for 119, hiragana A for 54, katakana A for 22, U+0E01 for 38, and plain A for auto.
    EXPECT_EQ(VxScript(2).getA(), 0x627);
    EXPECT_EQ(VxScript(74).getA(), 0x4E9C);
    EXPECT_EQ(VxScript(119).getA(), 0xAC00);
    EXPECT_EQ(VxScript(54).getA(), 0x3042);
    EXPECT_EQ(VxScript(22).getA(), 0x30A2);
    EXPECT_EQ(VxScript(38).getA(), 0xE01);
    EXPECT_EQ(VxScript().getA(), L'A');
}
