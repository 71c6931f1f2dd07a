// External DTDs of the library's own parser: fetched through the URI layer (files, HTTP, host
// resolvers), read with their text declaration, cached per resolved URI, and left alone with
// feature 0; failures are thrown unless features 3 or 1 ask to go on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
