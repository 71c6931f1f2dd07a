/*
 * Tests the VxUtil text helpers: quoting and parsing strings under combined quote-mode flags, CSS
 * url() quoting, decimal and hex number parsing, Base64 encoding and decoding through standard
 * streams, rounding, NaN checks and toString, and a Base64 round trip through the built vxtool
 * binary. The anonymous-namespace helpers adapt the stream-based Base64 API to plain strings so
 * that cases can be written as literals. Each table test loops over its cases and tags every
 * failure with the input.
 */
#include <vorncommon/format/VxUtil.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include <vorncommon/streams/VxMemStream.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;
UnicodeString u(const char* s) {
    return UnicodeString::fromUTF8(s);
}

// The stream is given the exact byte count as its length, and the encoded result is converted to
// UTF-8 for comparison.
std::string encode(const std::string& bytes) {
    std::istringstream in(bytes);
    return utf8(VxUtil::encodeBase64(in, static_cast<unsigned>(bytes.size())));
}
// The result holds raw decoded bytes, not UTF-8 text, so it is compared directly with the original
// byte string.
std::string decode(const UnicodeString& text) {
    std::ostringstream out;
    VxUtil::decodeBase64(text.getBuffer(), text.length(), out);
    return out.str();
}

// Short names for the quote-mode flags, combined with bitwise OR in the tables; the round-trip
// loop below walks mode values 1 to 15 on the same flags.
constexpr int D = VxUtil::QUOTE_DOUBLE, A = VxUtil::QUOTE_APOSTROPHE, T = VxUtil::QUOTE_DOUBLED,
              C = VxUtil::QUOTE_CSS;

} // namespace

// With both D and A set, the delimiter not present in the text is chosen. T doubles an inner
// delimiter. C writes hex escapes, adding a space after an escape when the next character could be
// read as part of it ("b", "2") and omitting it otherwise ("x"). Without a delimiter flag the text
// is not wrapped.
TEST(VxUtilText, QuoteStringModes) {
    struct Case {
        const char* text;
        int mode;
        const char* quoted;
    } cases[] = {
        {"it's", D | A, "\"it's\""},
        {"say \"hi\"", D | A, "'say \"hi\"'"},
        {"both ' and \"", D | A, "\"both ' and \"\""}, // the double quote wins when both occur
        {"a'b", A | T, "'a''b'"},
        {"a\"b", D | A | T, "'a\"b'"},
        {"a'b", A | C, "'a\\27 b'"}, // b is a hex digit: a space ends the escape
        {"a'x", A | C, "'a\\27x'"},  // x is not
        {"a'", A | C, "'a\\27'"},
        {"l1\nl2\\", D | C, "\"l1\\Al2\\5C\""},
        {"l1\n2", D | C, "\"l1\\A 2\""},
        {"\f\r z", D | C, "\"\\C \\D  z\""},
        {"a\"b", D | C | T, "\"a\\22 b\""},
        {"a'b", C, "a'b"}, // CSS escapes without a delimiter
        {"a\"b", 0, "a\"b"},
        {"a\"b", T, "a\"b"},
        {"", D, "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(VxUtil::quoteString(u(c.text), c.mode)), c.quoted)
            << c.text << " mode " << c.mode;
}

// parseString skips leading whitespace and, when D or A is set, requires an opening delimiter. On
// success end points just past the closing delimiter: "  'abc' rest" gives 7. On failure the
// result is bogus and end is reset to the text's start. Without T, "'it''s'" stops at the first
// closing quote and returns "it" with end 4. CSS escapes take at most six hex digits, U+0000 and
// values beyond Unicode become U+FFFD, and a backslash-newline pair is dropped.
TEST(VxUtilText, ParseStringModes) {
    struct Case {
        const char16_t* text;
        int mode;
        const char* result; // nullptr: bogus
        int endOffset;      // where *end points (the text's start when bogus)
    } cases[] = {
        {u"  'abc' rest", A, "abc", 7},
        {u"\"abc", D, nullptr, 0},
        {u"\"\\41 B\"", D | C, "AB", 7},
        {u"'abc'", D, nullptr, 0},      // apostrophe not allowed
        {u"x'abc'", D | A, nullptr, 0}, // no delimiter at all
        {u"'it''s' x", A | T, "it's", 7},
        {u"'it''s'", A, "it", 4},
        {u"\"a\\\"b\" ", D | C, "a\"b", 6},
        {u"\"a\\\nb\"", D | C, "ab", 6}, // line continuation
        {u"\"a\\\r\nb\"", D | C, "ab", 7},
        {u"\"\\1F600x\"", D | C, "\xF0\x9F\x98\x80x", 9},
        {u"\"\\0000e99\"", D | C,
         "\xC3\xA9"
         "9",
         10},                                        // at most six digits
        {u"\"\\0 \"", D | C, "\xEF\xBF\xBD", 5},     // U+0000 is replaced
        {u"\"\\FFFFFF\"", D | C, "\xEF\xBF\xBD", 9}, // beyond Unicode
        {u"\"ab\\", D | C, nullptr, 0},              // backslash at the end
        {u"  ab\\41 ", C, "  abA", 8},               // undelimited: to the end
        {u"  ab", 0, "  ab", 4},
        {u"", D, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Cleared first so the check below proves end is written in every case, including
        // failures.
        const char16_t* end = nullptr;
        UnicodeString r = VxUtil::parseString(c.text, &end, c.mode);
        UnicodeString shown(c.text);
        if (c.result) {
            EXPECT_FALSE(r.isBogus()) << utf8(shown);
            EXPECT_EQ(utf8(r), c.result) << utf8(shown);
        } else {
            EXPECT_TRUE(r.isBogus()) << utf8(shown);
        }
        // Checked for both outcomes; a bogus result must leave end at offset 0.
        EXPECT_EQ(end - c.text, c.endOffset) << utf8(shown);
        // The result is discarded; this only exercises the null end pointer for each case.
        VxUtil::parseString(c.text, nullptr, c.mode); // a null end is allowed
    }
    EXPECT_TRUE(VxUtil::parseString(nullptr, nullptr, D).isBogus());
}

// Unlike parseString, the whole text must be consumed apart from surrounding whitespace. With
// plain A, "'a'b'" takes the outer pair and keeps the inner quote. With T or C the inner quote
// closes the string, so the trailing text makes the result bogus.
TEST(VxUtilText, UnquoteString) {
    struct Case {
        const char* text;
        int mode;
        const char* result; // nullptr: bogus
    } cases[] = {
        {"  'abc'  ", A, "abc"},
        {"'a'b'", A, "a'b"},       // text after the closing delimiter: outer
                                   // pair taken
        {"'a'b'", A | T, nullptr}, // ... not with doubling
        {"'a'b'", A | C, nullptr}, // ... nor with CSS escapes
        {"'a'b", A, nullptr},
        {"'a''b'", A | T, "a'b"},
        {"\"x\\22y\"", D | C, "x\"y"},
        {"plain", 0, "plain"},
        {"'", A, nullptr},
        {"", D | A, nullptr},
    };
    for (const Case& c : cases) {
        UnicodeString r = VxUtil::unquoteString(u(c.text), c.mode);
        if (c.result)
            EXPECT_EQ(utf8(r), c.result) << c.text;
        else
            EXPECT_TRUE(r.isBogus()) << c.text;
    }
    // Round trips through every delimited mode.
    const char* texts[] = {"", "it's", "say \"hi\"", "both ' and \"", "back\\slash\nnew\tline F"};
    for (int mode = 1; mode < 16; ++mode) {
        if (!(mode & (D | A))) continue;
        for (const char* t : texts) {
            UnicodeString q = VxUtil::quoteString(u(t), mode);
            // Without T or C an inner delimiter cannot be escaped, so the quoted text only decodes
            // back if the first repeat of its opening character is the closing one. For example,
            // "both ' and \"" under D|A quotes with a double quote that also appears inside, so
            // that case is skipped.
            bool lossless = (mode & (T | C)) || q.indexOf(q.charAt(0), 1) == q.length() - 1;
            if (!lossless) continue;
            EXPECT_EQ(utf8(VxUtil::unquoteString(q, mode)), t) << t << " mode " << mode;
        }
    }
}

// quoteUri wraps the text in url("...") and percent-encodes a double quote. unquoteUri strips url(
// ), optional quotes and whitespace, also accepts a bare quoted string, and percent-encodes a
// space. An unclosed "url(" comes back unchanged.
TEST(VxUtilText, QuoteAndUnquoteUri) {
    EXPECT_EQ(utf8(VxUtil::quoteUri(u("a\"b.png"))), "url(\"a%22b.png\")");
    EXPECT_EQ(utf8(VxUtil::quoteUri(u(""))), "url(\"\")");
    struct Case {
        const char* text;
        const char* uri;
    } cases[] = {
        {"url(\"a b.png\")", "a%20b.png"},
        {"url( 'img/x.svg' )", "img/x.svg"},
        {"url(http://h/p?q=1#f)", "http://h/p?q=1#f"},
        {"  \"quoted.css\"  ", "quoted.css"},
        {"url()", ""},
        {"url(", "url("},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(VxUtil::unquoteUri(u(c.text))), c.uri) << c.text;
    for (const char* uri : {"http://example.org/a.png", "file:///tmp/x%20y.svg", "rel/p.gif"})
        EXPECT_EQ(utf8(VxUtil::unquoteUri(VxUtil::quoteUri(u(uri)))), uri);
}

// parseNumber skips space, tab, LF and CR but not form feed, and accepts an optional sign, digits
// and a fraction, but no exponent: "1e5" stops after the 1. The fraction flag is set once a dot is
// consumed, even with no digits after it ("12." ends at 3). With no digit at all, the result is 0
// and end stays at the start.
TEST(VxUtilText, ParseNumber) {
    struct Case {
        const char16_t* text;
        double value;
        int endOffset;
        bool fraction;
    } cases[] = {
        {u"-.5x", -0.5, 3, true},       {u".x", 0, 0, false},         {u"1e5", 1, 1, false},
        {u" \t\n\r+42 ", 42, 7, false}, {u"\f1", 0, 0, false}, // form feed is not skipped
        {u"12.", 12, 3, true},          {u"12.25pt", 12.25, 5, true}, {u"-", 0, 0, false},
        {u"+.", 0, 0, false},           {u"007", 7, 3, false},        {u"", 0, 0, false},
    };
    for (const Case& c : cases) {
        const char16_t* end = nullptr;
        // Seeded with the opposite of the expected value, so the check proves the function writes
        // the flag.
        bool fraction = !c.fraction;
        double v = VxUtil::parseNumber(c.text, &end, &fraction);
        UnicodeString shown(c.text);
        EXPECT_EQ(v, c.value) << utf8(shown);
        EXPECT_EQ(end - c.text, c.endOffset) << utf8(shown);
        EXPECT_EQ(fraction, c.fraction) << utf8(shown);
    }
    // Long texts: an over-long integer part is no number; extra fraction digits are dropped.
    std::u16string longInt(120, u'9');
    const char16_t* end = nullptr;
    // 120 integer digits are rejected as a whole: the value is 0 and end is not advanced.
    EXPECT_EQ(VxUtil::parseNumber(longInt.c_str(), &end, nullptr), 0);
    EXPECT_EQ(end, longInt.c_str());
    std::u16string longFrac = u"1." + std::u16string(200, u'5') + u"x";
    // Fraction digits past the precision kept are still consumed, so end reaches the 'x'.
    EXPECT_NEAR(VxUtil::parseNumber(longFrac.c_str(), &end, nullptr), 1.5555555, 1e-6);
    EXPECT_EQ(*end, u'x');
    EXPECT_EQ(VxUtil::parseNumber(nullptr, nullptr, nullptr), 0);
}

// maxDigits caps the digits read (6 stops "123456789" after 0x123456); 0 and -1 both read every
// digit. Leading whitespace is skipped, but with no digit after it end returns to the start (" "
// gives 0). Values past 32 bits saturate at 0xFFFFFFFF, while leading zeros do not count toward
// that limit.
TEST(VxUtilText, ParseHexNum) {
    struct Case {
        const char16_t* text;
        int maxDigits;
        uint32_t value;
        int endOffset;
    } cases[] = {
        {u"FFz", 6, 255, 2},
        {u"123456789", 6, 0x123456, 6},
        {u"  aBc", 0, 0xABC, 5},
        {u"deadBEEF", -1, 0xDEADBEEF, 8},
        {u"123456789", 0, 0xFFFFFFFF, 9}, // beyond 32 bits
        {u"000000000000ff", 0, 255, 14},
        {u"g", 0, 0, 0},
        {u" ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const char16_t* end = nullptr;
        EXPECT_EQ(VxUtil::parseHexNum(c.text, &end, c.maxDigits), c.value)
            << utf8(UnicodeString(c.text));
        EXPECT_EQ(end - c.text, c.endOffset) << utf8(UnicodeString(c.text));
    }
    std::u16string many(300, u'0');
    many += u"1";
    const char16_t* end = nullptr;
    // Every one of the 301 digits is consumed, yet the trailing 1 does not reach the value.
    EXPECT_EQ(VxUtil::parseHexNum(many.c_str(), &end, 0), 0u) << "digits past 97 are dropped";
    EXPECT_EQ(end, many.c_str() + many.size());
}

// Whitespace inside the input is ignored when decoding. With a media type the encoder builds a
// data: URI, and an empty parameter drops its ";" segment. A length of 0 reads the whole stream.
TEST(VxUtilText, Base64KnownValues) {
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("f"), "Zg==");
    EXPECT_EQ(encode("fo"), "Zm8=");
    EXPECT_EQ(encode("foo"), "Zm9v");
    EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(encode(std::string("\x00\xff\xfe", 3)), "AP/+");
    EXPECT_EQ(decode(u("QU JD")), "ABC");
    EXPECT_EQ(decode(u("Zm9vYg==")), "foob");
    EXPECT_EQ(decode(u("Zm9vYmE=")), "fooba");

    std::istringstream in("<svg/>");
    EXPECT_EQ(utf8(VxUtil::encodeBase64(in, 0, u("image/svg+xml"), u("charset=utf-8"))),
              "data:image/svg+xml;charset=utf-8;base64,PHN2Zy8+");
    std::istringstream in2("x");
    EXPECT_EQ(utf8(VxUtil::encodeBase64(in2, 1, u("text/plain"), UnicodeString())),
              "data:text/plain;base64,eA==");
}

TEST(VxUtilText, Base64RoundTripsAcrossBlockSizes) {
    // Lengths around the 3072-byte read block and the 8192-byte write block.
    for (size_t n : {1u, 2u, 3u, 3071u, 3072u, 3073u, 6145u, 8191u, 20000u}) {
        std::string bytes(n, '\0');
        // A deterministic byte pattern that varies across the whole range, so any misplaced block
        // boundary changes the output.
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7919u) >> 3);
        VxMemStream src(nullptr, 1000);
        src << bytes;
        src.begin();
        UnicodeString text = VxUtil::encodeBase64(src, 0);
        // Four characters per started 3-byte group, padding included: n = 3073 gives 1025 groups
        // and 4100 characters.
        EXPECT_EQ(text.length(), static_cast<int32_t>((n + 2) / 3 * 4));
        EXPECT_EQ(decode(text), bytes) << n;
        // Line breaks every 76 characters, as mail encoders write them, change nothing.
        UnicodeString wrapped;
        // The last slice is shorter than 76 where the text runs out; CR LF pairs are added between
        // slices and at the end.
        for (int32_t i = 0; i < text.length(); i += 76)
            wrapped.append(UnicodeString(text, i, 76)).append(u"\r\n", 2);
        EXPECT_EQ(decode(wrapped), bytes) << n;
    }
}

TEST(VxUtilText, Base64BadInput) {
    // Characters outside the alphabet (including non-ASCII units) are skipped.
    EXPECT_EQ(decode(u("Q\xC3\xA9U*J\tD")), "ABC");
    // Lone surrogate units are skipped like any other non-alphabet character.
    EXPECT_EQ(decode(UnicodeString(u"\xD800QUJD\xDFFF")), "ABC");
    // '=' ends the data; a lone trailing character is dropped.
    EXPECT_EQ(decode(u("QUJD=QUJD")), "ABC");
    // A fifth character carries only 6 bits, less than a byte, so it yields nothing; two
    // characters ("QQ") give 12 bits and one byte.
    EXPECT_EQ(decode(u("QUJDQ")), "ABC");
    EXPECT_EQ(decode(u("QQ")), "A");
    EXPECT_EQ(decode(u("====")), "");
    EXPECT_EQ(decode(u("!!!")), "");
    // A length shorter than the text is honoured; a negative one runs to the null.
    std::ostringstream out;
    VxUtil::decodeBase64(u"QUJDREVG", 4, out);
    EXPECT_EQ(out.str(), "ABC");
    std::ostringstream out2;
    // A negative length reads until the terminating null.
    VxUtil::decodeBase64(u"QUJDREVG", -1, out2);
    EXPECT_EQ(out2.str(), "ABCDEF");
    std::ostringstream out3;
    VxUtil::decodeBase64(nullptr, 5, out3);
    EXPECT_EQ(out3.str(), "");
}

// roundToInteger rounds halves away from zero (-1.5f gives -2), maps NaN to 0 and clamps
// out-of-range values to INT_MIN and INT_MAX. toString(double) keeps six significant digits: 1.0 /
// 3 gives 0.333333, 12.0 gives 12 and 1e20 gives 1e+20.
TEST(VxUtilText, RoundingNaNAndToString) {
    EXPECT_EQ(VxUtil::roundToInteger(2.5), 3);
    EXPECT_EQ(VxUtil::roundToInteger(-2.5), -3);
    EXPECT_EQ(VxUtil::roundToInteger(2.4999), 2);
    EXPECT_EQ(VxUtil::roundToInteger(-0.4), 0);
    EXPECT_EQ(VxUtil::roundToInteger(2.5f), 3);
    EXPECT_EQ(VxUtil::roundToInteger(-1.5f), -2);
    EXPECT_EQ(VxUtil::roundToInteger(VxUtil::getNaN()), 0);
    EXPECT_EQ(VxUtil::roundToInteger(1e300), INT_MAX);
    EXPECT_EQ(VxUtil::roundToInteger(-1e30f), INT_MIN);

    EXPECT_TRUE(VxUtil::isNaN(VxUtil::getNaN()));
    EXPECT_TRUE(VxUtil::isNaN(VxUtil::getNaNf()));
    EXPECT_FALSE(VxUtil::isNaN(0.0));
    EXPECT_FALSE(VxUtil::isNaN(INFINITY));

    EXPECT_EQ(utf8(VxUtil::toString(-42)), "-42");
    EXPECT_EQ(utf8(VxUtil::toString(INT_MIN)), "-2147483648");
    EXPECT_EQ(utf8(VxUtil::toString(0.5)), "0.5");
    EXPECT_EQ(utf8(VxUtil::toString(1e20)), "1e+20");
    EXPECT_EQ(utf8(VxUtil::toString(12.0)), "12");
    EXPECT_EQ(utf8(VxUtil::toString(1.0 / 3)), "0.333333");
}

TEST(VxUtilText, VxtoolBase64RoundTrip) {
    const char* tmp = std::getenv("TMPDIR");
    // Falls back to /tmp when TMPDIR is unset or empty; the process id in the name keeps
    // concurrent runs apart.
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string base = dir + "/vxutiltext_b64_" + std::to_string(::getpid());
    std::string bytes;
    // The cast keeps only the low byte, so the 5000 bytes cover every byte value, including 0.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 131 + (i >> 5));
    {
        std::ofstream f(base + ".bin", std::ios::binary);
        f << bytes;
    }
    std::string tool = VXTOOL_PATH;
    ASSERT_EQ(std::system((tool + " base64 encode < " + base + ".bin > " + base + ".txt").c_str()),
              0);
    ASSERT_EQ(std::system((tool + " base64 decode < " + base + ".txt > " + base + ".out").c_str()),
              0);
    std::ifstream txt(base + ".txt", std::ios::binary), back(base + ".out", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    std::string decoded((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    // The tool's encoding must match the library's exactly, followed by a single newline.
    EXPECT_EQ(text, encode(bytes) + "\n");
    EXPECT_EQ(decoded, bytes);
    // An unknown subcommand must exit with a nonzero status; its error text is discarded.
    EXPECT_NE(std::system((tool + " base64 sideways < /dev/null 2>/dev/null").c_str()), 0);
    for (const char* ext : {".bin", ".txt", ".out"}) std::remove((base + ext).c_str());
}
