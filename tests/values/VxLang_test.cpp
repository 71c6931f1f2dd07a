// VxLang: code mapping, accessors, ordering and the hanging-character rules.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <vorncommon/values/VxLang.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {
using vxtest::utf8;
} // namespace

// Three-letter bibliographic codes resolve to the two-letter language, and getISO3Language gives
// the terminology form. Both '-' and '_' separate the country part, and an unknown code such as
// "germ" stays as written with an empty ISO3 form.
TEST(VxLang, BibliographicCodesMapToTerminology) {
    // ICU reports the two-letter form of a three-letter code it knows.
    struct Case {
        const char* tag;
        const char* language;
        const char* iso3;
        const char* country;
    } cases[] = {
        {"ger", "de", "deu", ""}, {"ger-DE", "de", "deu", "DE"}, {"fre_CA", "fr", "fra", "CA"},
        {"chi", "zh", "zho", ""}, {"cze", "cs", "ces", ""},      {"dut-NL", "nl", "nld", "NL"},
        {"wel", "cy", "cym", ""}, {"deu", "de", "deu", ""},      {"en-US", "en", "eng", "US"},
        {"germ", "germ", "", ""},
    };
    for (const Case& c : cases) {
        VxLang l(c.tag);
        EXPECT_EQ(utf8(l.getLanguage()), c.language) << c.tag;
        EXPECT_EQ(utf8(l.getISO3Language()), c.iso3) << c.tag;
        EXPECT_EQ(utf8(l.getCountry()), c.country) << c.tag;
        // The UnicodeString constructor must give a result equal to the char* one for every tag.
        EXPECT_EQ(VxLang(UnicodeString::fromUTF8(c.tag)), l) << c.tag;
    }
    // No mapping for "german": the fourth character is a letter and the word is not a code.
    EXPECT_EQ(VxLang("german"), VxLang(Locale("german")));
    EXPECT_NE(VxLang("german").getLanguage(), VxLang("ger").getLanguage());
}

TEST(VxLang, NullLanguage) {
    // The null language can come from a default construction, from "none" in any string form, from
    // empty text or from a null pointer. Each gives empty text and the AUTO script.
    for (const VxLang& l : {VxLang(), VxLang("none"), VxLang(u"none"), VxLang(VxName(u"none")),
                            VxLang(""), VxLang(static_cast<const char*>(nullptr))}) {
        EXPECT_TRUE(l.isNullLang());
        EXPECT_EQ(l.toString(), UnicodeString());
        EXPECT_EQ(l.toScript().getUScriptCode(), VxScript::AUTO);
    }
    EXPECT_FALSE(VxLang("en").isNullLang());
}

TEST(VxLang, ConstructorsAgree) {
    // The two-part constructor maps "ger" too, so it matches "de-AT".
    EXPECT_EQ(VxLang(u"ger", u"AT"), VxLang("de-AT"));
    EXPECT_EQ(VxLang(u"none", u""), VxLang());
    EXPECT_EQ(VxLang(VxName(u"ja")), VxLang("ja"));
    EXPECT_EQ(VxLang(VxName(u"ja").getValue()), VxLang("ja"));
    VxLang a("fr");
    VxLang b = a;
    EXPECT_EQ(b.getLocale(), Locale("fr"));
}

TEST(VxLang, TextForms) {
    EXPECT_EQ(utf8(VxLang("de").toString()), "de");
    EXPECT_EQ(utf8(VxLang("ger-DE").toString()), "de-DE");
    // toISO3String joins the ISO3 language and country with '-', and leaves out the country part
    // when there is none.
    EXPECT_EQ(utf8(VxLang("ger-DE").toISO3String()), "deu-DEU");
    EXPECT_EQ(utf8(VxLang("ja").toISO3String()), "jpn");
    EXPECT_EQ(utf8(VxLang("zh-TW").getISO3Country()), "TWN");
    // getLanguageName returns the ISO3 language code, not a display name.
    EXPECT_EQ(utf8(VxLang("ja").getLanguageName().toString()), "jpn");
    EXPECT_EQ(VxLang("en-US").getLCID(), 0x409u);
    EXPECT_EQ(VxLang("ja").getLCID(), 0x11u);
}

TEST(VxLang, ScriptOfLanguage) {
    // zh-TW and zh-HK both give 74, the code HangingCharacters uses for hant. "chi" gives 73
    // (hans) and "en" gives 25 (latin).
    EXPECT_EQ(VxLang("ja").toScript().getUScriptCode(), 105);
    EXPECT_EQ(VxLang("ko-KR").toScript().getUScriptCode(), 119);
    EXPECT_EQ(VxLang("zh-TW").toScript().getUScriptCode(), 74);
    EXPECT_EQ(VxLang("zh-HK").toScript().getUScriptCode(), 74);
    EXPECT_EQ(VxLang("chi").toScript().getUScriptCode(), 73);
    EXPECT_EQ(VxLang("ru").toScript().getUScriptCode(), 8);
    EXPECT_EQ(VxLang("en").toScript().getUScriptCode(), 25);
}

TEST(VxLang, OrderingIsLanguageThenCountry) {
    // std::set relies on operator<: language first, then country, with no country sorting before
    // any country.
    std::set<VxLang> langs{VxLang("fr"), VxLang("de-DE"), VxLang("de"), VxLang("de-AT")};
    std::string order;
    for (const VxLang& l : langs) order += utf8(l.toString()) + " ";
    EXPECT_EQ(order, "de de-AT de-DE fr ");
    EXPECT_FALSE(VxLang("de") < VxLang("de"));
    EXPECT_TRUE(VxLang("de") != VxLang("de-DE"));
}

TEST(VxLang, DefaultLocale) {
    // The ICU default is changed for the test and then restored, so later tests in the process
    // still see the original locale.
    Locale saved = Locale::getDefault();
    UErrorCode err = U_ZERO_ERROR;
    Locale::setDefault(Locale("ja", "JP"), err);
    EXPECT_TRUE(VxLang::isDefaultLocaleJapanese());
    EXPECT_FALSE(VxLang::isDefaultLocaleEnglish());
    Locale::setDefault(Locale("en", "GB"), err);
    EXPECT_TRUE(VxLang::isDefaultLocaleEnglish());
    EXPECT_EQ(VxLang::getDefaultLocale(), Locale("en", "GB"));
    Locale::setDefault(saved, err);
    VxLang::cleanup();
}

TEST(VxLang, HangingCharacters) {
    // With the null language, the script argument decides. The ideographic full stop 0x3002 hangs
    // at the end only for hiragana, while ',' under hiragana hangs only as the last character. The
    // hant case allows 0xFE51 but not 0x3002.
    const VxLang none;
    const VxScript latin(25), hiragana(20), hant(74), hans(73), arabic(2);
    EXPECT_TRUE(none.isHangingEndChar(',', latin));
    EXPECT_FALSE(none.isHangingEndChar(0x3002, latin));
    EXPECT_TRUE(none.isHangingEndChar(0x3002, hiragana));
    EXPECT_FALSE(none.isHangingEndChar(',', hiragana));
    EXPECT_TRUE(none.isHangingLastChar(',', hiragana));
    EXPECT_TRUE(none.isHangingLastChar(0x3002, hiragana));
    EXPECT_FALSE(none.isHangingEndChar(0x3002, hant));
    EXPECT_FALSE(none.isHangingLastChar(0x3002, hant));
    EXPECT_TRUE(none.isHangingEndChar(0xFE51, hant));
    EXPECT_TRUE(none.isHangingLastChar(0xFE51, hant));
    EXPECT_TRUE(none.isHangingEndChar(0xFF0C, hans));
    // Western set: quotes, comma, hyphens, full stop, closing brackets.
    for (int c : {0x22, 0x27, 0x2C, 0x2D, 0x2E, 0xAD, 0x2010, 0x29, 0x5D, 0x2019, 0x201D})
        EXPECT_TRUE(none.isHangingEndChar(c, arabic)) << std::hex << c;
    EXPECT_FALSE(none.isHangingEndChar('a', arabic));
    // Closing CJK brackets are closing punctuation of the Western set; CJK commas and stops are
    // not.
    EXPECT_TRUE(none.isHangingEndChar(0x300D, latin));
    EXPECT_FALSE(none.isHangingEndChar(0xFF0C, latin));
    // A language's own script wins over the argument.
    EXPECT_TRUE(VxLang("ja").isHangingEndChar(0x3002, latin));
    EXPECT_FALSE(VxLang("ja").isHangingEndChar(',', latin));
    EXPECT_TRUE(VxLang("en").isHangingEndChar(',', hiragana));
    EXPECT_FALSE(VxLang("en").isHangingLastChar(0x3002, hiragana));
    // Start: quotes, opening brackets, bullets, whatever the language.
    for (int c : {0x22, 0x27, 0x28, 0x5B, 0x2018, 0x201C, 0x300C, 0x2022, 0x25E6})
        EXPECT_TRUE(VxLang("ja").isHangingStartChar(c, hiragana)) << std::hex << c;
    // A closing bracket never hangs at the start.
    EXPECT_FALSE(none.isHangingStartChar(0x29, latin));
}
