// Our numeral systems against ICU's algorithmic numbering systems (rule-based formats), an
// implementation written independently of ours. Where our convention differs on purpose, the
// difference is stated and checked in its exact form instead of compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <unicode/rbnf.h>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxLang.h>

using namespace VornCommon;

namespace {

class IcuNumbering {
public:
    explicit IcuNumbering(const char16_t* ruleSet) {
        UErrorCode err = U_ZERO_ERROR;
        m_format.reset(new icu::RuleBasedNumberFormat(icu::URBNF_NUMBERING_SYSTEM,
                                                      icu::Locale::getRoot(), err));
        if (U_FAILURE(err)) {
            m_format.reset();
            return;
        }
        m_format->setDefaultRuleSet(UnicodeString(ruleSet), err);
        if (U_FAILURE(err)) m_format.reset();
    }
    bool ok() const { return m_format != nullptr; }
    UnicodeString format(int64_t n) const {
        UnicodeString out;
        m_format->format(n, out);
        return out;
    }

private:
    std::unique_ptr<icu::RuleBasedNumberFormat> m_format;
};

UnicodeString ours(int64_t n, const char16_t* token) {
    return VxUtil::formatNumber(n, UnicodeString(token), VxLang());
}

std::string show(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

struct Tally {
    const char* name;
    int agreed = 0;
    int explained = 0;
    ~Tally() {
        std::printf("[ICU agreement] %s: %d equal, %d differing by the stated convention\n", name,
                    agreed, explained);
    }
};

#define REQUIRE_ICU(rules)                                                                         \
    IcuNumbering icu(rules);                                                                       \
    if (!icu.ok()) GTEST_SKIP() << "ICU has no rule set " << show(UnicodeString(rules))

} // namespace

// Roman: identical over ICU's whole range, 1 to 39999 with ↁ and ↂ for 5000 and 10000.
TEST(VxNumberFormatIcu, RomanUpperAgreesUpTo39999) {
    REQUIRE_ICU(u"%roman-upper");
    Tally t{"roman upper 1-39999"};
    for (int64_t n = 1; n <= 39999; ++n) {
        ASSERT_EQ(show(ours(n, u"I")), show(icu.format(n))) << n;
        ++t.agreed;
    }
}

// Small Roman: identical for 1 to 3999. Above that ICU writes «mmmm», while the small forms
// here have no character for 5000 and fall back to decimal.
TEST(VxNumberFormatIcu, RomanLowerAgreesUpTo3999) {
    REQUIRE_ICU(u"%roman-lower");
    Tally t{"roman lower 1-3999"};
    for (int64_t n = 1; n <= 3999; ++n) {
        ASSERT_EQ(show(ours(n, u"i")), show(icu.format(n))) << n;
        ++t.agreed;
    }
    EXPECT_EQ(show(ours(4000, u"i")), "4000");
}

// Armenian: identical for 1 to 9999 except the thousands digit 7, written here as «ՈՒ» (vo +
// yiwn) where ICU writes the single «Ւ». Above 9999 ICU falls back to decimal while the ten
// thousands are written here as letters with a combining circumflex (U+0302).
TEST(VxNumberFormatIcu, ArmenianAgreesUpTo9999) {
    for (bool capital : {true, false}) {
        REQUIRE_ICU(capital ? u"%armenian-upper" : u"%armenian-lower");
        Tally t{capital ? "armenian upper 1-9999" : "armenian lower 1-9999"};
        const char16_t* token = capital ? u"\u0531" : u"\u0561";
        const UnicodeString vo(capital ? u"\u0548" : u"\u0578");
        for (int64_t n = 1; n <= 9999; ++n) {
            UnicodeString mine = ours(n, token), theirs = icu.format(n);
            if (n / 1000 == 7) {
                ASSERT_EQ(show(mine), show(UnicodeString(vo).append(theirs))) << n;
                ++t.explained;
            } else {
                ASSERT_EQ(show(mine), show(theirs)) << n;
                ++t.agreed;
            }
        }
    }
}

// Georgian: the letter values follow the traditional table (400 ჳ, 1000 ჩ, 10000 ჵ), while
// ICU gives უ the value 400 and shifts every later letter one value up (500 ჳ, 1000 შ,
// 10000 ჯ). Numbers below 400 agree as they stand; every other number agrees once each of
// ICU's letters is replaced by our letter of the same value.
TEST(VxNumberFormatIcu, GeorgianAgreesLetterByValue) {
    REQUIRE_ICU(u"%georgian");
    Tally t{"georgian 1-19999"};
    std::map<char16_t, char16_t> byValue;
    for (int64_t scale = 1; scale <= 10000; scale *= 10)
        for (int64_t d = 1; d <= (scale == 10000 ? 1 : 9); ++d) {
            UnicodeString theirs = icu.format(d * scale), mine = ours(d * scale, u"\u10D0");
            ASSERT_EQ(theirs.length(), 1);
            ASSERT_EQ(mine.length(), 1);
            byValue[theirs[0]] = mine[0];
        }
    ASSERT_EQ(byValue.size(), 37u);
    for (int64_t n = 1; n <= 19999; ++n) {
        UnicodeString mine = ours(n, u"\u10D0"), theirs = icu.format(n);
        if (mine == theirs) {
            ++t.agreed;
            continue;
        }
        ASSERT_GE(n, 400) << n;
        UnicodeString mapped;
        for (int32_t k = 0; k < theirs.length(); ++k) mapped.append(byValue.at(theirs[k]));
        ASSERT_EQ(show(mine), show(mapped)) << n;
        ++t.explained;
    }
}

// Tamil: ICU leaves out the digit one before ௰, ௱ and ௲ (1000 is «௲»); here it is written
// («௧௲», «௧௱௧»). With those ones removed the two agree everywhere from 1 to 9999.
TEST(VxNumberFormatIcu, TamilAgreesApartFromExplicitOnes) {
    REQUIRE_ICU(u"%tamil");
    Tally t{"tamil 1-9999"};
    for (int64_t n = 1; n <= 9999; ++n) {
        UnicodeString mine = ours(n, u"\u0BE7"), theirs = icu.format(n);
        UnicodeString stripped(mine);
        stripped.findAndReplace(u"\u0BE7\u0BF0", u"\u0BF0")
            .findAndReplace(u"\u0BE7\u0BF1", u"\u0BF1")
            .findAndReplace(u"\u0BE7\u0BF2", u"\u0BF2");
        ASSERT_EQ(show(stripped), show(theirs)) << n;
        if (mine == theirs)
            ++t.agreed;
        else
            ++t.explained;
    }
}

// Ethiopic: identical, including the ten-thousands whose hundreds pair is zero (፼, ፼፵፭).
TEST(VxNumberFormatIcu, EthiopicAgrees) {
    REQUIRE_ICU(u"%ethiopic");
    Tally t{"ethiopic 1-120000 and powers"};
    for (int64_t n = 1; n <= 120000; ++n) {
        ASSERT_EQ(show(ours(n, u"\u1369")), show(icu.format(n))) << n;
        ++t.agreed;
    }
    for (int64_t n : {1000000LL, 100000000LL, 100010000LL, 1000000000000LL, 123456789012LL}) {
        ASSERT_EQ(show(ours(n, u"\u1369")), show(icu.format(n))) << n;
        ++t.agreed;
    }
}

// Hebrew: ICU marks numerals with geresh and gershayim and ends some with a final letter form;
// here neither is done, nor ICU's reordering of letters that would spell a word. Below 1000 the
// letters agree once ICU's marks and final forms are undone. Thousands are written here as words
// with a space («ה אלפים», «א תתקצד») and are not compared.
TEST(VxNumberFormatIcu, HebrewLettersAgreeBelow1000) {
    REQUIRE_ICU(u"%hebrew");
    Tally t{"hebrew 1-999 (marks removed)"};
    for (int64_t n = 1; n <= 999; ++n) {
        UnicodeString theirs = icu.format(n);
        theirs.findAndReplace(u"\u05F3", u"").findAndReplace(u"\u05F4", u"");
        UnicodeString mine = ours(n, u"\u05D0");
        if (mine == theirs) {
            ++t.agreed;
            continue;
        }
        // ICU ends with a final form (ך ם ן ף ץ); the numeral letters here are never final.
        UnicodeString plain(theirs);
        plain.findAndReplace(u"\u05DA", u"\u05DB").findAndReplace(u"\u05DD", u"\u05DE");
        plain.findAndReplace(u"\u05DF", u"\u05E0").findAndReplace(u"\u05E3", u"\u05E4");
        plain.findAndReplace(u"\u05E5", u"\u05E6");
        // ICU also reorders the letters of a few numbers that would spell a word (298 «רחצ»);
        // the letters here always run from high to low.
        std::u16string a(mine.getBuffer(), mine.length()), b(plain.getBuffer(), plain.length());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << n << " " << show(mine) << " " << show(plain);
        ++t.explained;
    }
}
