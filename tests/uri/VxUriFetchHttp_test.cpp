// HTTP fetching through VxUriStream against a server on the loopback interface.
#include <vorncommon/uri/VxUriStream.h>

#include <vorncommon/common/VxError.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/VxHttpTestServer.h"

#include "support/VxTestSupport.h"

using namespace VornCommon;
using vxtest::HttpServer;

namespace {

using vxtest::utf8;

constexpr size_t kBigSize = 300000;
char bigByte(size_t i) {
    return static_cast<char>((i * 7 + i / 251) & 0xFF);
}

bool peerClosed(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, 0) > 0 && recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// The error that parsing the document at `uri` to its end raises; code 0 (and a test failure)
// when it parses.
VxError parseFailure(const UnicodeString& uri) {
    VxUri u(uri);
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    try {
        p->setInput(u, UnicodeString(), UnicodeString());
        while (p->next() != VxXmlParser::END_DOCUMENT) {
        }
    } catch (const VxError& e) {
        return e;
    }
    ADD_FAILURE() << utf8(uri) << " parsed";
    return VxError();
}

// An HTTPS server with a self-signed certificate (openssl s_server), when openssl is installed.
class SelfSignedServer {
public:
    SelfSignedServer() {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        char tmpl[] = "/tmp/vx_tls_test_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 "
                                 "-subj /CN=127.0.0.1 -keyout '" +
                                 dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        // A free port: bound, read back and let go just before the server takes it.
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            close(probe);
            return;
        }
        close(probe);
        const std::string portText = std::to_string(ntohs(addr.sin_port));
        const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
        pid = fork();
        if (pid == 0) {
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", portText.c_str(),
                   "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0) return;
        for (int i = 0; i < 100 && port == 0; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                port = ntohs(addr.sin_port);
            close(c);
            if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~SelfSignedServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    bool ok() const { return port != 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }

private:
    std::string dir;
    pid_t pid = -1;
    int port = 0;
};

// Routes shared by the tests.
struct Routes {
    std::atomic<bool> firstByteSeen{false};
    std::atomic<bool> streamedInTime{false};

    void operator()(HttpServer& server, int fd, const std::string& path) {
        if (path.rfind("/redirect/", 0) == 0) {
            int n = std::atoi(path.c_str() + 10);
            if (n > 0)
                HttpServer::respond(fd, "302 Found",
                                    "Location: /redirect/" + std::to_string(n - 1) + "\r\n",
                                    "moved");
            else
                HttpServer::respond(fd, "200 OK", "Content-Type: text/plain\r\n", "end");
        } else if (path == "/typed") {
            HttpServer::respond(fd, "200 OK",
                                "Content-Type:  text/html ; charset=\"Shift_JIS\"\r\n"
                                "Content-Language: ja\r\n",
                                "<html/>");
        } else if (path == "/tofile") {
            HttpServer::respond(fd, "301 Moved Permanently", "Location: file:///etc/passwd\r\n",
                                "");
        } else if (path == "/loop") {
            HttpServer::respond(fd, "302 Found", "Location: /loop\r\n", "again");
        } else if (path == "/trickle") {
            // One byte every 50 ms of a body announced far longer: well under 1 KB/s.
            HttpServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
            while (std::chrono::steady_clock::now() < until && !server.stopping() &&
                   HttpServer::sendAll(fd, "x"))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else if (path == "/steady") {
            // 2,000 bytes every 50 ms (40 KB/s) of a 10 MB body: fast enough, but endless.
            HttpServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n");
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
            while (std::chrono::steady_clock::now() < until && !server.stopping() &&
                   HttpServer::sendAll(fd, std::string(2000, 'y')))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else if (path == "/silent") {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
            while (std::chrono::steady_clock::now() < until && !server.stopping() &&
                   !peerClosed(fd))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (path == "/dtd.xml") {
            HttpServer::respond(fd, "200 OK", "Content-Type: text/xml\r\n",
                                "<!DOCTYPE r SYSTEM 'missing.dtd'><r/>");
        } else if (path == "/entity.xml") {
            HttpServer::respond(fd, "200 OK", "Content-Type: text/xml\r\n",
                                "<!DOCTYPE r [<!ENTITY x SYSTEM 'gone.ent'>]><r>&x;</r>");
        } else if (path == "/noloc") {
            HttpServer::respond(fd, "302 Found", "", "");
        } else if (path == "/big") {
            std::string body(kBigSize, '\0');
            for (size_t i = 0; i < kBigSize; ++i) body[i] = bigByte(i);
            HttpServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                    "Content-Length: " +
                                        std::to_string(kBigSize) + "\r\nConnection: close\r\n\r\n");
            HttpServer::sendAll(fd, body.substr(0, 1000));
            // The rest only once the reader has its first bytes: a client that waited for the
            // whole body would stall here until the time-out.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!firstByteSeen && std::chrono::steady_clock::now() < until && !server.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            streamedInTime = firstByteSeen.load();
            for (size_t at = 1000; at < kBigSize; at += 37000)
                HttpServer::sendAll(fd, body.substr(at, 37000));
        } else if (path == "/short") {
            // Announces far more than it sends, then closes the connection.
            HttpServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                    "Content-Length: 1000000\r\nConnection: close\r\n\r\n<r>" +
                                        std::string(31, 'x'));
        } else {
            HttpServer::respond(fd, "404 Not Found", "Content-Type: text/plain\r\n",
                                "no such page");
        }
    }
};

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedLimits = VxUriStreamBuf::getTransferLimits();
        server = std::make_unique<HttpServer>(std::ref(routes));
        if (!server->ok()) GTEST_SKIP() << "cannot listen on the loopback interface";
    }
    void TearDown() override { VxUriStreamBuf::setTransferLimits(savedLimits); }
    VxUriStreamBuf::TransferLimits savedLimits;
    UnicodeString url(const std::string& path) {
        return UnicodeString::fromUTF8(server->url(path));
    }
    static std::string readAll(std::istream& in) {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Routes routes;
    std::unique_ptr<HttpServer> server;
};

TEST_F(HttpFetchTest, NineRedirectionsAreFollowed) {
    VxUriStream s(url("/redirect/9"));
    const VxUriStreamBuf& b = s.getStreamBuf();
    ASSERT_TRUE(b.isOpen()) << utf8(b.getErrorMessage());
    EXPECT_TRUE(b.getErrorMessage().isEmpty());
    EXPECT_EQ(b.getStatusCode(), 200);
    EXPECT_EQ(utf8(b.getFinalUri()), server->url("/redirect/0"));
    EXPECT_EQ(readAll(s), "end");
    EXPECT_EQ(utf8(b.getContentType()), "text/plain");
    EXPECT_EQ(b.getContentLength(), 3);
    EXPECT_EQ(server->requests.load(), 10);
}

TEST_F(HttpFetchTest, TenthRedirectionFails) {
    VxUriStream s(url("/redirect/10"));
    EXPECT_FALSE(s.getStreamBuf().isOpen());
    EXPECT_EQ(utf8(s.getStreamBuf().getErrorMessage()),
              "HTTP status is 302: too many redirections, 10 hops");
    EXPECT_EQ(readAll(s), "");
    EXPECT_EQ(server->requests.load(), 10);
}

// A loop says so, with the count, in the stream, in the tool and in the document's 0x1003.
TEST_F(HttpFetchTest, RedirectLoopIsNamed) {
    const std::string expected = "HTTP status is 302: redirect loop after 10 hops";
    VxUriStream s(url("/loop"));
    EXPECT_FALSE(s.getStreamBuf().isOpen());
    EXPECT_EQ(utf8(s.getStreamBuf().getErrorMessage()), expected);

    const VxError e = parseFailure(url("/loop"));
    EXPECT_EQ(e.getErrorCode(), 0x1003);
    EXPECT_EQ(utf8(e.getMessage()),
              "Cannot open file: " + server->url("/loop") + " (" + expected + ")");
    if (vxtest::vxtoolBuilt()) {
        const vxtest::ToolRun run = vxtest::runVxtool("fetch '" + server->url("/loop") + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    }
}

// A DTD or an external entity that cannot be fetched gives 0x1003 with the transfer's reason;
// so does a local document that is not there, with the system's reason.
TEST_F(HttpFetchTest, DocumentDtdAndEntityFailuresCarryTheReason) {
    struct Case {
        std::string uri, expected;
    } cases[] = {
        {server->url("/dtd.xml"),
         "Cannot open file: " + server->url("/missing.dtd") + " (HTTP status is 404)"},
        {server->url("/entity.xml"),
         "Cannot open file: " + server->url("/gone.ent") + " (HTTP status is 404)"},
        {"file:///nonexistent-dir/doc.xml",
         "Cannot open file: file:///nonexistent-dir/doc.xml (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const VxError e = parseFailure(UnicodeString::fromUTF8(c.uri));
        EXPECT_EQ(e.getErrorCode(), 0x1003);
        EXPECT_EQ(utf8(e.getMessage()), c.expected);
    }
    // A URI too long to quote whole is cut, not the reason.
    const VxUri longUri(UnicodeString::fromUTF8("http://h/" + std::string(400, 'a')));
    const std::string d = utf8(longUri.describeFailure(UnicodeString(u"HTTP status is 404")));
    EXPECT_EQ(d.size(), 256u);
    const std::string tail = "aaa... (HTTP status is 404)";
    EXPECT_EQ(d.substr(d.size() - tail.size()), tail);
    EXPECT_EQ(utf8(longUri.describeFailure(UnicodeString())), utf8(longUri.toString()));
}

// The host's limits: a body slower than the low-speed limit, and one that is fast enough but
// outlasts the total limit, end like a cut-short body with the reason; a server that never
// answers fails the open.
TEST_F(HttpFetchTest, TransferLimitsEndSlowAndEndlessTransfers) {
    VxUriStreamBuf::TransferLimits limits;
    EXPECT_EQ(limits.lowSpeedBytesPerSecond, 1024);
    EXPECT_EQ(limits.lowSpeedSeconds, 30);
    EXPECT_GE(limits.totalMilliseconds, 600000);
    limits.lowSpeedBytesPerSecond = 1000;
    limits.lowSpeedSeconds = 1;
    limits.totalMilliseconds = 1500;
    VxUriStreamBuf::setTransferLimits(limits);
    EXPECT_EQ(VxUriStreamBuf::getTransferLimits().totalMilliseconds, 1500);

    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {{"/trickle", "too slow"}, {"/steady", "timed out"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VxUriStream s(url(c.path));
        ASSERT_TRUE(s.getStreamBuf().isOpen()) << utf8(s.getStreamBuf().getErrorMessage());
        const std::string body = readAll(s);
        EXPECT_TRUE(s.bad());
        EXPECT_TRUE(s.getStreamBuf().hasBodyFailed());
        const std::string message = utf8(s.getStreamBuf().getErrorMessage());
        EXPECT_EQ(message.rfind("Transfer failed: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_LT(body.size(), 1000000u);
    }

    VxUriStream silent(url("/silent"));
    EXPECT_FALSE(silent.getStreamBuf().isOpen());
    const std::string message = utf8(silent.getStreamBuf().getErrorMessage());
    EXPECT_EQ(message.rfind("Cannot open URL: 001C (", 0), 0u) << message;
}

TEST_F(HttpFetchTest, ErrorsAndRefusals) {
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"/missing", "HTTP status is 404"},
        {"/noloc", "HTTP status is 302: redirection without a Location"},
        {"/tofile", "HTTP status is 301: redirection to a URL that is neither http nor https"},
    };
    for (const Case& c : cases) {
        VxUriStream s(url(c.path));
        EXPECT_FALSE(s.getStreamBuf().isOpen()) << c.path;
        EXPECT_EQ(utf8(s.getStreamBuf().getErrorMessage()), c.message);
        EXPECT_EQ(readAll(s), "");
    }
}

TEST_F(HttpFetchTest, RequestHeaders) {
    VxUriStream s(url("/typed"));
    ASSERT_TRUE(s.getStreamBuf().isOpen());
    const std::string req = server->getLastRequest();
    EXPECT_NE(req.find("GET /typed HTTP/1.1\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nAccept: */*\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: VornCommon/"), std::string::npos) << req;
}

TEST_F(HttpFetchTest, ContentInformation) {
    VxUriStream s(url("/typed"));
    const VxUriStreamBuf& b = s.getStreamBuf();
    ASSERT_TRUE(b.isOpen());
    EXPECT_EQ(utf8(b.getContentType()), "text/html");
    EXPECT_EQ(utf8(b.getCharset()), "Shift_JIS");
    EXPECT_EQ(utf8(b.getContentLanguage()), "ja");
    EXPECT_EQ(b.getContentLength(), 7);
    EXPECT_TRUE(b.getFinalUri().isEmpty());
    EXPECT_EQ(readAll(s), "<html/>");
}

TEST_F(HttpFetchTest, LargeBodyStreamsInPiecesWithPutBack) {
    VxUriStream s(url("/big"));
    VxUriStreamBuf& b = s.getStreamBuf();
    ASSERT_TRUE(b.isOpen()) << utf8(b.getErrorMessage());
    EXPECT_EQ(b.getContentLength(), static_cast<int>(kBigSize));
    ASSERT_EQ(b.sbumpc(), static_cast<unsigned char>(bigByte(0)));
    routes.firstByteSeen = true;

    // Read past a refill, then put back the 16 bytes kept in front of the new data.
    const size_t chunk = b.getChunkSize();
    ASSERT_LT(chunk + 1, kBigSize);
    size_t pos = 1;
    for (; pos < chunk + 1; ++pos) ASSERT_EQ(b.sbumpc(), static_cast<unsigned char>(bigByte(pos)));
    for (int i = 0; i < VxUriStreamBuf::PUTBACK_SIZE; ++i) {
        --pos;
        ASSERT_EQ(b.sungetc(), static_cast<unsigned char>(bigByte(pos))) << i;
    }
    std::string rest = readAll(s);
    ASSERT_EQ(rest.size(), kBigSize - pos);
    for (size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(rest[i], bigByte(pos + i)) << "at " << pos + i;
    EXPECT_TRUE(routes.streamedInTime.load());
}

// A body cut short is not a complete one: the bytes that came are delivered, then the stream
// is bad (without throwing at a caller that asked for no exceptions) and says why; the tool
// exits with the reason; a document load fails.
TEST_F(HttpFetchTest, TruncatedBodySetsBadStateWithTheReason) {
    VxUriStream s(url("/short"));
    ASSERT_TRUE(s.getStreamBuf().isOpen());
    char buf[4096];
    s.read(buf, sizeof buf);
    EXPECT_EQ(s.gcount(), 34);
    EXPECT_TRUE(s.bad());
    EXPECT_NE(utf8(s.getStreamBuf().getErrorMessage()).find("Transfer failed: "),
              std::string::npos);

    VxUriStream t(url("/short"));
    t.exceptions(std::ios::badbit);
    EXPECT_THROW(readAll(t), std::ios_base::failure);

    VxUriStream u(url("/short"));
    EXPECT_EQ(readAll(u).size(), 34u); // through the stream buffer directly: no exception
    EXPECT_TRUE(u.bad());
    EXPECT_TRUE(u.getStreamBuf().hasBodyFailed());

    const VxError e = parseFailure(url("/short"));
    EXPECT_EQ(e.getErrorCode(), 0x1006) << utf8(e.getMessage());

    if (vxtest::vxtoolBuilt()) {
        const vxtest::ToolRun run = vxtest::runVxtool("fetch '" + server->url("/short") + "'");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find("Transfer failed: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("after 34 bytes"), std::string::npos) << run.output;
    }
}

TEST_F(HttpFetchTest, HeadOnlyStopsAfterRedirections) {
    VxUriStream s(url("/redirect/2"), true);
    EXPECT_EQ(utf8(s.getStreamBuf().getFinalUri()), server->url("/redirect/0"));
    EXPECT_EQ(s.getStreamBuf().getStatusCode(), 200);
    EXPECT_FALSE(s.getStreamBuf().isOpen());
}

// A certificate that cannot be verified is named as such, not left as a bare code.
TEST(HttpFetchTls, SelfSignedCertificateIsNamed) {
    SelfSignedServer server;
    if (!server.ok()) GTEST_SKIP() << "no openssl to serve HTTPS on the loopback interface";
    VxUriStream s(UnicodeString::fromUTF8(server.url()));
    EXPECT_FALSE(s.getStreamBuf().isOpen());
    const std::string message = utf8(s.getStreamBuf().getErrorMessage());
    EXPECT_EQ(message.rfind("Cannot open URL: 003C (", 0), 0u) << message;
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
    if (vxtest::vxtoolBuilt()) {
        const vxtest::ToolRun run = vxtest::runVxtool("fetch '" + server.url() + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("certificate"), std::string::npos) << run.output;
    }
}

// The code stays, libcurl's account of the failure follows it: in the stream, the tool and a
// document's 0x1003.
TEST(HttpFetchOffline, UnreachableHostAndBadSchemes) {
    // Nothing listens on port 1 of the loopback interface.
    VxUriStream s(UnicodeString(u"http://127.0.0.1:1/x"));
    EXPECT_FALSE(s.getStreamBuf().isOpen());
    const std::string refused = utf8(s.getStreamBuf().getErrorMessage());
    EXPECT_EQ(refused.rfind("Cannot open URL: 0007 (", 0), 0u) << refused; // couldn't connect
    EXPECT_NE(refused.find("127.0.0.1"), std::string::npos) << refused;
    EXPECT_EQ(refused.back(), ')');
    VxUriStream f(UnicodeString(u"file:///etc/passwd"));
    EXPECT_FALSE(f.getStreamBuf().isOpen());
    const std::string unsupported = utf8(f.getStreamBuf().getErrorMessage());
    EXPECT_EQ(unsupported.rfind("Cannot open URL: 0001 (", 0), 0u) << unsupported;

    const VxError e = parseFailure(UnicodeString(u"http://127.0.0.1:1/x"));
    EXPECT_EQ(e.getErrorCode(), 0x1003);
    const std::string m = utf8(e.getMessage()); // libcurl's text says how long it took
    EXPECT_EQ(m.rfind("Cannot open file: http://127.0.0.1:1/x (Cannot open URL: 0007 (", 0), 0u)
        << m;
    EXPECT_EQ(m.substr(m.size() - 2), "))") << m;
    if (vxtest::vxtoolBuilt()) {
        const vxtest::ToolRun run = vxtest::runVxtool("fetch http://127.0.0.1:1/x");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("Cannot open URL: 0007 ("), std::string::npos) << run.output;
    }
}

} // namespace
