#include <vorncommon/uri/VxUri.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;
UnicodeString U(const char* utf8) {
    return UnicodeString::fromUTF8(utf8);
}

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string d = t && *t ? t : "/tmp";
    if (d.back() != '/') d.push_back('/');
    return d;
}

// ---- normalising one text ----

struct NormCase {
    const char* text;
    VxUri::URISTRTYPE type;
    const char* expected;
};

TEST(VxUriNormalize, Table) {
    const NormCase cases[] = {
        // Windows paths: drive letter, backslashes, escaping, non-ASCII kept.
        {"C:\\My Docs\\a.xml", VxUri::URISTR_AUTO, "file:///C:/My%20Docs/a.xml"},
        {"C:\\D\xC3\xBCsseldorf\\a.xml", VxUri::URISTR_AUTO, "file:///C:/D\xC3\xBCsseldorf/a.xml"},
        {"c:/x/100%.txt", VxUri::URISTR_AUTO, "file:///c:/x/100%25.txt"},
        {"sub\\dir\\f.xml", VxUri::URISTR_AUTO, "sub/dir/f.xml"},
        {"sub\\a b.xml", VxUri::URISTR_AUTO, "sub/a%20b.xml"},
        // UNC paths.
        {"\\\\server\\share\\dir\\f.xml", VxUri::URISTR_AUTO, "file://server/share/dir/f.xml"},
        {"//server/share/x", VxUri::URISTR_PATH, "file://server/share/x"},
        // POSIX paths: as paths with type PATH, as references with AUTO.
        {"/a/b c.xml", VxUri::URISTR_PATH, "file:///a/b%20c.xml"},
        {"/a/b.xml", VxUri::URISTR_AUTO, "/a/b.xml"},
        {"rel/50%.txt", VxUri::URISTR_PATH, "rel/50%25.txt"},
        {"rel/a%20b.txt", VxUri::URISTR_PATH, "rel/a%20b.txt"},
        {"C:/x", VxUri::URISTR_PATH, "file:///C:/x"},
        {"http://h/x", VxUri::URISTR_PATH, "http://h/x"},
        // URI texts: a scheme keeps the text; otherwise invalid ones are escaped.
        {"http://example.com/a b", VxUri::URISTR_AUTO, "http://example.com/a b"},
        {"a b.xml", VxUri::URISTR_AUTO, "a%20b.xml"},
        {"a%20b.xml", VxUri::URISTR_AUTO, "a%20b.xml"},
        {"a%2xb c", VxUri::URISTR_AUTO, "a%252xb%20c"},
        {"100%", VxUri::URISTR_AUTO, "100%25"},
        {"a<b>\"c\"{|}^`", VxUri::URISTR_AUTO, "a%3Cb%3E%22c%22%7B%7C%7D%5E%60"},
        {"x\x01y\xC2\x85z\xC2\xA0", VxUri::URISTR_AUTO, "x%01y%85z\xC2\xA0"},
        {"!#$&'()*+,-./:;=?@[]_~", VxUri::URISTR_AUTO, "!#$&'()*+,-./:;=?@[]_~"},
        {"  http://x/y \t", VxUri::URISTR_AUTO, "http://x/y"},
        {"   ", VxUri::URISTR_AUTO, ""},
        {"", VxUri::URISTR_PATH, ""},
        // CSS url() tokens and quoted texts.
        {"url(\"my file.xml\")", VxUri::URISTR_CSS_AUTO, "my%20file.xml"},
        {"url( 'a.png' )", VxUri::URISTR_CSS_AUTO, "a.png"},
        {"'x y.png'", VxUri::URISTR_CSS_AUTO, "x%20y.png"},
        {"url(C:\\a.png)", VxUri::URISTR_CSS_PATH, "C:%5Ca.png"},
        {"C:\\a b.png", VxUri::URISTR_CSS_PATH, "file:///C:/a%20b.png"},
        {"url()", VxUri::URISTR_CSS_AUTO, ""},
        {"\"", VxUri::URISTR_CSS_AUTO, "%22"},
        {"url(x)", VxUri::URISTR_AUTO, "url(x)"},
    };
    for (const NormCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.type));
        EXPECT_EQ(utf8(VxUri(U(c.text), c.type).toString()), c.expected);
    }
}

TEST(VxUriNormalize, NormalFormIsStable) {
    const char* texts[] = {"C:\\My Docs\\a.xml", "\\\\srv\\sh\\x", "a b%",
                           "rel\\x y",           "http://h/a b",   "/a/b"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        VxUri once(U(t));
        EXPECT_EQ(VxUri(once.toString()).toString(), once.toString());
    }
}

// ---- resolution ----

struct ResolveCase {
    const char* base;
    const char* reference;
    const char* expected;
    VxUri::URISTRTYPE type;
};

TEST(VxUriResolve, Table) {
    const VxUri::URISTRTYPE A = VxUri::URISTR_AUTO;
    const ResolveCase cases[] = {
        // http bases
        {"http://h/a/b/c.html", "../d.html", "http://h/a/d.html", A},
        {"http://h/a/b/c.html", "/x/y.css", "http://h/x/y.css", A},
        {"http://h/a/b/c.html?q=1/2", "d.html", "http://h/a/b/d.html", A},
        {"http://h", "a.html", "http://h/a.html", A},
        {"http://h/a/b", "https://o/x", "https://o/x", A},
        {"http://h/a/b", "", "http://h/a/b", A},
        {"http://h/a/b", " \t", "http://h/a/b", A},
        {"http://h/a/b/c", "./d/./e/../f", "http://h/a/b/d/f", A},
        {"http://h/a/b/c", "../../../../x", "http://h/../../x", A},
        {"http://h/a/b/c", "..", "http://h/a/", A},
        {"http://h/a/b/c", ".", "http://h/a/b/", A},
        {"http://h/a/.", "x", "http://h/a/x", A},
        {"http://h/a/..", "x", "http://h/x", A},
        {"http://h/a/b/c", "#frag", "http://h/a/b/c#frag", A},
        {"http://h/a/b/c?x#y", "?z", "http://h/a/b/c?z", A},
        {"http://h/a/b/c", "//other/z", "http://other/z", A},
        {"http://h/a/b/c", "d?x=/./y#../z", "http://h/a/b/d?x=/./y#../z", A},
        {"http://h/a/b.html", "data:text/plain,hi", "data:text/plain,hi", A},
        {"http://h/a/", "url('x y.png')", "http://h/a/x%20y.png", VxUri::URISTR_CSS_AUTO},
        // file bases, Windows and UNC paths
        {"file:///C:/dir/sub/a.xml", "/b.xml", "file:///C:/b.xml", A},
        {"file:///C:/dir/sub/a.xml", "..\\b.xml", "file:///C:/dir/b.xml", A},
        {"file:///C:/dir/sub/a.xml", "../../../b.xml", "file:///C:/../b.xml", A},
        {"file:///C:/dir/a.xml", "D:\\x\\y.xml", "file:///D:/x/y.xml", A},
        {"file:///home/u/a.xml", "img/p q.png", "file:///home/u/img/p%20q.png", A},
        {"file:///home/u/a.xml", "/etc/x", "file:///etc/x", A},
        {"file:///home/u/a.xml", "/etc/x", "file:///etc/x", VxUri::URISTR_PATH},
        {"file://server/share/d/a.xml", "../b.xml", "file://server/share/b.xml", A},
        {"file:///a/b/c.xml", "file:d.xml", "file:///a/b/d.xml", A},
        {"file:///a/b/c.xml", "\\\\srv\\sh\\x", "file://srv/sh/x", A},
        // jar bases and references
        {"jar:file:///a.zip!/dir/x.xml", "y.xml", "jar:file:///a.zip!/dir/y.xml", A},
        {"jar:file:///a.zip!/dir/x.xml", "../y.xml", "jar:file:///a.zip!/y.xml", A},
        {"jar:file:///a.zip!/dir/x.xml", "/y.xml", "jar:file:///a.zip!/y.xml", A},
        {"file:///a/b/c.xml", "jar:d.zip!/e.xml", "jar:file:///a/b/d.zip!/e.xml", A},
        {"file:///a/b/c.xml", "jar:http://h/z.zip!/e", "jar:http://h/z.zip!/e", A},
        // relative bases
        {"", "a/b.xml", "a/b.xml", A},
        {"dir/a.xml", "../b.xml", "b.xml", A},
        {"dir/a.xml", "../../b.xml", "../b.xml", A},
        {"a.xml", "./b.xml", "./b.xml", A},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        EXPECT_EQ(utf8(VxUri(VxUri(U(c.base)), U(c.reference), c.type).toString()), c.expected);
    }
}

// ---- relative references ----

struct RelativeCase {
    const char* target;
    const char* base;
    const char* expected;
};

TEST(VxUriRelative, RoundTrips) {
    const RelativeCase cases[] = {
        {"http://h/a/b/c.html", "http://h/a/b/d.html", "c.html"},
        {"http://h/a/x/c.html", "http://h/a/b/d.html", "../x/c.html"},
        {"http://h/x.html", "http://h/a/b/c/d/e.html", "/x.html"},
        {"http://h/a/b/c.html#s", "http://h/a/b/c.html", "#s"},
        {"http://h/a/b/c.html", "http://h/a/b/c.html", "c.html"},
        {"http://h/a/b/", "http://h/a/b/c.html", "./"},
        {"http://h/a/b", "http://h/a/b/c.html", "../b"},
        {"http://h/a/c.html?x=1", "http://h/a/b.html?y", "c.html?x=1"},
        {"http://h/a//b", "http://h/a/c", ".//b"},
        {"file:///d/a:b.xml", "file:///d/c.xml", "./a:b.xml"},
        {"file:///C:/d/e/a.xml", "file:///C:/d/f/", "../e/a.xml"},
        {"file://srv/sh/a/b.xml", "file://srv/sh/c.xml", "a/b.xml"},
        {"jar:file:///z.zip!/a/b.xml", "jar:file:///z.zip!/c/d.xml", "/a/b.xml"},
        {"jar:file:///z.zip!/c/e/b.xml", "jar:file:///z.zip!/c/d.xml", "e/b.xml"},
        {"dir/sub/a.xml", "dir/b.xml", "sub/a.xml"},
        // Scheme, authority or drive differ: the URI itself.
        {"https://h/a", "http://h/a", "https://h/a"},
        {"http://o/a", "http://h/a", "http://o/a"},
        {"file:///C:/d/a.xml", "file:///D:/d/b.xml", "file:///C:/d/a.xml"},
        {"jar:file:///y.zip!/a", "jar:file:///z.zip!/a", "jar:file:///y.zip!/a"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " from " + c.base);
        VxUri target(U(c.target));
        UnicodeString rel = target.getRelativeUri(U(c.base));
        EXPECT_EQ(utf8(target.getRelativeUri(VxUri(U(c.base)))), c.expected);
        EXPECT_EQ(utf8(rel), c.expected);
        EXPECT_EQ(utf8(VxUri(VxUri(U(c.base)), rel).toString()), c.target);
    }
}

TEST(VxUriRelative, EmptyBaseOrTarget) {
    EXPECT_EQ(utf8(VxUri(U("http://h/a")).getRelativeUri(U(""))), "http://h/a");
    EXPECT_EQ(utf8(VxUri().getRelativeUri(U("http://h/a"))), "");
}

// ---- queries ----

struct QueryCase {
    const char* text;
    bool absolute;
    const char* scheme;
    bool file;
    bool directory;
    const char* extension;
    const char* fileName;
    const char* localPath;
};

TEST(VxUriQuery, Table) {
    const QueryCase cases[] = {
        {"file:///a/b/c.tar.gz", true, "file", true, false, ".gz", "c.tar.gz", "/a/b/c.tar.gz"},
        {"file://server/share/x.xml", true, "file", true, false, ".xml", "x.xml",
         "//server/share/x.xml"},
        {"file:///C:/x%20y/z.xml", true, "file", true, false, ".xml", "z.xml", "C:/x y/z.xml"},
        {"FILE:/etc/hosts", true, "FILE", true, false, "", "hosts", "/etc/hosts"},
        {"file://localhost/etc/hosts", true, "file", true, false, "", "hosts", "/etc/hosts"},
        {"file:////srv/sh/f", true, "file", true, false, "", "f", "//srv/sh/f"},
        {"http://h/a/", true, "http", false, true, "", "", "http://h/a/"},
        {"http://h/a.b/c", true, "http", false, false, "", "c", "http://h/a.b/c"},
        {"rel/a%20b.xml", false, "", true, false, ".xml", "a b.xml", "rel/a b.xml"},
        {"a.b.c", false, "", true, false, ".c", "a.b.c", "a.b.c"},
        {"data:text/plain,a.b", true, "data", false, false, "", "plain,a.b", "data:text/plain,a.b"},
        {"", false, "", true, false, "", "", ""},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.text);
        VxUri u(U(c.text));
        EXPECT_EQ(u.isAbsolute(), c.absolute);
        EXPECT_EQ(utf8(u.getScheme()), c.scheme);
        EXPECT_EQ(u.isFile(), c.file);
        EXPECT_EQ(u.isDirectory(), c.directory);
        EXPECT_EQ(utf8(u.getExtension()), c.extension);
        EXPECT_EQ(utf8(u.getFileName()), c.fileName);
        EXPECT_EQ(utf8(u.getLocalPath()), c.localPath);
    }
}

TEST(VxUriQuery, WindowsAndUncPathsComeBackAsLocalPaths) {
    EXPECT_EQ(utf8(VxUri(U("\\\\srv\\share\\d\\f.xml")).getLocalPath()), "//srv/share/d/f.xml");
    EXPECT_EQ(utf8(VxUri(U("C:\\a b\\\xC3\xA9.xml")).getLocalPath()), "C:/a b/\xC3\xA9.xml");
    EXPECT_EQ(utf8(VxUri(U("/tmp/a b#c.xml"), VxUri::URISTR_PATH).getLocalPath()),
              "/tmp/a b#c.xml");
    // A drive letter before conversion is not a scheme.
    VxUri css(U("url(C:\\a.png)"), VxUri::URISTR_CSS_AUTO);
    EXPECT_FALSE(css.isAbsolute());
    EXPECT_EQ(utf8(css.getScheme()), "");
}

TEST(VxUriQuery, SchemeTests) {
    EXPECT_TRUE(VxUri(U("Data:,x")).isDataScheme());
    EXPECT_TRUE(VxUri(U("JAR:file:///a.zip!/x")).isJarScheme());
    EXPECT_FALSE(VxUri(U("jarx:y")).isJarScheme());
    EXPECT_TRUE(VxUri(U("https://h/")).isHttpScheme());
    EXPECT_FALSE(VxUri(U("HTTP://h/")).isHttpScheme());
    EXPECT_FALSE(VxUri(U("httpx://h/")).isHttpScheme());
    EXPECT_FALSE(VxUri(U("http://h/")).isFile());
}

TEST(VxUriQuery, ExtensionEditing) {
    VxUri u(U("http://h/a.xml"));
    EXPECT_EQ(utf8(u.setExtension(U(".html"))), ".xml");
    EXPECT_EQ(utf8(u.toString()), "http://h/a.html");
    EXPECT_EQ(utf8(u.setExtension(nullptr)), ".html");
    EXPECT_EQ(utf8(u.toString()), "http://h/a");
    EXPECT_EQ(utf8(u.setExtension(U(".y"))), "");
    EXPECT_EQ(utf8(u.toString()), "http://h/a.y");

    VxUri dir(U("http://h/d/"));
    EXPECT_TRUE(dir.setExtension(U(".x")).isBogus());
    EXPECT_EQ(utf8(dir.toString()), "http://h/d/");
}

TEST(VxUriQuery, FragmentsDirectoriesAndBase) {
    VxUri u(U("a.html#s#t"));
    EXPECT_EQ(utf8(u.removeFragment()), "#s#t");
    EXPECT_EQ(utf8(u.toString()), "a.html");
    EXPECT_EQ(utf8(u.removeFragment()), "");
    EXPECT_EQ(utf8(u.toString()), "a.html");

    EXPECT_EQ(utf8(VxUri(U("http://h/a")).toDirectory()), "http://h/a/");
    EXPECT_EQ(utf8(VxUri(U("http://h/a/")).toDirectory()), "http://h/a/");
    UnicodeString p(u"C:\\x");
    VxUri::toDirectory(p, L'\\');
    VxUri::toDirectory(p, L'\\');
    EXPECT_EQ(utf8(p), "C:\\x\\");

    EXPECT_EQ(utf8(VxUri(U("file:///a/b%20c/d.xml")).getBaseString()), "/a/b c/");
    EXPECT_EQ(utf8(VxUri(U("http://h/a/b")).getBaseString()), "http://h/a/");
    EXPECT_EQ(utf8(VxUri(U("d.xml")).getBaseString()), "./");
    EXPECT_EQ(utf8(VxUri(U("data:text/plain,a/b")).getBaseString()), "");
}

TEST(VxUriQuery, OrderAndEquality) {
    VxUri a(U("a")), b(U("b")), a2(U("a"));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a == a2);
    EXPECT_EQ(static_cast<const UnicodeString&>(a), UnicodeString(u"a"));
    EXPECT_TRUE(VxUri().isEmpty());
}

// ---- unescape ----

TEST(VxUriUnescape, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"a%20b", "a b"},
        {"%C3%A9t%c3%a9", "\xC3\xA9t\xC3\xA9"},
        {"%e2%82%ac", "\xE2\x82\xAC"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"%%41", "%A"},
        {"plain", "plain"},
        {"\xC3\xA9%20", "\xC3\xA9 "},
        {"%FF", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(utf8(VxUri::unescape(U(c.first))), c.second);
    }
}

// ---- the file system ----

TEST(VxUriFiles, ExistenceAndSameFile) {
    const std::string cmake = std::string(VX_SOURCE_DIR) + "/CMakeLists.txt";
    EXPECT_TRUE(VxUri(U(cmake.c_str()), VxUri::URISTR_PATH).isFileExists());
    EXPECT_FALSE(VxUri(U((cmake + ".missing").c_str()), VxUri::URISTR_PATH).isFileExists());
    EXPECT_TRUE(VxUri::isFileExists(cmake.c_str()));
    std::wstring wide(cmake.begin(), cmake.end());
    EXPECT_TRUE(VxUri::isFileExists(wide.c_str()));
    EXPECT_FALSE(VxUri::isFileExists(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(VxUri(U("http://h/CMakeLists.txt")).isFileExists());
    EXPECT_FALSE(VxUri(U("file:///tmp/a%00b")).isFileExists());

    VxUri fromUri(U(("file://" + cmake).c_str()));
    VxUri fromPath(U(cmake.c_str()), VxUri::URISTR_PATH);
    EXPECT_TRUE(fromUri.isSameFile(fromPath));
    // Another spelling of the same existing file.
    const std::string dotted = std::string(VX_SOURCE_DIR) + "/./include/../CMakeLists.txt";
    EXPECT_TRUE(fromPath.isSameFile(VxUri(U(dotted.c_str()), VxUri::URISTR_PATH)));
    // Names differing in case are different files here.
    EXPECT_FALSE(VxUri(U("/no/such/A.xml"), VxUri::URISTR_PATH)
                     .isSameFile(VxUri(U("/no/such/a.xml"), VxUri::URISTR_PATH)));
    EXPECT_FALSE(fromUri.isSameFile(VxUri(U("http://h/CMakeLists.txt"))));
}

TEST(VxUriFiles, IsRemote) {
    EXPECT_FALSE(VxUri(U(tempDir().c_str()), VxUri::URISTR_PATH).isRemote());
    EXPECT_FALSE(
        VxUri(U((tempDir() + "not/yet/there.xml").c_str()), VxUri::URISTR_PATH).isRemote());
    EXPECT_FALSE(VxUri(U("rel/a.xml")).isRemote());
    EXPECT_FALSE(VxUri(U("http://h/a")).isRemote());
    EXPECT_FALSE(VxUri().isRemote());
    EXPECT_TRUE(VxUri(U("\\\\server\\share\\a.xml")).isRemote());
}

// ---- modules ----

std::string selfDir() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1);
}

TEST(VxUriModule, ModuleDirectoryJoinedWithRelativePath) {
    VxUri dir = VxUri::getModuleUri(nullptr, nullptr, nullptr);
    EXPECT_EQ(utf8(dir.getLocalPath()), selfDir());
    VxUri data = VxUri::getModuleUri(nullptr, "../share/x.dat", nullptr);
    EXPECT_EQ(utf8(VxUri(dir, U("../share/x.dat")).toString()), utf8(data.toString()));

    // The library under its unversioned name.
    VxUri lib = VxUri::getModuleUri("libvorncommon.so", "", nullptr);
    ASSERT_FALSE(lib.isEmpty());
    EXPECT_TRUE(lib.isDirectory());
    EXPECT_TRUE(VxUri(lib, U("libvorncommon.so"), VxUri::URISTR_PATH).isFileExists());

    EXPECT_TRUE(VxUri::getModuleUri("no-such-module.so", "x", nullptr).isEmpty());
}

TEST(VxUriModule, EnvironmentVariableWins) {
    const std::string file = std::string(VX_SOURCE_DIR) + "/CMakeLists.txt";
    setenv("VX_URI_TEST_HOME", file.c_str(), 1);
    VxUri u = VxUri::getModuleUri(nullptr, "include/x.h", "VX_URI_TEST_HOME");
    EXPECT_EQ(utf8(u.getLocalPath()), std::string(VX_SOURCE_DIR) + "/include/x.h");
    setenv("VX_URI_TEST_HOME", VX_SOURCE_DIR, 1);
    u = VxUri::getModuleUri(nullptr, "include/x.h", "VX_URI_TEST_HOME");
    EXPECT_EQ(utf8(u.getLocalPath()), std::string(VX_SOURCE_DIR) + "/include/x.h");
    // A variable naming nothing that exists falls back to the module.
    setenv("VX_URI_TEST_HOME", "/no/such/place", 1);
    u = VxUri::getModuleUri(nullptr, "x", "VX_URI_TEST_HOME");
    EXPECT_EQ(utf8(u.getLocalPath()), selfDir() + "x");
    unsetenv("VX_URI_TEST_HOME");
}

TEST(VxUriModule, LoadLibraryAndSymbols) {
    VxUri dir = VxUri::getModuleUri("libvorncommon.so", nullptr, nullptr);
    VxUri lib(dir, U("libvorncommon.so"), VxUri::URISTR_PATH);
    void* h = lib.loadLibrary();
    ASSERT_NE(h, nullptr);
    auto fn =
        reinterpret_cast<int (*)()>(VxUri::getProcAddress(h, "_ZN10VornCommon13getLibVersionEv"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 503);
    EXPECT_EQ(VxUri::getProcAddress(h, "no_such_symbol_here"), nullptr);
    EXPECT_TRUE(VxUri::freeLibrary(h));

    EXPECT_EQ(VxUri(U("file:///no/such/lib.so")).loadLibrary(), nullptr);
    EXPECT_EQ(VxUri(U("http://h/lib.so")).loadLibrary(), nullptr);
    EXPECT_EQ(VxUri::getProcAddress(nullptr, "x"), nullptr);
    EXPECT_FALSE(VxUri::freeLibrary(nullptr));
}

// ---- resolvers ----

class HostResolver : public VxUriReferenceResolver {
public:
    UnicodeString resolveReference(const UnicodeString& base, const UnicodeString& ref) override {
        return base + ref;
    }
};

class HostResolver2 : public VxUriReferenceResolver2 {
public:
    bool resolve(const char16_t*, WriteFunction write, void* context) override {
        write(2, "ok", context);
        return true;
    }
};

TEST(VxUriResolvers, SetReturnsPrevious) {
    HostResolver r1;
    HostResolver2 r2;
    EXPECT_EQ(VxUri::getUriReferenceResolver(), nullptr);
    EXPECT_EQ(VxUri::setUriReferenceResolver(&r1), nullptr);
    EXPECT_EQ(VxUri::getUriReferenceResolver(), &r1);
    EXPECT_EQ(VxUri::setUriReferenceResolver(nullptr), &r1);

    EXPECT_EQ(VxUri::setUriReferenceResolver2(&r2), nullptr);
    EXPECT_EQ(VxUri::getUriReferenceResolver2(), &r2);
    std::string got;
    auto write = [](size_t n, const void* p, void* ctx) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(p), n);
    };
    EXPECT_TRUE(VxUri::getUriReferenceResolver2()->resolve(u"x", write, &got));
    EXPECT_EQ(got, "ok");
    EXPECT_EQ(VxUri::setUriReferenceResolver2(nullptr), &r2);
}

} // namespace

namespace {

std::string runTool(const std::string& args) {
    return vxtest::runVxtool(args).output;
}

TEST(VxUriTool, PrintsNormalisedAndResolvedForms) {
    std::string out = runTool("uri 'C:\\My Docs\\a.xml'");
    EXPECT_NE(out.find("normalised: file:///C:/My%20Docs/a.xml\n"), std::string::npos) << out;
    EXPECT_NE(out.find("local path: C:/My Docs/a.xml\n"), std::string::npos) << out;
    out = runTool("uri '../x y.css' 'http://h/a/b/c.html?q'");
    EXPECT_NE(out.find("resolved:   http://h/a/x%20y.css\n"), std::string::npos) << out;
    EXPECT_NE(out.find("scheme:     http\n"), std::string::npos) << out;
    EXPECT_NE(out.find("extension:  .css\n"), std::string::npos) << out;
    EXPECT_NE(out.find("file name:  x%20y.css\n"), std::string::npos) << out;
}

} // namespace
