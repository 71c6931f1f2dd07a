// External DTDs of the library's own parser: fetched through the URI layer (files, HTTP, host
// resolvers), read with their text declaration, cached per resolved URI, and left alone with
// feature 0; failures are thrown unless features 3 or 1 ask to go on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <vorncommon/common/VxLibrary.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "support/VxHttpTestServer.h"
#include "support/VxTestSupport.h"
#include "xml/XmlDtdCache.h"
#include "xml/XmlTestUtil.h"

using namespace VornCommon;
using vxtest::utf8;
using xmltest::dump;

namespace {

std::string tempDir(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
    const std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "/a' '" + dir + "/b'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

std::string parseFile(const std::string& path, bool skipDoctype = false, bool ignoreDtd = false) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, skipDoctype);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_DTD_FAILURE, ignoreDtd);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY, ignoreDtd || skipDoctype);
    VxUri uri(UnicodeString::fromUTF8(path));
    p->setInput(uri, UnicodeString(), UnicodeString());
    return dump(*p, false);
}

struct Routes {
    std::atomic<int> requests{0};
    void operator()(vxtest::HttpServer&, int fd, const std::string& path) {
        ++requests;
        if (path == "/docs/served.dtd")
            vxtest::HttpServer::respond(fd, "200 OK", "", "<!ENTITY e 'served'>");
        else
            vxtest::HttpServer::respond(fd, "404 Not Found", "", "");
    }
};

} // namespace

TEST(XmlExternalDtd, LocalDtdsAreReadAndCachedByResolvedUri) {
    XmlDtdCache::clear();
    const std::string dir = tempDir("vx_external_dtd_test");
    // Two folders, each with its own "local.dtd": one cached DTD must not serve both.
    std::ofstream(dir + "/a/local.dtd", std::ios::binary)
        << "<?xml encoding='ISO-8859-1'?>\n<!ENTITY e 'caf\xE9'>"
           "<!ENTITY % p \"<!ENTITY f 'from a parameter entity'>\"> %p;";
    std::ofstream(dir + "/b/local.dtd") << "<!ENTITY e 'from b'>";
    for (const char* sub : {"a", "b"})
        std::ofstream(dir + "/" + sub + "/doc.xml")
            << "<!DOCTYPE r SYSTEM 'local.dtd' [<!ENTITY g 'internal'>]><r>&e;|&g;</r>";
    for (int round = 0; round < 2; ++round) { // the second round comes from the cache
        EXPECT_EQ(parseFile(dir + "/a/doc.xml"), "S r|T caf\xC3\xA9|internal|E r|");
        EXPECT_EQ(parseFile(dir + "/b/doc.xml"), "S r|T from b|internal|E r|");
    }
    std::ofstream(dir + "/a/f.xml") << "<!DOCTYPE r SYSTEM 'local.dtd'><r>&f;</r>";
    EXPECT_EQ(parseFile(dir + "/a/f.xml"), "S r|T from a parameter entity|E r|");
    // The document's own definitions come first.
    std::ofstream(dir + "/a/own.xml")
        << "<!DOCTYPE r SYSTEM 'local.dtd' [<!ENTITY e 'own'>]><r>&e;</r>";
    EXPECT_EQ(parseFile(dir + "/a/own.xml"), "S r|T own|E r|");

    // A DTD that is not there is an error, unless feature 3 asks to go on; feature 0 reads none.
    std::ofstream(dir + "/a/missing.xml") << "<!DOCTYPE r SYSTEM 'nothere.dtd'><r>&e;</r>";
    try {
        parseFile(dir + "/a/missing.xml");
        ADD_FAILURE() << "a missing DTD was not reported";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1003);
        EXPECT_NE(utf8(e.getMessage()).find("nothere.dtd"), std::string::npos);
    }
    EXPECT_EQ(parseFile(dir + "/a/missing.xml", false, true), "S r|E r|");
    EXPECT_EQ(parseFile(dir + "/a/doc.xml", true), "S r|T |internal|E r|");
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(XmlExternalDtd, HttpAndResolverDtds) {
    XmlDtdCache::clear();
    Routes routes;
    vxtest::HttpServer server(std::ref(routes));
    if (!server.ok()) GTEST_SKIP() << "cannot listen on the loopback interface";
    auto run = [&](const std::string& doc, const UnicodeString& base) {
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        std::istringstream in(doc);
        try {
            p->setInput(in, UnicodeString(), base);
            return dump(*p, false);
        } catch (const VxError& e) {
            return "error " + utf8(e.getMessage());
        }
    };
    const std::string doc = "<!DOCTYPE r SYSTEM 'served.dtd'><r>&e;</r>";
    const UnicodeString base = UnicodeString::fromUTF8(server.url("/docs/x.xml"));
    EXPECT_EQ(run(doc, base), "S r|T served|E r|");
    EXPECT_EQ(run(doc, base), "S r|T served|E r|");
    EXPECT_EQ(routes.requests.load(), 1); // the second came from the cache

    struct Resolver : VxUriReferenceResolver2 {
        bool resolve(const char16_t* uri, WriteFunction write, void* context) override {
            if (!UnicodeString(uri).endsWith(UnicodeString(u"/host.dtd"))) return false;
            static const char dtd[] = "<!ENTITY e 'from the host'>";
            write(sizeof dtd - 1, dtd, context);
            return true;
        }
    } resolver;
    VxUriReferenceResolver2* old = VxUri::setUriReferenceResolver2(&resolver);
    EXPECT_EQ(run("<!DOCTYPE r SYSTEM 'host.dtd'><r>&e;</r>", base), "S r|T from the host|E r|");
    VxUri::setUriReferenceResolver2(old);
}

// External parsed entities are read in place with their own text declaration; external
// parameter entities expand among the declarations; an entity that contains a reference to
// itself is reported, not followed.
TEST(XmlExternalDtd, ExternalParsedEntities) {
    XmlDtdCache::clear();
    const std::string dir = tempDir("vx_external_entity_test");
    std::ofstream(dir + "/a/part.ent", std::ios::binary)
        << "<?xml version='1.0' encoding='ISO-8859-1'?><b>caf\xE9 &g;</b>";
    std::ofstream(dir + "/a/decls.ent") << "<!ENTITY h 'from a parameter entity'>";
    std::ofstream(dir + "/a/self.ent") << "<c>&self;</c>";
    std::ofstream(dir + "/a/doc.xml")
        << "<!DOCTYPE r [<!ENTITY part SYSTEM 'part.ent'><!ENTITY g 'G'>"
           "<!ENTITY % decls SYSTEM 'decls.ent'> %decls;]><r>[&part;|&h;]</r>";
    EXPECT_EQ(parseFile(dir + "/a/doc.xml"),
              "S r|T [|S b|T caf\xC3\xA9 G|E b|T |from a parameter entity]|E r|");
    std::ofstream(dir + "/a/self.xml")
        << "<!DOCTYPE r [<!ENTITY self SYSTEM 'self.ent'>]><r>&self;</r>";
    try {
        parseFile(dir + "/a/self.xml");
        ADD_FAILURE() << "a self-including entity was followed";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1837);
    }
    std::ofstream(dir + "/a/gone.xml")
        << "<!DOCTYPE r [<!ENTITY x SYSTEM 'gone.ent'>]><r>[&x;]</r>";
    try {
        parseFile(dir + "/a/gone.xml");
        ADD_FAILURE() << "a missing entity was not reported";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1003);
    }
    EXPECT_EQ(parseFile(dir + "/a/gone.xml", false, true), "S r|T []|E r|");
    EXPECT_EQ(parseFile(dir + "/a/doc.xml", true), "S r|T [|]|E r|");
    // An error inside an entity gives the position in the entity's own file.
    std::ofstream(dir + "/a/bad.ent") << "<?xml encoding='UTF-8'?>\n<b>\n  <c></b>";
    std::ofstream(dir + "/a/bad.xml")
        << "<!DOCTYPE r [<!ENTITY bad SYSTEM 'bad.ent'>]>\n\n\n\n<r>&bad;</r>";
    try {
        parseFile(dir + "/a/bad.xml");
        ADD_FAILURE() << "a mismatched end tag was not reported";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1806);
        const std::string msg = utf8(e.getMessage());
        EXPECT_NE(msg.find("bad.ent', Line 3, Col 8."), std::string::npos) << msg;
    }
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

namespace {

/// The code of the error a parse of `doc` (read as the file `path`) raises, 0 when none.
unsigned short parseCode(const std::string& path, const std::string& doc, bool ignoreDtd = false,
                         std::string* out = nullptr) {
    std::ofstream(path, std::ios::binary) << doc;
    try {
        const std::string events = parseFile(path, false, ignoreDtd);
        if (out) *out = events;
    } catch (const VxError& e) {
        if (out) *out = utf8(e.getMessage());
        return e.getErrorCode();
    }
    return 0;
}

bool exists(const char* path) {
    return std::ifstream(path).good();
}

} // namespace

// External entities and DTDs are read only up to what the expansion limit allows, whatever the
// source: an endless device or a large file stops with 0x1838 once that much has been read, and
// never takes more memory than the limit. Feature 3 does not lift the limit.
TEST(XmlExternalDtd, ExternalResourcesStopAtTheExpansionLimit) {
    XmlDtdCache::clear();
    const std::string dir = tempDir("vx_external_limit_test");
    const std::string big(3u << 20, 'a'); // above the limit of a small document
    std::ofstream(dir + "/a/big.ent", std::ios::binary) << big;
    std::ofstream(dir + "/a/small.ent", std::ios::binary) << "ok";
    std::ofstream(dir + "/a/big.dtd", std::ios::binary)
        << "<!-- " << big << " -->\n<!ENTITY e 'late'>";
    std::ofstream(dir + "/a/decls.dtd", std::ios::binary) << "<!ENTITY e '" << big << "'>";
    struct Case {
        const char* doc;
        unsigned short code;
        bool needsDevices;
        // Random bytes may hold a character XML refuses before the limit is reached: then the
        // entity fails as any malformed one does (and is dropped under feature 3).
        bool random;
    };
    const Case cases[] = {
        {"<!DOCTYPE r [<!ENTITY e SYSTEM '/dev/zero'>]><r>&e;</r>", 0x1838, true, false},
        {"<!DOCTYPE r [<!ENTITY % p SYSTEM '/dev/zero'> %p;]><r/>", 0x1838, true, false},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM '/dev/urandom'>]><r>&e;</r>", 0x1838, true, true},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM 'big.ent'>]><r>&e;</r>", 0x1838, false, false},
        {"<!DOCTYPE r SYSTEM 'big.dtd'><r>&e;</r>", 0x1838, false, false},
        {"<!DOCTYPE r SYSTEM 'decls.dtd'><r>&e;</r>", 0x1838, false, false},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM 'small.ent'>]><r>&e;&e;</r>", 0, false, false},
    };
    const bool devices = exists("/dev/zero") && exists("/dev/urandom");
    for (const Case& c : cases) {
        if (c.needsDevices && !devices) continue;
        for (bool ignoreDtd : {false, true}) {
            std::string out;
            const unsigned short code = parseCode(dir + "/a/doc.xml", c.doc, ignoreDtd, &out);
            if (c.random && code != c.code) {
                if (ignoreDtd)
                    EXPECT_EQ(out, "S r|E r|") << c.doc;
                else
                    EXPECT_NE(code, 0) << c.doc;
                continue;
            }
            EXPECT_EQ(code, c.code) << c.doc << " " << ignoreDtd << ": " << out.substr(0, 200);
            if (c.code == 0) {
                EXPECT_EQ(out, "S r|T okok|E r|");
            }
        }
    }
    // With a callback the limit is reported and parsing goes on without the resource.
    if (devices) {
        std::ofstream(dir + "/a/cb.xml")
            << "<!DOCTYPE r [<!ENTITY e SYSTEM '/dev/zero'>]><r>[&e;]</r>";
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        std::vector<unsigned short> codes;
        p->setCallbackError(
            [](const VxError& e, void* user) {
                static_cast<std::vector<unsigned short>*>(user)->push_back(e.getErrorCode());
            },
            &codes);
        VxUri uri(UnicodeString::fromUTF8(dir + "/a/cb.xml"));
        p->setInput(uri, UnicodeString(), UnicodeString());
        EXPECT_EQ(dump(*p, false), "S r|T []|E r|");
        EXPECT_EQ(codes, std::vector<unsigned short>{0x1838});
    }
    EXPECT_EQ(XmlDtdCache::size(), 0u); // nothing of an oversized DTD is kept
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

namespace {

std::shared_ptr<XmlDtdEntities> dtdOf(size_t textUnits) {
    auto d = std::make_shared<XmlDtdEntities>();
    XmlDtdEntities::Entity e;
    e.name = u"e";
    e.text.assign(textUnits, u'x');
    d->general.push_back(e);
    return d;
}

} // namespace

// The DTD cache is bounded by size: the least recently used DTDs leave first, a DTD larger than
// the whole cache is not kept, and a DTD given in a data: URI is never kept.
TEST(XmlExternalDtd, CacheIsBoundedLeastRecentlyUsedFirst) {
    XmlDtdCache::clear();
    const size_t old = XmlDtdCache::setCapacity(100000);
    for (int i = 0; i < 100; ++i) {
        XmlDtdCache::store(u"k" + std::u16string(1, char16_t(u'0' + i / 10)) +
                               char16_t(u'0' + i % 10),
                           dtdOf(5000));                    // ~10 KB each
        EXPECT_NE(XmlDtdCache::find(u"k00"), nullptr) << i; // used again: stays
        EXPECT_LE(XmlDtdCache::bytes(), 100000u);
    }
    EXPECT_GT(XmlDtdCache::size(), 5u);
    EXPECT_LT(XmlDtdCache::size(), 10u);
    EXPECT_EQ(XmlDtdCache::find(u"k01"), nullptr);
    EXPECT_NE(XmlDtdCache::find(u"k99"), nullptr);
    // Larger than the cache: handed back, not kept, and nothing else is pushed out for it.
    const size_t before = XmlDtdCache::size();
    EXPECT_NE(XmlDtdCache::store(u"huge", dtdOf(200000)), nullptr);
    EXPECT_EQ(XmlDtdCache::find(u"huge"), nullptr);
    EXPECT_EQ(XmlDtdCache::size(), before);
    XmlDtdCache::setCapacity(old);

    XmlDtdCache::clear();
    const std::string dir = tempDir("vx_dtd_data_test");
    EXPECT_EQ(parseCode(dir + "/a/doc.xml",
                        "<!DOCTYPE r SYSTEM \"data:,%3C!ENTITY%20e%20'inline'%3E\"><r>&e;</r>"),
              0);
    EXPECT_EQ(XmlDtdCache::size(), 0u);
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(XmlExternalDtdDeathTest, CleanupEmptiesTheCache) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XmlDtdCache::store(u"k", dtdOf(10));
            const bool stored = XmlDtdCache::size() == 1 && XmlDtdCache::bytes() > 0;
            VornCommon::cleanup();
            std::exit(stored && XmlDtdCache::size() == 0 && XmlDtdCache::bytes() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// A DTD whose body ends long before its announced length (the connection closes).
struct CutRoutes {
    std::atomic<int> requests{0};
    void operator()(vxtest::HttpServer&, int fd, const std::string&) {
        ++requests;
        vxtest::HttpServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n"
                                        "Connection: close\r\n\r\n<!ENTITY e 'x'>\n");
    }
};

} // namespace

// A DTD cut short in transfer is a failure (or, with feature 3 or 1, no DTD) and is never
// cached: the next document fetches it again.
TEST(XmlExternalDtd, TruncatedDtdFailsAndIsNotCached) {
    XmlDtdCache::clear();
    CutRoutes routes;
    vxtest::HttpServer server(std::ref(routes));
    if (!server.ok()) GTEST_SKIP() << "cannot listen on the loopback interface";
    const UnicodeString base = UnicodeString::fromUTF8(server.url("/docs/x.xml"));
    auto run = [&](const std::string& doc, int feature) {
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        if (feature >= 0) p->setFeature(static_cast<VxXmlParser::Feature>(feature), true);
        std::istringstream in(doc);
        try {
            p->setInput(in, UnicodeString(), base);
            return dump(*p, false);
        } catch (const VxError& e) {
            return "error " + std::to_string(e.getErrorCode());
        }
    };
    const std::string doc = "<!DOCTYPE r SYSTEM 'cut.dtd'><r>x</r>";
    EXPECT_EQ(run(doc, -1), "error " + std::to_string(0x1006));
    EXPECT_EQ(run(doc, -1), "error " + std::to_string(0x1006));
    EXPECT_EQ(run(doc, VxXmlParser::FEATURE_IGNORE_DTD_FAILURE), "S r|T x|E r|");
    EXPECT_EQ(run(doc, VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY), "S r|T x|E r|");
    EXPECT_EQ(routes.requests.load(), 4);
    EXPECT_EQ(XmlDtdCache::size(), 0u);
    // An external entity cut short is a failure too.
    EXPECT_EQ(run("<!DOCTYPE r [<!ENTITY e SYSTEM 'cut.ent'>]><r>&e;</r>", -1),
              "error " + std::to_string(0x1006));
}
