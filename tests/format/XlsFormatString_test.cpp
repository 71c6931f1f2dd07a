// XlsFormatString: compiling and section choice, date and time arithmetic, Japanese eras and
// weekday names, the Japanese numeral styles, colours, the General fit and the fill. Number
// rendering in general is checked against the reference table (XlsFormatStringTable_test).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/format/XlsFormatString.h>

#include "format/XlsFormatStringImpl.h"
#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;

// Formats a number with a fresh formatter, so no setting carries over between calls; date1904
// selects the 1904 date system.
std::string fmt(const char* format, double value, bool date1904 = false) {
    XlsFormatString x;
    x.setDate1904(date1904);
    return utf8(x.FormatString(UnicodeString::fromUTF8(format), value));
}

// Compiles a format into FMT2. The return code of fmtget is ignored, so a refused format comes
// back as fmtget left it, with count 0 as CountersPastTheirRange checks.
FMT2 compile(const char* format) {
    FMT2 f;
    XlsFormatString().fmtget(UnicodeString::fromUTF8(format), &f);
    return f;
}

// Section index that fmtsel picks for a numeric cell holding value, or NO_SECTION.
int16_t select(const char* format, double value) {
    CELLV cell;
    cell.number = value;
    return XlsFormatString().fmtsel(compile(format), cell);
}

} // namespace

// Defaults are the 1900 date system, book version 0x0800 and fill on. The book version read back
// is not always the value set: 0x1234 reads back as 0x0200.
TEST(XlsFormatString, State) {
    XlsFormatString x;
    EXPECT_FALSE(x.isDate1904());
    EXPECT_EQ(x.GetYearBase(), 1900);
    EXPECT_EQ(x.GetBookVersion(), 0x0800);
    EXPECT_TRUE(x.isFill());
    x.setDate1904(true);
    x.setBookVersion(0x1234);
    x.setFill(false);
    EXPECT_EQ(x.GetYearBase(), 1904);
    EXPECT_EQ(x.GetBookVersion(), 0x0200);
    EXPECT_FALSE(x.isFill());
}

// Rules traced from the cases: one section serves every value; with two sections, zero goes to the
// first; a failed condition passes the value to the next section, and when no section takes it the
// result is NO_SECTION and the text is empty.
TEST(XlsFormatString, SectionChoice) {
    struct Case {
        const char* format;
        double value;
        int16_t section;
    } cases[] = {
        {"0", -5, 0},
        {"[>=100]0", 50, XlsFormatString::NO_SECTION},
        {"[>=100]0", 100, 0},
        {"0;-0", 0, 0},
        {"0;-0", 3, 0},
        {"0;-0", -3, 1},
        {"[<0]0;0", 5, 1},
        {"[<0]0;0", -5, 0},
        {"0;[<-10]0", -5, XlsFormatString::NO_SECTION},
        {"0;-0;\"zero\"", 0, 2},
        {"0;-0;\"zero\"", -1, 1},
        {"[>100]0;[<-100]0;0", 50, 2},
        {"[>100]0;[<-100]0;0", -500, 1},
        {"0;-0;0;@", 7, 0},
        {"@;0", 7, 1}, // the text section does not count among the numeric ones
    };
    for (const Case& c : cases)
        EXPECT_EQ(select(c.format, c.value), c.section) << c.format << " " << c.value;

    // A text cell takes the fourth section. Without a text section fmtsel gives NO_SECTION, yet
    // FormatText still shows the text unchanged.
    CELLV text;
    text.isText = true;
    XlsFormatString x;
    EXPECT_EQ(x.fmtsel(compile("0;-0;0;@"), text), 3);
    EXPECT_EQ(x.fmtsel(compile("0"), text), XlsFormatString::NO_SECTION);
    EXPECT_EQ(utf8(x.FormatText(u"0;-0;0;\"<\"@\">\"", u"abc")), "<abc>");
    EXPECT_EQ(utf8(x.FormatText(u"0.00", u"abc")), "abc");
    EXPECT_EQ(fmt("[>=100]0", 50), "");
    EXPECT_EQ(fmt("0;-0;\"zero\"", 0), "zero");
    EXPECT_EQ(fmt("@", 1.5), "1.5"); // text sections only: numbers show as General
}

// For #,##0.00 the four # and 0 places before the point count as intDigits, only one of them a 0;
// the comma sets grouping.
TEST(XlsFormatString, CompiledCounters) {
    FMT2 f = compile("#,##0.00;[Red]-#,##0.00");
    ASSERT_EQ(f.count, 2);
    EXPECT_EQ(f.sect[0].intDigits, 4);
    EXPECT_EQ(f.sect[0].zeroDigits, 1);
    EXPECT_EQ(f.sect[0].decDigits, 2);
    EXPECT_TRUE(f.sect[0].grouping);
    // No colour is -1, and [Red] compiles to 2, the same number FillAndFlags finds in its flags.
    EXPECT_EQ(f.sect[0].color, -1);
    EXPECT_EQ(f.sect[1].color, 2);
    EXPECT_EQ(f.sect[1].index, 1);

    // Colour names are read case-insensitively, and the space before the number is optional.
    EXPECT_EQ(compile("[Color 10]0").sect[0].color, 10);
    EXPECT_EQ(compile("[color10]0").sect[0].color, 10);
    FMT cond = compile("[>=1.5]0").sect[0];
    EXPECT_EQ(cond.op, FMT::OP_GE);
    EXPECT_EQ(cond.operand, 1.5);
    EXPECT_EQ(compile("[<>-2]0").sect[0].op, FMT::OP_NE);
    EXPECT_EQ(compile("[<>-2]0").sect[0].operand, -2);

    // These fields count the trailing commas, each dividing by a thousand, and the % signs, each
    // multiplying by a hundred.
    EXPECT_EQ(compile("0.0,,").sect[0].thousands, 2);
    EXPECT_EQ(compile("0%%").sect[0].percent, 2);
    FMT frac = compile("# ?"
                       "?/16")
                   .sect[0];
    EXPECT_TRUE(frac.fraction);
    EXPECT_EQ(frac.intDigits, 1);
    EXPECT_EQ(frac.numDigits, 2);
    EXPECT_EQ(frac.fixedDen, 16);
    FMT frac2 = compile("?/?"
                        "??")
                    .sect[0];
    EXPECT_EQ(frac2.intDigits, 0);
    EXPECT_EQ(frac2.numDigits, 1);
    EXPECT_EQ(frac2.denDigits, 3);
    FMT sci = compile("0.00E+00").sect[0];
    EXPECT_TRUE(sci.exponent);
    EXPECT_EQ(sci.expDigits, 2);

    // AM/PM marks a date section and switches the hour to 12-hour form.
    EXPECT_EQ(compile("h:mm AM/PM").sect[0].kind, FMT::KIND_DATE);
    EXPECT_TRUE(compile("h:mm AM/PM").sect[0].hour12);
    EXPECT_EQ(compile("\"x\"@").sect[0].kind, FMT::KIND_TEXT);
    // The fourth section is text even without an @.
    EXPECT_EQ(compile("0;0;0;0").sect[3].kind, FMT::KIND_TEXT);
    EXPECT_TRUE(compile("General").sect[0].general);
    EXPECT_TRUE(compile("gEnErAl").sect[0].general);
    EXPECT_EQ(compile("[DBNum2]0").sect[0].dbnum, 2);
    // An empty format still compiles to one section, three semicolons give four sections, and
    // sections past the fourth are dropped.
    EXPECT_EQ(compile("").count, 1);
    EXPECT_EQ(compile(";;;").count, 4);
    EXPECT_EQ(compile("0;0;0;@;0;0").count, 4);

    // A null output throws VxError. The inner catch checks its code and rethrows, so EXPECT_THROW
    // still sees the exception.
    EXPECT_THROW(
        {
            try {
                XlsFormatString().fmtget(u"0", nullptr);
            } catch (const VxError& e) {
                EXPECT_EQ(e.getErrorCode(), 0x0803);
                throw;
            }
        },
        VxError);
}

TEST(XlsFormatString, CountersPastTheirRange) {
    // A counter of the compiled section holds at most 32767: a format that needs more is
    // refused whole, never wrapped into a small or negative count.
    const std::string many0(32768, '0'), manyHash(32768, '#'), manyQ(32768, '?');
    struct Case {
        std::string format;
        double value;
    } cases[] = {
        {many0, 1.5},
        {manyHash, 1.5},
        {"0." + std::string(40000, '#'), 0.1},
        {"0." + many0, 0.1},
        {"0.0E+" + many0, 12345},
        {manyQ + "/2", 0.5},
        {"# ?/" + manyQ, 0.3},
        {"0" + std::string(32768, ','), 5e9},
        {"0" + std::string(32768, '%'), 0.5},
        {"0;" + many0, -1},
        {"0;0;0;" + many0, 1},
    };
    // Every case overflows one counter: integer places of 0, # or ?, decimals, exponent digits,
    // fraction places, thousands commas, percent signs, or a count in a later section. The refusal
    // reaches every entry point: fmtnum on the refused FMT2 and FormatString give eleven #, fmtstr
    // hands the text back, and each reports INVALID.
    XlsFormatString x;
    for (const Case& c : cases) {
        const UnicodeString format = UnicodeString::fromUTF8(c.format);
        FMT2 f;
        // substr keeps the failure message short, since the formats run to tens of thousands of
        // characters.
        EXPECT_EQ(x.fmtget(format, &f), XlsFormatString::INVALID) << c.format.substr(0, 12);
        EXPECT_EQ(f.count, 0);
        UnicodeString out;
        EXPECT_EQ(x.fmtnum(f, c.value, out), XlsFormatString::INVALID);
        EXPECT_EQ(utf8(out), "###########");
        EXPECT_EQ(utf8(x.FormatString(format, c.value)), "###########");
        EXPECT_EQ(x.fmtstr(f, u"abc", out), XlsFormatString::INVALID);
        EXPECT_EQ(utf8(out), "abc");
    }

    // The largest counts still render.
    const std::string most(32767, '0');
    // 1.5 rounds half away from zero to 2, and the remaining 32766 zero places pad it.
    EXPECT_EQ(fmt(most.c_str(), 1.5), std::string(32766, '0') + "2");
    EXPECT_EQ(fmt(("0." + std::string(32767, '#')).c_str(), 0.1), "0.1");
    EXPECT_EQ(compile(most.c_str()).sect[0].intDigits, 32767);
}

TEST(XlsFormatString, TokenMeanings) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        // m after an hour, or before seconds, is minutes; otherwise the month.
        {"mm:ss", 0.5 + 125.0 / 86400, "02:05"},
        {"yyyy/mm/dd", 43586, "2019/05/01"},
        {"h\" h \"m", 0.5 + 300.0 / 86400, "12 h 5"},
        {"m\"-\"s", 0.5 + 300.0 / 86400, "5-0"},
        {"d m", 43586, "1 5"},
        // A lone y is literal; yyy is the four-digit year.
        {"y", 43586, "y"},
        {"dd y", 43586, "01 y"},
        {"yyy", 43586, "2019"},
        {"YYYY-MM-DD", 43586, "2019-05-01"},
        {"[h]:mm", 2.5, "60:00"},
        {"[hhh]", 0.5, "012"},
        {"[m]", 1, "1440"},
        {"[s]", 0.001, "86"},
        {"ss.00", 1.5 / 86400 + 0.004 / 86400, "01.50"},
        {"\\[h]", 0.5, "[12]"},
        {"0 \"a;b\"", 1, "1 a;b"},
        {"0\\%", 0.5, "1%"},
        {"[$USD-409] 0.00", 1, "USD 1.00"},
        {"[Magenta]0;[Cyan]0", -2, "2"},
        {"[Unknown]0", 3, "3"},
    };
    // Traces: mm before ss is minutes, so 125 s gives 02:05; [h] counts whole hours, so 2.5 days
    // gives 60; [s] of 0.001 day (86.4 s) gives 86; an escaped % is literal and does not scale, so
    // 0.5 rounds to 1; the negative section shows 2 for -2; an unknown bracket is dropped.
    for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format;
}

TEST(XlsFormatString, LaterSectionsAndSecondFractions) {
    const char* fourGeneral =
        "[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General";
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        // A value that reaches a General section through a condition keeps its sign; the
        // negative section of a format without conditions still shows the magnitude.
        {fourGeneral, -1, "-1"},
        {fourGeneral, -30, "-30"},
        {fourGeneral, 30, "30"},
        {fourGeneral, 0, "0"},
        {"[<=-25]General;0", -25, "-25"},
        {"[>=0]0;General", -2.5, "-2.5"},
        {"General;General", -3, "3"},
        {"0;-General", -1, "-1"},
        // Each fraction-of-a-second group rounds to its own places (16:58:10.848).
        {"hh .00 .000", 0.70707, "16 .85 .848"},
        {"ss.0 .000", 0.70707, "10.8 .848"},
        {"hh:mm:ss.000 .0", 0.70707, "16:58:10.848 .8"},
        {"ss.00 .000", 10.996 / 86400, "10.99 .996"}, // no carry into the seconds shown
    };
    // 0.70707 of a day is 16:58:10.848: .00 rounds that to .85 while .000 keeps .848.
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format << " " << c.value;

    // General as the text section shows the text, as @ does.
    XlsFormatString x;
    // A General text section shows the text itself, and escaped brackets around it stay literal.
    EXPECT_EQ(utf8(x.FormatText(u"0;0;0;General", u"foo")), "foo");
    EXPECT_EQ(utf8(x.FormatText(u"0;0;0;\\[General\\]", u"foo")), "[foo]");
    EXPECT_EQ(utf8(x.FormatText(fourGeneral, u"foo")), "foo");
}

TEST(XlsFormatString, DateArithmetic) {
    // 1900 counts 366 days, which matches the serial-60 leap day below. 2100 is a plain year, 2400
    // is a leap year, and month 13 has 0 days.
    EXPECT_EQ(XlsFormatString::DateOfYear(1900), 366);
    EXPECT_EQ(XlsFormatString::DateOfYear(1901), 365);
    EXPECT_EQ(XlsFormatString::DateOfYear(2000), 366);
    EXPECT_EQ(XlsFormatString::DateOfYear(2079), 365);
    EXPECT_EQ(XlsFormatString::DateOfYear(2080), 366);
    EXPECT_EQ(XlsFormatString::DateOfYear(2100), 365);
    EXPECT_EQ(XlsFormatString::DateOfYear(2400), 366);
    EXPECT_EQ(XlsFormatString::DateOfMonth(1900, 2), 29);
    EXPECT_EQ(XlsFormatString::DateOfMonth(2100, 2), 28);
    EXPECT_EQ(XlsFormatString::DateOfMonth(2023, 4), 30);
    EXPECT_EQ(XlsFormatString::DateOfMonth(2023, 13), 0);

    struct Case {
        bool date1904;
        double serial;
        bool valid;
        int year, month, day, weekday;
    } cases[] = {
        {false, 0, true, 1900, 1, 0, 6},        {false, 1, true, 1900, 1, 1, 0},
        {false, 60, true, 1900, 2, 29, 3}, // the 1900 leap day stored workbooks rely on
        {false, 61, true, 1900, 3, 1, 4},       {false, 25569.75, true, 1970, 1, 1, 4},
        {false, 43586, true, 2019, 5, 1, 3},    {false, 2958465, true, 9999, 12, 31, 5},
        {false, 2958466, false, 0, 0, 0, 0},    {false, -1, false, 0, 0, 0, 0},
        {true, 0, true, 1904, 1, 1, 5},         {true, 42124, true, 2019, 5, 1, 3},
        {true, 2957003, true, 9999, 12, 31, 5}, {true, 2957004, false, 0, 0, 0, 0},
    };
    // weekday counts from Sunday as 0: serial 1, a Sunday, gives 0, and serial 0 of the 1904
    // system, a Friday, gives 5. The fraction of 25569.75 is ignored. The last valid day is
    // 2958465, or 2957003 in the 1904 system; past it, or below 0, fmtdate returns false.
    for (const Case& c : cases) {
        XlsFormatString x;
        x.setDate1904(c.date1904);
        XlsDate d;
        ASSERT_EQ(x.fmtdate(c.serial, &d), c.valid) << c.serial;
        if (!c.valid) continue;
        EXPECT_EQ(d.year, c.year) << c.serial;
        EXPECT_EQ(d.month, c.month) << c.serial;
        EXPECT_EQ(d.day, c.day) << c.serial;
        EXPECT_EQ(d.weekday, c.weekday) << c.serial;
    }
    // Day 0 prints as 1900-01-00, and an invalid serial prints eleven #. A time part on the last
    // 1904 day stays valid.
    EXPECT_EQ(fmt("yyyy-mm-dd", 0), "1900-01-00");
    EXPECT_EQ(fmt("yyyy-mm-dd dddd", 60), "1900-02-29 Wednesday");
    EXPECT_EQ(fmt("yyyy-mm-dd", -1), "###########");
    EXPECT_EQ(fmt("yyyy-mm-dd", 0, true), "1904-01-01");
    EXPECT_EQ(fmt("yyyy-mm-dd", 2957003.5, true), "9999-12-31");

    // One day, one number: 1 January 1904 (a Friday) is 1462 and 0 in the two systems.
    EXPECT_EQ(XlsFormatString::WeekOfNum(1, 1900), 1); // Sunday
    // WeekOfNum counts from Saturday as 0, one ahead of XlsDate.weekday. It reads the serial in
    // the year base given, so 1462 in 1900 and 0 in 1904 both give Friday, 6.
    EXPECT_EQ(XlsFormatString::WeekOfNum(1462, 1900), 6);
    EXPECT_EQ(XlsFormatString::WeekOfNum(0, 1904), 6);
    EXPECT_EQ(XlsFormatString::WeekOfNum(1, 1904), 0); // Saturday

    // The second argument picks the part, as these results trace: 0 is the hour of the day, 1 the
    // minute, 2 the second, 3 elapsed hours (1.75 days gives 42), 4 elapsed minutes (42 × 60 =
    // 2520), 5 elapsed seconds (12:01:01 gives 43261), 6 thousandths of a second.
    EXPECT_EQ(XlsFormatString::fmttime(0.75, 0, 0), 18);
    EXPECT_EQ(XlsFormatString::fmttime(1.75, 3, 0), 42);
    EXPECT_EQ(XlsFormatString::fmttime(1.75, 4, 0), 2520);
    EXPECT_EQ(XlsFormatString::fmttime(0.5 + 61.0 / 86400, 1, 0), 1);
    EXPECT_EQ(XlsFormatString::fmttime(0.5 + 61.0 / 86400, 2, 0), 1);
    EXPECT_EQ(XlsFormatString::fmttime(0.5 + 61.0 / 86400, 5, 0), 43261);
    EXPECT_EQ(XlsFormatString::fmttime(0.999999, 0, 0), 0); // 23:59:59.9 rounds to midnight
    // With 1 as the third argument, the same value stays in hour 23 instead of carrying to
    // midnight.
    EXPECT_EQ(XlsFormatString::fmttime(0.999999, 0, 1), 23);
    EXPECT_EQ(XlsFormatString::fmttime(0.25 + 0.1234 / 86400, 6, 0), 123);
}

TEST(XlsFormatString, JapaneseEras) {
    // Hand-worked: last and first days of each era; 令和 from 1 May 2019.
    struct Case {
        bool date1904;
        double serial;
        const char* expected; // through ggge"年"m"月"d"日" aaa
    } cases[] = {
        {false, 4594, "明治45年7月29日 月"},  {false, 4595, "大正1年7月30日 火"},
        {false, 9855, "大正15年12月24日 金"}, {false, 9856, "昭和1年12月25日 土"},
        {false, 32515, "昭和64年1月7日 土"},  {false, 32516, "平成1年1月8日 日"},
        {false, 43585, "平成31年4月30日 火"}, {false, 43586, "令和1年5月1日 水"},
        {false, 45000, "令和5年3月15日 水"},  {true, 3132, "明治45年7月29日 月"},
        {true, 3133, "大正1年7月30日 火"},    {true, 8393, "大正15年12月24日 金"},
        {true, 31054, "平成1年1月8日 日"},    {true, 42123, "平成31年4月30日 火"},
        {true, 42124, "令和1年5月1日 水"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt("ggge\"年\"m\"月\"d\"日\" aaa", c.serial, c.date1904), c.expected)
            << c.serial;

    struct Form {
        const char* format;
        double serial;
        const char* expected;
    } forms[] = {
        {"g", 4594, "M"},          {"g", 9855, "T"},        {"g", 32515, "S"},
        {"g", 43585, "H"},         {"g", 43586, "R"},       {"gg", 43586, "令"},
        {"ggg", 32516, "平成"},    {"e", 45000, "5"},       {"ee", 45000, "05"},
        {"r", 45000, "05"},        {"rr", 45000, "令和05"}, {"aaaa", 45000, "水曜日"},
        {"aaaa", 45001, "木曜日"}, {"aaa", 45002, "金"},    {"G/E", 43586, "R/1"},
        {"aa", 45000, "aa"},
    };
    // g, gg and ggg give the era as a Latin letter, its first character and its full name. e is
    // the era year, ee pads it to two digits, r equals ee, and rr adds the era name. aaa and aaaa
    // give the short and long weekday names, while aa is literal. Upper-case G and E work too.
    for (const Form& f : forms) EXPECT_EQ(fmt(f.format, f.serial), f.expected) << f.format;

    // Outside the Japanese version the letters are literal.
    XlsFormatString other;
    // A book version of 0x0500 leaves the Japanese letters literal, while yyyy still formats.
    other.setBookVersion(0x0500);
    EXPECT_EQ(utf8(other.FormatString(u"ggg e aaa yyyy", 43586)), "ggg e aaa 2019");
}

TEST(XlsFormatString, JapaneseNumerals) {
    // Hand-worked: style 1 kanji with units, 2 the formal characters, 3 fullwidth digits with
    // units; decimals and four-digit years digit by digit.
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"[DBNum1]General", 12345, "一万二千三百四十五"},
        {"[DBNum2]General", 12345, "壱萬弐阡参百四拾伍"},
        {"[DBNum3]General", 12345, "１万２千３百４十５"},
        {"[DBNum1]0", 10, "十"},
        {"[DBNum1]0", 0, "〇"},
        {"[DBNum1]0", -5, "-五"},
        {"[DBNum1]0.00", 12.5, "十二.五〇"},
        {"[DBNum1]#,##0", 1234567, "百二十三万四千五百六十七"},
        {"[DBNum2]0", 100000000, "壱億"},
        {"[DBNum3]0\"円\"", 2000, "２千円"},
        {"[DBNum1]yyyy\"年\"m\"月\"d\"日\"", 43586, "二〇一九年五月一日"},
        {"[DBNum1]ggge\"年\"", 45000, "令和五年"},
        {"[DBNum1]h\"時\"", 0.5, "十二時"},
        {"[DBNum4]0", 12, "12"},
    };
    // Negative values keep an ASCII minus, decimals are read digit by digit (12.5 gives 十二.五〇),
    // and an unknown style such as DBNum4 falls back to plain digits.
    for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format;
}

namespace {

// Width callback for ConvGeneral and fmtnum. context points at an int holding the allowed
// character count, and a rendering is accepted when its length is no more than that; the other
// arguments are ignored.
bool fitsChars(void* context, const UnicodeString& s, const VxLength&, int, int) {
    return s.length() <= *static_cast<int*>(context);
}

} // namespace

TEST(XlsFormatString, GeneralFit) {
    struct Case {
        double value;
        int width;
        const char* expected;
    } cases[] = {
        {0, 3, "0"},
        // An integer part of 99999999999 or more: scientific in at most 11 characters.
        {99999999999, 11, "1E+11"},
        {-99999999999, 11, "-1E+11"},
        {123456789012.0, 20, "1.23457E+11"},
        {1e100, 11, "1E+100"},
        // Below 1e-9: scientific; up to 0.001: nine decimals unless they are too wide.
        {1e-10, 11, "1E-10"},
        {-1.5e-10, 11, "-1.5E-10"},
        {1.5e-20, 1 << 30, "1.5E-20"}, // a huge width asks for no huge text
        {0.000012345678, 11, "0.000012346"},
        {-0.000012345678, 11, "-0.00001235"},
        {0.000012345, 8, "1.23E-05"},
        // Below 1: width - 2 decimals, the sign taking one of them.
        {1.0 / 3, 11, "0.333333333"},
        {-1.0 / 3, 11, "-0.33333333"},
        {1.0 / 3, 6, "0.3333"},
        {-1.0 / 3, 6, "-0.333"},
        {2.0 / 3, 20, "0.666666667"},
        // An integer part of L characters: 8 - L decimals in a cell of 7 or more.
        {12345.678901234, 11, "12345.679"},
        {-12345.678901234, 11, "-12345.68"},
        {1234567.891, 11, "1234567.9"},
        {-1234567.891, 11, "-1234568"},
        {123456789, 11, "123456789"},
        {123456789.123, 11, "123456789.1"},
        {-12345678901.5, 11, "-1.2346E+10"},
        {12345678901.5, 11, "12345678902"}, // the integer part is rounded, not cut
        {2.7, 1, "3"},
        {1234.5678, 6, "1234.6"},
        // Wider than the cell: #s for up to five characters, else scientific.
        {12345, 3, "###"},
        {123456789, 6, "1E+08"},
    };
    // Traces: 1/3 in a width of 11 gives nine decimals (11 - 2), its negative only eight.
    // 12345.678901234 has an integer part of 5 characters, so it gets 8 - 5 = 3 decimals. 12345 in
    // a width of 3 cannot fit and prints ###.
    for (const Case& c : cases)
        EXPECT_EQ(utf8(XlsFormatString::ConvGeneral(c.value, c.width)), c.expected)
            << c.value << " " << c.width;
    EXPECT_EQ(fmt("General", 12345.678901234), "12345.679");
    EXPECT_EQ(fmt("General", -12345678901.5), "-1.2346E+10");

    // From a width of 7 on, the sign included, nothing is wider than the cell.
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    // A fixed seed keeps the run repeatable. Each step is an xorshift: the low bit picks the sign,
    // seed % 40 - 20 gives an exponent from -20 to 19, and the width runs from 7 to 15.
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const double v =
            (seed & 1 ? -1 : 1) * mantissa * std::pow(10.0, static_cast<int>(seed % 40) - 20);
        const int width = 7 + static_cast<int>((seed >> 8) % 9);
        const std::string s = utf8(XlsFormatString::ConvGeneral(v, width));
        ASSERT_LE(static_cast<int>(s.size()), width) << v << " in " << width << ": " << s;
    }

    // The callback narrows the rendering until it accepts one; it counts the sign here.
    int room = 5;
    // Room 5 makes the callback refuse every longer form until -0.33 fits. Room 0 refuses all of
    // them, leaving a single #.
    EXPECT_EQ(utf8(XlsFormatString::ConvGeneral(-1.0 / 3, 11, &fitsChars, VxLength(), 0, 0, &room)),
              "-0.33");
    room = 0;
    EXPECT_EQ(utf8(XlsFormatString::ConvGeneral(5, 11, &fitsChars, VxLength(), 0, 0, &room)), "#");

    XlsFormatString x;
    UnicodeString out;
    room = 7;
    // The float 1/3 through fmtnum with a General format and a room of 7 gives five decimals; a
    // return of 0 is success.
    EXPECT_EQ(x.fmtnum(nullptr, VxValue(1.0f / 3, VX_UNIT_NUMBER), u"General", out, nullptr,
                       &fitsChars, VxLength(), 0, 0, &room),
              0);
    EXPECT_EQ(utf8(out), "0.33333");
}

TEST(XlsFormatString, FillAndFlags) {
    XlsFormatString x;
    UnicodeString out;
    uint8_t flags = 0xFF;
    int room = 8;
    FMT2 f;
    x.fmtget(u"[Red]$* #,##0", &f);
    // flags starts at 0xFF, so the test shows that fmtnum overwrites it. With a callback allowing
    // 8 characters, the * before a space repeats the space until the text is 8 wide: $, two
    // spaces, 1,234.
    EXPECT_EQ(x.fmtnum(f, 1234, out, &flags, &fitsChars, VxLength(), 0, 0, &room), 0);
    EXPECT_EQ(utf8(out), "$  1,234");
    // The colour flag carries the colour number in its low bits, here 2 for Red.
    EXPECT_EQ(flags, XlsFormatString::FLAG_COLOR | 2);
    // Without a callback, or with fill off, the fill character is written once.
    EXPECT_EQ(utf8(x.FormatString(u"$* #,##0", 1234)), "$ 1,234");
    x.setFill(false);
    x.fmtnum(f, 1234, out, &flags, &fitsChars, VxLength(), 0, 0, &room);
    EXPECT_EQ(utf8(out), "$ 1,234");

    // Only the negative section has a colour. -1 sets colour 12, while 1 goes through the
    // uncoloured first section and clears flags to 0.
    x.fmtget(u"0;[Color 12]0", &f);
    x.fmtnum(f, -1, out, &flags);
    EXPECT_EQ(flags, XlsFormatString::FLAG_COLOR | 12);
    x.fmtnum(f, 1, out, &flags);
    EXPECT_EQ(flags, 0);

    CELLV cell;
    cell.isText = true;
    cell.text = u"t";
    // fmtstr returns the section it used: 3 for the text section, whose [Blue] is colour 4.
    EXPECT_EQ(x.fmtstr(&cell, u"0;0;0;[Blue]@", out, &flags), 3);
    EXPECT_EQ(flags, XlsFormatString::FLAG_COLOR | 4);
    EXPECT_EQ(utf8(out), "t");
}

TEST(XlsFormatString, BadValues) {
    // NaN and infinity give #NUM!. Four % signs scale 1e305 by 1e8, past the largest double, which
    // also gives #NUM!; the largest double itself fits General as 1.7977E+308. A date section
    // shows eleven # for NaN.
    EXPECT_EQ(fmt("0.00", std::numeric_limits<double>::quiet_NaN()), "#NUM!");
    EXPECT_EQ(fmt("0.00", std::numeric_limits<double>::infinity()), "#NUM!");
    EXPECT_EQ(fmt("0%%%%", 1e305), "#NUM!");
    EXPECT_EQ(fmt("General", 1.7976931348623157e308), "1.7977E+308");
    EXPECT_EQ(fmt("hh:mm", std::numeric_limits<double>::quiet_NaN()), "###########");
    // Unbalanced quotes and brackets stay literal; nothing is read past the end.
    EXPECT_EQ(fmt("0\"abc", 1), "1abc");
    EXPECT_EQ(fmt("0[Red", 1), "1[Red");
    // A trailing backslash or underscore has nothing after it and adds nothing to the output.
    EXPECT_EQ(fmt("0\\", 1), "1");
    EXPECT_EQ(fmt("0_", 1), "1");
}

TEST(XlsFormatString, Tool) {
    struct Case {
        const char* args;
        int status;
        const char* output;
    } cases[] = {
        {"xlsfmt '#,##0.00;[Red]-#,##0.00' -1234.567", 0, "-1,234.57\n"},
        {"xlsfmt 'yyyy-mm-dd dddd' 0 --1904", 0, "1904-01-01 Friday\n"},
        {"xlsfmt 'ggge\"年\"' 43586", 0, "令和1年\n"},
        {"xlsfmt '\"<\"@\">\"' abc", 0, "<abc>\n"},
        {"xlsfmt '@\"!\"' 12 --text", 0, "12!\n"},
        {"xlsfmt 0.0", 2, nullptr},
    };
    // Each well-formed call exits 0 with its output. --1904 switches the date system, and --text
    // treats the value as text, so 12 keeps its written form. A call with a single argument exits
    // with status 2.
    for (const Case& c : cases) {
        auto r = vxtest::runVxtool(c.args, c.output != nullptr);
        EXPECT_EQ(r.status, c.status) << c.args;
        if (c.output) {
            EXPECT_EQ(r.output, c.output) << c.args;
        }
    }
    // A format of more placeholders than a section counts is refused, not a crash.
    auto big = vxtest::runVxtool("xlsfmt '" + std::string(32768, '0') + "' 1.5");
    // The refused format still exits 0 and prints the eleven # of an invalid format.
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.output, "###########\n");
}

TEST(XlsFormatString, FifteenDigitsMatchPrintf) {
    // The fast digit path must agree with the correctly rounded "%.14e".
    uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double v;
        // Every third value is a raw 64-bit pattern read as a double, made positive and kept only
        // if finite and nonzero. The others are spread over the decades noted, and every seventh
        // of those is rounded to three decimals.
        if (i % 3 == 0) {
            std::memcpy(&v, &x, sizeof v);
            v = std::fabs(v);
            if (!std::isfinite(v) || v == 0) continue;
        } else {
            const int k = static_cast<int>(x % 24) - 9; // 1e-9 .. 1e14
            v = static_cast<double>(x >> 11) / 9007199254740992.0 * std::pow(10.0, k);
            if (i % 7 == 0) v = std::round(v * 1000) / 1000; // decimal-looking values
            if (v == 0) continue;
        }
        // %.14e prints 15 significant digits. Trailing zeros are then stripped, so digits15 must
        // leave them off as well.
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.14e", v);
        std::string digits;
        for (const char* p = buf; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits.push_back(*p);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        XlsFormat::Digits15 d;
        XlsFormat::digits15(v, d);
        ASSERT_EQ(std::string(d.d, static_cast<size_t>(d.n)), digits) << buf;
        // exp10 is the printf exponent plus one, which places the point before the first digit:
        // 1234.5 gives digits 12345 and exp10 4.
        ASSERT_EQ(d.exp10, std::atoi(std::strchr(buf, 'e') + 1) + 1) << buf;
    }
}

namespace {

/// Proleptic Gregorian date of a day count from 1970-01-01 (era arithmetic, independent of
/// the code under test).
void civilFromDays(long z, int& y, int& m, int& d) {
    // Shifts the origin, then splits the count into eras with a division that rounds down for
    // negative counts. The 1904 system needs this because its early serials lie before 1970. Last
    // it finds the year within the era and the day within the year.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March, so January and February come at the end of the computed year
    // and get one added to the year at the end.
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

} // namespace

TEST(XlsFormatString, SerialsMatchTheGregorianCalendar) {
    // From 1 March 1900 on, serials count days from 30 December 1899 (1904 system: from
    // 1 January 1904); 25569 and 24107 are 1 January 1970 in the two systems.
    for (int system = 0; system < 2; ++system) {
        XlsFormatString x;
        x.setDate1904(system == 1);
        // The 1900 system starts at 61, after the 29 February 1900 that the Gregorian calendar
        // lacks. Every serial up to 80000 is checked, then every 97th, to keep the run short.
        const long first = system ? 0 : 61, last = system ? 2957003 : 2958465;
        const long epoch = system ? 24107 : 25569;
        for (long s = first; s <= last; s += (s < 80000 ? 1 : 97)) {
            XlsDate got;
            ASSERT_TRUE(x.fmtdate(static_cast<double>(s), &got)) << s;
            int y, m, d;
            civilFromDays(s - epoch, y, m, d);
            ASSERT_EQ(got.year * 10000 + got.month * 100 + got.day, y * 10000 + m * 100 + d)
                << "serial " << s << " system " << system;
            // 1 January 1970 was a Thursday.
            ASSERT_EQ(got.weekday, static_cast<int>(((s - epoch) % 7 + 11) % 7)) << s;
            // Adding 11 keeps the remainder positive for serials before 1970 and makes day 0 a
            // Thursday, which is 4 with Sunday as 0. WeekOfNum must run one ahead, since it counts
            // from Saturday.
            ASSERT_EQ(XlsFormatString::WeekOfNum(s, x.GetYearBase()), (got.weekday + 1) % 7) << s;
        }
    }
}
