// jar: URIs: an entry of a zip archive reached through a local path, a nested archive or HTTP.
#include <vorncommon/uri/VxUri.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "archive/ZipTestUtil.h"
#include "support/VxHttpTestServer.h"
#include "support/VxTestSupport.h"

using namespace VornCommon;
using ziptest::fixture;
using ziptest::readAll;
using ziptest::readFile;

namespace {

std::string fileUrl(const std::string& name) {
    return "file://" + fixture(name);
}

// The bytes behind `uri`, or "<null>" when getStream gives none.
std::string fetch(const std::string& uri, VxUri::ContentInfo* info = nullptr) {
    VxUri u(UnicodeString::fromUTF8(uri));
    std::unique_ptr<std::istream> in(u.getStream(info, nullptr, false));
    if (!in) return "<null>";
    std::string data = readAll(*in);
    if (in->bad()) data += "<bad>";
    return data;
}

TEST(VxUriJar, LocalArchives) {
    std::string b;
    for (int i = 0; i < 40; ++i) b += "The quick brown fox jumps over the lazy dog.\n";
    struct Case {
        std::string uri, expected;
    } cases[] = {
        {"jar:" + fileUrl("basic.zip") + "!/dir/b.txt", b},
        {"jar:" + fileUrl("basic.zip") + "!/a.txt", "stored bytes\n"},
        {"jar:" + fixture("basic.zip") + "!/a.txt", "stored bytes\n"}, // a path, no scheme
        {"jar:" + fileUrl("streamed.zip") + "!/last.txt", "last\n"},
        {"jar:" + fileUrl("nested.zip") + "!/inner/deflated.zip!/dir/b.txt", b},
        {"jar:" + fileUrl("nested.zip") + "!/my%20file.zip!/a.txt", "stored bytes\n"},
        {"jar:" + fileUrl("nested.zip") + "!/my file.zip!/empty.bin", ""},
        {"jar:" + fileUrl("basic.zip"), readFile(fixture("basic.zip"))}, // no "!/"
        {"jar:" + fileUrl("basic.zip") + "!/missing.txt", "<null>"},
        {"jar:" + fileUrl("basic.zip") + "!/", "<null>"},
        {"jar:" + fileUrl("nested.zip") + "!/inner/deflated.zip!/missing", "<null>"},
        {"jar:" + fileUrl("basic.zip.listing") + "!/a.txt", "<null>"}, // not an archive
        {"jar:" + fileUrl("missing.zip") + "!/a.txt", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(fetch(c.uri), c.expected);
    }
}

TEST(VxUriJar, FailuresSayWhy) {
    const struct {
        std::string uri, reason;
    } cases[] = {
        {"jar:" + fileUrl("basic.zip") + "!/missing.txt",
         "No such entry in the zip archive: missing.txt"},
        {"jar:" + fileUrl("nested.zip") + "!/inner/deflated.zip!/none",
         "No such entry in the zip archive: none"},
        {"jar:" + fileUrl("basic.zip.listing") + "!/a.txt",
         "Not a zip archive, looking for entry: a.txt"},
        {"jar:" + fileUrl("missing.zip") + "!/a.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        VxUri u(UnicodeString::fromUTF8(c.uri));
        UnicodeString error;
        std::unique_ptr<std::istream> in(u.getStream(nullptr, &error, false));
        EXPECT_FALSE(in);
        EXPECT_EQ(vxtest::utf8(error), c.reason);
    }
}

TEST(VxUriJar, ContentInfoIsCleared) {
    VxUri::ContentInfo info;
    info.contentType = u"text/html";
    info.charset = u"x";
    info.contentLanguage = u"ja";
    info.contentLength = 12;
    EXPECT_EQ(fetch("jar:" + fileUrl("basic.zip") + "!/a.txt", &info), "stored bytes\n");
    EXPECT_TRUE(info.contentType.isEmpty());
    EXPECT_TRUE(info.charset.isEmpty());
    EXPECT_TRUE(info.contentLanguage.isEmpty());
    EXPECT_EQ(info.contentLength, -1);
}

TEST(VxUriJar, ArchiveOverHttp) {
    const std::string nested = readFile(fixture("nested.zip"));
    vxtest::HttpServer server([&](vxtest::HttpServer&, int fd, const std::string& path) {
        if (path == "/pkg.zip")
            vxtest::HttpServer::respond(fd, "200 OK", "Content-Type: application/zip\r\n", nested);
        else
            vxtest::HttpServer::respond(fd, "404 Not Found", "", "no");
    });
    ASSERT_TRUE(server.ok());
    VxUri::ContentInfo info;
    EXPECT_EQ(fetch("jar:" + server.url("/pkg.zip") + "!/my%20file.zip!/a.txt", &info),
              "stored bytes\n");
    EXPECT_TRUE(info.contentType.isEmpty());
    EXPECT_EQ(info.contentLength, -1);
    EXPECT_EQ(fetch("jar:" + server.url("/pkg.zip") + "!/inner/deflated.zip!/a.txt"),
              "stored bytes\n");
    EXPECT_EQ(fetch("jar:" + server.url("/pkg.zip")), nested);
    EXPECT_EQ(fetch("jar:" + server.url("/pkg.zip") + "!/none"), "<null>");
    EXPECT_EQ(fetch("jar:" + server.url("/missing.zip") + "!/a.txt"), "<null>");
}

// Inside the entry path (after "!/") a backslash is a character of the name, not a separator.
TEST(VxUriJar, BackslashBelongsToTheEntryName) {
    char tmpl[] = "/tmp/vx_jar_backslash_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string path = tmpl;
    std::ofstream(path, std::ios::binary)
        << ziptest::storedZip({{"a\\b\\c", "backslashed"}, {"a/b/c", "slashed"}});
    const std::string inner = ziptest::storedZip({{"x\\y", "inner"}});
    std::ofstream(path + ".outer", std::ios::binary)
        << ziptest::storedZip({{"in\\ner.zip", inner}});
    struct Case {
        std::string uri, expected;
    } cases[] = {
        {"jar:file://" + path + "!/a\\b\\c", "backslashed"},
        {"jar:file://" + path + "!/a%5Cb%5Cc", "backslashed"},
        {"jar:file://" + path + "!/a/b/c", "slashed"},
        {"jar:" + path + "!/a\\b\\c", "backslashed"},
        {"jar:file://" + path + ".outer!/in\\ner.zip!/x\\y", "inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(fetch(c.uri), c.expected);
    }
    // The same through resolution against a base, and the archive part still reads as a path.
    const VxUri base(UnicodeString::fromUTF8("file:///somewhere/doc.xml"));
    const VxUri resolved(base, UnicodeString::fromUTF8("jar:file://" + path + "!/a\\b\\c"));
    EXPECT_EQ(vxtest::utf8(resolved.toString()), "jar:file://" + path + "!/a\\b\\c");
    EXPECT_EQ(vxtest::utf8(VxUri(UnicodeString(u"jar:C:\\d\\p.zip!/e\\f")).toString()),
              "jar:C:/d/p.zip!/e\\f");
    std::remove(path.c_str());
    std::remove((path + ".outer").c_str());
}

// Each level of a jar: URI opens another archive: past a small depth the URI is refused at
// once with the reason, whatever its length (10,000 levels once took hundreds of megabytes).
TEST(VxUriJar, DeepNestingIsRefused) {
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string archive = fileUrl("nested.zip");
    struct Case {
        std::string uri;
        bool opens;
    } cases[] = {
        {"jar:jar:" + archive + "!/inner/deflated.zip!/a.txt", true},
        {repeat("jar:", 16) + archive + "!/inner/deflated.zip", true},
        {repeat("jar:", 17) + archive + "!/a.txt", false},
        {"jar:" + archive + repeat("!/inner/deflated.zip", 17), false},
        {repeat("jar:", 10000) + archive + repeat("!/a", 10000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.substr(0, 100));
        VxUri u(UnicodeString::fromUTF8(c.uri));
        UnicodeString error;
        std::unique_ptr<std::istream> in(u.getStream(nullptr, &error, false));
        EXPECT_EQ(in != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_NE(vxtest::utf8(error).find("nested too deeply"), std::string::npos)
                << vxtest::utf8(error);
        }
    }
}

} // namespace
