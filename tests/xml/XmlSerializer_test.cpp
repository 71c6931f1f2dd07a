// The serializer: escaping per option set, output forms, declarations, namespace declarations
// and the errors of calls out of order.
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlSerializer.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <vorncommon/common/VxError.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;

// Fixture: each test starts with a serializer writing UTF-8 into the in-memory stream out, and
// tests that need another encoding or a fresh state call open again.
class SerializerTest : public ::testing::Test {
protected:
    // Builds a new serializer, stores it in ser and points it at out with the given encoding name;
    // out is not cleared, so tests that compare whole output call out.str("") before reopening.
    void open(const char16_t* encoding = u"UTF-8") {
        ser = new XmlSerializerImpl();
        ser->setOutput(&out, UnicodeString(encoding));
    }
    void SetUp() override { open(); }
    // Returns everything in out, including output from earlier serializers in the same test unless
    // out was cleared.
    std::string written() const { return out.str(); }
    // Runs a call and returns the error code it raised (0 when none).
    template <class F> static unsigned short codeOf(F f) {
        // Only VxError is caught; any other exception escapes the lambda and fails the test.
        try {
            f();
        } catch (const VxError& e) {
            return e.getErrorCode();
        }
        return 0;
    }

    // Members are destroyed in reverse order, so ser goes before out, the stream it points at.
    std::ostringstream out;
    VxPtr<XmlSerializerImpl> ser;
    // Namespace, prefix and local names shared by the tests; an empty VxName() is passed below
    // wherever no namespace or no prefix is meant.
    const VxName nsA{UnicodeString(u"urn:a")};
    const VxName nsB{UnicodeString(u"urn:b")};
    const VxName p{UnicodeString(u"p")};
    const VxName e{UnicodeString(u"e")};
    const VxName f{UnicodeString(u"f")};
    const VxName at{UnicodeString(u"at")};
};

// The factory result is checked by type ID and type name before it is cast to the implementation;
// a serializer that has never had setOutput called reports STATE_NO_OUTPUT.
TEST_F(SerializerTest, IdentityAndFactory) {
    VxPtr<VxXmlSerializer> s = VxXmlUtil::createXmlSerializer();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTypeID(), 0x5695E1FBu);
    EXPECT_TRUE(s->isA(0xB2E73DE2u));
    EXPECT_EQ(utf8(s->getTypeName()), "XmlSerializerImpl");
    EXPECT_EQ(static_cast<XmlSerializerImpl*>(s.get())->getState(),
              XmlSerializerImpl::STATE_NO_OUTPUT);
}

// Each row gives one input under one option set: the same characters come out raw, as entity
// references or as numeric references depending on the set, and control characters are either
// dropped or written as references, while DEL is kept.
TEST_F(SerializerTest, EscapingTablePerOptionSet) {
    struct Case {
        const char16_t* text;
        unsigned options;
        const char* expected;
    } cases[] = {
        {u"a<b&c>d", 0x01, "a&lt;b&amp;c&gt;d"},
        {u"a<b&c>d", 0x00, "a<b&c>d"},
        {u"\"'\n\t\r", 0x01, "\"'\n\t&#13;"}, // a raw CR would be read back as LF
        {u"\"'\n\t\r", 0x13, "&quot;'&#10;&#9;&#13;"},
        {u"\"'&", 0x03, "&quot;'&amp;"},
        {u"'", 0x05, "&#39;"},
        {u"\x01\x1f\x7f\t", 0x09, "&#1;&#31;&#127;&#9;"},
        {u"x\x01y\x7f", 0x01, "xy\x7f"}, // controls dropped, DEL kept
        {u"x\x01\ty", 0x00, "x\ty"},
        {u"x\x01\n", 0x13, "x&#10;"},
        {u"]]>", 0x00, "]]>"},
    };
    // The option value is streamed with each failure so the failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(ser->encodeText(UnicodeString(c.text), c.options), c.expected)
            << "options " << c.options;
}

// Attribute values escape the double quote and the newline but keep the apostrophe, and text
// escapes <, & and >. Comments, CDATA sections and processing instructions are copied as given,
// entityRef wraps its name in & and ;, and ignorable whitespace is copied unchanged.
TEST_F(SerializerTest, TextAttributeAndCommentEscaping) {
    ser->startTag(VxName(), e);
    ser->attribute(VxName(), at, UnicodeString(u"q\"a'l\nx"));
    ser->text(UnicodeString(u"a<b&c>d"));
    ser->comment(UnicodeString(u"a<b&c>d"));
    ser->cdsect(UnicodeString(u"<&>"));
    ser->processingInstruction(UnicodeString(u"pi a<b"));
    ser->entityRef(UnicodeString(u"nbsp"));
    ser->ignorableWhitespace(UnicodeString(u"\n "));
    ser->endTag(VxName(), e);
    EXPECT_EQ(written(), "<e at=\"q&quot;a'l&#10;x\">a&lt;b&amp;c&gt;d<!--a<b&c>d-->"
                         "<![CDATA[<&>]]><?pi a<b?>&nbsp;\n </e>");
}

// text(buf, start, length) takes length code units from start: start 1 and length 3 over "xx<yy"
// give "x<y", written as x&lt;y. A negative start and a null buffer each raise a different code.
TEST_F(SerializerTest, TextFromBufferRange) {
    const UChar buf[] = u"xx<yy";
    ser->text(buf, 1, 3);
    EXPECT_EQ(written(), "x&lt;y");
    EXPECT_EQ(codeOf([&] { ser->text(buf, -1, 2); }), 0x0804);
    EXPECT_EQ(codeOf([&] { ser->text(nullptr, 0, 2); }), 0x0803);
}

// The same five characters are converted under each encoding name: é, a hiragana, an emoji outside
// the BMP and two symbols. The ISO-8859-1 row comes out as UTF-8 bytes, and the ASCII aliases turn
// every non-ASCII code point into one decimal reference. The emoji becomes &#128512;, not two
// surrogate references, and the Shift_JIS aliases encode only the characters their table holds.
TEST_F(SerializerTest, OutputForms) {
    const UnicodeString sample(u"\u00e9\u3042\U0001F600\u2016\u2225");
    struct Case {
        const char16_t* encoding;
        const char* expected;
    } cases[] = {
        {u"UTF-8", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\xE2\x80\x96\xE2\x88\xA5"},
        {u"ISO-8859-1", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\xE2\x80\x96\xE2\x88\xA5"},
        {u"US-ASCII", "&#233;&#12354;&#128512;&#8214;&#8741;"},
        {u"iso646-us", "&#233;&#12354;&#128512;&#8214;&#8741;"},
        {u"ANSI_X3.4-1968", "&#233;&#12354;&#128512;&#8214;&#8741;"},
        // cp932: hiragana and the parallel sign convert both ways; the rest become references.
        {u"Shift_JIS", "&#233;\x82\xA0&#128512;&#8214;\x81\x61"},
        {u"SHIFT-JIS", "&#233;\x82\xA0&#128512;&#8214;\x81\x61"},
        {u"windows31j", "&#233;\x82\xA0&#128512;&#8214;\x81\x61"},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh serializer; only encodeText's returned string is compared, so out
        // is not cleared between rows.
        open(c.encoding);
        EXPECT_EQ(ser->encodeText(sample, 0x01), c.expected) << utf8(UnicodeString(c.encoding));
    }
}

// An unpaired high or low surrogate becomes U+FFFD, which is the bytes EF BF BD in UTF-8 and the
// reference &#65533; under US-ASCII.
TEST_F(SerializerTest, LoneSurrogatesBecomeReplacementCharacter) {
    const UnicodeString lone = UnicodeString(u"a") + UChar(0xD800) + u"b" + UChar(0xDC00);
    EXPECT_EQ(ser->encodeText(lone, 1), "a\xEF\xBF\xBD"
                                        "b\xEF\xBF\xBD");
    open(u"US-ASCII");
    EXPECT_EQ(ser->encodeText(lone, 1), "a&#65533;b&#65533;");
}

// An encoding passed to startDocument takes precedence over the one given to setOutput, as the
// ISO-8859-1 row shows. Names are trimmed and mapped to one upper-case form, so " utf-8 " becomes
// UTF-8 and all three Shift_JIS aliases become SHIFT_JIS. ASCII, ISO-8859-1 and an empty name give
// no encoding attribute, and standalone is written only when it is non-empty.
TEST_F(SerializerTest, DeclarationPerEncoding) {
    struct Case {
        const char16_t* setOutputEncoding;
        const char16_t* startEncoding;
        const char16_t* standalone;
        const char* expected;
    } cases[] = {
        {u"UTF-8", u"", u"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {u"", u" utf-8 ", u"yes", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
        {u"US-ASCII", u"", u"", "<?xml version=\"1.0\"?>"},
        {u"UTF-8", u"ISO-8859-1", u"", "<?xml version=\"1.0\"?>"},
        {u"", u"Shift_JIS", u"", "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?>"},
        {u"", u"SHIFT-JIS", u"", "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?>"},
        {u"", u"Windows31J", u"no",
         "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\" standalone=\"no\"?>"},
        {u"", u"", u"", "<?xml version=\"1.0\"?>"},
    };
    for (const Case& c : cases) {
        out.str("");
        open(c.setOutputEncoding);
        // An empty generator suppresses the comment startDocument otherwise writes, so each
        // expected string ends at the declaration.
        ser->setGenerator(UnicodeString());
        ser->startDocument(UnicodeString(c.startEncoding), UnicodeString(c.standalone));
        EXPECT_EQ(written(), c.expected);
        EXPECT_EQ(ser->getState(), XmlSerializerImpl::STATE_DECLARATION);
    }
    // ISO-8859-1 is not declared and its text is written as UTF-8.
    out.str("");
    open(u"ISO-8859-1");
    ser->setGenerator(UnicodeString());
    ser->startDocument(UnicodeString(), UnicodeString());
    ser->text(UnicodeString(u"\u00e9"));
    EXPECT_EQ(written(), "<?xml version=\"1.0\"?>\xC3\xA9");
    EXPECT_TRUE(ser->getEncoding().isEmpty());
}

// Without setGenerator, startDocument follows the declaration with a comment naming the library,
// and only the frame and that name are checked. A caller's generator text is placed between "<!--
// " and " -->".
TEST_F(SerializerTest, GeneratorComment) {
    ser->startDocument(UnicodeString(), UnicodeString());
    const std::string s = written();
    // rfind from position 0 can only match at the start, so this checks the output's prefix.
    EXPECT_EQ(s.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- ", 0), 0u) << s;
    EXPECT_NE(s.find("VornCommon"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 4), " -->");
    out.str("");
    open();
    ser->setGenerator(UnicodeString(u"made by hand"));
    ser->startDocument(UnicodeString(), UnicodeString());
    EXPECT_EQ(written(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- made by hand -->");
}

// An element closed with nothing inside is written as <f/>, while one that received text keeps a
// separate end tag. getDepth counts the open elements and getName returns the innermost one.
TEST_F(SerializerTest, DocumentWithDoctypeAndEmptyElements) {
    ser->setGenerator(UnicodeString());
    ser->startDocument(UnicodeString(), UnicodeString());
    ser->docdecl(UnicodeString(u"html"));
    ser->startTag(VxName(), e);
    ser->startTag(VxName(), f);
    EXPECT_EQ(ser->getDepth(), 2);
    EXPECT_EQ(ser->getName(), f);
    ser->endTag(VxName(), f);
    ser->startTag(VxName(), f);
    ser->text(UnicodeString(u"t"));
    ser->startTag(VxName(), f);
    ser->endDocument(); // closes the open elements innermost first
    EXPECT_EQ(written(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE html><e><f/><f>t<f/></f></e>");
    EXPECT_EQ(ser->getState(), XmlSerializerImpl::STATE_DOCUMENT_ENDED);
    EXPECT_EQ(ser->getDepth(), 0);
}

// Whether or not the doctype text begins with a space, a single space separates it from DOCTYPE
// here, as this test and the "html" case above show.
TEST_F(SerializerTest, DocdeclKeepsLeadingWhitespace) {
    ser->setGenerator(UnicodeString());
    ser->startDocument(UnicodeString(), UnicodeString());
    ser->docdecl(UnicodeString(u" x SYSTEM \"x.dtd\""));
    EXPECT_EQ(written(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE x SYSTEM \"x.dtd\">");
}

// A binding is declared on the first element that needs it and is reused by descendants, with the
// xmlns attribute written after the element's own attributes. The two-argument startTag reuses any
// binding in scope, and an element in no namespace under a default binding gets xmlns="" to cancel
// it.
TEST_F(SerializerTest, NamespaceDeclarationsOncePerScope) {
    ser->startTag(nsA, p, e);
    ser->attribute(VxName(), at, UnicodeString(u"1"));
    ser->startTag(nsA, p, f);        // already bound: no second declaration
    ser->startTag(nsB, VxName(), f); // default namespace
    ser->startTag(nsB, e);           // the default binding serves the prefix-less form
    ser->startTag(VxName(), e);      // leaving the default namespace
    ser->endTag(VxName(), e);
    ser->endTag(nsB, e);
    ser->endTag(nsB, f);
    ser->endTag(nsA, f);
    ser->endTag(nsA, e);
    EXPECT_EQ(written(),
              "<p:e at=\"1\" xmlns:p=\"urn:a\"><p:f><f xmlns=\"urn:b\"><e><e xmlns=\"\"/>"
              "</e></f></p:f></p:e>");
}

// With nothing bound to nsA, startTag invents a prefix; the test requires only that it starts with
// a lowercase letter and that the attribute in nsA reuses it under a single declaration.
TEST_F(SerializerTest, GeneratedPrefixesAreValidNames) {
    ser->startTag(nsA, e);
    const VxName prefix = ser->getPrefix(nsA, false);
    const std::string ps = utf8(prefix.toString());
    ASSERT_FALSE(ps.empty());
    EXPECT_TRUE(ps[0] >= 'a' && ps[0] <= 'z') << ps;
    ser->attribute(nsA, at, UnicodeString(u"v"));
    ser->endTag(nsA, e);
    EXPECT_EQ(written(), "<" + ps + ":e " + ps + ":at=\"v\" xmlns:" + ps + "=\"urn:a\"/>");
}

// Unprefixed attributes belong to no namespace, so an attribute in nsA is written with a prefix
// even while nsA is the element's default namespace.
TEST_F(SerializerTest, AttributesNeverTakeTheDefaultNamespace) {
    ser->startTag(nsA, VxName(), e);
    ser->attribute(nsA, at, UnicodeString(u"1"));
    ser->endTag(nsA, e);
    const std::string s = written();
    EXPECT_EQ(s.find(" at="), std::string::npos) << s;
    EXPECT_NE(s.find(":at=\"1\""), std::string::npos) << s;
    EXPECT_NE(s.find(" xmlns=\"urn:a\""), std::string::npos) << s;
}

// Attributes in the xmlns namespace, or named xmlns with no namespace, are written as namespace
// declarations. The one for p matches the binding startTag already made and appears only once, and
// declared values are escaped like other attribute values.
TEST_F(SerializerTest, NamespaceAttributesBecomeDeclarations) {
    const VxName xmlns(UnicodeString(u"xmlns"));
    const VxName xmlnsNs(UnicodeString(u"http://www.w3.org/2000/xmlns/"));
    ser->startTag(nsA, p, e);
    ser->attribute(xmlnsNs, xmlns, p, UnicodeString(u"urn:a"));
    ser->attribute(VxName(), VxName(), xmlns, UnicodeString(u"urn:\"d\""));
    ser->attribute(xmlnsNs, xmlns, VxName(UnicodeString(u"q")), UnicodeString(u"urn:q"));
    ser->endTag(nsA, e);
    EXPECT_EQ(written(), "<p:e xmlns:p=\"urn:a\" xmlns=\"urn:&quot;d&quot;\" xmlns:q=\"urn:q\"/>");
}

// setPrefix before any element only records the binding (depth stays 0), and the first startTag
// declares it. getPrefix(ns, true) creates a binding when none exists, and called inside content,
// that binding is declared on the next element. The empty namespace always yields an empty prefix.
TEST_F(SerializerTest, SetPrefixAndGetPrefixDeclareOnNextElement) {
    ser->setPrefix(p, nsA);
    EXPECT_EQ(ser->getState(), XmlSerializerImpl::STATE_PREFIX_PENDING);
    EXPECT_EQ(ser->getDepth(), 0);
    ser->startTag(VxName(), e);
    EXPECT_EQ(ser->getPrefix(nsA, false), p);
    ser->text(UnicodeString(u"x"));
    const VxName gen = ser->getPrefix(nsB, true); // inside content: for the next element
    ser->startTag(nsB, f);
    ser->endTag(nsB, f);
    ser->endTag(VxName(), e);
    const std::string g = utf8(gen.toString());
    EXPECT_EQ(written(), "<e xmlns:p=\"urn:a\">x<" + g + ":f xmlns:" + g + "=\"urn:b\"/></e>");
    EXPECT_TRUE(ser->getPrefix(VxName(), true).isEmpty());
}

// The xml prefix is bound to the XML namespace without any declaration, so xml:lang is written
// without xmlns:xml.
TEST_F(SerializerTest, XmlPrefixIsNeverDeclared) {
    const VxName xmlNs(UnicodeString(u"http://www.w3.org/XML/1998/namespace"));
    ser->startTag(VxName(), e);
    ser->attribute(xmlNs, VxName(UnicodeString(u"lang")), UnicodeString(u"ja"));
    ser->endTag(VxName(), e);
    EXPECT_EQ(written(), "<e xml:lang=\"ja\"/>");
}

// What is written declares only what the bindings hold: a declaration of the xmlns prefix, of
// the xmlns namespace, or of xml (or the XML namespace) otherwise than to each other is never
// written, and a reserved prefix asked for another namespace gives way to a prefix of its own.
TEST_F(SerializerTest, ReservedNamespaceDeclarationsAreNeverWritten) {
    const VxName xmlns(UnicodeString(u"xmlns"));
    const VxName xml(UnicodeString(u"xml"));
    const VxName xmlnsNs(UnicodeString(u"http://www.w3.org/2000/xmlns/"));
    const VxName xmlNs(UnicodeString(u"http://www.w3.org/XML/1998/namespace"));
    const VxName y(UnicodeString(u"urn:y"));
    // Each of these attributes would declare a reserved prefix or namespace against the rules in
    // the comment above; the checks below require that none of them reaches the output.
    ser->startTag(VxName(), e);
    ser->attribute(xmlnsNs, xmlns, xmlns, UnicodeString(u"urn:y")); // xmlns:xmlns
    ser->attribute(VxName(), xmlns, xml, UnicodeString(u"urn:bad"));
    ser->attribute(xmlnsNs, xmlns, p, UnicodeString(u"http://www.w3.org/2000/xmlns/"));
    ser->attribute(xmlnsNs, xmlns, p, UnicodeString(u"http://www.w3.org/XML/1998/namespace"));
    ser->attribute(VxName(), VxName(), xmlns,
                   UnicodeString(u"http://www.w3.org/XML/1998/namespace"));
    ser->attribute(xmlnsNs, xmlns, xml, UnicodeString(u"http://www.w3.org/XML/1998/namespace"));
    // xml is asked for urn:y, so f and the attribute in urn:y must be written under some other
    // prefix.
    ser->setPrefix(xml, y);
    ser->startTag(y, xml, f);                          // xml:f in urn:y
    ser->attribute(y, xml, at, UnicodeString(u"2"));   // xml:at in urn:y
    // p is asked for the XML namespace, and the output is expected to use xml:at instead.
    ser->attribute(xmlNs, p, at, UnicodeString(u"3")); // p:at in the XML namespace
    ser->endTag(y, f);
    ser->endTag(VxName(), e);
    const std::string s = written();
    EXPECT_EQ(s.find("xmlns:xmlns"), std::string::npos) << s;
    EXPECT_EQ(s.find("xmlns:xml="), std::string::npos) << s;
    EXPECT_EQ(s.find("=\"http://www.w3.org/2000/xmlns/\""), std::string::npos) << s;
    EXPECT_EQ(s.find("=\"http://www.w3.org/XML/1998/namespace\""), std::string::npos) << s;
    EXPECT_EQ(s.find("<xml:"), std::string::npos) << s;
    EXPECT_EQ(s.find(" xmlns=\"urn:y\""), std::string::npos) << s;
    // A bare "<e>" shows that none of the rejected declarations landed on e.
    EXPECT_EQ(s.substr(0, 3), "<e>") << s;
    EXPECT_NE(s.find(" xml:at=\"3\""), std::string::npos) << s;
    // The output reads back with every name in its namespace.
    std::istringstream in(s);
    VxPtr<VxXmlParser> x = VxXmlUtil::createXmlParser();
    x->setInput(in, UnicodeString(), UnicodeString());
    ASSERT_EQ(x->next(), VxXmlParser::START_TAG);
    ASSERT_EQ(x->next(), VxXmlParser::START_TAG);
    EXPECT_EQ(x->getNamespace(), y);
    EXPECT_EQ(x->getName(), f);
    // Exactly one attribute of f may resolve to urn:y, and at in the XML namespace must read back
    // as "3".
    int inY = 0;
    for (int i = 0; i < x->getAttributeCount(); ++i)
        if (x->getAttributeNamespace(i) == y) ++inY;
    EXPECT_EQ(inY, 1) << s;
    EXPECT_EQ(utf8(x->getAttributeValue(xmlNs, at)), "3");
    // Reads to the end so the parser goes through the rest of the output as well.
    while (x->next() != VxXmlParser::END_DOCUMENT) {
    }
}

// Each call made out of order raises its own code: endTag with nothing open, a second
// startDocument, attribute after the declaration or after text, docdecl inside an element, and an
// end tag that does not match. The mismatch message names both tags.
TEST_F(SerializerTest, CallOrderErrors) {
    EXPECT_EQ(codeOf([&] { ser->endTag(VxName(), e); }), 0x080E);
    ser->startDocument(UnicodeString(), UnicodeString());
    EXPECT_EQ(codeOf([&] { ser->startDocument(UnicodeString(), UnicodeString()); }), 0x080C);
    EXPECT_EQ(codeOf([&] { ser->attribute(VxName(), at, UnicodeString()); }), 0x080D);
    ser->startTag(VxName(), e);
    EXPECT_EQ(codeOf([&] { ser->docdecl(UnicodeString(u"e")); }), 0x0810);
    ser->text(UnicodeString(u"t"));
    EXPECT_EQ(codeOf([&] { ser->attribute(VxName(), at, UnicodeString()); }), 0x080D);
    try {
        ser->endTag(nsA, f);
        FAIL() << "no error";
    } catch (const VxError& err) {
        EXPECT_EQ(err.getErrorCode(), 0x080F);
        EXPECT_EQ(utf8(err.getRawMessage()),
                  "SYSTEM ERROR: End tag 'f' does not match the start tag 'e'.");
        EXPECT_EQ(utf8(err.getSource()), "VornCommon::XmlSerializerImpl::endTagt");
    }
    ser->endTag(VxName(), e);
    // The last eight bytes show that the rejected calls wrote nothing inside e and that e still
    // closes normally.
    EXPECT_EQ(written().substr(written().size() - 8), "<e>t</e>");
}

// Without an output stream, a write and startDocument each raise their own code, and setOutput
// with a null stream leaves the state at STATE_NO_OUTPUT. A stream already in a bad state makes
// the first write fail with an output error, and a path inside a missing directory fails when
// opened.
TEST_F(SerializerTest, OutputErrors) {
    VxPtr<XmlSerializerImpl> s(new XmlSerializerImpl());
    EXPECT_EQ(codeOf([&] { s->text(UnicodeString(u"x")); }), 0x1005);
    EXPECT_EQ(codeOf([&] { s->startDocument(UnicodeString(), UnicodeString()); }), 0x080C);
    s->setOutput(static_cast<std::ostream*>(nullptr), UnicodeString());
    EXPECT_EQ(s->getState(), XmlSerializerImpl::STATE_NO_OUTPUT);
    EXPECT_EQ(codeOf([&] { s->flush(); }), 0x1005);
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    s->setOutput(&bad, UnicodeString());
    try {
        s->text(UnicodeString(u"x"));
        FAIL() << "no error";
    } catch (const VxError& err) {
        EXPECT_EQ(err.getErrorCode(), 0x1007);
        EXPECT_EQ(utf8(err.getRawMessage()), "Output stream error.");
    }
    EXPECT_EQ(
        codeOf([&] { s->setOutput(UnicodeString(u"/nonexistent-dir/x.xml"), UnicodeString()); }),
        0x1003);
}

// Given a path, the serializer opens the file itself and endDocument closes it, after which writes
// fail as they do with no output. us-ascii leaves the encoding out of the declaration and turns é
// into &#233;. The inner block releases the serializer before the file is read back.
TEST_F(SerializerTest, OwnedFileOutput) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/vx_serializer_test.xml";
    {
        VxPtr<XmlSerializerImpl> s(new XmlSerializerImpl());
        s->setOutput(UnicodeString::fromUTF8(path), UnicodeString(u"us-ascii"));
        s->setGenerator(UnicodeString());
        s->startDocument(UnicodeString(), UnicodeString());
        s->startTag(VxName(), e);
        s->text(UnicodeString(u"\u00e9"));
        s->endDocument();
        EXPECT_EQ(codeOf([&] { s->text(UnicodeString(u"x")); }),
                  0x1005); // closed with the document
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "<?xml version=\"1.0\"?><e>&#233;</e>");
    std::remove(path.c_str());
}

// A second setOutput drops the open elements and the bindings, so depth returns to 0 and p has to
// be declared again in the new stream.
TEST_F(SerializerTest, SetOutputAgainResetsContext) {
    ser->startTag(nsA, p, e);
    std::ostringstream second;
    ser->setOutput(&second, UnicodeString());
    EXPECT_EQ(ser->getDepth(), 0);
    EXPECT_EQ(ser->getState(), XmlSerializerImpl::STATE_OUTPUT_SET);
    ser->startTag(nsA, p, e);
    ser->endTag(nsA, e);
    EXPECT_EQ(second.str(), "<p:e xmlns:p=\"urn:a\"/>");
    // ser still points at second, which is destroyed when the test body ends, so the serializer is
    // released first.
    ser.reset(); // before `second` goes
}

} // namespace
