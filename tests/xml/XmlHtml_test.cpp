// Reading HTML: the tags it leaves out, the closing relations, stray end tags, void elements,
// names without case, and the encoding and language a document's <meta> declares.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "XmlTestUtil.h"
#include "support/VxHttpTestServer.h"

using namespace VornCommon;
using xmltest::dump;

namespace {

struct Collected {
    std::vector<unsigned> codes;
};

void collect(const VxError& e, void* user) {
    static_cast<Collected*>(user)->codes.push_back(e.getErrorCode());
}

VxPtr<VxXmlParser> htmlParser(const std::string& doc, std::istringstream& in,
                              Collected* warnings = nullptr) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setParserType(VxName(u"html"), VxName(u"html"));
    if (warnings) p->setCallbackError(&collect, warnings);
    in.str(doc);
    p->setInput(in, UnicodeString(), UnicodeString());
    return p;
}

// Events with the XHTML namespace left out, for readable expectations.
std::string events(const std::string& doc, Collected* warnings = nullptr) {
    std::istringstream in;
    VxPtr<VxXmlParser> p = htmlParser(doc, in, warnings);
    std::string out = dump(*p, false);
    for (size_t at; (at = out.find("{http://www.w3.org/1999/xhtml}")) != std::string::npos;)
        out.erase(at, 30);
    return out;
}

} // namespace

TEST(XmlHtml, SuppliedTagsAndClosingRelations) {
    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        // html, head and body as HTML leaves them out; the head ends at the first body element.
        {"<title>t</title><p>x", "S html|S head|S title|T t|E title|E head|S body|S p|T x|E p|E "
                                 "body|E html|"},
        {"<HTML><Head><META name=a content=b><BODY>x</BODY></HTML>",
         "S html|S head|S meta name=a content=b /|E meta|E head|S body|T x|E body|E html|"},
        {"<html>text</html>", "S html|S body|T text|E body|E html|"},
        // Blanks alone supply nothing.
        {"<html> <body></body></html>", "S html|T  |S body|E body|E html|"},
        // Closed by a start tag.
        {"<body><p>a<p>b<div>c</div>", "S html|S body|S p|T a|E p|S p|T b|E p|S div|T c|E div|E "
                                       "body|E html|"},
        {"<body><ul><li>a<li>b</ul>", "S html|S body|S ul|S li|T a|E li|S li|T b|E li|E ul|E "
                                      "body|E html|"},
        {"<body><table><tr><td>a<th>b<tr><td>c</table>",
         "S html|S body|S table|S tr|S td|T a|E td|S th|T b|E th|E tr|S tr|S td|T c|E td|E tr|E "
         "table|E body|E html|"},
        {"<body><dl><dt>a<dd>b<dt>c</dl>",
         "S html|S body|S dl|S dt|T a|E dt|S dd|T b|E dd|S dt|T c|E dt|E dl|E body|E html|"},
        {"<body><select><option>a<option>b</select>",
         "S html|S body|S select|S option|T a|E option|S option|T b|E option|E select|E body|E "
         "html|"},
        // Closed by a container's end tag, silently.
        {"<body><div><p>a</div>", "S html|S body|S div|S p|T a|E p|E div|E body|E html|"},
        // Void elements are whole in their start tag.
        {"<body>a<br>b<img src=x.png>c<hr></body>",
         "S html|S body|T a|S br /|E br|T b|S img src=x.png /|E img|T c|S hr /|E hr|E body|E "
         "html|"},
        // An attribute without a value takes its name; names are compared without case.
        {"<body><INPUT TYPE=checkbox Checked><TD NoWrap>x</td>",
         "S html|S body|S input type=checkbox checked=checked /|E input|S td nowrap=nowrap|T x|E "
         "td|E body|E html|"},
        // A prefixed name is not the HTML element of the same local name.
        {"<html xmlns:o=urn:o><p>a<o:p>b</o:p>c</p>",
         "S html xmlns:o=urn:o|S body|S p|T a|S o:p{urn:o}|T b|E o:p|T c|E p|E body|E html|"},
        // The end of the input closes what is open.
        {"<body><div><span>x", "S html|S body|S div|S span|T x|E span|E div|E body|E html|"},
    };
    for (const auto& c : cases) {
        Collected w;
        EXPECT_EQ(events(c.doc, &w), c.events) << c.doc;
        EXPECT_TRUE(w.codes.empty()) << c.doc;
    }
}

TEST(XmlHtml, EndTagsThatDoNotMatch) {
    const struct {
        const char* doc;
        const char* events;
        std::vector<unsigned> warnings;
    } cases[] = {
        // The inner element is closed with a warning, then the end tag closes its own.
        {"<body><b><i>x</b>y", "S html|S body|S b|S i|T x|E i|E b|T y|E body|E html|", {0x1E06}},
        // A stray end tag stands for an empty element.
        {"<body>a</span>b", "S html|S body|T a|S span /|E span|T b|E body|E html|", {0x1E06}},
        // An end tag whose start tag would close the current element closes it silently.
        {"<body><p>a</h1>", "S html|S body|S p|T a|E p|S h1 /|E h1|E body|E html|", {0x1E06}},
        // Cells, rows and sections end with their table.
        {"<body><table><tbody><tr><td>a</table>b",
         "S html|S body|S table|S tbody|S tr|S td|T a|E td|E tr|E tbody|E table|T b|E body|E "
         "html|",
         {}},
        // After the root has ended, an end tag is dropped.
        {"<html><body></body></html></p>", "S html|S body|E body|E html|", {0x1E06}},
    };
    for (const auto& c : cases) {
        Collected w;
        EXPECT_EQ(events(c.doc, &w), c.events) << c.doc;
        EXPECT_EQ(w.codes, c.warnings) << c.doc;
    }
    // Without a callback the warning is thrown in its error form.
    try {
        events("<body><b><i>x</b>");
        ADD_FAILURE() << "no error";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1806);
    }
    // XML keeps its rules: the same markup is an error there, and nothing is supplied.
    VxPtr<VxXmlParser> x = VxXmlUtil::createXmlParser();
    std::istringstream in("<body><p>a</body>");
    x->setInput(in, UnicodeString(), UnicodeString());
    EXPECT_THROW(dump(*x, false), VxError);
}

// Each stray end tag is matched against the open elements without walking them: deep nesting
// and many stray end tags stay linear.
TEST(XmlHtml, DeepNestingWithStrayEndTags) {
    const int depth = 20000;
    std::string doc = "<body>";
    for (int i = 0; i < depth; ++i) doc += "<div>";
    for (int i = 0; i < depth; ++i) doc += "</x>";
    doc += "</body>";
    Collected w;
    std::istringstream in;
    VxPtr<VxXmlParser> p = htmlParser(doc, in, &w);
    int starts = 0;
    for (VxXmlParser::EventType t; (t = p->next()) != VxXmlParser::END_DOCUMENT;)
        if (t == VxXmlParser::START_TAG) ++starts;
    EXPECT_EQ(starts, 2 + 2 * depth); // html, body, the divs and one empty x per stray end tag
    // One warning per stray end tag, and one per div that </body> closes.
    EXPECT_EQ(w.codes.size(), static_cast<size_t>(2 * depth));
}

TEST(XmlHtml, DoctypeWithoutBlanksAndTextBeforeTheRoot) {
    EXPECT_EQ(events("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\""
                     "\"http://www.w3.org/TR/html4/strict.dtd\"><p>&eacute;"),
              "S html|S body|S p|T \xC3\xA9|E p|E body|E html|");
    // A document type named html decides HTML even without an extension or parser type.
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    std::istringstream in("<!DOCTYPE html>\nHello <b>you</b>");
    p->setInput(in, UnicodeString(), UnicodeString());
    std::string out = dump(*p, false);
    EXPECT_EQ(out.substr(0, 59), "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.o");
    EXPECT_TRUE(p->isHTMLSyntax());
    // An upper-case root is the html element, not content of a supplied one.
    std::istringstream upper("<!DOCTYPE html>\n<HTML><BODY>x</BODY></HTML>");
    p->setInput(upper, UnicodeString(), UnicodeString());
    out = dump(*p, false);
    for (size_t at; (at = out.find("{http://www.w3.org/1999/xhtml}")) != std::string::npos;)
        out.erase(at, 30);
    EXPECT_EQ(out, "S html|S body|T x|E body|E html|");
}

TEST(XmlHtml, MetaDeclaresEncodingAndLanguage) {
    const std::string latin = "caf\xE9";
    const struct {
        std::string doc;
        const char16_t* defaultCharset;
        const char* text; // the body's text, UTF-8
        const char* encoding;
    } cases[] = {
        // The declaration applies to the text before and after it.
        {"<html><head><title>" + latin + "</title><meta charset=ISO-8859-1></head><body>" + latin,
         nullptr, "caf\xC3\xA9", "ISO-8859-1"},
        {"<html><head><meta http-equiv=Content-Type content='text/html; charset=windows-1252'>"
         "</head><body>\x80" +
             latin,
         nullptr,
         "\xE2\x82\xAC"
         "caf\xC3\xA9",
         "windows-1252"},
        // The default charset applies when the document declares none; a declaration wins.
        {"<html><body>" + latin, u"ISO-8859-1", "caf\xC3\xA9", "ISO-8859-1"},
        {"<html><head><meta charset=utf-8></head><body>caf\xC3\xA9", u"ISO-8859-1", "caf\xC3\xA9",
         "UTF-8"},
        // A byte-order mark is not overruled.
        {"\xEF\xBB\xBF<html><head><meta charset=iso-8859-1></head><body>caf\xC3\xA9", nullptr,
         "caf\xC3\xA9", "UTF-8"},
    };
    for (const auto& c : cases) {
        VxPtr<VxDocument> doc(new VxDocument());
        VxXmlParser* p = doc->getParser();
        p->setParserType(VxName(u"html"), VxName(u"html"));
        if (c.defaultCharset) p->setHtmlDefaultCharset(UnicodeString(c.defaultCharset));
        std::istringstream in(c.doc);
        doc->load(in);
        const std::string all = vxtest::utf8(doc->getDocumentElement()->getInnerText());
        EXPECT_EQ(all.substr(all.size() - std::string(c.text).size()), c.text) << c.doc;
        EXPECT_EQ(vxtest::utf8(p->getInputEncoding()).substr(0, 12),
                  std::string(c.encoding).substr(0, 12))
            << c.doc;
    }
    std::istringstream in;
    VxPtr<VxXmlParser> p =
        htmlParser("<html><head><meta http-equiv=Content-Language content=de-CH></head>", in);
    dump(*p, false);
    EXPECT_EQ(vxtest::utf8(p->getLanguage()), "de-CH");
}

// Small pages with the hard cases of real ones (generated markup with every '>' on the next line,
// omitted tags and a Latin-1 meta declaration, misnested and stray tags): each loads, by its
// extension, into the well-formed XHTML document beside it.
TEST(XmlHtml, PagesLoadAsXhtml) {
    const struct {
        const char* name;
        size_t warnings;
    } pages[] = {{"docbook-style", 0}, {"omitted-tags", 0}, {"misnested", 4}};
    const std::string dir = std::string(VX_SOURCE_DIR) + "/tests/xml/data/html/";
    for (const auto& page : pages) {
        VxPtr<VxDocument> doc(new VxDocument());
        Collected w;
        doc->getParser()->setCallbackError(&collect, &w);
        doc->load(UnicodeString::fromUTF8(dir + page.name + ".html"));
        std::ostringstream out;
        doc->save(out, nullptr, UnicodeString());
        std::string xhtml = out.str();
        const size_t mark = xhtml.find("<!-- Generated by");
        if (mark != std::string::npos) xhtml.erase(mark, xhtml.find("-->", mark) + 3 - mark);
        EXPECT_EQ(xhtml, xmltest::readFile(dir + page.name + ".xhtml")) << page.name;
        EXPECT_EQ(w.codes.size(), page.warnings) << page.name;
    }
}

// An unquoted value is checked for characters XML cannot carry, as a quoted one is: what is
// loaded must be writable as XML again.
TEST(XmlHtml, UnquotedValuesHoldOnlyXmlCharacters) {
    Collected w;
    // An encoded surrogate decodes to no character.
    EXPECT_EQ(events("<body><p title=a\xED\xBF\xBD"
                     "b class='c\xED\xBF\xBD"
                     "d'>",
                     &w),
              "S html|S body|S p title=ab class=cd|E p|E body|E html|");
    EXPECT_EQ(w.codes, (std::vector<unsigned>{0x1834, 0x1834}));
}

// Names XML cannot write: an element with the xmlns prefix is an error in HTML too, and a
// namespace declaration without a value declares nothing.
TEST(XmlHtml, ReservedPrefixes) {
    Collected w;
    events("<html><xmlns:a>x</xmlns:a></html>", &w);
    EXPECT_EQ(w.codes, (std::vector<unsigned>{0x183A}));
    w.codes.clear();
    events("<p>a</xmlns:b>", &w);
    EXPECT_EQ(w.codes, (std::vector<unsigned>{0x1E06, 0x183A}));
    w.codes.clear();
    EXPECT_EQ(events("<html xmlns:p xmlns><p>x", &w), "S html|S body|S p|T x|E p|E body|E html|");
    EXPECT_TRUE(w.codes.empty());
}

// A charset in which ASCII bytes are not ASCII characters (UTF-7, the EBCDIC families) would turn
// text into markup: an HTML reader ignores it with a warning and reads the bytes as it would
// without it. XML that declares such an encoding itself is read in it.
TEST(XmlHtml, CharsetsThatReadAsciiAsOtherCharactersAreIgnored) {
    const std::string payload = "<p title=\"+ACI- onmouseover+AD0-+ACI-x\">+ADw-script+AD4-</p>";
    const struct {
        std::string head;
        const char16_t* defaultCharset;
    } cases[] = {
        {"<meta charset=\"utf-7\">", nullptr},
        {"<meta charset=UTF7>", nullptr},
        {"<meta http-equiv=Content-Type content='text/html; charset=UTF-7'>", nullptr},
        {"<meta charset=ibm037>", nullptr},
        {"<meta charset=cp1047>", nullptr},
        {"", u"UTF-7"},
    };
    for (const auto& c : cases) {
        Collected w;
        std::istringstream in;
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        p->setParserType(VxName(u"html"), VxName(u"html"));
        p->setCallbackError(&collect, &w);
        if (c.defaultCharset) p->setHtmlDefaultCharset(UnicodeString(c.defaultCharset));
        in.str("<html><head>" + c.head + "</head><body>" + payload);
        p->setInput(in, UnicodeString(), UnicodeString());
        std::string out = dump(*p, false);
        for (size_t at; (at = out.find("{http://www.w3.org/1999/xhtml}")) != std::string::npos;)
            out.erase(at, 30);
        EXPECT_NE(out.find("S p title=+ACI- onmouseover+AD0-+ACI-x|T +ADw-script+AD4-|E p|"),
                  std::string::npos)
            << c.head << " -> " << out;
        EXPECT_EQ(w.codes, std::vector<unsigned>{0x1E35}) << c.head;
        EXPECT_EQ(vxtest::utf8(p->getInputEncoding()).find("7"), std::string::npos) << c.head;
    }
    // A label that reads ASCII as itself still applies.
    Collected w;
    EXPECT_EQ(events("<meta charset=windows-1252><p>\x80", &w),
              "S html|S head|S meta charset=windows-1252 /|E meta|E head|S body|S p|T \xE2\x82\xAC|"
              "E p|E body|E html|");
    EXPECT_TRUE(w.codes.empty());
    // XML keeps the encoding its own declaration names.
    VxPtr<VxXmlParser> x = VxXmlUtil::createXmlParser();
    std::istringstream xin("<?xml version='1.0' encoding='UTF-7'?><a t='+ACI-'>+AOk-</a>");
    x->setInput(xin, UnicodeString(), UnicodeString());
    EXPECT_EQ(dump(*x, false), "S a t=\"|T \xC3\xA9|E a|");
}

// The same for the charset a server names for an HTML document; for XML it still applies.
TEST(XmlHtml, ServerCharsetThatReadsAsciiAsOtherCharactersIsIgnoredForHtml) {
    vxtest::HttpServer server([](vxtest::HttpServer&, int fd, const std::string& path) {
        const std::string type = path == "/page.html" ? "text/html" : "application/xml";
        vxtest::HttpServer::respond(fd, "200 OK", "Content-Type: " + type + "; charset=utf-7\r\n",
                                    path == "/page.html" ? "<p>+ADw-b+AD4-x</p>" : "<a>+AOk-</a>");
    });
    Collected w;
    VxPtr<VxDocument> doc(new VxDocument());
    VxXmlParser* p = doc->getParser();
    p->setParserType(VxName(u"html"), VxName(u"html"));
    p->setCallbackError(&collect, &w);
    doc->load(UnicodeString::fromUTF8(server.url("/page.html")));
    EXPECT_EQ(vxtest::utf8(doc->getDocumentElement()->getInnerText()), "+ADw-b+AD4-x");
    EXPECT_EQ(w.codes, std::vector<unsigned>{0x1E35});
    VxPtr<VxDocument> xml(new VxDocument());
    xml->load(UnicodeString::fromUTF8(server.url("/doc.xml")));
    EXPECT_EQ(vxtest::utf8(xml->getDocumentElement()->getInnerText()), "\xC3\xA9");
}

// noscript and template stay in the head; a repeated html, head or body start tag is merged into
// the element already open and never nests; end tags of html, head and body that match nothing
// open are dropped rather than made into empty elements.
TEST(XmlHtml, HeadContentAndRepeatedDocumentElements) {
    const struct {
        const char* doc;
        const char* events;
        std::vector<unsigned> warnings;
    } cases[] = {
        // The head of a generated documentation page.
        {"<html><head><title>t</title><noscript><link rel=a></noscript><link rel=b></head>"
         "<body><p>x</p></body></html>",
         "S html|S head|S title|T t|E title|S noscript|S link rel=a /|E link|E noscript|S link "
         "rel=b /|E link|E head|S body|S p|T x|E p|E body|E html|",
         {}},
        {"<head><template><b>t</b></template><noscript><style>s</style></noscript><p>x",
         "S html|S head|S template|S b|T t|E b|E template|S noscript|S style|T s|E style|E "
         "noscript|E head|S body|S p|T x|E p|E body|E html|",
         {}},
        {"<html><noscript><meta name=a></noscript><p>x",
         "S html|S head|S noscript|S meta name=a /|E meta|E noscript|E head|S body|S p|T x|E p|E "
         "body|E html|",
         {}},
        // Repeated start tags join the open element.
        {"<p>a</p><body class=b><p>c</p></body>",
         "S html|S body|S p|T a|E p|S p|T c|E p|E body|E html|",
         {0x1E3C}},
        {"<html><body><div><html lang=en><body>x</div>",
         "S html|S body|S div|T x|E div|E body|E html|",
         {0x1E3C, 0x1E3C}},
        {"<html><head><title>t</title><head></head><body>x",
         "S html|S head|S title|T t|E title|E head|S body|T x|E body|E html|",
         {0x1E3C}},
        {"<html><body>x<head><title>t</title></head>y",
         "S html|S body|T x|S title|T t|E title|T y|E body|E html|",
         {0x1E3C, 0x1E06}},
        // The body's start tag ends what the head holds still open.
        {"<head><noscript><title>t<body class=b>x",
         "S html|S head|S noscript|S title|T t|E title|E noscript|E head|S body class=b|T x|E "
         "body|E html|",
         {}},
        // Names of another vocabulary are its own.
        {"<body><x xmlns=urn:x><body/><head/></x>",
         "S html|S body|S x{urn:x} xmlns=urn:x|S body{urn:x} /|E body|S head{urn:x} /|E head|E x|E "
         "body|E html|",
         {}},
        // End tags of the document's elements that match nothing open are dropped.
        {"<html><body>a</head>b</body></body></html></html>",
         "S html|S body|T a|T b|E body|E html|",
         {0x1E06, 0x1E06, 0x1E06}},
        {"<html><body><div>a</html>", "S html|S body|S div|T a|E div|E body|E html|", {0x1E06}},
        // Other stray end tags still stand for empty elements.
        {"<body><p>a</p></p>", "S html|S body|S p|T a|E p|S p /|E p|E body|E html|", {0x1E06}},
    };
    for (const auto& c : cases) {
        Collected w;
        EXPECT_EQ(events(c.doc, &w), c.events) << c.doc;
        EXPECT_EQ(w.codes, c.warnings) << c.doc;
    }
}

// Loaded into a document, a repeated html or body start tag adds the attributes the open element
// lacks, as HTML readers do; those it has keep their values, and namespace declarations are not
// taken over. A head that was closed takes nothing. In pull mode they arrive when the loader
// reaches the repeated tag.
TEST(XmlHtml, RepeatedStartTagsAddTheirAttributesToTheOpenElement) {
    const struct {
        const char* doc;
        const char* xhtml; // the saved document from its root on
    } cases[] = {
        {"<html lang=de><body class=a><p>x</p><body id=b class=c><html lang=en dir=rtl "
         "xmlns:q=urn:q>y",
         "<html lang=\"de\" dir=\"rtl\" xmlns=\"http://www.w3.org/1999/xhtml\"><body "
         "class=\"a\" id=\"b\"><p>x</p>y</body></html>"},
        {"<head><title>t</title></head><head id=h><body>z",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>z</body>"
         "</html>"},
    };
    for (const auto& c : cases) {
        for (bool pull : {false, true}) {
            VxPtr<VxDocument> doc(new VxDocument());
            Collected w;
            VxXmlParser* p = doc->getParser();
            p->setParserType(VxName(u"html"), VxName(u"html"));
            p->setCallbackError(&collect, &w);
            std::istringstream in(c.doc);
            if (pull) doc->setPullMode(true);
            doc->load(in);
            if (pull) doc->getDocumentElement()->getInnerText(); // loads the rest
            std::ostringstream out;
            doc->save(out, nullptr, u"UTF-8");
            std::string xhtml = out.str();
            xhtml.erase(0, xhtml.find("<html"));
            while (!xhtml.empty() && (xhtml.back() == '\n' || xhtml.back() == '\r'))
                xhtml.pop_back();
            EXPECT_EQ(xhtml, c.xhtml) << c.doc << (pull ? " (pull)" : "");
        }
    }
}

// In token mode an undefined named reference in HTML is text as written, as it is in event mode.
TEST(XmlHtml, TokenModeKeepsUndefinedReferences) {
    std::istringstream in;
    VxPtr<VxXmlParser> p = htmlParser("<p>AT&T and &zz; x &amp; &#65; &nbsp;", in);
    std::string out = dump(*p, true);
    for (size_t at; (at = out.find("{http://www.w3.org/1999/xhtml}")) != std::string::npos;)
        out.erase(at, 30);
    EXPECT_EQ(out, "S html|S body|S p|T AT|T &T|T  and |T &zz;|T  x |R amp=&|T  |R #x41=A|T  |R "
                   "nbsp=\xC2\xA0|E p|E body|E html|");
    EXPECT_EQ(events("<p>AT&T and &zz; x"),
              "S html|S body|S p|T AT&T and &zz; x|E p|E body|E html|");
}

// A namespace declaration XML reserves (a binding of the xmlns prefix or namespace, or of xml to
// another namespace) is dropped with a warning in HTML, as XML reports it.
TEST(XmlHtml, ReservedNamespaceDeclarationsAreDropped) {
    Collected w;
    EXPECT_EQ(
        events("<p xmlns:xmlns=urn:y xmlns:xml=urn:bad xmlns:a='http://www.w3.org/2000/xmlns/' "
               "xmlns:b='http://www.w3.org/XML/1998/namespace' class=c xmlns:o=urn:o>x",
               &w),
        "S html|S body|S p class=c xmlns:o=urn:o|T x|E p|E body|E html|");
    EXPECT_EQ(w.codes, (std::vector<unsigned>{0x1E3A, 0x1E3A, 0x1E3A, 0x1E3A}));
    // Saved and read again as XML, the element keeps its namespace.
    VxPtr<VxDocument> doc(new VxDocument());
    doc->getParser()->setParserType(VxName(u"html"), VxName(u"html"));
    doc->getParser()->setCallbackError(&collect, &w);
    std::istringstream in("<p xmlns:xmlns=\"urn:y\" xmlns:xml=\"urn:bad\">a</p>");
    doc->load(in);
    std::ostringstream out;
    doc->save(out, nullptr, UnicodeString());
    VxPtr<VxXmlParser> x = VxXmlUtil::createXmlParser();
    std::istringstream back(out.str());
    x->setInput(back, UnicodeString(), UnicodeString());
    EXPECT_EQ(dump(*x, false),
              "S html{http://www.w3.org/1999/xhtml} xmlns=http://www.w3.org/1999/xhtml|S "
              "body{http://www.w3.org/1999/xhtml}|S p{http://www.w3.org/1999/xhtml}|T a|E p|E "
              "body|E html|")
        << out.str();
}
