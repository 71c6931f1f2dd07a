// Loading a document named by an http URI: the parser fetches it through the URI layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/common/VxError.h>

#include "support/VxTestSupport.h"
#include "support/VxHttpTestServer.h"

using namespace VornCommon;
using vxtest::HttpServer;
using vxtest::utf8;

namespace {

void serveDocuments(HttpServer&, int fd, const std::string& path) {
    if (path == "/latin1.xml") {
        // No encoding declaration: the server's charset decides how 0xE9 reads.
        HttpServer::respond(fd, "200 OK",
                            "Content-Type: application/xml; charset=\"ISO-8859-1\"\r\n",
                            "<doc a='caf\xE9'>na\xEFve</doc>");
    } else if (path == "/moved.xml") {
        HttpServer::respond(fd, "301 Moved", "Location: /plain.xml\r\n", "");
    } else if (path == "/plain.xml") {
        HttpServer::respond(fd, "200 OK", "Content-Type: text/xml\r\n", "<r><c>x</c></r>");
    } else {
        HttpServer::respond(fd, "404 Not Found", "", "none");
    }
}

class HttpLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<HttpServer>(&serveDocuments);
        if (!server->ok()) GTEST_SKIP() << "cannot listen on the loopback interface";
    }
    UnicodeString url(const char* path) { return UnicodeString::fromUTF8(server->url(path)); }
    std::unique_ptr<HttpServer> server;
};

TEST_F(HttpLoadTest, ServerCharsetDecodesTheDocument) {
    VxPtr<VxDocument> doc(new VxDocument());
    doc->load(url("/latin1.xml"));
    VxElement* root = doc->getDocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(utf8(root->getInnerText()), "na\xC3\xAFve");
    EXPECT_EQ(utf8(root->getAttribute(VxName(u"a"))), "caf\xC3\xA9");
    EXPECT_EQ(utf8(doc->getDocumentUri()), server->url("/latin1.xml"));
}

TEST_F(HttpLoadTest, RedirectionIsFollowedAndMissingPageFails) {
    VxPtr<VxDocument> doc(new VxDocument());
    doc->load(url("/moved.xml"));
    ASSERT_NE(doc->getDocumentElement(), nullptr);
    EXPECT_EQ(utf8(doc->getDocumentElement()->getInnerText()), "x");

    VxPtr<VxDocument> missing(new VxDocument());
    try {
        missing->load(url("/absent.xml"));
        FAIL() << "a 404 must not load";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x1003);
    }
}

} // namespace
