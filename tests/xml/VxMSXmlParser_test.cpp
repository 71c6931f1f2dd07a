// VxMSXmlParser: the tree walk and its events, errors and features, stream input through a
// temporary file, external resources through the URI layer, and agreement with the library's
// own parser on the xmltest conformance documents.
#include <vorncommon/xml/VxMSXmlParser.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <set>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorncommon/xml/VxXmlUtil.h>

#include "support/VxHttpTestServer.h"
#include "support/VxTestSupport.h"
#include "xml/XmlParserImpl.h"
#include "xml/XmlTestUtil.h"

using namespace VornCommon;
using vxtest::utf8;
using xmltest::dump;
using xmltest::listXml;
using xmltest::readFile;

namespace {

std::string walk(const std::string& doc, bool tokens) {
    std::istringstream in(doc);
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    p->setInput(in, UnicodeString(), UnicodeString());
    return dump(*p, tokens);
}

/// The code of the error setInput or the walk raises (0 when none) and its message.
unsigned short failure(const std::function<void(VxMSXmlParser&)>& run, std::string* message) {
    try {
        VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
        run(*p);
    } catch (const VxError& e) {
        if (message) *message = utf8(e.getMessage());
        return e.getErrorCode();
    }
    return 0;
}

size_t tempFilesNow() {
    const char* dir = std::getenv("TMPDIR");
    DIR* d = opendir(dir && *dir ? dir : "/tmp");
    size_t n = 0;
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::strncmp(e->d_name, "vxmsxml-", 8) == 0) ++n;
    if (d) closedir(d);
    return n;
}

} // namespace

// The walk's events, as a table: nodes in front of the root are not visited, the siblings
// after it are; next() merges text and CDATA sections and ends a run at a comment or a
// processing instruction.
TEST(VxMSXmlParser, WalkEvents) {
    const struct {
        const char* doc;
        const char* tokens;
        const char* events;
    } cases[] = {
        {"<a/>", "S a /|E a|", "S a /|E a|"},
        {"<!--c--><a/>", "S a /|E a|", "S a /|E a|"},
        {"<?pi x?><!DOCTYPE a><a/><!--after-->", "S a /|E a|C after|", "S a /|E a|"},
        {"<a>x<![CDATA[<y>]]>z</a>", "S a|T x|X <y>|T z|E a|", "S a|T x<y>z|E a|"},
        {"<a>x<!--c-->y<?p d?>z</a>", "S a|T x|C c|T y|P p d|T z|E a|", "S a|T x|T y|T z|E a|"},
        {"<a><!--c--><b k='v' xmlns:p='urn:p' p:q='w'/>t</a>",
         "S a|C c|S b xmlns:p=urn:p k=v p:q=w /|E b|T t|E a|",
         "S a|S b xmlns:p=urn:p k=v p:q=w /|E b|T t|E a|"},
        {"<!DOCTYPE a [<!ENTITY e 'x&#38;#60;y'><!ENTITY f '<b>&e;</b>'>]><a t='&e;'>&f;</a>",
         "S a t=x<y|S b|T x<y|E b|E a|", "S a t=x<y|S b|T x<y|E b|E a|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(walk(c.doc, true), c.tokens);
        EXPECT_EQ(walk(c.doc, false), c.events);
    }
}

TEST(VxMSXmlParser, IdentityFeaturesAndAccessors) {
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    EXPECT_EQ(p->getTypeID(), 0xE6D5767Du);
    EXPECT_EQ(utf8(p->getTypeName()), "VxMSXmlParser");
    EXPECT_TRUE(p->isA(TypeId::VxXmlParser));
    ASSERT_NE(VxMSXmlParser::searchMSXml(2), nullptr);
    EXPECT_STREQ(VxMSXmlParser::searchMSXml(2)->name, "libxml2");
    // Only features 0 and 3 are kept.
    for (int f = 0; f <= 5; ++f) {
        p->setFeature(static_cast<VxXmlParser::Feature>(f), true);
        EXPECT_EQ(p->getFeature(static_cast<VxXmlParser::Feature>(f)), f == 0 || f == 3) << f;
    }

    std::istringstream in("<r xmlns='urn:d' xmlns:p='urn:p'><p:e p:a='1' b='2'> </p:e></r>");
    VxPtr<VxMSXmlParser> q(new VxMSXmlParser());
    q->setInput(in, UnicodeString(), UnicodeString());
    EXPECT_EQ(q->getLineNumber(), -1);
    ASSERT_EQ(q->next(), VxXmlParser::START_TAG);
    EXPECT_EQ(utf8(q->getNamespace().toString()), "urn:d");
    EXPECT_EQ(q->getDepth(), 1);
    EXPECT_FALSE(q->isEmptyElementTag());
    ASSERT_EQ(q->next(), VxXmlParser::START_TAG);
    EXPECT_EQ(q->getDepth(), 2);
    EXPECT_EQ(utf8(q->getNamespace(VxName(u"p")).toString()), "urn:p");
    EXPECT_EQ(utf8(q->getAttributeValue(VxName(u"urn:p"), VxName(u"a"))), "1");
    EXPECT_EQ(utf8(q->getAttributeValue(VxName(), VxName(u"b"))), "2");
    EXPECT_TRUE(q->getAttributeValue(VxName(), VxName(u"z")).isBogus());
    // Misuse raises the system errors from location 25.
    for (auto misuse : std::vector<std::function<void()>>{[&] { q->getAttributeName(2); },
                                                          [&] { q->getAttributeValue(-1); },
                                                          [&] { q->isWhitespace(); }}) {
        try {
            misuse();
            ADD_FAILURE() << "no error";
        } catch (const VxError& e) {
            EXPECT_TRUE(e.getErrorCode() == 0x0804 || e.getErrorCode() == 0x080B);
            EXPECT_EQ(utf8(e.getSource()), "VornCommon::VxMSXmlParser");
        }
    }
    ASSERT_EQ(q->next(), VxXmlParser::TEXT);
    EXPECT_TRUE(q->isWhitespace());
    EXPECT_EQ(q->getAttributeCount(), -1);
    EXPECT_EQ(q->next(), VxXmlParser::END_TAG);
    EXPECT_EQ(q->next(), VxXmlParser::END_TAG);
    EXPECT_EQ(q->getDepth(), 1);
    EXPECT_EQ(q->next(), VxXmlParser::END_DOCUMENT);
    EXPECT_EQ(q->next(), VxXmlParser::END_DOCUMENT);
    // rewind walks the same tree again.
    q->rewind();
    EXPECT_EQ(dump(*q, false),
              "S r{urn:d} xmlns=urn:d xmlns:p=urn:p|S p:e{urn:p} p:a=1 b=2|T  |E p:e|E r|");
}

// A stream input goes through a temporary file that is gone once the input closes, and its
// position descriptions name no file; a document that does not load raises 0x1883 with the
// component's reason and position, and leaves the parser without input.
TEST(VxMSXmlParser, StreamInputAndLoadErrors) {
    const size_t before = tempFilesNow();
    {
        VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
        std::istringstream in("<a>x</a>");
        p->setInput(in, UnicodeString(), UnicodeString());
        EXPECT_EQ(tempFilesNow(), before + 1);
        EXPECT_EQ(p->next(), VxXmlParser::START_TAG);
        EXPECT_EQ(utf8(p->getPositionDescription()), "START_TAG.");
        p->closeStream();
        EXPECT_EQ(tempFilesNow(), before);
        EXPECT_EQ(p->getEventType(), VxXmlParser::END_DOCUMENT);
    }
    std::string message;
    EXPECT_EQ(failure(
                  [](VxMSXmlParser& p) {
                      std::istringstream in("<a>\n<b></a>");
                      p.setInput(in, UnicodeString(), UnicodeString());
                  },
                  &message),
              0x1883);
    EXPECT_EQ(message.rfind("MSXML parse error.\nReason :", 0), 0u) << message;
    EXPECT_NE(message.find("\nEND_DOCUMENT."), std::string::npos) << message;
    EXPECT_EQ(tempFilesNow(), before);

    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    std::istringstream bad("<a>\n\n<b></a>");
    EXPECT_THROW(p->setInput(bad, UnicodeString(), UnicodeString()), VxError);
    EXPECT_EQ(p->getLineNumber(), 3);
    EXPECT_GT(p->getColumnNumber(), 0);
    EXPECT_EQ(p->next(), VxXmlParser::END_DOCUMENT);

    // Whatever makes a load fail (no resource, nothing in it) raises 0x1883 and leaves the
    // parser without input, also after an earlier successful load.
    VxUri missing(UnicodeString(u"/nonexistent/dir/x.xml"));
    const std::function<void(VxMSXmlParser&)> loads[] = {
        [](VxMSXmlParser& q) {
            std::istringstream empty("");
            q.setInput(empty, UnicodeString(), UnicodeString());
        },
        [&](VxMSXmlParser& q) { q.setInput(missing, UnicodeString(), UnicodeString()); },
    };
    for (const auto& load : loads) {
        std::istringstream ok("<a/>");
        p->setInput(ok, UnicodeString(), UnicodeString());
        EXPECT_EQ(p->getEventType(), VxXmlParser::START_DOCUMENT);
        unsigned short code = 0;
        try {
            load(*p);
        } catch (const VxError& e) {
            code = e.getErrorCode();
            message = utf8(e.getMessage());
        }
        EXPECT_EQ(code, 0x1883) << message;
        EXPECT_EQ(message.rfind("MSXML parse error.\nReason :", 0), 0u) << message;
        EXPECT_EQ(p->getEventType(), VxXmlParser::END_DOCUMENT);
        EXPECT_EQ(p->next(), VxXmlParser::END_DOCUMENT);
    }
    EXPECT_NE(message.find("/nonexistent/dir/x.xml"), std::string::npos) << message;
    EXPECT_EQ(tempFilesNow(), before);
}

namespace {

// A document behind a redirection.
struct MovedRoutes {
    void operator()(vxtest::HttpServer&, int fd, const std::string& path) {
        if (path == "/old/doc.xml")
            vxtest::HttpServer::respond(fd, "302 Found", "Location: /new/doc.xml\r\n", "");
        else if (path == "/new/doc.xml")
            vxtest::HttpServer::respond(fd, "200 OK", "", "<!DOCTYPE r SYSTEM 'r.dtd'><r>&e;</r>");
        else if (path == "/new/r.dtd")
            vxtest::HttpServer::respond(fd, "200 OK", "", "<!ENTITY e 'beside the new place'>");
        else
            vxtest::HttpServer::respond(fd, "404 Not Found", "", "");
    }
};

} // namespace

// A redirected document is read from where it moved (relative references resolve there), and
// the caller's URI is left as it was given.
TEST(VxMSXmlParser, RedirectLeavesTheCallersUri) {
    vxtest::HttpServer server{MovedRoutes()};
    if (!server.ok()) GTEST_SKIP() << "cannot listen on the loopback interface";
    const UnicodeString given = UnicodeString::fromUTF8(server.url("/old/doc.xml"));
    VxUri uri(given);
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    p->setInput(uri, UnicodeString(), UnicodeString());
    EXPECT_EQ(uri.toString(), given);
    EXPECT_EQ(dump(*p, false), "S r|T beside the new place|E r|");
}

namespace {

// Serves a DTD with one entity, and refuses another.
struct DtdRoutes {
    std::atomic<int> dtdRequests{0};
    void operator()(vxtest::HttpServer&, int fd, const std::string& path) {
        if (path == "/ok.dtd") {
            ++dtdRequests;
            vxtest::HttpServer::respond(fd, "200 OK", "Content-Type: application/xml-dtd\r\n",
                                        "<!ENTITY e 'from the DTD'>");
        } else {
            ++dtdRequests;
            vxtest::HttpServer::respond(fd, "404 Not Found", "", "no");
        }
    }
};

// Answers for URIs ending in "resolved.dtd" only.
struct DtdResolver : VxUriReferenceResolver2 {
    int calls = 0;
    bool resolve(const char16_t* uri, WriteFunction write, void* context) override {
        ++calls;
        const UnicodeString u(uri);
        if (!u.endsWith(UnicodeString(u"resolved.dtd"))) return false;
        static const char dtd[] = "<!ENTITY e 'from the resolver'>";
        write(sizeof dtd - 1, dtd, context);
        return true;
    }
};

} // namespace

// External DTDs and entities are read through the URI layer: an HTTP server or a host's
// resolver; one that cannot be fetched fails the load unless feature 3 asks for a second
// attempt without external resources; feature 0 reads nothing outside the document.
TEST(VxMSXmlParser, ExternalResourcesGoThroughTheUriLayer) {
    DtdRoutes routes;
    vxtest::HttpServer server(std::ref(routes));
    if (!server.ok()) GTEST_SKIP() << "cannot listen on the loopback interface";
    auto doc = [&](const std::string& dtd) {
        return "<!DOCTYPE r SYSTEM '" + dtd + "'><r>[&e;]</r>";
    };
    auto run = [&](const std::string& text, bool skip, bool ignore) {
        std::istringstream in(text);
        VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
        p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, skip);
        p->setFeature(VxXmlParser::FEATURE_IGNORE_DTD_FAILURE, ignore);
        p->setInput(in, UnicodeString(), UnicodeString());
        return dump(*p, false);
    };
    EXPECT_EQ(run(doc(server.url("/ok.dtd")), false, false), "S r|T [from the DTD]|E r|");
    EXPECT_EQ(routes.dtdRequests.load(), 1);

    std::string message;
    EXPECT_EQ(failure(
                  [&](VxMSXmlParser& p) {
                      std::istringstream in(doc(server.url("/missing.dtd")));
                      p.setInput(in, UnicodeString(), UnicodeString());
                  },
                  &message),
              0x1883);
    EXPECT_NE(message.find("/missing.dtd"), std::string::npos) << message;
    EXPECT_EQ(run(doc(server.url("/missing.dtd")), false, true), "S r|T []|E r|");

    const int requests = routes.dtdRequests.load();
    EXPECT_EQ(run(doc(server.url("/ok.dtd")), true, false), "S r|T []|E r|");
    EXPECT_EQ(routes.dtdRequests.load(), requests);

    // A host resolver answers first; a relative system identifier resolves against the base.
    DtdResolver resolver;
    VxUriReferenceResolver2* old = VxUri::setUriReferenceResolver2(&resolver);
    std::istringstream in(doc("resolved.dtd"));
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    p->setInput(in, UnicodeString(), UnicodeString(u"http://127.0.0.1:1/docs/a.xml"));
    EXPECT_EQ(dump(*p, false), "S r|T [from the resolver]|E r|");
    EXPECT_GT(resolver.calls, 0);
    // What the resolver does not answer is fetched as usual, and here fails.
    const std::string unanswered = doc("http://127.0.0.1:1/refused.dtd");
    EXPECT_EQ(failure(
                  [&](VxMSXmlParser& q) {
                      std::istringstream s(unanswered);
                      q.setInput(s, UnicodeString(), UnicodeString());
                  },
                  &message),
              0x1883);
    EXPECT_NE(message.find("refused.dtd"), std::string::npos) << message;
    EXPECT_EQ(run(unanswered, false, true), "S r|T []|E r|");
    VxUri::setUriReferenceResolver2(old);
}

// Entity expansion stays bounded: the component's own limits are on.
TEST(VxMSXmlParser, ExpansionBombsFail) {
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
    for (int i = 1; i < 12; ++i)
        bomb += "<!ENTITY a" + std::to_string(i) + " '" + [&] {
            std::string r;
            for (int k = 0; k < 10; ++k) r += "&a" + std::to_string(i - 1) + ";";
            return r;
        }() + "'>";
    bomb += "]><r>&a11;</r>";
    EXPECT_EQ(failure(
                  [&](VxMSXmlParser& p) {
                      std::istringstream in(bomb);
                      p.setInput(in, UnicodeString(), UnicodeString());
                  },
                  nullptr),
              0x1883);
}

// A long chain of distinct entities meets the component's depth limit, and says so; only a
// real cycle is reported as a loop.
TEST(VxMSXmlParser, DeepEntityChainsAreNotLoops) {
    std::string chain = "<!DOCTYPE r [<!ENTITY e0 'x'>";
    for (int i = 1; i < 10000; ++i)
        chain += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    chain += "]><r>&e9999;</r>";
    const std::string loop = "<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '[&a;]'>]><r>&a;</r>";
    std::string message;
    auto load = [&](const std::string& doc) {
        return failure(
            [&](VxMSXmlParser& p) {
                std::istringstream in(doc);
                p.setInput(in, UnicodeString(), UnicodeString());
            },
            &message);
    };
    EXPECT_EQ(load(chain), 0x1883);
    EXPECT_EQ(message.find("loop"), std::string::npos) << message;
    EXPECT_NE(message.find("nested too deeply"), std::string::npos) << message;
    EXPECT_EQ(load(loop), 0x1883);
    EXPECT_NE(message.find("loop"), std::string::npos) << message;
}

// External resources are read no further than the library's expansion limit allows: an endless
// device or an oversized file fails the load at once (a second attempt without external
// resources under feature 3), with memory bounded by the limit.
TEST(VxMSXmlParser, ExternalResourcesStopAtTheExpansionLimit) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string big = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx_msxml_big.ent";
    std::ofstream(big, std::ios::binary) << std::string(3u << 20, 'a');
    std::vector<std::string> sources = {big};
    if (std::ifstream("/dev/zero").good()) sources.push_back("/dev/zero");
    for (const std::string& source : sources) {
        const std::string doc =
            "<!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + source + "'>]><r>[&e;]</r>";
        std::string message;
        EXPECT_EQ(failure(
                      [&](VxMSXmlParser& p) {
                          std::istringstream in(doc);
                          p.setInput(in, UnicodeString(), UnicodeString());
                      },
                      &message),
                  0x1883)
            << source;
        EXPECT_NE(message.find("expansion limit"), std::string::npos) << message.substr(0, 300);
        std::istringstream in(doc);
        VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
        p->setFeature(VxXmlParser::FEATURE_IGNORE_DTD_FAILURE, true);
        p->setInput(in, UnicodeString(), UnicodeString());
        const std::string events = dump(*p, false);
        EXPECT_TRUE(events == "S r|T []|E r|") << source << ": " << events.size() << " bytes";
    }
    std::remove(big.c_str());
}

namespace {

const std::string kSuite = std::string(VX_TESTDATA_DIR) + "/xmlconf-xmltest";

std::string walkCanonical(const std::string& path) {
    VxPtr<VxMSXmlParser> p(new VxMSXmlParser());
    p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true); // the outputs hold them
    VxUri uri(UnicodeString::fromUTF8(path));
    p->setInput(uri, UnicodeString(), UnicodeString());
    return xmltest::canonicalForm(*p, true, true);
}

std::string ownCanonical(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    XmlParserImpl* impl = new XmlParserImpl();
    VxPtr<VxXmlParser> p(impl);
    impl->setReportProcessingInstructions(true);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
    p->setInput(in, UnicodeString(), UnicodeString::fromUTF8(path));
    return xmltest::canonicalForm(*p, false, true);
}

// The expected canonical output from the root element on.
std::string expectedFromRoot(const std::string& path) {
    std::string s = readFile(path);
    while (s.compare(0, 2, "<?") == 0) s.erase(0, s.find("?>") + 2);
    return s;
}

// Where the walk differs from the expected output, each with its reason.
const std::map<std::string, const char*> kWalkExcused = {
    {"sa/068.xml", "the component turns a CR held in an entity's replacement text into LF"},
    {"sa/069.xml", "notation declarations are not reported (second canonical form)"},
    {"sa/076.xml", "notation declarations are not reported (second canonical form)"},
    {"sa/090.xml", "notation declarations are not reported (second canonical form)"},
    {"sa/091.xml", "notation declarations are not reported (second canonical form)"},
};

// Where the walk and the library's own parser differ: the own parser gives attribute-list
// declarations no meaning (no defaults, no token normalisation) and reports no notations; the
// component's CR quirk above.
const std::set<std::string> kDifferFromOwn = {
    "sa/044.xml", "sa/045.xml", "sa/046.xml", "sa/058.xml", "sa/068.xml", "sa/080.xml",
    "sa/091.xml", "sa/094.xml", "sa/096.xml", "sa/097.xml", "sa/111.xml",
    // Attribute defaults from external DTDs, which the own parser does not apply.
    "ext-sa/013.xml", "not-sa/005.xml", "not-sa/006.xml", "not-sa/007.xml", "not-sa/008.xml",
    "not-sa/009.xml", "not-sa/010.xml", "not-sa/011.xml", "not-sa/012.xml", "not-sa/013.xml",
    "not-sa/017.xml", "not-sa/026.xml", "not-sa/028.xml", "not-sa/029.xml", "not-sa/003.xml",
    "not-sa/004.xml", "not-sa/014.xml", "not-sa/015.xml", "not-sa/016.xml", "not-sa/018.xml",
    "not-sa/019.xml", "not-sa/020.xml", "not-sa/021.xml", "not-sa/023.xml", "not-sa/024.xml",
    "not-sa/025.xml"};

// Not-well-formed documents the component accepts: names by the current (fifth edition) name
// character ranges, as the own parser reads them too.
const std::set<std::string> kWalkAcceptsNotWf = {"140.xml", "141.xml"};

} // namespace

// On the valid documents the walk gives the expected canonical form (from the root on), and on
// the standalone ones the same as the library's own parser; not-well-formed documents raise
// 0x1883 with the component's reason and line.
TEST(VxMSXmlParser, ConformanceAndAgreement) {
    if (listXml(kSuite + "/valid/sa").empty()) GTEST_SKIP() << "xmltest suite not found";
    for (const char* category : {"sa", "ext-sa", "not-sa"}) {
        const std::string dir = kSuite + "/valid/" + category;
        int asExpected = 0, agree = 0, compared = 0, differ = 0;
        for (const std::string& f : listXml(dir)) {
            const std::string key = std::string(category) + "/" + f;
            std::string walked, error;
            try {
                walked = walkCanonical(dir + "/" + f);
            } catch (const VxError& e) {
                error = utf8(e.getMessage());
            }
            const bool ok = error.empty() && walked == expectedFromRoot(dir + "/out/" + f);
            if (ok) {
                ++asExpected;
            } else if (!kWalkExcused.count(key)) {
                ++differ;
                ADD_FAILURE() << key << (error.empty() ? "" : " threw: " + error)
                              << "\n  expected: " << expectedFromRoot(dir + "/out/" + f)
                              << "\n  walked:   " << walked;
            }
            {
                std::string own;
                try {
                    own = ownCanonical(dir + "/" + f);
                } catch (const VxError&) {
                    continue;
                }
                ++compared;
                if (own == walked)
                    ++agree;
                else
                    EXPECT_TRUE(kDifferFromOwn.count(key))
                        << key << "\n  own:    " << own << "\n  walked: " << walked;
            }
        }
        std::printf(
            "[walk valid/%s] as expected %d, differ %d; agree with the own parser %d of %d\n",
            category, asExpected, differ, agree, compared);
    }
    const std::string dir = kSuite + "/not-wf/sa";
    int raised = 0, accepted = 0;
    for (const std::string& f : listXml(dir)) {
        std::string message;
        const unsigned short code = failure(
            [&](VxMSXmlParser& p) {
                VxUri uri(UnicodeString::fromUTF8(dir + "/" + f));
                p.setInput(uri, UnicodeString(), UnicodeString());
                while (p.nextToken() != VxXmlParser::END_DOCUMENT) {
                }
            },
            &message);
        if (code == 0x1883) {
            ++raised;
            EXPECT_NE(message.find("Reason :"), std::string::npos) << f;
        } else {
            ++accepted;
            EXPECT_TRUE(kWalkAcceptsNotWf.count(f)) << "not-wf/sa/" << f << " was accepted";
        }
    }
    std::printf("[walk not-wf/sa] raised 0x1883 %d, accepted %d\n", raised, accepted);
}
