// Feature 6: attribute-list declarations of the internal and external subsets supply default
// and fixed values (namespace declarations included, before the element's namespaces are
// resolved) and normalise tokenized values; off, they change nothing.
#include <gtest/gtest.h>

#include <ftw.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <vorncommon/xml/VxMSXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "support/VxTestSupport.h"
#include "xml/XmlDtdCache.h"
#include "xml/XmlTestUtil.h"

using namespace VornCommon;
using vxtest::utf8;
using xmltest::qname;

namespace {

// Folder of the test documents that the external-subset test reads, such as ext.xml, taken from
// the source tree the build names.
const std::string kData = std::string(VX_SOURCE_DIR) + "/tests/xml/data/attrdefaults/";
const char kSvgNs[] = "http://www.w3.org/2000/svg";

/// Elements with their namespace and their attributes (sorted, each with its namespace), text.
std::string events(VxXmlParser& p) {
    // Builds one string per document so that a whole parse can be compared in one EXPECT. Each
    // start tag is written as "<qname{namespace}", so "{}" means no namespace. Each attribute is
    // written as "qname{namespace}=value".
    std::string out;
    // Pulls events until END_DOCUMENT. Event types other than start tags, end tags and text are
    // dropped, so declarations and the doctype leave no trace in the string.
    for (VxXmlParser::EventType t = p.next(); t != VxXmlParser::END_DOCUMENT; t = p.next()) {
        if (t == VxXmlParser::START_TAG) {
            out += "<" + qname(p.getPrefix(), p.getName()) + "{" +
                   utf8(p.getNamespace().toString()) + "}";
            // Attributes are gathered before they are appended, so that they can be sorted first.
            std::vector<std::string> attrs;
            for (int i = 0; i < p.getAttributeCount(); ++i)
                attrs.push_back(qname(p.getAttributePrefix(i), p.getAttributeName(i)) + "{" +
                                utf8(p.getAttributeNamespace(i).toString()) +
                                "}=" + utf8(p.getAttributeValue(i)));
            // Sorting makes the string independent of where the parser puts supplied defaults
            // among the written attributes. For example, "c{}" comes before "d{}" whatever order
            // the parser reports them in.
            std::sort(attrs.begin(), attrs.end());
            for (const std::string& a : attrs) out += " " + a;
            out += ">";
        } else if (t == VxXmlParser::END_TAG) {
            out += "</" + qname(p.getPrefix(), p.getName()) + ">";
        } else if (t == VxXmlParser::TEXT) {
            out += utf8(p.getText());
        }
    }
    return out;
}

// Parses an in-memory document with the library's own parser, with the attribute-defaults feature
// set to `defaults`. It returns the events() string.
std::string parseText(const std::string& xml, bool defaults) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, defaults);
    std::istringstream in(xml);
    p->setInput(in, UnicodeString(), UnicodeString());
    return events(*p);
}

// The feature is set before setInput, so it is already in force when the prolog and DTD are read.
std::string parseFile(VxXmlParser& p, const std::string& path, bool defaults) {
    p.setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, defaults);
    // The document is opened through a URI built from the file path, not through a stream.
    VxUri uri(UnicodeString::fromUTF8(path));
    p.setInput(uri, UnicodeString(), UnicodeString());
    return events(p);
}

// Same file parse as walkedFile, but with the library's own parser. Comparing the two strings
// checks that both parsers agree.
std::string ownFile(const std::string& path, bool defaults) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    return parseFile(*p, path, defaults);
}

std::string walkedFile(const std::string& path, bool defaults) {
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    return parseFile(*p, path, defaults);
}

const char kSvg10Dtd[] = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG-20010904/svg10.dtd";

// Serves the SVG 1.0 DTD's web address from the copy a system package installs.
struct Svg10DtdResolver : VxUriReferenceResolver2 {
    bool resolve(const char16_t* uri, WriteFunction write, void* context) override {
        const std::string u = utf8(UnicodeString(uri));
        if (u.size() < 10 || u.compare(u.size() - 10, 10, "/svg10.dtd") != 0 ||
            u.compare(0, 20, "http://www.w3.org/TR") != 0)
            return false;
        // Hands the whole installed DTD to the parser in a single write and reports success.
        const std::string bytes = xmltest::readFile(kSvg10Dtd);
        write(bytes.size(), bytes.data(), context);
        return true;
    }
};

std::vector<std::string>* g_svgFiles = nullptr;

int collectSvg10(const char* path, const struct stat*, int type, struct FTW*) {
    const size_t n = std::strlen(path);
    // Skips anything that is not a regular file ending in ".svg". The n < 4 check keeps path + n -
    // 4 inside the string.
    if (type != FTW_F || n < 4 || std::strcmp(path + n - 4, ".svg") != 0) return 0;
    // The buffer is zeroed and the read takes at most 399 bytes, so head stays NUL-terminated for
    // strstr. Only a doctype within those first bytes is found.
    char head[400] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head - 1);
    if (std::strstr(head, "//DTD SVG 1.0//") || std::strstr(head, "//DTD SVG 20010904//"))
        g_svgFiles->push_back(path);
    return 0;
}

} // namespace

// Off by default in the library's own parser; on by default in the second one, whose component
// has always supplied them, until a host turns it off.
TEST(XmlAttrDefaults, FeatureSixIsKeptByBothParsers) {
    VxPtr<VxXmlParser> own = VxXmlUtil::createXmlParser();
    VxPtr<VxXmlParser> walk(new VxMSXmlParser());
    for (VxXmlParser* p : {own.get(), walk.get()}) {
        // The expected value is true only for the second parser, so each parser's default is
        // checked separately.
        EXPECT_EQ(p->getFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS), p == walk.get());
        p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, false);
        EXPECT_FALSE(p->getFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS));
        p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
        EXPECT_TRUE(p->getFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS));
        // Setting feature number 7 to true must still read back false, so that setting has no
        // effect on either parser.
        p->setFeature(static_cast<VxXmlParser::Feature>(7), true);
        EXPECT_FALSE(p->getFeature(static_cast<VxXmlParser::Feature>(7)));
    }
}

// Each case: the document, the events with the feature on, and with it off.
TEST(XmlAttrDefaults, InternalSubsetDeclarations) {
    struct Case {
        const char* what;
        const char* xml;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"a fixed xmlns puts the root and its descendants in the namespace",
         "<!DOCTYPE svg [<!ATTLIST svg xmlns CDATA #FIXED 'http://www.w3.org/2000/svg'>]>"
         "<svg width='1'><g/></svg>",
         "<svg{http://www.w3.org/2000/svg} width{}=1 "
         "xmlns{http://www.w3.org/2000/xmlns/}=http://www.w3.org/2000/svg>"
         "<g{http://www.w3.org/2000/svg}></g></svg>",
         "<svg{} width{}=1><g{}></g></svg>"},
        {"a prefixed namespace default binds the prefix of written and defaulted attributes",
         "<!DOCTYPE a [<!ATTLIST a xmlns:xl CDATA #FIXED 'urn:xl' xl:type (simple) 'simple'>]>"
         "<a xl:href='u'/>",
         "<a{} xl:href{urn:xl}=u xl:type{urn:xl}=simple xmlns:xl{http://www.w3.org/2000/xmlns/}="
         "urn:xl></a>",
         nullptr}, // off, the prefix is undeclared
        {"tokenized values are normalised, CDATA values are not",
         "<!DOCTYPE e [<!ATTLIST e t NMTOKENS #IMPLIED i ID #IMPLIED n (a|b) #IMPLIED "
         "c CDATA #IMPLIED d NMTOKENS '  m   n  '>]><e t='  x   y ' i=' id1 ' n=' a ' "
         "c='  p  q '/>",
         "<e{} c{}=  p  q  d{}=m n i{}=id1 n{}=a t{}=x y></e>",
         "<e{} c{}=  p  q  i{}= id1  n{}= a  t{}=  x   y ></e>"},
        {"an attribute the tag writes wins over the default and the fixed value",
         "<!DOCTYPE e [<!ATTLIST e a CDATA 'default' xmlns CDATA #FIXED 'urn:x'>]>"
         "<e a='mine' xmlns='urn:mine'/>",
         "<e{urn:mine} a{}=mine xmlns{http://www.w3.org/2000/xmlns/}=urn:mine></e>",
         "<e{urn:mine} a{}=mine xmlns{http://www.w3.org/2000/xmlns/}=urn:mine></e>"},
        {"the first declaration of an attribute binds; lists of one element add up",
         "<!DOCTYPE e [<!ATTLIST e a CDATA 'one'><!ATTLIST e a CDATA 'two' b CDATA 'b'>]><e/>",
         "<e{} a{}=one b{}=b></e>", "<e{}></e>"},
        {"a #REQUIRED or #IMPLIED attribute gets no value; its type still counts",
         "<!DOCTYPE e [<!ATTLIST e a NMTOKEN #REQUIRED b CDATA #IMPLIED>"
         "<!ATTLIST e a CDATA 'late'>]><e a=' x '/>",
         "<e{} a{}=x></e>", "<e{} a{}= x ></e>"},
        {"defaults are per element, prefixed element names included",
         "<!DOCTYPE r [<!ATTLIST p:e a CDATA 'p'><!ATTLIST e a CDATA 'plain'>]>"
         "<r xmlns:p='urn:p'><p:e/><e/></r>",
         "<r{} xmlns:p{http://www.w3.org/2000/xmlns/}=urn:p><p:e{urn:p} a{}=p></p:e>"
         "<e{} a{}=plain></e></r>",
         "<r{} xmlns:p{http://www.w3.org/2000/xmlns/}=urn:p><p:e{urn:p}></p:e><e{}></e></r>"},
        {"names no start tag can carry are not supplied, so that saved markup reads back",
         "<!DOCTYPE e [<!ATTLIST e :y CDATA 'a' y: CDATA 'b' p:q:r CDATA 'c' : CDATA 'd' "
         "p::q CDATA 'e' ok CDATA 'f'>]><e/>",
         "<e{} ok{}=f></e>", "<e{}></e>"},
        {"references in a default value are expanded when the declaration is read",
         "<!DOCTYPE e [<!ENTITY u 'urn:u'><!ATTLIST e xmlns CDATA '&u;' a CDATA 'x&#38;y'>]>"
         "<e/>",
         "<e{urn:u} a{}=x&y xmlns{http://www.w3.org/2000/xmlns/}=urn:u></e>", "<e{}></e>"},
    };
    // Every case is parsed with the feature on. It is parsed with the feature off only when an off
    // string is given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseText(c.xml, true), c.on);
        if (c.off != nullptr) {
            EXPECT_EQ(parseText(c.xml, false), c.off);
        } else {
            // A null off string marks a document that must fail to parse without the defaults.
            EXPECT_THROW(parseText(c.xml, false), VxError);
        }
    }
}

// Beyond a few declarations or written attributes the look-ups go by name: same results.
TEST(XmlAttrDefaults, LongListsOfDeclarationsAndAttributes) {
    std::string decls, tag, on, off;
    // Declares a0 to a11 as NMTOKEN with padded defaults. Only indices not divisible by 3 write
    // their a attribute, and every index writes an undeclared b. That makes 8 written a's, 12 b's
    // and 12 declarations, enough to pass the threshold for look-ups by name.
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        decls += " a" + n + " NMTOKEN ' d" + n + " '";
        if (i % 3 != 0) tag += " a" + n + "=' w" + n + " '";
        tag += " b" + n + "=' c '";
    }
    std::vector<std::string> onAttrs, offAttrs;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        // With the feature on, written a values are trimmed to w<n>, and a0, a3, a6 and a9 get
        // trimmed defaults d<n>. The undeclared b values keep their spaces.
        onAttrs.push_back("a" + n + "{}=" + (i % 3 != 0 ? "w" : "d") + n);
        // With the feature off, the unwritten a's are absent and the written values keep their
        // padding, for example " w1 ".
        if (i % 3 != 0) offAttrs.push_back("a" + n + "{}= w" + n + " ");
        onAttrs.push_back("b" + n + "{}= c ");
        offAttrs.push_back("b" + n + "{}= c ");
    }
    // Sorted the same way as events() sorts, so the joined lists match its order.
    std::sort(onAttrs.begin(), onAttrs.end());
    std::sort(offAttrs.begin(), offAttrs.end());
    for (const std::string& a : onAttrs) on += " " + a;
    for (const std::string& a : offAttrs) off += " " + a;
    const std::string xml = "<!DOCTYPE e [<!ATTLIST e" + decls + ">]><e" + tag + "/>";
    EXPECT_EQ(parseText(xml, true), "<e{}" + on + "></e>");
    EXPECT_EQ(parseText(xml, false), "<e{}" + off + "></e>");
}

TEST(XmlAttrDefaults, TokenModeAndAccessorsSeeTheDefaults) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
    std::istringstream in("<!DOCTYPE svg [<!ATTLIST svg xmlns CDATA #FIXED "
                          "'http://www.w3.org/2000/svg' version CDATA '1.0'>]><svg/>");
    p->setInput(in, UnicodeString(), UnicodeString());
    // In token mode the doctype comes first as its own DOCDECL event, before the start tag.
    EXPECT_EQ(p->nextToken(), VxXmlParser::DOCDECL);
    EXPECT_EQ(p->nextToken(), VxXmlParser::START_TAG);
    EXPECT_EQ(utf8(p->getNamespace().toString()), kSvgNs);
    // The supplied xmlns counts as a namespace declaration at the root's depth, so the count is 1
    // even though the tag writes none.
    EXPECT_EQ(p->getNamespaceCount(p->getDepth()), 1);
    // The empty prefix resolves to the default namespace, which the default declared.
    EXPECT_EQ(utf8(p->getAttributeValue(VxName(UnicodeString(kSvgNs)),
                                        VxName(UnicodeString(u"version")))),
              "1.0");
    EXPECT_EQ(p->nextToken(), VxXmlParser::END_TAG);
}

// One parser object is reused for two inputs. The second document has no DTD, so the declaration
// from the first must not supply a to it.
TEST(XmlAttrDefaults, DeclarationsDoNotOutliveTheirDocument) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
    std::istringstream first("<!DOCTYPE e [<!ATTLIST e a CDATA 'x'>]><e/>");
    p->setInput(first, UnicodeString(), UnicodeString());
    EXPECT_EQ(events(*p), "<e{} a{}=x></e>");
    std::istringstream second("<e/>");
    p->setInput(second, UnicodeString(), UnicodeString());
    EXPECT_EQ(events(*p), "<e{}></e>");
}

// A long default on many short tags would multiply the input: the supplied text counts against
// the limit that bounds entity expansion.
TEST(XmlAttrDefaults, SuppliedTextCountsAgainstTheExpansionLimit) {
    // A 65536-character default on 1000 empty e tags would supply 65,536,000 characters. The
    // feature-off parse must succeed, and the feature-on parse must fail with error code 0x1838.
    std::string xml = "<!DOCTYPE r [<!ATTLIST e a CDATA '" + std::string(65536, 'x') + "'>]><r>";
    for (int i = 0; i < 1000; ++i) xml += "<e/>";
    xml += "</r>";
    EXPECT_NO_THROW(parseText(xml, false));
    try {
        parseText(xml, true);
        ADD_FAILURE() << "no error";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1838);
    }
}

// The external subset's declarations come after the internal subset's, and the process-wide
// cache of DTDs keeps them whichever setting read the DTD first.
TEST(XmlAttrDefaults, ExternalSubsetDeclarations) {
    const std::string on = "<doc{urn:example:doc} mode{}=final version{}=1.0 "
                           "xmlns:xlink{http://www.w3.org/2000/xmlns/}="
                           "http://www.w3.org/1999/xlink "
                           "xmlns{http://www.w3.org/2000/xmlns/}=urn:example:doc>"
                           "<link{urn:example:doc} rel{}=next up "
                           "xlink:href{http://www.w3.org/1999/xlink}=a.xml "
                           "xlink:type{http://www.w3.org/1999/xlink}=simple></link></doc>";
    // The cache is cleared on each pass, so the first parse of a pass reads the DTD. In one pass
    // that parse has the feature off; in the other it has it on.
    for (bool offFirst : {true, false}) {
        SCOPED_TRACE(offFirst ? "DTD cached with the feature off" : "DTD cached with it on");
        XmlDtdCache::clear();
        if (offFirst) {
            // Off, the xlink prefix is unbound: the document reads only with feature 2.
            VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
            // With the feature off, the prefix is only tolerated. The expected string shows the
            // attribute's namespace reported as the bare prefix "xlink" and rel left unnormalised.
            p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
            EXPECT_EQ(parseFile(*p, kData + "ext.xml", false),
                      "<doc{}><link{} rel{}=  next   up  xlink:href{xlink}=a.xml></link></doc>");
        }
        EXPECT_EQ(ownFile(kData + "ext.xml", true), on);
    }
    // Runs after the loop, so the second parser meets a DTD the cache already holds.
    EXPECT_EQ(walkedFile(kData + "ext.xml", true), on);
}

// A document in the SVG 1.0 form, without its own xmlns, against the SVG 1.0 DTD as a system
// package installs it: both parsers put it in the SVG namespace.
TEST(XmlAttrDefaults, Svg10DtdSuppliesTheNamespace) {
    const std::string dtd = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG-20010904/svg10.dtd";
    // Skips when the package that installs the DTD is absent.
    if (!std::ifstream(dtd)) GTEST_SKIP() << "no SVG 1.0 DTD at " << dtd;
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx_attrdefaults_svg10.svg";
    std::ofstream(path, std::ios::binary)
        << "<?xml version='1.0' standalone='no'?>\n"
           "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.0//EN' '"
        << dtd
        << "'>\n<svg width='10' height='10'><rect x='1' y='1' width='2' height='2'/>"
           "<a xlink:href='#r'><text>t</text></a></svg>\n";
    const std::string own = ownFile(path, true);
    // The first 5 + 27 characters are "<svg{", the 26-character namespace and "}". sizeof counts
    // the terminator, which here stands for the closing brace.
    EXPECT_EQ(own.compare(0, 5 + sizeof kSvgNs, "<svg{" + std::string(kSvgNs) + "}"), 0) << own;
    EXPECT_NE(own.find("<rect{" + std::string(kSvgNs) + "}"), std::string::npos) << own;
    EXPECT_NE(own.find("xlink:href{http://www.w3.org/1999/xlink}=#r"), std::string::npos) << own;
    // The whole event strings of both parsers must be equal, not only their roots.
    EXPECT_EQ(own, walkedFile(path, true));
    std::remove(path.c_str());
}

// The SVG 1.0 files that installed packages ship (the DocBook stylesheets' callouts have no
// xmlns of their own), with the DTD's web address served from the installed copy: with feature
// 6 both parsers put them in the SVG namespace and report the same events.
TEST(XmlAttrDefaults, InstalledSvg10Files) {
    if (!std::ifstream(kSvg10Dtd)) GTEST_SKIP() << "no SVG 1.0 DTD at " << kSvg10Dtd;
    std::vector<std::string> files;
    g_svgFiles = &files;
    // FTW_PHYS keeps the walk from following symbolic links. 16 bounds how many directories nftw
    // holds open at once.
    nftw("/usr/share/xml", collectSvg10, 16, FTW_PHYS);
    g_svgFiles = nullptr;
    if (files.empty()) GTEST_SKIP() << "no SVG 1.0 files under /usr/share/xml";
    XmlDtdCache::clear();
    Svg10DtdResolver resolver;
    VxUriReferenceResolver2* previous = VxUri::setUriReferenceResolver2(&resolver);
    const std::string root = "<svg{" + std::string(kSvgNs) + "}";
    int inNamespace = 0, agree = 0, offWithout = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        try {
            const std::string own = ownFile(f, true);
            // Counts files whose root comes out in the SVG namespace with the feature on.
            inNamespace += own.compare(0, root.size(), root) == 0;
            agree += own == walkedFile(f, true);
            EXPECT_EQ(own, walkedFile(f, true));
            // Counts files whose root has no namespace with the feature off. This shows the
            // namespace comes from the DTD rather than from the file.
            offWithout += ownFile(f, false).compare(0, 6, "<svg{}") == 0;
        } catch (const VxError& e) {
            ADD_FAILURE() << utf8(e.getMessage());
        }
    }
    VxUri::setUriReferenceResolver2(previous);
    // Only the namespace count is asserted. The agreement and feature-off counts are printed for
    // information.
    EXPECT_EQ(inNamespace, static_cast<int>(files.size()));
    std::printf("[SVG 1.0 files] %zu: in the SVG namespace with feature 6 %d (without it %d "
                "have none), both parsers agree on %d\n",
                files.size(), inNamespace, offWithout, agree);
}
