/*
 * Checks how VxUtil turns encoding names into library names. getCanonicalEncoding folds aliases
 * and spelling variants onto one canonical name and returns an unknown name unchanged.
 * getStandardEncoding maps a name to a converter name, or to an empty string when nothing matches.
 * Each expectation is a row in a table of input and expected output, checked in a loop.
 */
#include <gtest/gtest.h>

#include <vorncommon/format/VxUtil.h>

#include "VxConvTestUtil.h"

using namespace VornCommon;
using convtest::utf8;

namespace {

// One table row: the name as a caller might pass it, and the exact UTF-8 text getCanonicalEncoding
// must return for it.
struct AliasCase {
    const char* input;
    const char* canonical;
};

// Every alias, spelled as listed, plus spellings the normalisation must fold together.
const AliasCase kAliasCases[] = {
    {"UTF-8", "UTF-8"},
    {"UNICODE", "ISO-10646-UCS-2"},
    {"UTF-16", "ISO-10646-UCS-2"},
    {"ISO-10646-UCS-2", "ISO-10646-UCS-2"},
    {"UCS-2", "ISO-10646-UCS-2"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
    {"UTF-32", "ISO-10646-UCS-4"},
    {"ISO-10646-UCS-4", "ISO-10646-UCS-4"},
    {"UCS-4", "ISO-10646-UCS-4"},
    {"US-ASCII", "US-ASCII"},
    {"ASCII", "US-ASCII"},
    {"ISO646-US", "US-ASCII"},
    {"ISO_646.IRV", "US-ASCII"},
    {"ISO_646.IRV:1991", "US-ASCII"},
    {"ANSI_X3.4", "US-ASCII"},
    {"ANSI_X3.4:1968", "US-ASCII"},
    {"ANSI_X3.4:1986", "US-ASCII"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"ISO-8859-1:1987", "ISO-8859-1"},
    {"LATIN1", "ISO-8859-1"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO_8859-2", "ISO-8859-2"},
    {"ISO_8859-2:1987", "ISO-8859-2"},
    {"LATIN2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO_8859-3", "ISO-8859-3"},
    {"ISO_8859-3:1988", "ISO-8859-3"},
    {"LATIN3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO_8859-4", "ISO-8859-4"},
    {"ISO_8859-4:1988", "ISO-8859-4"},
    {"LATIN4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO_8859-5", "ISO-8859-5"},
    {"ISO_8859-5:1988", "ISO-8859-5"},
    {"CYRILLIC", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO_8859-6", "ISO-8859-6"},
    {"ISO_8859-6:1987", "ISO-8859-6"},
    {"ARABIC", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO_8859-7", "ISO-8859-7"},
    {"ISO_8859-7:1987", "ISO-8859-7"},
    {"GREEK", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO_8859-8", "ISO-8859-8"},
    {"ISO_8859-8:1988", "ISO-8859-8"},
    {"HEBREW", "ISO-8859-8"},
    {"ISO-8859-9", "ISO-8859-9"},
    {"ISO_8859-9", "ISO-8859-9"},
    {"ISO_8859-9:1989", "ISO-8859-9"},
    {"LATIN5", "ISO-8859-9"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO_8859-10:1992", "ISO-8859-10"},
    {"LATIN6", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO_8859-14", "ISO-8859-14"},
    {"ISO_8859-14:1998", "ISO-8859-14"},
    {"LATIN8", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO_8859-15", "ISO-8859-15"},
    {"LATIN-9", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"ISO_8859-16", "ISO-8859-16"},
    {"ISO_8859-16:2001", "ISO-8859-16"},
    {"LATIN10", "ISO-8859-16"},
    {"SHIFT_JIS", "WINDOWS31J"},
    {"WINDOWS31J", "WINDOWS31J"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"KS_C_5601-1987", "KoreanKSC"},
    {"KOREAN", "KoreanKSC"},
    {"KOREANKSC", "KoreanKSC"},
    {"ISO-IR-149", "KoreanKSC"},
    {"GBK", "ChineseGBK"},
    {"CHINESEGBK", "ChineseGBK"},
    {"GB2312", "ChineseGBK"},
    {"BIG5", "ChineseBIG5"},
    {"CHINESEBIG5", "ChineseBIG5"},
    // Case, punctuation and leading zeros do not matter.
    {"latin-1", "ISO-8859-1"},
    {"Latin1", "ISO-8859-1"},
    {"ISO_8859-1", "ISO-8859-1"},
    {"iso_8859-01", "ISO-8859-1"},
    {"ISO88591", "ISO-8859-1"},
    {"Shift_JIS", "WINDOWS31J"},
    {"shift-jis", "WINDOWS31J"},
    {"utf8", "UTF-8"},
    {" big 5 ", "ChineseBIG5"},
    {"windows-31j", "WINDOWS31J"},
    {"iso-8859-010", "ISO-8859-10"},
    {"Latin 9", "ISO-8859-15"},
    // Digits are not merged across runs differently from the aliases: 8859-11 is no alias.
    {"ISO-8859-11", "ISO-8859-11"},
    // Unknown names come back unchanged.
    {"x-unknown", "x-unknown"},
    {"windows-1252", "windows-1252"},
    {"", ""},
};

// Feeds every row through getCanonicalEncoding and counts the rows; the final check fails if the
// table drops below 81 rows.
TEST(VxConvEncodingNames, CanonicalAliasTable) {
    int aliases = 0;
    for (const AliasCase& c : kAliasCases) {
        // The result is turned back into UTF-8 so it compares with the plain C string. The
        // streamed message names the input, since a loop failure would not otherwise show which
        // row broke.
        EXPECT_EQ(utf8(VxUtil::getCanonicalEncoding(UnicodeString::fromUTF8(c.input))), c.canonical)
            << "input: '" << c.input << "'";
        ++aliases;
    }
    EXPECT_GE(aliases, 81);
}

// A non-ASCII character is left out of the lookup key. "lätin1" therefore becomes the key "ltin1",
// matches no alias, and comes back unchanged. The no-break space and en dash in the second case
// are dropped, leaving the key "ISO88591", which folds to ISO-8859-1.
TEST(VxConvEncodingNames, NonAsciiCharactersAreDropped) {
    // A non-ASCII letter or digit is no part of the key.
    EXPECT_EQ(utf8(VxUtil::getCanonicalEncoding(UnicodeString::fromUTF8("lätin1"))), "lätin1");
    EXPECT_EQ(utf8(VxUtil::getCanonicalEncoding(UnicodeString::fromUTF8("ISO\u00A08859\u20131"))),
              "ISO-8859-1");
}

// The standard name is a converter name, not the canonical one. Empty or blank input gives the
// UTF-8 default, and the bare UTF-16 and UTF-32 names resolve to their little-endian forms. Both
// an unknown name and one with a non-ASCII letter give an empty string.
TEST(VxConvEncodingNames, StandardNames) {
    const struct {
        const char* input;
        const char* standard;
    } cases[] = {
        {"", "UTF-8"},
        {"   ", "UTF-8"},
        {"utf-16", "UTF-16LE"},
        {"UTF-32", "UTF-32LE"},
        {"utf-16be", "UTF-16BE"},
        {" shift_jis ", "Shift_JIS"},
        {"ChineseBIG5", "Big5"},
        {"chinesegbk", "GBK"},
        {"KoreanKSC", "EUC-KR"}, // ICU names the converter behind KS_C_5601-1987 so
        {"ISO_646.IRV", "ANSI_X3.4-1968"},
        {"ANSI_X3.4", "ANSI_X3.4-1968"},
        {"latin1", "ISO_8859-1:1987"},
        {"no-such-encoding", ""},
        {"caf\u00E9", ""},
    };
    // Each input passes through getStandardEncoding; the message names the input so a failing row
    // can be found.
    for (const auto& c : cases)
        EXPECT_EQ(utf8(VxUtil::getStandardEncoding(UnicodeString::fromUTF8(c.input))), c.standard)
            << "input: '" << c.input << "'";
}

} // namespace
