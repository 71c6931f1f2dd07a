#include <vorncommon/common/VxError.h>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace VornCommon;

namespace {

void expectSameError(const VxError& a, const VxError& b) {
    EXPECT_EQ(a.getErrorCode(), b.getErrorCode());
    EXPECT_EQ(a.getRawMessage(), b.getRawMessage());
    EXPECT_EQ(a.getSource(), b.getSource());
    EXPECT_EQ(a.getLineNumber(), b.getLineNumber());
    EXPECT_EQ(a.getColumnNumber(), b.getColumnNumber());
    EXPECT_EQ(a.getUri(), b.getUri());
}

TEST(VxError, DefaultAndSpecialConstructors) {
    VxError none;
    EXPECT_EQ(none.getErrorCode(), 0);
    EXPECT_TRUE(none.getRawMessage().isEmpty());
    EXPECT_EQ(none.getLineNumber(), -1);
    EXPECT_EQ(none.getColumnNumber(), -1);
    EXPECT_EQ(none.getMessage(), UnicodeString());

    std::bad_alloc oom;
    VxError a(oom, u"VornCommon::Here");
    EXPECT_EQ(a.getErrorCode(), 0x0801);
    EXPECT_EQ(a.getRawMessage(), UnicodeString(u"Out of memory."));
    EXPECT_EQ(a.getSource(), UnicodeString(u"VornCommon::Here"));
    EXPECT_EQ(a.getLineNumber(), -1);
    EXPECT_TRUE(a.getUri().isEmpty());

    std::runtime_error re("bad thing");
    VxError b(re, u"S");
    EXPECT_EQ(b.getErrorCode(), 0x0802);
    EXPECT_EQ(b.getRawMessage(), UnicodeString(u"C++ exception: bad thing"));
    EXPECT_EQ(b.getColumnNumber(), -1);
}

TEST(VxError, PositionDescriptionPieces) {
    struct Case {
        int line, col;
        const char16_t* uri;
        const char16_t* expected;
    } cases[] = {
        {3, 7, u"file:/a.xml", u"Line 3, Col 7, file:/a.xml"},
        {-1, 7, u"u", u"Col 7, u"},
        {3, -1, u"u", u"Line 3, u"},
        {-1, -1, u"file:/a.xml", u"file:/a.xml"},
        {-1, -1, u"", u""},
        {0, 0, u"", u"Line 0, Col 0, "},
        {-2, 12345678, u"", u"Line -2, Col 12345678, "},
    };
    for (const Case& c : cases) {
        VxError e(0x1802, u"msg", u"src", c.line, c.col, c.uri);
        EXPECT_EQ(e.getPositionDescription(), UnicodeString(c.expected)) << c.line << "," << c.col;
        UnicodeString full(u"msg");
        if (*c.expected) full += UnicodeString(u"\n") + c.expected;
        EXPECT_EQ(e.getMessage(), full);
    }
}

TEST(VxError, SetMessageUndoesGetMessage) {
    const char16_t* raws[] = {u"", u"plain", u"two\nlines", u"ends with newline\n"};
    for (const char16_t* raw : raws) {
        for (int line : {-1, 4}) {
            VxError e(0x1801, raw, u"", line, 9, u"doc.xml");
            e.setMessage(e.getMessage());
            EXPECT_EQ(e.getRawMessage(), UnicodeString(raw));
        }
    }
    // Without any position there is nothing to cut.
    VxError bare(0x1801, u"x", u"", -1, -1, u"");
    bare.setMessage(u"text\n");
    EXPECT_EQ(bare.getRawMessage(), UnicodeString(u"text\n"));
    // A different tail is kept.
    VxError e(0x1801, u"x", u"", 1, 2, u"a");
    e.setMessage(u"text\nLine 1, Col 3, a");
    EXPECT_EQ(e.getRawMessage(), UnicodeString(u"text\nLine 1, Col 3, a"));
    // The description alone without its line feed is kept too.
    e.setMessage(u"Line 1, Col 2, a");
    EXPECT_EQ(e.getRawMessage(), UnicodeString(u"Line 1, Col 2, a"));
}

TEST(VxError, AppendMessage) {
    VxError e;
    e.appendMessage(u"");
    EXPECT_TRUE(e.getRawMessage().isEmpty());
    e.appendMessage(u"first");
    EXPECT_EQ(e.getRawMessage(), UnicodeString(u"first"));
    e.appendMessage(u"");
    EXPECT_EQ(e.getRawMessage(), UnicodeString(u"first"));
    e.appendMessage(u"second");
    EXPECT_EQ(e.getRawMessage(), UnicodeString(u"first\nsecond"));
}

TEST(VxError, ThrowFatalErrorSkipsNoErrorAndWarnings) {
    for (unsigned short code : {0x0000, 0x1E06, 0x0400, 0x1E1D}) {
        VxError e(code, u"w", u"s", 1, 1, u"u");
        EXPECT_NO_THROW(e.throwFatalError()) << std::hex << code;
    }
    VxError e(0x1802, u"Fatal", u"VornCommon::XmlParserImpl", 12, 34, u"file:/x.xml");
    try {
        e.throwFatalError();
        FAIL() << "no exception";
    } catch (const VxError& thrown) {
        expectSameError(thrown, e);
    }
}

TEST(VxError, CategoryAndCopies) {
    VxError w(0x1E06, u"", u"", -1, -1, u"");
    EXPECT_EQ(w.getErrorCategory(), VX_ERROR_CATEGORY_XML);
    EXPECT_EQ(VxError(0x0803, u"", u"", -1, -1, u"").getErrorCategory(), VX_ERROR_CATEGORY_SYSTEM);
    EXPECT_EQ(VxError(0x100E, u"", u"", -1, -1, u"").getErrorCategory(), VX_ERROR_CATEGORY_IO);
    EXPECT_EQ(VxError().getErrorCategory(), VX_ERROR_CATEGORY_NONE);
    EXPECT_EQ(VxError(0xFFFF, u"", u"", -1, -1, u"").getErrorCategory(), 0xF800);

    VxError a(0x1803, u"m", u"s", 5, 6, u"u");
    VxError b(a);
    expectSameError(a, b);
    VxError c;
    c = a;
    expectSameError(a, c);
    c.setErrorCode(0x1804);
    c.setSource(u"t");
    c.setUri(u"v");
    c.setLineNumber(8);
    c.setColumnNumber(9);
    c.setRawMessage(u"n");
    EXPECT_EQ(c.getMessage(), UnicodeString(u"n\nLine 8, Col 9, v"));
    EXPECT_EQ(a.getErrorCode(), 0x1803);
}

TEST(VxMessage, FormatsFourArguments) {
    EXPECT_EQ(VxMessage(u"{0} and {1}, then {3} before {2}", u"a", u"b", u"c", u"d").toString(),
              UnicodeString(u"a and b, then d before c"));
    VxMessage plain(u"no arguments");
    const UnicodeString& s = plain;
    EXPECT_EQ(s, UnicodeString(u"no arguments"));
    // Apostrophes quote in MessageFormat syntax.
    EXPECT_EQ(VxMessage(u"it''s {0}", u"x").toString(), UnicodeString(u"it's x"));
    VxMessage m(u"{0}{0}", u"ab");
    VxMessage copy = m;
    EXPECT_EQ(copy.toString(), UnicodeString(u"abab"));
    // A malformed pattern must not crash; whatever ICU produced is kept.
    VxMessage bad(u"{0", u"x");
    (void)bad.toString().length();
}

} // namespace
