// convertKansuji: digit-by-digit, grouping and readable modes, digit styles, unit characters.
#include <gtest/gtest.h>

#include <string>

#include <vorncommon/format/VxUtil.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;

std::string kansuji(const char* text, const char16_t* mode, const char16_t* style = u"kanji",
                    const char* units = "") {
    return utf8(VxUtil::convertKansuji(UnicodeString::fromUTF8(text), VxName(mode), VxName(style),
                                       UnicodeString::fromUTF8(units), UnicodeString()));
}

} // namespace

TEST(VxNumberFormatKansuji, Modes) {
    struct Case {
        const char* text;
        const char16_t* mode;
        const char16_t* style;
        const char* expected;
    } cases[] = {
        {"2011", u"none", u"kanji", "二〇一一"},
        {"2011", u"none", u"latin", "２０１１"},
        {"2011", u"", u"", "二〇一一"},
        {"0", u"readable", u"kanji", "〇"},
        {"000", u"readable", u"kanji", "〇"},
        {"0012", u"readable", u"kanji", "十二"},
        {"100000000", u"readable", u"kanji", "一億"},
        {"100010000", u"readable", u"kanji", "一億一万"},
        {"12345", u"readable", u"kanji", "一万二千三百四十五"},
        {"1010", u"readable", u"kanji", "千十"},
        {"2222", u"readable", u"kanji", "二千二百二十二"},
        {"10000000000000000", u"readable", u"kanji", "一京"},
        {"第12章", u"readable", u"kanji", "第十二章"},
        {"1-2.3", u"readable", u"latin", "１-２.３"},
        {"100000000", u"grouping", u"kanji", "一億"},
        {"10000", u"grouping", u"kanji", "一万"},
        {"123450000", u"grouping", u"kanji", "一億二三四五万"},
        {"12005", u"grouping", u"kanji", "一万二〇〇五"},
        {"0000", u"grouping", u"kanji", "〇〇〇〇"},
        {"00000", u"grouping", u"kanji", "〇万〇〇〇〇"},
        {"a12b3456c", u"grouping", u"kanji", "a一二b三四五六c"},
        {"", u"readable", u"kanji", ""},
        {"no digits", u"grouping", u"kanji", "no digits"},
    };
    for (const Case& c : cases) EXPECT_EQ(kansuji(c.text, c.mode, c.style), c.expected) << c.text;
}

TEST(VxNumberFormatKansuji, NumberOverload) {
    EXPECT_EQ(utf8(VxUtil::convertKansuji(-5, VxName(u"readable"), VxName(u"kanji"), {}, {})),
              "-五");
    EXPECT_EQ(
        utf8(VxUtil::convertKansuji(INT64_MAX, VxName(u"readable"), VxName(u"kanji"), {}, {})),
        "九百二十二京三千三百七十二兆三百六十八億五千四百七十七万五千八百七");
}

// The twelve large units end at 極 (10^48): 52 digits are the most readable mode names.
TEST(VxNumberFormatKansuji, LongRuns) {
    std::string one52 = "1" + std::string(51, '0');
    EXPECT_EQ(kansuji(one52.c_str(), u"readable"), "千極");
    // 53 digits: everything from the 極 group up is spelled digit by digit before 極.
    std::string one53 = "1" + std::string(52, '0');
    EXPECT_EQ(kansuji(one53.c_str(), u"readable"), "一〇〇〇〇極");
    std::string mixed = "12345" + std::string(44, '0') + "6789";
    EXPECT_EQ(kansuji(mixed.c_str(), u"readable"), "一二三四五極六千七百八十九");
    std::string mixed60 = "12345678" + std::string(47, '0') + "10000";
    EXPECT_EQ(kansuji(mixed60.c_str(), u"readable"), "一二三四五六七八〇〇〇〇極一万");
    // Grouping mode writes no unit above 極 but keeps every digit.
    EXPECT_EQ(kansuji(one53.c_str(), u"grouping"), "一〇〇〇〇極");
    std::string long57 = "1" + std::string(55, '0') + "1";
    std::string expected = "一〇〇〇〇〇〇〇〇極";
    for (int g = 11; g >= 1; --g) {
        expected += "〇〇〇〇";
        const char* units[] = {"万", "億", "兆", "京", "垓", "𥝱", "穣", "溝", "澗", "正", "載"};
        expected += units[g - 1];
    }
    expected += "〇〇〇一";
    EXPECT_EQ(kansuji(long57.c_str(), u"grouping"), expected);
    // A very long run converts in one pass.
    std::string huge(5000, '7');
    EXPECT_EQ(kansuji(huge.c_str(), u"none").size(), 5000u * 3);
}

TEST(VxNumberFormatKansuji, StylesAndUnits) {
    // Any other style name supplies its own digits; fewer than ten keep the rest.
    EXPECT_EQ(kansuji("0123456789", u"none", u"零壹贰叁肆伍陆柒捌玖"), "零壹贰叁肆伍陆柒捌玖");
    EXPECT_EQ(kansuji("0129", u"none", u"零壹"), "零壹二九");
    EXPECT_EQ(kansuji("12", u"none", u"𝟘𝟙𝟚"), "𝟙𝟚");
    // Units replace 十 百 千, then 万 億 ...
    EXPECT_EQ(kansuji("12345", u"readable", u"kanji", "拾佰仟萬"), "一萬二仟三佰四拾五");
    EXPECT_EQ(kansuji("100000000", u"grouping", u"kanji", "拾佰仟萬億"), "一億");
    EXPECT_EQ(kansuji("15", u"readable", u"kanji", "🔟"), "🔟五");
    std::string sixteen = "abcdefghijklmnop";
    EXPECT_EQ(kansuji("10000", u"readable", u"kanji", sixteen.c_str()), "一d");
}
