/*
 * Covers three streams besides the converters. VxStrStream serves a UnicodeString as UTF-16LE
 * bytes with seeking. VxICUStream decodes a named encoding into UTF-16LE and closes itself at the
 * end of input. VxCustomStream reads and writes through a VxCustomStreamController.
 * StringController plays that controller over std::string, counting calls and able to fail reads
 * or cut writes short, so the tests can check buffering, put-back and error states.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include <vorncommon/streams/VxCustomStream.h>
#include <vorncommon/streams/VxICUStream.h>
#include <vorncommon/streams/VxStrStream.h>

#include "VxConvTestUtil.h"

using namespace VornCommon;
using namespace convtest;

namespace {

// Each code unit comes out low byte first: é (U+00E9) gives E9 00, and 日 (U+65E5) gives E5 65.
// 100000 units give 200000 bytes. An empty string and a bogus string both give EOF on the first
// read.
TEST(VxStrStream, YieldsUtf16LittleEndianBytes) {
    VxStrStream s(UnicodeString(u"A\u00E9\u65E5"));
    EXPECT_EQ(readAll(s), std::string("A\0\xE9\0\xE5\x65", 6));

    const UnicodeString longText(100000, u'\u4E2D', 100000);
    VxStrStream big(longText);
    std::string bytes = readAll(big);
    ASSERT_EQ(bytes.size(), 200000u);
    EXPECT_EQ(bytes.substr(0, 2), "\x2D\x4E");

    VxStrStream empty{UnicodeString()};
    EXPECT_EQ(empty.get(), EOF);
    UnicodeString bogus;
    bogus.setToBogus();
    VxStrStream none(bogus);
    EXPECT_EQ(none.get(), EOF);
}

// Positions count bytes, not characters. seekg(4) skips "a" and "b" at two bytes each, so the next
// byte is the low byte of 'c'. From the end of the 8 bytes, -2 lands at offset 6, the low byte of
// 'd', and tellg is 7 after that get. A seek past the end fails.
TEST(VxStrStream, SeeksWithinTheText) {
    VxStrStream s(UnicodeString(u"abcd"));
    s.seekg(4);
    EXPECT_EQ(s.get(), 'c');
    s.seekg(-2, std::ios::end);
    EXPECT_EQ(s.get(), 'd');
    EXPECT_EQ(s.tellg(), std::streampos(7));
    s.seekg(100);
    EXPECT_TRUE(s.fail());
}

// An empty or null encoding name leaves the stream closed, and reading gives EOF at once.
TEST(VxICUStream, EmptyNameIsClosedAndAtEnd) {
    std::istringstream src("abc");
    VxICUStream s(&src, "");
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.get(), EOF);
    VxICUStream n(&src, nullptr);
    EXPECT_FALSE(n.is_open());
}

// Latin-1 "abc" becomes three UTF-16LE units. Reaching the end of the input closes the stream by
// itself.
TEST(VxICUStream, ClosesAtTheEndOfInput) {
    std::istringstream src("abc");
    VxICUStream s(&src, "ISO-8859-1");
    EXPECT_TRUE(s.is_open());
    EXPECT_EQ(readAll(s), std::string("a\0b\0c\0", 6));
    EXPECT_FALSE(s.is_open());
}

// A controller over a string, recording what is written; optionally short-writes.
class StringController : public VxCustomStreamController {
public:
    // chunk caps the bytes returned by each read call; the default of 1 << 20 is larger than any
    // input used here.
    explicit StringController(std::string in = std::string(), int chunk = 1 << 20)
        : input(std::move(in)), chunk(chunk) {}
    long long getSize() override { return static_cast<long long>(input.size()); }
    bool rewind() override {
        pos = 0;
        return true;
    }
    // -1 means both a forced failure and the end of data; a successful call never returns 0. n is
    // the least of the request, the chunk and the bytes left.
    int read(char* buffer, int maxCount) override {
        ++reads;
        if (failReads) return -1;
        if (pos >= input.size()) return -1;
        int n = static_cast<int>(
            std::min<size_t>({size_t(maxCount), size_t(chunk), input.size() - pos}));
        std::memcpy(buffer, input.data() + pos, static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
        return n;
    }
    // With shortWrite set, the controller keeps and reports only half of each request. For
    // "hello", 5 / 2 = 2, so "he" is stored.
    int write(const char* buffer, int count) override {
        ++writes;
        int n = shortWrite ? count / 2 : count;
        output.append(buffer, static_cast<size_t>(n));
        return n;
    }

    // pos is the read offset that rewind resets. reads and writes count calls so tests can see
    // when the stream reached the controller.
    std::string input, output;
    size_t pos = 0;
    int chunk;
    int reads = 0, writes = 0;
    bool failReads = false, shortWrite = false;
};

// The controller returns 30000 bytes in 5000-byte reads. After every 5000th byte, the test ungets
// ten bytes and reads them again, so the stream must keep bytes from before a refill.
TEST(VxCustomStream, ReadsInChunksWithPutBack) {
    std::string data;
    for (int i = 0; i < 30000; ++i) data += static_cast<char>('a' + i % 26);
    StringController ctl(data, 5000);
    VxCustomStream s(&ctl);
    EXPECT_TRUE(s.is_open());
    std::string got;
    for (int c; (c = s.get()) != EOF;) {
        got += static_cast<char>(c);
        if (got.size() % 5000 == 0) {
            // Right after a refill boundary: ten bytes can go back.
            for (int k = 0; k < 10; ++k) ASSERT_TRUE(s.unget());
            for (int k = 10; k > 0; --k)
                ASSERT_EQ(s.get(), static_cast<unsigned char>(got[got.size() - k]));
        }
    }
    EXPECT_EQ(got, data);
}

// The first read already fails and the stream reports end of file. The second get must not ask the
// controller again, so the read count stays 1.
TEST(VxCustomStream, ReadFailureAtOnceIsEndOfFile) {
    StringController ctl("never");
    ctl.failReads = true;
    VxCustomStream s(&ctl);
    EXPECT_EQ(s.get(), EOF);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.get(), EOF);
    EXPECT_EQ(ctl.reads, 1) << "the end is remembered";
}

// The first 5 bytes stay in the stream's buffer. After 20000 bytes, the controller has received
// 16402 bytes (2 × 8201), and the last 3598 arrive only when the stream is destroyed. seekp cannot
// move a write position, so it fails; clear() resets that state before the block ends.
TEST(VxCustomStream, WritesInBlocksAndReportsPosition) {
    StringController ctl;
    {
        VxCustomStream s(&ctl);
        std::string data(20000, 'x');
        s.write(data.data(), 5);
        EXPECT_EQ(s.tellp(), std::streampos(5));
        EXPECT_EQ(ctl.writes, 0) << "collected, not yet handed over";
        s.write(data.data(), static_cast<std::streamsize>(data.size()) - 5);
        EXPECT_EQ(s.tellp(), std::streampos(20000));
        EXPECT_EQ(ctl.output.size(), 8201u * 2);
        s.seekp(0);
        EXPECT_TRUE(s.fail()) << "the position cannot move";
        s.clear();
    }
    EXPECT_EQ(ctl.output, std::string(20000, 'x')) << "the destructor hands over the rest";
}

// The controller accepts 2 of the 5 bytes, and the flush that sees the short count sets badbit.
TEST(VxCustomStream, ShortWriteFailsTheStream) {
    StringController ctl;
    ctl.shortWrite = true;
    VxCustomStream s(&ctl);
    s << "hello";
    s.flush();
    EXPECT_TRUE(s.bad());
    EXPECT_EQ(ctl.output, "he");
}

// With no controller the stream is closed. Reading gives EOF, and even after clear() a write fails
// with badbit.
TEST(VxCustomStream, NullControllerIsClosed) {
    VxCustomStream s(nullptr);
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.get(), EOF);
    s.clear();
    s << "x";
    s.flush();
    EXPECT_TRUE(s.bad());
}

} // namespace
