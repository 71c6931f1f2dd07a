// Saving trees: round trips, typed attribute values, streaming output, stylesheet probing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxValueArray.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;
using vxtest::utf8;

namespace {

VxPtr<VxDocument> newDoc() {
    return VxPtr<VxDocument>(new VxDocument());
}

// The markup after the XML declaration and the generator comment.
std::string body(const UnicodeString& xml) {
    std::string s = utf8(xml);
    size_t p = s.find("-->");
    return p == std::string::npos ? s : s.substr(p + 3);
}

const char16_t* kDoc = u"<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" xml:lang=\"de\">"
                       u"<fo:block a=\"1 &amp; &lt;2&gt;\" b='\"q\"'>Gr\u00F6\u00DFe &amp; "
                       u"\u65E5\u672C<fo:inline/>tail</fo:block><?target data?></fo:root>";

// Loads a document, saves it, reloads the saved text and saves again; the two outputs must match
// byte for byte, so a single pass already reaches a stable form.
TEST(VxDocumentSave, RoundTripIsStable) {
    auto doc = newDoc();
    // The processing instruction in kDoc is discarded here, as the check below on the first output
    // shows.
    doc->loadXml(kDoc);
    UnicodeString first = doc->saveXml();
    // Index 0 means the declaration opens the output, with nothing written before it.
    EXPECT_EQ(0, first.indexOf(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    auto again = newDoc();
    again->loadXml(first);
    EXPECT_EQ(utf8(first), utf8(again->saveXml()));
    // Processing instructions are dropped on load; one added to the tree is written.
    EXPECT_EQ(-1, first.indexOf(u"<?target"));
    // Unlike the one in the loaded markup, a processing instruction added through the API is kept
    // in the tree and is written at the end of the root's children.
    doc->getDocumentElement()->appendChild(doc->createProcessingInstruction(u"pi x=1"));
    first = doc->saveXml();
    // body() drops the declaration and generator comment, so the searches below look only at the
    // markup.
    std::string b = body(first);
    // Non-ASCII text is written as raw UTF-8 bytes, not as character references; only the
    // ampersand is escaped.
    EXPECT_NE(std::string::npos, b.find("Gr\xC3\xB6\xC3\x9F"
                                        "e &amp; \xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_NE(std::string::npos, b.find("<fo:inline/>"));
    EXPECT_NE(std::string::npos, b.find("<?pi x=1?>"));
    // The prefix declaration stays on the root where it was loaded, with double quotes around its
    // value.
    EXPECT_NE(std::string::npos, b.find("xmlns:fo=\"http://www.w3.org/1999/XSL/Format\""));
}

// saveXml with a node writes only that node's markup, with no declaration or generator comment; a
// text node on its own gives just its text.
TEST(VxDocumentSave, SubtreeHasNoDeclaration) {
    auto doc = newDoc();
    doc->loadXml(u"<r><a k=\"v\">t</a></r>");
    VxNode* a = doc->getDocumentElement()->getFirstChild();
    EXPECT_EQ(UnicodeString(u"<a k=\"v\">t</a>"), doc->saveXml(a));
    EXPECT_EQ(UnicodeString(u"t"), doc->saveXml(a->getFirstChild()));
}

// Covers the save overloads: stream plus encoding plus processing instruction, stream with comment
// and doctype, file path, and a file that cannot be created.
TEST(VxDocumentSave, StreamAndFileFormsWithEncoding) {
    auto doc = newDoc();
    doc->loadXml(u"<r>\u00E9</r>");
    std::ostringstream out;
    // US-ASCII cannot hold the accented letter, so it comes out as a decimal character reference.
    // The last argument is written as a processing instruction.
    doc->save(out, nullptr, u"US-ASCII", u"xml-stylesheet href=\"s.xsl\"");
    EXPECT_NE(std::string::npos, out.str().find("<?xml-stylesheet href=\"s.xsl\"?>"));
    EXPECT_NE(std::string::npos, out.str().find("<r>&#233;</r>"));

    std::ostringstream out2;
    // This overload takes a comment and a doctype body before the stream; the checks below require
    // comment, then doctype, then root element.
    doc->save(u"a comment", u"r SYSTEM \"r.dtd\"", out2, nullptr, u"UTF-8");
    std::string s = out2.str();
    size_t c = s.find("<!--a comment-->"), d = s.find("<!DOCTYPE r SYSTEM \"r.dtd\">");
    ASSERT_NE(std::string::npos, c);
    ASSERT_NE(std::string::npos, d);
    EXPECT_LT(c, d);
    EXPECT_LT(d, s.find("<r>"));

    // TempDir() supplies the trailing separator, so the path is built by plain concatenation.
    std::string path = ::testing::TempDir() + "vxdocsave.xml";
    doc->save(UnicodeString::fromUTF8(path), nullptr);
    auto back = newDoc();
    // Reading the file back proves the UTF-8 default: the letter returns as the same single
    // character.
    back->load(UnicodeString::fromUTF8(path));
    EXPECT_EQ(UnicodeString(u"\u00E9"), back->getDocumentElement()->getInnerText());
    std::remove(path.c_str());

    // A path inside a missing directory cannot be opened, and save reports this as a VxError
    // instead of failing silently.
    EXPECT_THROW(doc->save(u"/nonexistent/dir/out.xml", nullptr), VxError);
}

// Attributes set from typed values are serialized from their value type, not from a stored string.
TEST(VxDocumentSave, TypedAttributeValues) {
    auto doc = newDoc();
    doc->loadXml(u"<r/>");
    VxElement* r = doc->getDocumentElement();
    VxValue compound;
    // A real number with a point unit is written as its number plus unit, so 6.0f and VX_UNIT_PT
    // give "6pt".
    compound.setNamedItem(VxName(u"minimum"), VxValue(6.0f, VX_UNIT_PT));
    compound.setNamedItem(VxName(u"maximum"), VxValue(u"12pt"));
    // The compound value expands into one attribute per named component, named
    // attribute.component, e.g. space-before.minimum and space-before.maximum.
    r->setAttribute(VxName(u"space-before"), compound);
    // Outside an SVG root a colour is written as uppercase hexadecimal, so 0xFF0000 gives
    // "#FF0000".
    r->setAttribute(VxName(u"color"), VxValue(VxColor(0xFF0000u)));
    VxValue array;
    array.addItem(VxValue(1));
    array.addItem(VxValue(2));
    r->setAttribute(VxName(u"list"), array);
    r->setAttribute(VxName(u"none"), VxValue());
    r->setAttribute(VxName(u"n"), VxValue(3));
    std::string s = utf8(doc->saveXml(r));
    EXPECT_NE(std::string::npos, s.find(" space-before.minimum=\"6pt\"")) << s;
    EXPECT_NE(std::string::npos, s.find(" space-before.maximum=\"12pt\"")) << s;
    EXPECT_NE(std::string::npos, s.find(" color=\"#FF0000\"")) << s;
    EXPECT_NE(std::string::npos, s.find(" n=\"3\"")) << s;
    // The array value and the null value produce no attribute at all, so neither name appears
    // anywhere in the output.
    EXPECT_EQ(std::string::npos, s.find("list")) << s;
    EXPECT_EQ(std::string::npos, s.find("none")) << s;

    // A component without name keeps the attribute's own name.
    VxValue unnamed(VxValue(2.0f, VX_UNIT_PT));
    // makeCompound turns the single value into a compound whose only component has no name.
    unnamed.makeCompound();
    r->setAttribute(VxName(u"width"), unnamed);
    EXPECT_NE(std::string::npos, utf8(doc->saveXml(r)).find(" width=\"2pt\""));
}

// Under an SVG root a colour with a keyword is written as that keyword (red); one without a
// keyword stays hexadecimal (#123456).
TEST(VxDocumentSave, ColourUsesSvgFormUnderSvgRoot) {
    auto doc = newDoc();
    doc->loadXml(u"<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>");
    auto* rect = vx_cast<VxElement>(doc->getDocumentElement()->getFirstChild());
    rect->setAttribute(VxName(u"fill"), VxValue(VxColor(0xFF0000u)));
    rect->setAttribute(VxName(u"stroke"), VxValue(VxColor(0x123456u)));
    std::string s = utf8(doc->saveXml(rect));
    EXPECT_NE(std::string::npos, s.find(" fill=\"red\"")) << s;
    EXPECT_NE(std::string::npos, s.find(" stroke=\"#123456\"")) << s;
}

// Streamed saving must match saveXml: saveDocumentElement writes the declaration and root start
// tag, each saveChildElement writes one child, and closeDocumentElement writes the end tag, in
// exactly that order.
TEST(VxDocumentSave, StreamingOutput) {
    auto doc = newDoc();
    doc->loadXml(u"<r xmlns:p=\"urn:p\" a=\"1\"><p:x>1</p:x><y/></r>");
    VxElement* r = doc->getDocumentElement();
    std::ostringstream out;
    doc->saveDocumentElement(out);
    for (VxNode* k = r->getFirstChild(); k; k = k->getNextSibling()) doc->saveChildElement(k);
    doc->closeDocumentElement();
    // Both sides go through body() so the generator comment, which may differ between the two
    // outputs, is left out of the comparison.
    EXPECT_EQ(body(doc->saveXml()), body(UnicodeString::fromUTF8(out.str())));

    // An empty document writes just the declaration.
    auto empty = newDoc();
    std::ostringstream out2;
    // With no document element, the start and close calls still succeed and write only the
    // declaration.
    empty->saveDocumentElement(out2);
    empty->closeDocumentElement();
    EXPECT_EQ(0u, out2.str().find("<?xml"));
    EXPECT_EQ(std::string::npos, out2.str().find("<r"));
}

// An element that stands for a run of text.
class TextElement : public ElementNS {
public:
    // A name of _text with no namespace or prefix; the saver uses isText and getText, so the
    // appended child never reaches the output.
    TextElement(VxDocument* d) : ElementNS(d, VxName(), VxName(), VxName(VxN::_text)) {}
    bool isText() const override { return true; }
    // The "<" here must come out escaped, proving the saver escapes the returned text as character
    // data.
    UnicodeString getText() const override { return u"a<b"; }
};

// A text node that reports itself as a comment, a node kind the serializer refuses to write.
class CommentLike : public VxTextNode {
public:
    using VxTextNode::VxTextNode;
    // Only the reported type changes; the data is still a plain text node's.
    VxNodeType getNodeType() const override { return COMMENT_NODE; }
};

// A text element is written as its escaped getText result instead of its children; an unsupported
// kind fails the whole save with a coded error.
TEST(VxDocumentSave, TextElementsAndUnsupportedKinds) {
    auto doc = newDoc();
    doc->loadXml(u"<r/>");
    VxElement* r = doc->getDocumentElement();
    VxPtr<VxNode> te(new TextElement(doc.get()));
    te->appendChild(doc->createTextNode(u"hidden"));
    r->appendChild(te);
    // "hidden" is absent, so the children of a text element are never walked.
    EXPECT_EQ(UnicodeString(u"<r>a&lt;b</r>"), doc->saveXml(r));

    // The comment-like node is appended after the text element, so the error is raised partway
    // through the walk.
    r->appendChild(VxPtr<VxNode>(new CommentLike(doc.get(), u"c")));
    try {
        doc->saveXml(r);
        FAIL() << "no error";
    } catch (const VxError& e) {
        // The code and source are fixed values the test pins, so callers can tell this failure
        // apart from others.
        EXPECT_EQ(2066, e.getErrorCode());
        EXPECT_EQ(UnicodeString(u"VornCommon::VxDocument::doSave"), e.getSource());
    }
    // The serializer is usable again afterwards.
    r->removeChild(r->getLastChild());
    EXPECT_EQ(UnicodeString(u"<r>a&lt;b</r>"), doc->saveXml(r));
}

// A serializer subclass: saving then goes through the serializer's interface node by node.
class InterfaceSerializer : public XmlSerializerImpl {};

// An element whose names come from overrides, not from its fields.
class RenamedElement : public ElementNS {
public:
    // The stored local name differs from the overridden one; the check below that "stored" is
    // absent proves the saver calls the getters.
    RenamedElement(VxDocument* d) : ElementNS(d, VxName(), VxName(), VxName(u"stored")) {}
    VxName getLocalName() const override { return VxName(u"renamed"); }
    VxName getPrefix() const override { return VxName(u"p"); }
    VxName getNamespaceUri() const override { return VxName(u"urn:p"); }
};

// One document holding every serialization case at once: default and prefixed namespaces, xmlns=''
// undeclaring the default, a prefix rebound to another URI, escaped quotes, tab, LF and CR
// references in an attribute, a CR reference in text, and a character outside the basic plane.
const char16_t* kMixed =
    u"<r xmlns='urn:d' xmlns:p='urn:p' p:a='1' b='x&amp;y&lt;&quot;'>"
    u"<p:e q='t&#9;n&#10;c&#13;' xml:lang='de'>t&#13;ext \u00E9\U0001F600 &amp; &lt;"
    u"<f xmlns='' g='2' p:h='3'/><p:g xmlns:p='urn:other' p:i='4'/></p:e>"
    u"<t>a\tb\nc</t><u xmlns:q='urn:q' q:v='5'><q:w/></u>text at the end</r>";

// Builds the mixed tree: loaded markup plus nodes of other classes and typed values.
VxPtr<VxDocument> mixedDocument() {
    // Only the loaded part comes from markup; the nodes appended below are built through the API
    // or are test subclasses, so both node origins are saved together.
    auto doc = newDoc();
    doc->loadXml(kMixed);
    VxElement* r = doc->getDocumentElement();
    r->appendChild(doc->createProcessingInstruction(u"pi data"));
    VxPtr<VxNode> te(new TextElement(doc.get()));
    te->appendChild(doc->createTextNode(u"hidden"));
    r->appendChild(te);
    VxPtr<VxNode> renamed(new RenamedElement(doc.get()));
    renamed->appendChild(doc->createTextNode(u"inside"));
    r->appendChild(renamed);
    // createElement gives a plain element whose p prefix has no namespace bound to it; it also
    // carries an integer and a colour attribute.
    VxPtr<VxElement> plain = doc->createElement(VxName(u"p:plain"));
    plain->setAttribute(VxName(u"n"), VxValue(3));
    plain->setAttribute(VxName(u"color"), VxValue(VxColor(0x00FF00u)));
    r->appendChild(plain);
    // An ElementNS in the root's default namespace with an empty prefix, so it must be written
    // unprefixed with no new declaration.
    VxPtr<VxElement> empty = doc->createElementNS(VxName(u"urn:d"), VxName(), VxName(u"empty"));
    r->appendChild(empty);
    return doc;
}

// The direct walk of the library's own nodes writes what the walk through the interfaces
// writes: namespaces, prefixes, declarations, escaping, text elements, processing
// instructions, subclassed nodes, subtrees and streamed output.
TEST(VxDocumentSave, DirectWalkMatchesInterfaceWalk) {
    // The same tree is saved twice, once with each serializer, and every output must match.
    auto doc = mixedDocument();
    VxElement* r = doc->getDocumentElement();
    // Sets the serializer, then collects the whole document, each child of the root on its own,
    // the streamed output and a US-ASCII save. Each entry is compared position by position between
    // the two runs.
    auto saveAll = [&](VxXmlSerializer* s) {
        doc->setSerializer(s);
        std::vector<std::string> out;
        out.push_back(utf8(doc->saveXml()));
        for (VxNode* k = r->getFirstChild(); k; k = k->getNextSibling())
            out.push_back(utf8(doc->saveXml(k)));
        std::ostringstream streamed;
        doc->saveDocumentElement(streamed);
        for (VxNode* k = r->getFirstChild(); k; k = k->getNextSibling()) doc->saveChildElement(k);
        doc->closeDocumentElement();
        out.push_back(streamed.str());
        std::ostringstream ascii;
        doc->save(ascii, nullptr, u"US-ASCII");
        out.push_back(ascii.str());
        return out;
    };
    // The base serializer takes the direct walk; the empty subclass makes saving go through the
    // interface, as the note above it says.
    VxPtr<VxXmlSerializer> own(new XmlSerializerImpl()), sub(new InterfaceSerializer());
    const std::vector<std::string> direct = saveAll(own.get());
    const std::vector<std::string> viaInterface = saveAll(sub.get());
    EXPECT_EQ(direct, viaInterface);
    const std::string& all = direct[0];
    // Whitespace references in the attribute stay as references so a reparse keeps them. The
    // unprefixed child gets xmlns="" after its own attributes. Text elements, renamed elements and
    // typed values appear as in the tests above.
    for (const char* part :
         {"<p:e q=\"t&#9;n&#10;c&#13;\" xml:lang=\"de\">t&#13;ext ",
          "<f g=\"2\" p:h=\"3\" xmlns=\"\"/>", "<?pi data?>", "a&lt;b",
          "<p:renamed>inside</p:renamed>", " n=\"3\"", "<empty/>", "text at the end"})
        EXPECT_NE(std::string::npos, all.find(part)) << part << "\n" << all;
    EXPECT_EQ(std::string::npos, all.find("hidden"));
    EXPECT_EQ(std::string::npos, all.find("stored"));
}

// A document read in pull mode is saved as the same document read at once: the walk loads what
// it reaches, as navigation does.
TEST(VxDocumentSave, PulledDocumentSavesAsLoadedOne) {
    auto full = newDoc();
    full->loadXml(kMixed);
    std::string xml = utf8(UnicodeString(kMixed));
    std::istringstream in(xml);
    auto pulled = newDoc();
    // Pull mode has to be set before load; after load only part of the tree may be read, and
    // saving must read the rest.
    pulled->setPullMode(true);
    pulled->load(in);
    EXPECT_EQ(utf8(full->saveXml()), utf8(pulled->saveXml()));
    // Streaming: the start tag alone, then the children as they load.
    std::istringstream in2(xml);
    auto pulled2 = newDoc();
    pulled2->setPullMode(true);
    pulled2->load(in2);
    std::ostringstream out;
    pulled2->saveDocumentElement(out);
    VxElement* r = pulled2->getDocumentElement();
    // Each getNextSibling call may pull more input, so the loop runs until the stream is used up,
    // not over a count taken in advance.
    for (VxNode* k = r->getFirstChild(); k; k = k->getNextSibling()) pulled2->saveChildElement(k);
    pulled2->closeDocumentElement();
    EXPECT_EQ(body(full->saveXml()), body(UnicodeString::fromUTF8(out.str())));
}

// getXSLStylesheetNamespace reads only up to the root element, stores its local name in the out
// parameter and returns a namespace. That is the XSLT namespace when the root is in it or carries
// xsl:version, else the root's own namespace, and empty when there is no element.
TEST(VxDocumentSave, StylesheetNamespace) {
    struct Case {
        const char* xml;
        const char* ns;
        const char* root;
    } cases[] = {
        {"<xsl:stylesheet xmlns:xsl='http://www.w3.org/1999/XSL/Transform' version='1.0'/>",
         "http://www.w3.org/1999/XSL/Transform", "stylesheet"},
        {"<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' "
         "xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xsl:version='1.0'/>",
         "http://www.w3.org/1999/XSL/Transform", "root"},
        {"<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' version='1.0'/>",
         "http://www.w3.org/1999/XSL/Format", "root"},
        {"<html xmlns='http://www.w3.org/1999/xhtml'/>", "http://www.w3.org/1999/xhtml", "html"},
        {"<plain/>", "", "plain"},
        {"<?xml version='1.0'?><!-- nothing -->", "", ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.xml);
        // Starting from a non-empty name shows the out parameter is overwritten, even when no root
        // element is found.
        VxName root(u"junk");
        VxName ns = VxXmlUtil::getXSLStylesheetNamespace(root, in);
        EXPECT_EQ(c.ns, utf8(ns.toString())) << c.xml;
        EXPECT_EQ(c.root, utf8(root.toString())) << c.xml;
    }
    // The file-path overload is checked with the case whose root is not in the XSLT namespace but
    // carries xsl:version.
    std::string path = ::testing::TempDir() + "vxsimplified.xml";
    {
        // The inner scope closes the stream so the content is flushed before the file is read.
        std::ofstream f(path);
        f << cases[1].xml;
    }
    VxName root;
    EXPECT_EQ(VxName(VxN::http___www_w3_org_1999_XSL_Transform),
              VxXmlUtil::getXSLStylesheetNamespace(root, UnicodeString::fromUTF8(path)));
    EXPECT_EQ(VxName(VxN::root), root);
    std::remove(path.c_str());
}

// Runs the command-line tool: full and pull loading of the sample must print the same document,
// and that output must survive one reload and save here.
TEST(VxDocumentSave, VxtoolLoadRoundTrip) {
    // Skips instead of failing when the tool is not part of the build.
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string sample = std::string(VX_SOURCE_DIR) + "/tools/samples/sample-fo.xml";
    auto full = vxtest::runVxtool("load '" + sample + "'", false);
    ASSERT_EQ(0, full.status);
    auto pulled = vxtest::runVxtool("load --pull '" + sample + "'", false);
    ASSERT_EQ(0, pulled.status);
    EXPECT_EQ(full.output, pulled.output);
    EXPECT_NE(std::string::npos, full.output.find("Vorn Common sample"));
    auto doc = newDoc();
    doc->loadXml(UnicodeString::fromUTF8(full.output));
    EXPECT_EQ(body(UnicodeString::fromUTF8(full.output)), body(doc->saveXml()));
    // A missing input gives exit status 1 and a message holding the pinned code; a load with no
    // file argument gives status 2.
    auto bad = vxtest::runVxtool("load /nonexistent/x.xml");
    EXPECT_EQ(1, bad.status);
    EXPECT_NE(std::string::npos, bad.output.find("0x1003"));
    EXPECT_EQ(2, vxtest::runVxtool("load").status);
}

} // namespace

// Saving is linear in nesting depth and in namespace declarations: no look-up walks the open
// elements or an element's declarations (quadratically these sizes did not finish in minutes).
TEST(VxDocumentSave, DeepNestingAndManyDeclarationsSaveInLinearTime) {
    // 200000 levels of nesting; with 7 characters per level for "<e>" plus "</e>", reserving 8 per
    // level holds the whole string without reallocating.
    const int kDepth = 200000;
    std::string xml;
    xml.reserve(kDepth * 8);
    xml += "<r xmlns='urn:d'>";
    for (int i = 0; i < kDepth; ++i) xml += "<e>";
    for (int i = 0; i < kDepth; ++i) xml += "</e>";
    xml += "</r>";
    auto doc = newDoc();
    doc->loadXml(UnicodeString::fromUTF8(xml));
    std::ostringstream out;
    doc->save(out, nullptr, u"UTF-8");
    std::string saved = out.str();
    // The default namespace is declared once on the root; the following check finds no "xmlns"
    // anywhere after the first <e>, so nested elements inherit it without redeclaring.
    EXPECT_NE(saved.find("<r xmlns=\"urn:d\"><e><e>"), std::string::npos);
    EXPECT_EQ(saved.find("xmlns", saved.find("<e>")), std::string::npos);
    // The innermost element has no content, so it is written in the self-closing form.
    EXPECT_NE(saved.find("<e/></e></e>"), std::string::npos);

    // 40000 prefix declarations on one element, each paired with an attribute in that prefix.
    const int kBindings = 40000;
    std::string wide = "<r";
    for (int i = 0; i < kBindings; ++i) {
        const std::string n = std::to_string(i);
        wide += " xmlns:p" + n + "='urn:" + n + "' p" + n + ":a='" + n + "'";
    }
    // The child uses the first and the last prefix, so both ends of the declaration set have to be
    // found.
    wide += "><p0:c p39999:b='x'/></r>";
    auto w = newDoc();
    w->loadXml(UnicodeString::fromUTF8(wide));
    std::ostringstream wout;
    w->save(wout, nullptr, u"UTF-8");
    const std::string ws = wout.str();
    EXPECT_NE(ws.find(" xmlns:p39999=\"urn:39999\""), std::string::npos);
    EXPECT_NE(ws.find("<p0:c p39999:b=\"x\"/>"), std::string::npos) << ws.substr(ws.size() - 200);
    // Read back, the tree is the same.
    auto back = newDoc();
    back->loadXml(UnicodeString::fromUTF8(ws));
    // Declarations are attributes too: 40000 declarations plus 40000 prefixed attributes give
    // 80000.
    EXPECT_EQ(back->getDocumentElement()->getAttributes()->getLength(), 2 * kBindings);
}

// A carriage return in text survives saving and reading back (raw, it would come back as LF);
// a name the output encoding cannot carry raises an error naming it instead of writing a
// character reference where no reference may stand.
TEST(VxDocumentSave, CarriageReturnsAndUnencodableNames) {
    auto doc = newDoc();
    // The text holds CR, CR and then CR LF; the attribute holds one CR.
    doc->loadXml(u"<r a='x&#13;y'>a&#13;b&#13;&#10;c</r>");
    const UnicodeString saved = doc->saveXml();
    // Each CR is written as &#13; while LF stays raw, so after reading back the text is
    // "a\rb\r\nc" and not the LF-only form.
    EXPECT_NE(utf8(saved).find(">a&#13;b&#13;\nc</r>"), std::string::npos) << utf8(saved);
    auto back = newDoc();
    back->loadXml(saved);
    EXPECT_EQ(utf8(back->getDocumentElement()->getFirstChild()->getText()), "a\rb\r\nc");
    EXPECT_EQ(utf8(back->getDocumentElement()->getAttribute(VxName(u"a")).toString()), "x\ry");

    // Each encoding gets a name it cannot encode: non-ASCII element and attribute names for
    // US-ASCII, and a non-ASCII attribute name for Shift_JIS.
    for (const char16_t* encoding : {u"US-ASCII", u"Shift_JIS"}) {
        SCOPED_TRACE(utf8(encoding));
        auto named = newDoc();
        // The first letter of the encoding name picks the markup, 'U' meaning the US-ASCII case.
        named->loadXml(encoding[0] == u'U' ? u"<r><\u00E9 a='\u00E9'/></r>"
                                           : u"<r><x \u0E01='1'/></r>");
        std::ostringstream out;
        try {
            named->save(out, nullptr, encoding);
            ADD_FAILURE() << "saved: " << out.str();
        } catch (const VxError& e) {
            // The save throws and does not finish; the code is pinned and the message contains the
            // UTF-8 form of the name it could not write.
            EXPECT_EQ(e.getErrorCode(), 0x1008);
            EXPECT_NE(utf8(e.getMessage()).find(encoding[0] == u'U' ? "\xC3\xA9" : "\xE0\xB8\x81"),
                      std::string::npos);
        }
        // No character reference may appear in what was written before the error.
        EXPECT_EQ(out.str().find("&#"), std::string::npos) << out.str();
    }
}

// vxtool load writes its output beside the target and renames it over the target only when
// the whole document was written: a load failing half way leaves no partial file, and an
// older file stays as it was.
TEST(VxDocumentSave, VxtoolLoadLeavesNoPartialOutput) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    // Uses TMPDIR when set and /tmp otherwise; the directory is removed and created again so
    // earlier runs leave nothing behind.
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp ? tmp : "/tmp") + "/vx_load_output_test";
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string bad = dir + "/bad.xml", out = dir + "/out.xml";
    // The <b> element is never closed, so a pull-mode load fails after part of the document has
    // been read.
    std::ofstream(bad) << "<r><a>text</a><b></r>";
    for (bool existing : {false, true}) {
        if (existing) std::ofstream(out) << "older";
        auto run = vxtest::runVxtool("load --pull '" + bad + "' -o '" + out + "'");
        EXPECT_EQ(run.status, 1) << run.output;
        std::ifstream left(out);
        // The output exists afterwards only if it existed before, and then the following check
        // requires its old content unchanged.
        EXPECT_EQ(left.is_open(), existing);
        if (existing) {
            std::string content((std::istreambuf_iterator<char>(left)),
                                std::istreambuf_iterator<char>());
            EXPECT_EQ(content, "older");
        }
    }
    const std::string good = dir + "/good.xml";
    std::ofstream(good) << "<r>ok</r>";
    EXPECT_EQ(vxtest::runVxtool("load '" + good + "' -o '" + out + "'").status, 0);
    std::ifstream written(out);
    std::string content((std::istreambuf_iterator<char>(written)),
                        std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("<r>ok</r>"), std::string::npos);
    // The written file must carry the default creation mode: 0666 with the process umask cleared,
    // e.g. umask 022 gives 0644.
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and the old value is put back right
    // away.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // Only the three files: no temporary one left behind.
    FILE* ls = popen(("ls -A '" + dir + "' | wc -l").c_str(), "r");
    int files = 0;
    ASSERT_EQ(std::fscanf(ls, "%d", &files), 1);
    pclose(ls);
    EXPECT_EQ(files, 3);
    cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
