// formatNumber: token splitting, decimal families, numeral systems, alphabets, symbols,
// fall-backs and grouping.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxLang.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;

UnicodeString u(const char* utf8Text) {
    return UnicodeString::fromUTF8(utf8Text);
}

std::string fmt(int64_t n, const char* format, const char* lang = "") {
    return utf8(VxUtil::formatNumber(n, u(format), VxLang(lang)));
}

std::string grouped(int64_t n, const char* format, const char* sep, int32_t size) {
    return utf8(VxUtil::formatNumber(n, u(format), u(sep), size, VxLang(), 0));
}

struct Case {
    const char* format;
    int64_t number;
    const char* lang;
    const char* expected;
};

} // namespace

TEST(VxNumberFormat, WorkedExamples) {
    const Case cases[] = {
        {"", 5, "", "5"},
        {"1", 5, "", "5"},
        {"(1)", 7, "", "(7)"},
        {"1.1", 7, "", "7.1"},
        {"001", 7, "", "007"},
        {"0x1", 7, "", "007"},
        {"٠١", 7, "", "٠٧"},
        {"１", 12, "", "１２"},
        {"一", 12, "", "一二"},
        {"〇一", 5, "", "〇五"},
        {"a", 0, "", "0"},
        {"a", 27, "", "aa"},
        {"A", 703, "", "AAA"},
        {"a", 3, "de", "c"},
        {"a", 27, "de", "ß"},
        {"A", 2, "ru", "Б"},
        {"A", 2, "ru-RU", "B"},
        {"A", 3, "el", "Γ"},
        {"I", 4, "", "IV"},
        {"I", 1994, "", "MCMXCIV"},
        {"I", 4000, "", "Mↁ"},
        {"I", 9000, "", "Mↂ"},
        {"I", 40000, "", "40000"},
        {"i", 4000, "", "4000"},
        {"i", 3999, "", "mmmcmxcix"},
        {"Ｉ", 14, "", "ＸＩＶ"},
        {"ｉ", 9, "", "ｉｘ"},
        {"Ⅰ", 12, "", "Ⅻ"},
        {"Ⅰ", 13, "", "ⅩⅢ"},
        {"Ⅰ", 1012, "", "ⅯⅫ"},
        {"ⅰ", 1994, "", "ⅿⅽⅿⅹⅽⅳ"},
        {"א", 0, "", "אפס"},
        {"א", 15, "", "טו"},
        {"א", 16, "", "טז"},
        {"א", 2000, "", "אלפיים"},
        {"א", 1000, "", "אלף"},
        {"א", 5000, "", "ה אלפים"},
        {"א", 1234567, "", "א רלד תקסז"},
        {"א", 1000000, "", "אלף אלפים"},
        {"가", 0, "", "영"},
        {"가", -3, "", "영"},
        {"ㄱ", 15, "", "ㄱㄱ"},
        {"①", 21, "", "21"},
        {"①", 0, "", "⓪"},
        {"①", 20, "", "⑳"},
        {"⑴", 3, "", "⑶"},
        {"⒈", 20, "", "⒛"},
        {"⒜", 26, "", "⒵"},
        {"Ⓐ", 2, "", "Ⓑ"},
        {"ⓐ", 27, "", "27"},
        {"⓫", 11, "", "⓫"},
        {"⓫", 10, "", "10"},
        {"⓵", 10, "", "⓾"},
        {"*†‡", 5, "", "††"},
        {"**", 3, "", "***"},
        {"*†", 1000, "", "1000"},
        {"xyz", 4, "", "xx"},
        {"xyx", 2, "", "2"},
        {"甲子", 60, "", "癸亥"},
        {"甲子", 1, "", "甲子"},
        {"甲子", 61, "", "61"},
        {"甲", 11, "", "甲甲"},
        {"子", 13, "", "子子"},
        {"௧", 1000, "", "௧௲"},
        {"௧", 101, "", "௧௱௧"},
        {"௧", 2345, "", "௨௲௩௱௪௰௫"},
        {"ა", 19999, "", "ჵჰშჟთ"},
        {"Ա", 7000, "", "ՈՒ"},
        {"ա", 7000, "", "ու"},
        {"Ա", 12345, "", "Ա̂ՍՅԽԵ"},
        {"ܐ", 1, "", "ܐ"},
        {"ܐ", 75, "", "ܥܗ"},
        {"ܐ", 500, "", "ܬܩ"},
        {"ܐ", 2000, "", "ܒ́"},
        {"ፍ", 1, "", "1"},
        {"፩", 100, "", "፻"},
        {"፩", 10000, "", "፼"},
        {"፩", 10045, "", "፼፵፭"},
        {"፩", 20000, "", "፪፼"},
        {"፩", 1000000, "", "፻፼"},
        {"፩", 100000000, "", "፼፼"},
        {"あ", 47, "", "ああ"},
        {"い", 3, "", "は"},
        {"ア", 46, "", "ン"},
        {"イ", 48, "", "イイ"},
        {"ｱ", 1, "", "ｱ"},
        {"ｲ", 45, "", "ｽ"},
        {"Ａ", 27, "", "ＡＡ"},
        {"ａ", 2, "", "ｂ"},
        {"أ", 0, "", "٠"},
        {"أ", 29, "", "أأ"},
        {"Å", 29, "", "Å"},
        {"å", 30, "", "aa"},
        {"Α", 25, "", "ΑΑ"},
        {"α", 24, "", "ω"},
        {"А", 29, "", "Я"},
        {"а", 30, "", "аа"},
        {"а", 5, "uk", "ґ"},
        {"a", 2, "ru", "б"},
        {"a", 2, "ger", "b"},
        {"A", 28, "de", "AB"},
        {"x", 3, "", "3"},
        {"Page 1 of", 3, "", "g 1 of"}, // "Page" is the token, used as an alphabet
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.number, c.format, c.lang), c.expected)
            << "format «" << c.format << "» number " << c.number << " lang " << c.lang;
}

// Bijective numbering at k, k + 1 and k² + k (the last two-letter value) and one past it.
TEST(VxNumberFormat, BijectiveAlphabetWrapPoints) {
    struct Wrap {
        const char* format;
        int64_t k;
        const char* lastSingle;
        const char* firstDouble;
        const char* lastDouble;
        const char* firstTriple;
        const char* lang;
    } wraps[] = {
        {"a", 26, "z", "aa", "zz", "aaa", ""},
        {"A", 26, "Z", "AA", "ZZ", "AAA", ""},
        {"a", 27, "ß", "aa", "ßß", "aaa", "de"},
        {"a", 21, "z", "aa", "zz", "aaa", "it"},
        {"A", 41, "Ž", "AA", "ŽŽ", "AAA", "cs"},
        {"α", 24, "ω", "αα", "ωω", "ααα", ""},
        {"а", 32, "ь", "аа", "ьь", "ааа", "uk"},
        {"あ", 46, "ん", "ああ", "んん", "あああ", ""},
        {"い", 47, "す", "いい", "すす", "いいい", ""},
        {"ｲ", 45, "ｽ", "ｲｲ", "ｽｽ", "ｲｲｲ", ""},
        {"가", 14, "하", "가가", "하하", "가가가", ""},
        {"甲", 10, "癸", "甲甲", "癸癸", "甲甲甲", ""},
        {"xyz", 3, "z", "xx", "zz", "xxx", ""},
    };
    for (const Wrap& w : wraps) {
        SCOPED_TRACE(std::string(w.format) + " " + w.lang);
        EXPECT_EQ(fmt(w.k, w.format, w.lang), w.lastSingle);
        EXPECT_EQ(fmt(w.k + 1, w.format, w.lang), w.firstDouble);
        EXPECT_EQ(fmt(w.k * w.k + w.k, w.format, w.lang), w.lastDouble);
        EXPECT_EQ(fmt(w.k * w.k + w.k + 1, w.format, w.lang), w.firstTriple);
    }
    // The whole 64-bit range: 26^13 < 2^63 - 1 < 26^14, so fourteen letters.
    EXPECT_EQ(fmt(INT64_MAX, "a").size(), 14u);
    EXPECT_EQ(fmt(INT64_MAX, "a"), "crpxnlskvljfhg");
}

// Every way a system refuses a number gives grouped decimal between the right prefix and
// suffix.
TEST(VxNumberFormat, FallBacks) {
    const Case cases[] = {
        // Below the range of n >= 1 systems.
        {"[a]", 0, "", "[0]"},
        {"[A]", -2, "", "[-2]"},
        {"[Α]", 0, "", "[0]"},
        {"[あ]", 0, "", "[0]"},
        {"[Ａ]", 0, "", "[0]"},
        {"[፩]", 0, "", "[0]"},
        {"[ܐ]", 0, "", "[0]"},
        {"[ა]", 0, "", "[0]"},
        {"[Ա]", 0, "", "[0]"},
        {"[א]", -1, "", "[-1]"},
        {"[أ]", -1, "", "[-1]"},
        {"[甲子]", 0, "", "[0]"},
        // Above the range.
        {"[I]", 40000, "", "[40000]"},
        {"[Ｉ]", 40000, "", "[40000]"},
        {"[ｉ]", 4000, "", "[4000]"},
        {"[Ⅰ]", 40000, "", "[40000]"},
        {"[ⅰ]", 4000, "", "[4000]"},
        {"[Ա]", 100000000, "", "[100000000]"},
        {"[ა]", 20000, "", "[20000]"},
        {"[௧]", 10000, "", "[10000]"},
        {"[ܐ]", 10000000000, "", "[10000000000]"},
        // A token no system claims, then the symbol split.
        {"[x]", 5, "", "xx"}, // the second split sees a symbol sequence
        {"q", 5, "", "5"},
        {"", -5, "", "-5"},
        {"-", 5, "", "5"},
        {"  ", 5, "", "  5"},
        {" *†* ", 3, "", " 3 "},
        {" ** ", 1000, "", " 1000 "},
        {" *† ", 0, "", " 0 "},
        {" ①", 21, "", " 21"},
        {" ⑴", 0, "", " 0"},
        // Negative numbers keep the first split's prefix and suffix.
        {"<x>", -4, "", "<-4>"},
        {"*†", -4, "", "*†-4"},
        {"ab cd", 3, "", "aa cd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.number, c.format, c.lang), c.expected)
            << "format «" << c.format << "» number " << c.number;
}

TEST(VxNumberFormat, ToStringCoversTheRange) {
    EXPECT_EQ(utf8(VxUtil::toString(0)), "0");
    EXPECT_EQ(utf8(VxUtil::toString(-42)), "-42");
    EXPECT_EQ(utf8(VxUtil::toString(INT64_MAX)), "9223372036854775807");
    EXPECT_EQ(utf8(VxUtil::toString(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(fmt(INT64_MIN, "I"), "-9223372036854775808");
}

TEST(VxNumberFormat, Grouping) {
    EXPECT_EQ(grouped(1234567, "1", ",", 3), "1,234,567");
    EXPECT_EQ(grouped(1234567, "1", ",", 0), "1234567");
    EXPECT_EQ(grouped(1234567, "1", "", 3), "1234567");
    EXPECT_EQ(grouped(1234567, "1", ",", -3), "1,234,567");
    EXPECT_EQ(grouped(1234567, "1", " ‚", 2), "1 ‚23 ‚45 ‚67");
    EXPECT_EQ(grouped(123, "1", ",", 3), "123");
    EXPECT_EQ(grouped(1234, "1", "--", 1), "1--2--3--4");
    EXPECT_EQ(grouped(5, "1", ",", INT32_MIN), "5");
    // A minus sign stays in front of the grouped digits.
    EXPECT_EQ(grouped(-123456, "1", ",", 3), "-123,456");
    EXPECT_EQ(grouped(-123, "1", ",", 3), "-123");
    // Padding counts towards the groups; other families and fall-backs are grouped too.
    EXPECT_EQ(grouped(7, "00001", ",", 3), "00,007");
    EXPECT_EQ(grouped(1234567, "๑", ".", 3), "๑.๒๓๔.๕๖๗");
    EXPECT_EQ(grouped(12345, "一", "、", 2), "一、二三、四五");
    EXPECT_EQ(grouped(40000, "(I)", ",", 3), "(40,000)");
    EXPECT_EQ(grouped(-5000, "a", ",", 3), "-5,000");
    // Alphabetic systems are never grouped.
    EXPECT_EQ(grouped(703, "a", ",", 1), "aaa");
}

// Every decimal family maps its digits from its own zero; the minus sign stays ASCII.
TEST(VxNumberFormat, DecimalFamiliesAndDigitNames) {
    const char16_t ones[] = {0x0031, 0x0661, 0x06F1, 0x0967, 0x09E7, 0x0A67, 0x0AE7,
                             0x0B67, 0x0C67, 0x0CE7, 0x0D67, 0x0E51, 0x0ED1, 0x0F21,
                             0x1041, 0x17E1, 0x1811, 0x2081, 0xFF11};
    for (char16_t one : ones) {
        const char16_t zero = one - 1;
        UnicodeString expected;
        for (char16_t d : {1, 0, 9, 5}) expected.append(static_cast<char16_t>(zero + d));
        EXPECT_EQ(VxUtil::formatNumber(1095, UnicodeString(one), VxLang()), expected) << one;
        UnicodeString padded(zero);
        padded.append(zero).append(one);
        UnicodeString expectedPadded(zero);
        expectedPadded.append(zero).append(static_cast<char16_t>(zero + 7));
        EXPECT_EQ(VxUtil::formatNumber(7, padded, VxLang()), expectedPadded) << one;
        EXPECT_EQ(VxUtil::formatNumber(-7, padded, VxLang()),
                  UnicodeString(u"-").append(zero).append(static_cast<char16_t>(zero + 7)))
            << one;
    }
    // Tamil digits select the Tamil numerals, not a decimal family.
    EXPECT_EQ(fmt(12, "௧"), "௧௰௨");
    // The first and last characters of the token decide; an odd first one is a plain token.
    EXPECT_EQ(fmt(7, "x1"), "xxx"); // not a width: the token becomes an alphabet
    EXPECT_EQ(fmt(7, "91"), "999");
    EXPECT_EQ(fmt(3, "0001"), "0003");

    EXPECT_EQ(fmt(15, "〇一"), "一五");
    EXPECT_EQ(fmt(105, "一"), "一〇五");
    EXPECT_EQ(fmt(-12, "一"), "-一二");
    EXPECT_EQ(fmt(42, "일"), "사이");
    EXPECT_EQ(fmt(5, "영일"), "영오");
    EXPECT_EQ(fmt(-12, "¹"), "-¹²");
    EXPECT_EQ(fmt(7, "⁰¹"), "⁰⁷");
    // A digit-name token whose first character is not the set's zero is an alphabet.
    EXPECT_EQ(fmt(7, "x一"), "xxx");
}

TEST(VxNumberFormat, LanguageAlphabetsChooseMapsByToken) {
    // A and a search Latin, then Greek, then Cyrillic; the Greek and Cyrillic tokens only
    // their own maps.
    EXPECT_EQ(fmt(1, "A", "bg"), "А");
    EXPECT_EQ(fmt(2, "a", "el"), "β");
    EXPECT_EQ(fmt(2, "Α", "ru"), "Β");
    EXPECT_EQ(fmt(2, "А", "el"), "Б");
    EXPECT_EQ(fmt(14, "А", "sr"), "Љ");
    EXPECT_EQ(fmt(28, "A", "de"), "AB"); // no capital German entry
    EXPECT_EQ(fmt(27, "a", "es"), "z");  // ñ is the 15th letter
    EXPECT_EQ(fmt(15, "a", "es"), "ñ");
    EXPECT_EQ(fmt(26, "a", "nl"), "ĳ");
    EXPECT_EQ(fmt(2, "a", "xx"), "b");      // unknown language: default
    EXPECT_EQ(fmt(27, "a", "de-DE"), "aa"); // a country finds no entry
    EXPECT_EQ(fmt(2, "a", "none"), "b");
}

TEST(VxNumberFormat, AlphabetMapsRebuildAfterCleanup) {
    EXPECT_EQ(fmt(27, "a", "de"), "ß");
    VxUtil::cleanup();
    VxUtil::cleanup();
    EXPECT_EQ(fmt(27, "a", "de"), "ß");
    EXPECT_EQ(fmt(2, "α", "el"), "β");
}

TEST(VxNumberFormat, LetterValueIsIgnored) {
    EXPECT_EQ(VxUtil::formatNumber(4, u"i", u"", 0, VxLang(), 12345),
              VxUtil::formatNumber(4, u"i", VxLang()));
}

TEST(VxNumberFormat, LongTokensAndOddInput) {
    // A long padding token produces that width and nothing breaks on unpaired surrogates.
    std::string zeros(1500, '0');
    std::string wide = fmt(5, (zeros + "1").c_str());
    ASSERT_EQ(wide.size(), 1501u);
    EXPECT_EQ(wide.back(), '5');
    UnicodeString lone(u"\xD800");
    EXPECT_EQ(VxUtil::formatNumber(3, lone, VxLang()), UnicodeString(u"3"));
    // Symbols outside the BMP count as one character each and are never split.
    UnicodeString pair(u"\U0001F600\U0001F601");
    EXPECT_EQ(VxUtil::formatNumber(3, pair, VxLang()), UnicodeString(u"\U0001F600\U0001F600"));
    EXPECT_EQ(VxUtil::formatNumber(2, UnicodeString(u"\U0001F600\U0001F600"), VxLang()),
              UnicodeString(u"\U0001F600\U0001F600"));
}
