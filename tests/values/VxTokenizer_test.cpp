/*
 * Tests VxTokenizer, which reads a text token by token into typed VxValue objects, and VxParser,
 * which turns a whole text into one value. The helpers print each value as type/unit:text. They
 * keep reading until a null value comes back and join the values with " | ". The tokenizer type
 * chooses the syntax: property, CSS, CSS expression or MIME. Separate readers handle signs,
 * exponents and function calls. pushBack and the separator scanners let a caller step back or look
 * ahead within one text. A copied tokenizer holds its own copy of the text.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxTokenizer.h>

using namespace VornCommon;

namespace {

std::string str(const UnicodeString& s) {
    std::string out;
    return s.toUTF8String(out);
}

UnicodeString u(const char* s) {
    return UnicodeString::fromUTF8(s);
}

// Describes a value compactly: kind/unit:text.
std::string describe(const VxValue& v) {
    return std::to_string(v.getValueType()) + "/" + std::to_string(v.getUnitType()) + ":" +
           str(v.toString());
}

// All values of a text read with `read` until the end.
template <class Read>
std::string readAll(const char* text, Read read,
                    VxTokenizer::TokenizerType type = VxTokenizer::TOKENIZER_PROPERTY) {
    VxTokenizer tok(u(text), type);
    std::string out;
    // Stops after 100 values, so a reader that never returns null ends the test instead of hanging
    // it.
    for (int guard = 0; guard < 100; ++guard) {
        VxValue v = read(tok);
        if (v.isNull()) break;
        if (!out.empty()) out += " | ";
        out += describe(v);
    }
    return out;
}

std::string values(const char* text,
                   VxTokenizer::TokenizerType type = VxTokenizer::TOKENIZER_PROPERTY) {
    return readAll(
        text, [](VxTokenizer& t) { return t.nextTokenValue(); }, type);
}
std::string signedValues(const char* text) {
    return readAll(text, [](VxTokenizer& t) { return t.nextTokenValueSigned(); });
}
std::string expValues(const char* text) {
    return readAll(text, [](VxTokenizer& t) { return t.nextTokenValueExp(); });
}
std::string funcValues(const char* text) {
    return readAll(text, [](VxTokenizer& t) { return t.nextTokenValueFunc(); });
}

} // namespace

// Unit spellings are folded, so 10khz gives kHz and 4JPT gives jpt. A whole number up to
// 2147483647 stays an integer, while 2147483648 or a decimal point makes it real. An unknown unit
// splits off as a name. # followed by three or six hex digits is a colour; with other digit
// counts, # and the rest become separate tokens. A doubled quote inside a string becomes one quote
// only when it matches the enclosing quote.
TEST(VxTokenizer, TokenValues) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"12pt", "2/9:12pt"},
        {"12PT", "2/9:12pt"},
        {"12", "1/1:12"},
        {"12.0", "2/1:12"},
        {"2147483647", "1/1:2147483647"},
        {"2147483648", "2/1:2.14748e+09"},
        {"10khz", "2/19:10kHz"},
        {"10kHz", "2/19:10kHz"},
        {"1.5Twip 3Q 4JPT", "2/29:1.5twip | 2/12:3q | 2/11:4jpt"},
        {"50%", "2/2:50%"},
        {"5foo", "1/1:5 | 3/23:foo"},
        {".5em", "2/3:0.5em"},
        {"#abc", "1/24:#AABBCC"},
        {"#A0b1C2", "1/24:#A0B1C2"},
        {"#abcd", "1/20:# | 3/23:abcd"},
        {"#12345678", "1/20:# | 1/1:12345678"},
        {"#", "1/20:#"},
        {"'abc", "1/20:' | 3/23:abc"},
        {"\"it''s\" 'x\"y'", "4/21:it''s | 4/21:x\"y"},
        {"'it''s'", "4/21:it's"},
        {"a-b.c_d", "3/23:a-b.c_d"},
        {"-vn-x", "1/20:- | 3/23:vn-x"},
        {"(,)", "1/20:( | 1/20:, | 1/20:)"},
        {"\xF0\x9D\x90\x80x", "3/23:\xF0\x9D\x90\x80x"}, // a name starting beyond the BMP
        {"  \t\r\n ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(values(c.text), c.expected);
    }
}

TEST(VxTokenizer, TokenizerTypes) {
    // In CSS a -vn- prefix stays part of the name while -moz- loses its dash. In CSS expression
    // syntax, -VN-x keeps its upper case.
    EXPECT_EQ(values("-vn-x", VxTokenizer::TOKENIZER_CSS), "3/23:-vn-x");
    EXPECT_EQ(values("-VN-x", VxTokenizer::TOKENIZER_CSS_EXP), "3/23:-VN-x");
    EXPECT_EQ(values("-moz-x", VxTokenizer::TOKENIZER_CSS), "1/20:- | 3/23:moz-x");
    // In expression syntax a unit stops at "-".
    EXPECT_EQ(values("3pt-1pt", VxTokenizer::TOKENIZER_CSS_EXP), "2/9:3pt | 1/20:- | 2/9:1pt");
    // Property syntax reads the integer 3 and then the name pt-1pt, because a name may contain -
    // there.
    EXPECT_EQ(values("3pt-1pt", VxTokenizer::TOKENIZER_PROPERTY), "1/1:3 | 3/23:pt-1pt");
    EXPECT_EQ(values("text/html; charset=utf-8", VxTokenizer::TOKENIZER_MIME),
              "3/23:text | 1/20:/ | 3/23:html | 1/20:; | 3/23:charset | 1/20:= | 3/23:utf-8");
}

// The signed reader joins a sign that comes straight before a number, and drops a plus. A sign
// followed by a blank or a letter stays a token of its own. In --5 only the second dash is joined.
// The plain reader splits -5.
TEST(VxTokenizer, SignedAndExponentValues) {
    EXPECT_EQ(signedValues("-.5em"), "2/3:-0.5em");
    EXPECT_EQ(signedValues("+3 -4"), "1/1:3 | 1/1:-4");
    EXPECT_EQ(signedValues("- 5"), "1/20:- | 1/1:5");
    EXPECT_EQ(signedValues("-x"), "1/20:- | 3/23:x");
    EXPECT_EQ(signedValues("--5"), "1/20:- | 1/1:-5");
    EXPECT_EQ(values("-5"), "1/20:- | 1/1:5");

    // An exponent needs digits after e, with an optional sign: 1.5e3 is 1500. 2em and 2ex stay em
    // and ex units. An e with no digits falls back to an integer followed by a name.
    EXPECT_EQ(expValues("1.5e3pt"), "2/9:1500pt");
    EXPECT_EQ(expValues("2E-2"), "2/1:0.02");
    EXPECT_EQ(expValues("-1e+2%"), "2/2:-100%");
    EXPECT_EQ(expValues("2em"), "2/3:2em");
    EXPECT_EQ(expValues("2ex"), "2/4:2ex");
    EXPECT_EQ(expValues("3e"), "1/1:3 | 3/23:e");
    EXPECT_EQ(expValues("3efoo"), "1/1:3 | 3/23:efoo");
    EXPECT_EQ(expValues("3 e2"), "1/1:3 | 3/23:e2");

    VxTokenizer tok(u("4e2 x"));
    EXPECT_DOUBLE_EQ(tok.nextTokenDoubleExp(), 400);
    // nextTokenDoubleExp gives NaN when the next token is not a number.
    EXPECT_TRUE(std::isnan(tok.nextTokenDoubleExp()));
}

TEST(VxTokenizer, PushBackStepsBackOverSign) {
    VxTokenizer tok(u("-5"));
    EXPECT_EQ(tok.nextToken(), '-');
    // pushBack steps back over the - as well, so the signed reader then sees -5 whole. After a
    // name, the same name is read again and then the end.
    tok.pushBack();
    EXPECT_EQ(describe(tok.nextTokenValueSigned()), "1/1:-5");

    VxTokenizer t2(u("abc"));
    EXPECT_EQ(t2.nextToken(), VxTokenizer::TOKEN_NAME);
    t2.pushBack();
    EXPECT_EQ(t2.nextToken(), VxTokenizer::TOKEN_NAME);
    EXPECT_EQ(str(t2.getTokenText()), "abc");
    EXPECT_EQ(t2.nextToken(), VxTokenizer::TOKEN_END);
}

// url() becomes a URI string and rgb() a colour. Any other parenthesised text, nested brackets
// included, is kept word for word as one unknown string, and an unclosed one runs to the end of
// the text. A blank before ( cuts the name off from the brackets.
TEST(VxTokenizer, FunctionValues) {
    // The quotes go; the blank is written as a URI writes it.
    EXPECT_EQ(funcValues("url('my file.png')"), "4/22:my%20file.png");
    EXPECT_EQ(funcValues("url(a/b.png) 3pt"), "4/22:a/b.png | 2/9:3pt");
    EXPECT_EQ(funcValues("rgb(255, 0, 0)"), "1/24:#FF0000");
    EXPECT_EQ(funcValues("calc(1pt + f(2)) x"), "4/0:calc(1pt + f(2)) | 3/23:x");
    EXPECT_EQ(funcValues("(a (b)) c"), "4/0:(a (b)) | 3/23:c");
    EXPECT_EQ(funcValues("f(1"), "4/0:f(1");
    EXPECT_EQ(funcValues("f (1)"), "3/23:f | 4/0:(1)");
    EXPECT_EQ(funcValues("1e2pt"), "2/9:100pt");
    // Deep nesting must not exhaust the stack.
    std::string deep(200000, '(');
    VxTokenizer tok(u(deep.c_str()));
    EXPECT_EQ(tok.nextTokenValueFunc().getStringValue().length(), 200000);
}

// nextSeparatedValue joins the tokens up to the separator with single blanks and unquotes strings.
// It returns empty text once the text is used up, and getTokenType is then TOKEN_END. An
// unterminated quote runs to the end of the text and takes the comma with it. With ' ' as the
// separator, any run of blanks or tabs separates values.
TEST(VxTokenizer, SeparatedValues) {
    VxTokenizer tok(u("\"a\" b , c"));
    EXPECT_EQ(str(tok.nextSeparatedValue(',')), "a b");
    EXPECT_EQ(tok.getTokenType(), VxTokenizer::TOKEN_STRING);
    EXPECT_EQ(str(tok.nextSeparatedValue(',')), "c");
    EXPECT_EQ(str(tok.nextSeparatedValue(',')), "");
    EXPECT_EQ(tok.getTokenType(), VxTokenizer::TOKEN_END);

    VxTokenizer t2(u("'Times New Roman',  serif ,'unterminated, x"));
    EXPECT_EQ(str(t2.nextSeparatedValue(',')), "Times New Roman");
    EXPECT_EQ(str(t2.nextSeparatedValue(',')), "serif");
    EXPECT_EQ(str(t2.nextSeparatedValue(',')), "unterminated, x");

    VxTokenizer t3(u("a  b\tc"));
    EXPECT_EQ(str(t3.nextSeparatedValue(' ')), "a");
    EXPECT_EQ(str(t3.nextSeparatedValue(' ')), "b");
    EXPECT_EQ(str(t3.nextSeparatedValue(' ')), "c");
}

// In "a , b c", after reading a, scanSeparator finds the comma but leaves the offset at 1.
// skipSeparator then moves past the comma and the blank to 4. After b, no comma follows, so
// skipSeparator returns false but still skips the blank, to offset 6.
TEST(VxTokenizer, Separators) {
    VxTokenizer tok(u("a , b c"));
    tok.nextToken();
    EXPECT_TRUE(tok.scanSeparator(','));
    EXPECT_EQ(tok.getOffset(), 1);
    EXPECT_TRUE(tok.skipSeparator(','));
    EXPECT_EQ(tok.getOffset(), 4);
    tok.nextToken();
    EXPECT_FALSE(tok.skipSeparator(','));
    EXPECT_EQ(tok.getOffset(), 6);
    tok.pushBack();
    EXPECT_FALSE(tok.skipSeparator('c'));
}

// Removing the source text after copy construction and assignment does not affect the copies. Each
// copy resumes at offset 5, after alpha, and scans with its own pointer. A bogus string reads at
// once as the end.
TEST(VxTokenizer, CopyScansItsOwnText) {
    UnicodeString text = u("alpha beta gamma delta epsilon zeta eta theta");
    VxTokenizer a(text);
    a.nextToken();
    VxTokenizer b(a);
    VxTokenizer c(u("x"));
    c = a;
    text.remove();
    EXPECT_EQ(b.getOffset(), 5);
    EXPECT_EQ(b.nextToken(), VxTokenizer::TOKEN_NAME);
    EXPECT_EQ(str(b.getTokenText()), "beta");
    EXPECT_EQ(c.nextToken(), VxTokenizer::TOKEN_NAME);
    EXPECT_EQ(str(c.getTokenText()), "beta");
    EXPECT_NE(b.getPtr(), a.getPtr());

    UnicodeString bogus;
    bogus.setToBogus();
    VxTokenizer d(bogus);
    EXPECT_EQ(d.nextToken(), VxTokenizer::TOKEN_END);
}

// parse returns a single value only when the trimmed text is exactly one token. Empty text,
// several tokens, an exponent, an unterminated quote, a stray bracket or a function all come back
// as the raw text with type 4 and unit 0.
TEST(VxParser, Parse) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"red", "3/23:red"},
        {"  12pt ", "2/9:12pt"},
        {"-12.5mm", "2/7:-12.5mm"},
        {"'quoted text'", "4/21:quoted text"},
        {"#fff", "1/24:#FFFFFF"},
        {"red blue", "4/0:red blue"},
        {"", "4/0:"},
        {"5foo", "4/0:5foo"},
        {"1e3", "4/0:1e3"},
        {"'unterminated", "4/0:'unterminated"},
        {"(", "4/0:("},
        {"url(x)", "4/0:url(x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(VxParser::parse(u(c.text))), c.expected);
    }
    EXPECT_EQ(describe(VxParser::parse(u("-vn-foo"), VxTokenizer::TOKENIZER_CSS)), "3/23:-vn-foo");
    // parseNonNumeric accepts only names and quoted strings. A number or a colour comes back as
    // raw text.
    EXPECT_EQ(describe(VxParser::parseNonNumeric(u("bold"))), "3/23:bold");
    EXPECT_EQ(describe(VxParser::parseNonNumeric(u("\"a b\""))), "4/21:a b");
    EXPECT_EQ(describe(VxParser::parseNonNumeric(u("12pt"))), "4/0:12pt");
    EXPECT_EQ(describe(VxParser::parseNonNumeric(u("#fff"))), "4/0:#fff");
}
