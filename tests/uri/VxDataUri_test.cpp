// data: URIs: header parsing (escaped separators stay inside parameters), parameters and their
// typed readers, unescaping by charset, the bytes delivered and fetching through getStream.
#include <vorncommon/uri/VxDataUri.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <vorncommon/format/VxUtil.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;
using vxtest::utf8;

namespace {

std::string bytesOf(const VxDataUri& uri) {
    std::ostringstream out;
    uri.writeData(out);
    return out.str();
}

/// The bytes delivered for a text: byte-order mark and UTF-16LE units.
std::string utf16le(const std::u16string& text) {
    std::string s = "\xFF\xFE";
    for (char16_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

VxDataUri parse(const char* text) {
    return VxDataUri(UnicodeString::fromUTF8(text));
}

} // namespace

TEST(VxDataUri, HeaderTable) {
    const struct {
        const char* text;
        int dataPos;
        const char* mediaType;
        bool base64;
        const char* params; // "name=value;" in name order
        std::string bytes;
    } cases[] = {
        {"data:,abc", 6, "", false, "", utf16le(u"abc")},
        {"data:text/plain;base64,SGVsbG8=", 23, "text/plain", true, "", "Hello"},
        {"data:;base64,SGVs bG8=", 13, "", true, "", "Hello"}, // blanks are skipped
        {"data:;base64,SGVs%20bG8%3D", 13, "", true, "", "Hello"},
        {"data:text/plain;charset=US-ASCII;page=3,x", 40, "text/plain", false,
         "charset=US-ASCII;page=3;", utf16le(u"x")},
        {"data:image/svg+xml;name=\"a b\",<svg/>", 30, "image/svg+xml", false, "name=a b;",
         utf16le(u"<svg/>")},
        // Escaped separators belong to the parameter; only the value is unescaped.
        {"data:text/plain;name=a%2Cb,xyz", 27, "text/plain", false, "name=a,b;", utf16le(u"xyz")},
        {"data:text/plain;name=a%3Bb;page=2,xyz", 34, "text/plain", false, "name=a;b;page=2;",
         utf16le(u"xyz")},
        // Escapes in the data are decoded once: UTF-8 by default, else by the charset.
        {"data:,a%20b%2C", 6, "", false, "", utf16le(u"a b,")},
        {"data:,caf%C3%A9", 6, "", false, "", utf16le(u"caf\u00e9")},
        {"data:text/plain;charset=iso-8859-1,caf%E9", 35, "text/plain", false,
         "charset=iso-8859-1;", utf16le(u"caf\u00e9")},
        {"data:text/plain;charset=Shift_JIS,%82%A0", 34, "text/plain", false, "charset=Shift_JIS;",
         utf16le(u"\u3042")},
        {"data:text/plain;charset=no-such-set,%C3%A9", 36, "text/plain", false,
         "charset=no-such-set;", utf16le(u"\u00e9")},
        // Malformed headers.
        {"data:text/plain;base64;x=y,abc", -1, "", false, "", ""},
        {"data:text,abc", -1, "", false, "", ""},
        {"data:text/,abc", -1, "", false, "", ""},
        {"data:text/plain", -1, "", false, "", ""},
        {"data:text/plain;=x,abc", -1, "", false, "", ""},
        // Upper case where browsers accept it, and a parameter without a value, ignored.
        {"DATA:,abc", 6, "", false, "", utf16le(u"abc")},
        {"Data:text/plain;BASE64,YWJj", 23, "text/plain", true, "", "abc"},
        {"data:;Base64,YWJj", 13, "", true, "", "abc"},
        {"data:image/svg+xml;utf8,<svg/>", 24, "image/svg+xml", false, "", utf16le(u"<svg/>")},
        {"data:text/plain;a;page=2;b,abc", 27, "text/plain", false, "page=2;", utf16le(u"abc")},
        {"data:;utf8;base64,YWJj", 18, "", true, "", "abc"},
        {"data:text/plain;a=,abc", -1, "", false, "", ""},
        {"data:text/plain%2Cabc", -1, "", false, "", ""},
        {"http://h/x,y", -1, "", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VxDataUri uri = parse(c.text);
        EXPECT_EQ(uri.getDataPos(), c.dataPos);
        EXPECT_EQ(utf8(uri.getMediaType()), c.mediaType);
        EXPECT_EQ(uri.isBase64(), c.base64);
        std::string params;
        for (const auto& p : uri.getParameters())
            params += utf8(p.first) + "=" + utf8(p.second) + ";";
        EXPECT_EQ(params, c.params);
        EXPECT_EQ(bytesOf(uri), c.bytes);
    }
}

TEST(VxDataUri, StoredTextHoldsTheDataUnescaped) {
    const VxDataUri uri = parse("data:text/plain;name=a%2Cb,one%20two");
    EXPECT_EQ(utf8(uri.toString()), "data:text/plain;name=a%2Cb,one two");
    EXPECT_EQ(utf8(UnicodeString(uri.toString(), uri.getDataPos())), "one two");
}

TEST(VxDataUri, TypedParameters) {
    const VxDataUri uri = parse("data:application/pdf;page=12;bad=12abc;scale=1.5;cs=UTF-8;"
                                "huge=99999999999,x");
    EXPECT_EQ(uri.getPageNumber(), 12);
    EXPECT_EQ(uri.getIntegerParam(UnicodeString(u"bad"), -1), -1);
    EXPECT_EQ(uri.getRealParam(UnicodeString(u"bad"), -1.0f), -1.0f);
    EXPECT_EQ(uri.getRealParam(UnicodeString(u"scale"), 0.0f), 1.5f);
    EXPECT_EQ(uri.getIntegerParam(UnicodeString(u"scale"), 0), 1);
    EXPECT_EQ(uri.getIntegerParam(UnicodeString(u"huge"), 5), 5); // beyond int
    EXPECT_EQ(uri.getIntegerParam(UnicodeString(u"missing"), 9), 9);
    EXPECT_EQ(utf8(uri.getStringParam(UnicodeString(u"cs"))), "UTF-8");
    EXPECT_EQ(uri.getLowerNameParam(UnicodeString(u"cs")), VxName(UnicodeString(u"utf-8")));
    EXPECT_EQ(uri.getLowerNameParam(UnicodeString(u"missing")), VxName(UnicodeString()));
    EXPECT_EQ(uri.getStringParam(VxName(UnicodeString(u"cs")).getValue()), UnicodeString(u"UTF-8"));
    EXPECT_EQ(parse("data:,x").getPageNumber(), 0);

    VxDataUri copy(uri);
    copy = parse("data:;page=4,y");
    EXPECT_EQ(copy.getPageNumber(), 4);
    EXPECT_EQ(uri.getPageNumber(), 12); // each copy has its own parameters
}

TEST(VxDataUri, ResolvedAgainstABase) {
    const VxDataUri uri(VxUri(UnicodeString(u"http://h/a/b.html")), UnicodeString(u"data:,hi"));
    EXPECT_EQ(uri.getDataPos(), 6);
}

TEST(VxDataUriFetch, GetStreamDeliversTheBytesAndMediaType) {
    VxUri uri(UnicodeString(u"data:text/plain;charset=utf-8,abc"));
    VxUri::ContentInfo info;
    info.charset = UnicodeString(u"stale");
    std::unique_ptr<std::istream> in(uri.getStream(&info, nullptr, false));
    ASSERT_TRUE(in);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), std::string("\xFF\xFE"
                                                                                "a\0b\0c\0",
                                                                                8));
    EXPECT_EQ(utf8(info.contentType), "text/plain");
    EXPECT_EQ(utf8(info.charset), "");
    EXPECT_EQ(info.contentLength, -1);

    const std::string big(30000, 'A'); // several memory-stream blocks
    VxUri b64(UnicodeString::fromUTF8("data:application/octet-stream;base64," + big));
    std::unique_ptr<std::istream> bin(b64.getStream());
    ASSERT_TRUE(bin);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*bin), {}).size(), 22500u);

    EXPECT_FALSE(VxUri(UnicodeString(u"data:text,abc")).getStream()); // malformed
    EXPECT_FALSE(VxUri(UnicodeString(u"data:,abc")).isGzip());
    VxUri gz(UnicodeString(u"data:;base64,H4sIAAAAAAAAA0tMSgYAwkEkNQMAAAA="));
    EXPECT_TRUE(gz.isGzip());
    std::unique_ptr<std::istream> raw(gz.getStream());
    std::unique_ptr<std::istream> unpacked(VxUri::getGzipStream(*raw));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*unpacked), {}), "abc");
}

// Base64 as browsers read it: white space is ignored and "=" may only pad the end to a whole
// group; anything else is an error, reported as a null stream and by the tool's exit status.
TEST(VxDataUriFetch, InvalidBase64IsAnError) {
    const struct {
        const char* data;
        const char* bytes; // null: invalid
    } cases[] = {
        {"YWJj", "abc"},      {"YQ==", "a"},      {"YQ", "a"},        {"YWI=", "ab"},
        {" Y W\nJj ", "abc"}, {"", ""},           {"YR==", "a"},      {"YW!j", nullptr},
        {"YQ=", nullptr},     {"Y", nullptr},     {"YWJj=", nullptr}, {"YQ==YQ==", nullptr},
        {"YW-j", nullptr},    {"YQ===", nullptr}, {"==", nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("data:;base64,") + c.data;
        SCOPED_TRACE(text);
        const VxDataUri uri(UnicodeString::fromUTF8(text));
        std::ostringstream out;
        EXPECT_EQ(uri.writeData(out), c.bytes != nullptr);
        VxUri fetched(UnicodeString::fromUTF8(text));
        UnicodeString error;
        std::unique_ptr<std::istream> in(fetched.getStream(nullptr, &error, false));
        if (c.bytes) {
            EXPECT_EQ(out.str(), c.bytes);
            ASSERT_TRUE(in);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), c.bytes);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(out.str(), "");
            EXPECT_FALSE(in);
            EXPECT_EQ(utf8(error), "Invalid base64 data");
        }
    }
    if (vxtest::vxtoolBuilt()) {
        const vxtest::ToolRun bad = vxtest::runVxtool("fetch 'data:;base64,YW!j'");
        EXPECT_EQ(bad.status, 1);
        EXPECT_NE(bad.output.find("Invalid base64 data"), std::string::npos) << bad.output;
        const vxtest::ToolRun good = vxtest::runVxtool("fetch 'DATA:;BASE64,YWJj'");
        EXPECT_EQ(good.status, 0);
        EXPECT_EQ(good.output.rfind("abc", 0), 0u) << good.output;
    }
}

namespace {

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

} // namespace

// Fetching a large base64 data: URI keeps one copy of the decoded bytes beside the URI's text,
// not several copies of the text.
TEST(VxDataUriFetch, LargeBase64HoldsOneCopyOfTheBytes) {
    constexpr size_t kDecoded = 24u << 20;
    UnicodeString text(u"data:application/octet-stream;base64,");
    {
        std::string bytes(kDecoded, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
        std::istringstream src(bytes);
        text.append(VxUtil::encodeBase64(src, kDecoded));
    }
    if (!std::ofstream("/proc/self/clear_refs") || statusKb("VmHWM:") < 0)
        GTEST_SKIP() << "peak resident size cannot be reset here";
    const long before = statusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    size_t got = 0;
    {
        VxUri uri(text);
        std::unique_ptr<std::istream> in(uri.getStream(nullptr, nullptr, false));
        ASSERT_TRUE(in);
        char buf[65536];
        while (in->read(buf, sizeof buf) || in->gcount() > 0) got += size_t(in->gcount());
    }
    const long peak = statusKb("VmHWM:") - before;
    EXPECT_EQ(got, kDecoded);
    // The URI's text is 64 MB of UTF-16: a single extra copy of it is beyond this.
    EXPECT_LT(peak, long(kDecoded / 1024) * 3 / 2 + 8192) << "peak growth " << peak << " kB";
}
