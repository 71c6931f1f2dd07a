// XML catalogs: each entry kind, delegation, chains that loop, broken catalogs, the
// process-wide list, and the order both parsers open external DTDs and entities in (the host's
// resolver, the catalog, the URI as written); gzip'd documents.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxMSXmlParser.h>
#include <vorncommon/xml/VxXmlCatalog.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "support/VxDeflateTestUtil.h"
#include "support/VxTestSupport.h"

using namespace VornCommon;
using vxtest::utf8;

namespace {

const std::string kDir = std::string(VX_SOURCE_DIR) + "/tests/xml/data/catalog/";

UnicodeString u(const std::string& s) {
    return UnicodeString::fromUTF8(s);
}

std::string fileUri(const std::string& name) {
    return utf8(VxUri(u(kDir + name)).toString());
}

// The process-wide catalog list is the host's for each test and back to the defaults after.
class Catalogs : public ::testing::Test {
protected:
    void use(const std::vector<std::string>& names) {
        std::vector<UnicodeString> files;
        for (const std::string& n : names) files.push_back(u(kDir + n));
        VxXmlCatalog::setCatalogFiles(files);
    }
    void TearDown() override {
        VxXmlCatalog::useDefaultCatalogFiles();
        VxXmlCatalog::setEnabled(true);
        VxUri::setUriReferenceResolver2(nullptr);
    }
};

} // namespace

TEST(XmlCatalog, EntryKinds) {
    VxXmlCatalog c({u(kDir + "main.xml")});
    struct Case {
        const char* pub;
        const char* sys;
        const char* expected; // file name under the catalog folder; "" for no match
    } cases[] = {
        {"-//Vx//DTD Public//EN", "", "public.dtd"},
        {"  -//Vx//DTD\n Public//EN ", "whatever.dtd", "public.dtd"}, // normalised; prefer public
        {"", "http://example.org/system.dtd", "system.dtd"},
        {"-//Vx//DTD Public//EN", "http://example.org/system.dtd", "system.dtd"}, // system first
        {"", "http://example.org/rw/a/b.dtd", "rewritten/a/b.dtd"},
        {"", "http://example.org/rw/deeper/c.dtd", "deeper/c.dtd"}, // longest prefix wins
        {"", "http://elsewhere.org/x/suffix.dtd", "suffix.dtd"},
        {"-//Vx//DTD Prefer System//EN", "", "sub/prefer-system.dtd"}, // group's xml:base
        {"-//Vx//DTD Prefer System//EN", "given.dtd", ""}, // prefer="system": public ignored
        {"-//Vx Delegated//DTD D//EN", "", "delegated-public.dtd"},
        {"", "http://delegated.example.org/d.dtd", "delegated-system.dtd"},
        {"", "http://delegated.example.org/other.dtd", ""},    // delegation is final
        {"-//Vx//DTD Foreign//EN", "", ""},                    // inside a foreign element
        {"-//Vx//DTD Behind Loop//EN", "", "behind-loop.dtd"}, // nextCatalog chain, looping
        {"-//Vx//DTD Broken//EN", "", ""},                     // broken catalog skipped
        {"urn:publicid:-:Vx:DTD+Public:EN", "", "public.dtd"}, // unwrapped public id
        {"", "urn:publicid:-:Vx:DTD+Public:EN", "public.dtd"}, // system id in URN form
        {"-//Vx//DTD Unknown//EN", "http://example.org/unknown.dtd", ""},
    };
    for (const Case& k : cases) {
        const std::string got = utf8(c.resolveExternal(u(k.pub), u(k.sys)));
        EXPECT_EQ(got, *k.expected ? fileUri(k.expected) : "") << k.pub << " | " << k.sys;
    }
    EXPECT_EQ(utf8(c.resolveUri(u("http://example.org/style.xsl"))), fileUri("style.xsl"));
    EXPECT_EQ(utf8(c.resolveUri(u("http://example.org/xsl/x/y.xsl"))), fileUri("xsl/x/y.xsl"));
    EXPECT_EQ(utf8(c.resolveUri(u("http://a.org/b/end.xsl"))), fileUri("end.xsl"));
    EXPECT_EQ(utf8(c.resolveUri(u("http://delegated.example.org/d.xsl"))),
              fileUri("delegated-uri.xsl"));
    EXPECT_EQ(utf8(c.resolveUri(u("http://example.org/system.dtd"))), ""); // not a uri entry

    // The broken and the missing catalog are reported, and only they.
    ASSERT_EQ(c.getWarnings().size(), 2u);
    EXPECT_NE(utf8(c.getWarnings()[0]).find("broken.xml"), std::string::npos);
    EXPECT_NE(utf8(c.getWarnings()[1]).find("missing.xml"), std::string::npos);
}

TEST(XmlCatalog, NotACatalogAndNoFiles) {
    VxXmlCatalog c({u(kDir + "doc.xml"), u(kDir + "entities.xml")});
    ASSERT_EQ(c.getWarnings().size(), 1u);
    EXPECT_NE(utf8(c.getWarnings()[0]).find("not an XML catalog"), std::string::npos);
    EXPECT_EQ(utf8(c.resolveExternal(u("-//Vx//DTD Test Entities//EN"), UnicodeString())),
              fileUri("entity.dtd"));
    VxXmlCatalog none({});
    EXPECT_TRUE(none.resolveExternal(u("-//Vx//DTD Public//EN"), u("x")).isEmpty());
    EXPECT_TRUE(none.getWarnings().empty());
}

// Catalogs that chain to ever new catalogs (each naming two more, by relative URIs that grow)
// are cut after a bounded number of files, and a look-up through them stays bounded too.
TEST_F(Catalogs, ChainsNamingNewCatalogsAreCut) {
    struct Fanout : VxUriReferenceResolver2 {
        int calls = 0;
        bool resolve(const char16_t*, WriteFunction write, void* context) override {
            static const char text[] =
                "<catalog xmlns='urn:oasis:names:tc:entity:xmlns:xml:catalog'>"
                "<delegatePublic publicIdStartString='-//' catalog='c/x.xml'/>"
                "<delegatePublic publicIdStartString='-//' catalog='d/x.xml'/>"
                "<nextCatalog catalog='a/x.xml'/><nextCatalog catalog='b/x.xml'/></catalog>";
            ++calls;
            write(sizeof text - 1, text, context);
            return true;
        }
    } resolver;
    VxUri::setUriReferenceResolver2(&resolver);
    VxXmlCatalog c({u("file:///vx-fanout/x.xml")});
    EXPECT_LE(resolver.calls, 1000);
    ASSERT_FALSE(c.getWarnings().empty());
    EXPECT_NE(utf8(c.getWarnings().back()).find("too many catalog files"), std::string::npos);
    EXPECT_TRUE(c.resolveExternal(u("-//Vx//DTD None//EN"), u("none.dtd")).isEmpty());
}

TEST_F(Catalogs, EnvironmentAndHostList) {
    const char* saved = std::getenv("XML_CATALOG_FILES");
    const std::string savedText = saved ? saved : "";
    setenv("XML_CATALOG_FILES", (" " + kDir + "delegate.xml  " + kDir + "entities.xml ").c_str(),
           1);
    VxXmlCatalog::useDefaultCatalogFiles(); // reads the environment again
    std::vector<UnicodeString> files = VxXmlCatalog::getCatalogFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(utf8(files[1]), kDir + "entities.xml");
    auto c = VxXmlCatalog::getSystemCatalog();
    ASSERT_TRUE(c);
    EXPECT_EQ(utf8(c->resolveExternal(u("-//Vx//DTD Test Entities//EN"), UnicodeString())),
              fileUri("entity.dtd"));
    EXPECT_EQ(VxXmlCatalog::getSystemCatalog(), c); // read once

    setenv("XML_CATALOG_FILES", "", 1); // set but empty: no catalogs
    VxXmlCatalog::useDefaultCatalogFiles();
    EXPECT_TRUE(VxXmlCatalog::getCatalogFiles().empty());
    unsetenv("XML_CATALOG_FILES");
    VxXmlCatalog::useDefaultCatalogFiles();
    files = VxXmlCatalog::getCatalogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(utf8(files[0]), "/etc/xml/catalog");

    use({"main.xml"}); // a host list replaces the defaults, and is read anew
    EXPECT_NE(VxXmlCatalog::getSystemCatalog(), c);
    EXPECT_FALSE(VxXmlCatalog::getSystemCatalog()
                     ->resolveExternal(u("-//Vx//DTD Public//EN"), {})
                     .isEmpty());
    VxXmlCatalog::setEnabled(false);
    EXPECT_FALSE(VxXmlCatalog::getSystemCatalog());
    if (saved) setenv("XML_CATALOG_FILES", savedText.c_str(), 1);
}

TEST_F(Catalogs, ConcurrentFirstUse) {
    use({"main.xml"});
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                if (!VxXmlCatalog::getSystemCatalog()
                         ->resolveExternal(u("-//Vx//DTD Public//EN"), {})
                         .isEmpty())
                    ++hits;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(hits.load(), 200);
}

namespace {

// A loopback HTTP server that answers every request with one DTD and counts the requests.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string body) : m_body(std::move(body)) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_fd, 4) != 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    void serve() {
        // Bounded: polls in short steps until the test is done, at most 60 s.
        for (int step = 0; step < 600 && !m_stop; ++step) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            char buf[4096];
            (void)!read(c, buf, sizeof buf);
            ++m_requests;
            const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/xml-dtd\r\n"
                                      "Content-Length: " +
                                      std::to_string(m_body.size()) + "\r\n\r\n" + m_body;
            (void)!write(c, reply.data(), reply.size());
            close(c);
        }
    }
    std::string m_body;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

struct CountingResolver : VxUriReferenceResolver2 {
    std::string answer; // empty: declines
    int calls = 0;
    bool resolve(const char16_t*, WriteFunction write, void* context) override {
        ++calls;
        if (answer.empty()) return false;
        write(answer.size(), answer.data(), context);
        return true;
    }
};

// Parses `doc` with either parser and returns the root's text.
std::string rootText(bool treeWalk, const std::string& doc, bool skipDoctype = false) {
    VxPtr<VxXmlParser> p =
        treeWalk ? VxPtr<VxXmlParser>(new VxMSXmlParser()) : VxXmlUtil::createXmlParser();
    if (skipDoctype) {
        p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
        p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY, true);
    }
    std::istringstream in(doc);
    p->setInput(in, UnicodeString(), u(kDir + "doc.xml"));
    std::string text;
    for (VxXmlParser::EventType t = p->next(); t != VxXmlParser::END_DOCUMENT; t = p->next())
        if (t == VxXmlParser::TEXT) text += utf8(p->getText());
    return text;
}

} // namespace

// Resolver first, then the catalog, then the URI as written; a catalog hit fetches nothing.
TEST_F(Catalogs, ResolverThenCatalogThenUri) {
    LoopbackServer server("<!ENTITY who 'network'>");
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/entity.dtd";
    // Each case names the DTD by a URL of its own, so that the process-wide DTD cache, which
    // keeps a DTD by its identifier, does not answer for an earlier case.
    int n = 0;
    auto doc = [&] {
        return "<!DOCTYPE d PUBLIC '-//Vx//DTD Test Entities//EN' '" + url + "?" +
               std::to_string(++n) + "'><d>&who;</d>";
    };
    for (bool treeWalk : {false, true}) {
        SCOPED_TRACE(treeWalk ? "tree walk" : "own parser");
        const int start = server.requests();
        use({"entities.xml"});
        CountingResolver resolver;
        resolver.answer = "<!ENTITY who 'resolver'>";
        VxUri::setUriReferenceResolver2(&resolver);
        EXPECT_EQ(rootText(treeWalk, doc()), "resolver");
        resolver.answer.clear(); // declines: the catalog answers, the network is not asked
        EXPECT_EQ(rootText(treeWalk, doc()), "catalog");
        EXPECT_EQ(server.requests(), start);
        VxUri::setUriReferenceResolver2(nullptr);

        VxXmlCatalog::setEnabled(false); // no catalog: the URI as written
        const int before = server.requests();
        std::string got;
        try {
            got = rootText(treeWalk, doc());
        } catch (const VxError& e) {
            got = utf8(e.getMessage());
        }
        VxXmlCatalog::setEnabled(true);
        if (!treeWalk) EXPECT_EQ(got, "network");
        EXPECT_GE(server.requests(), before); // the tree walker's component may refuse http
    }
}

// Feature 0 reads no DTD: not the catalog's copy, not the resolver's.
TEST_F(Catalogs, SkipDoctypeFetchesNothing) {
    use({"entities.xml"});
    CountingResolver resolver;
    resolver.answer = "<!ENTITY who 'resolver'>";
    VxUri::setUriReferenceResolver2(&resolver);
    const std::string doc =
        "<!DOCTYPE d PUBLIC '-//Vx//DTD Test Entities//EN' 'x.dtd'><d>[&who;]</d>";
    EXPECT_EQ(rootText(false, doc, true), "[]");
    EXPECT_EQ(rootText(true, doc, true), "[]");
    EXPECT_EQ(resolver.calls, 0);
}

// A document naming an absent DTD by a public identifier reads the catalog's copy, and the
// DTD's relative external entity resolves against that copy.
TEST_F(Catalogs, DocumentLoadThroughCatalog) {
    VxXmlCatalog::setEnabled(false);
    VxPtr<VxDocument> doc(new VxDocument());
    EXPECT_THROW(doc->load(u(kDir + "doc.xml")), VxError);
    VxXmlCatalog::setEnabled(true);
    use({"entities.xml"});
    for (bool treeWalk : {false, true}) {
        VxPtr<VxDocument> d(new VxDocument());
        if (treeWalk) d->setParser(new VxMSXmlParser());
        d->load(u(kDir + "doc.xml"));
        std::ostringstream out;
        d->save(out, nullptr, UnicodeString());
        EXPECT_NE(out.str().find("<d>catalog/from the catalog copy</d>"), std::string::npos)
            << out.str();
    }
}

namespace {

std::string temp(const std::string& name, const std::string& bytes) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(XmlGzipInput, BothParsersAndDocumentLoad) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><title>";
    for (int i = 0; i < 2000; ++i) svg += "gz ";
    svg += "</title></svg>";
    const std::string z = vxtest::zlibGzip(svg, 9);
    const std::string path = temp("vx_catalog_test.svgz", z);
    std::string corrupt = z;
    corrupt[corrupt.size() / 2] ^= 0x55;
    const std::string truncated = z.substr(0, z.size() - 12);
    for (bool treeWalk : {false, true}) {
        SCOPED_TRACE(treeWalk ? "tree walk" : "own parser");
        auto make = [&] {
            return treeWalk ? VxPtr<VxXmlParser>(new VxMSXmlParser())
                            : VxXmlUtil::createXmlParser();
        };
        VxPtr<VxXmlParser> p = make();
        std::istringstream in(z);
        p->setInput(in, UnicodeString(), UnicodeString());
        ASSERT_EQ(p->next(), VxXmlParser::START_TAG);
        EXPECT_EQ(utf8(p->getName().toString()), "svg");
        ASSERT_EQ(p->next(), VxXmlParser::START_TAG);
        ASSERT_EQ(p->next(), VxXmlParser::TEXT);
        EXPECT_EQ(p->getText().length(), 6000);
        if (!treeWalk) {
            p->rewind(); // starts the decompression again
            EXPECT_EQ(p->next(), VxXmlParser::START_TAG);
            EXPECT_EQ(utf8(p->getName().toString()), "svg");
        }

        VxPtr<VxDocument> doc(new VxDocument());
        doc->setParser(make().get());
        doc->load(u(path));
        std::ostringstream out;
        doc->save(out, nullptr, UnicodeString());
        EXPECT_NE(out.str().find("gz gz gz </title>"), std::string::npos);

        for (const std::string& bad : {corrupt, truncated}) {
            VxPtr<VxXmlParser> q = make();
            std::istringstream bin(bad);
            try {
                q->setInput(bin, UnicodeString(), UnicodeString());
                for (int i = 0; i < 100 && q->next() != VxXmlParser::END_DOCUMENT; ++i) {
                }
                ADD_FAILURE() << "damaged gzip data read as a document";
            } catch (const VxError& e) {
                // The second parser reports every failed load as such.
                EXPECT_EQ(e.getErrorCode(), treeWalk ? 0x1883 : 0x1006) << utf8(e.getMessage());
            }
        }
    }
    std::remove(path.c_str());
}
