// gzip streams: round trips checked by zlib and python3's gzip module, header flags, pass-through,
// multi-member files, faults reported as bad state, put-back after refills, flushing.
#include <vorncommon/streams/VxGzipStream.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/VxDeflateTestUtil.h"
#include "support/VxTestSupport.h"

using namespace VornCommon;

namespace {

using vxtest::rawDeflate;
using vxtest::zlibGzip;

// Uses TMPDIR when it is set and non-empty, otherwise /tmp. The process id keeps parallel test
// processes apart, and the same name is reused by every test within one process.
std::string tempPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/vx_gzip_" + std::to_string(getpid()) + "_" + name;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
    // the caller reads the path back.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Compressible text with some variety, the same for a given size.
std::string sampleText(size_t n) {
    // A fixed-seed linear congruential generator makes the text depend only on n. Each pass
    // appends a line with a number from 0 to 999. When bits 20 and up of x are divisible by 7, the
    // top byte of x is also appended, which can be any byte value. The final resize cuts the text
    // to exactly n bytes.
    std::string s;
    s.reserve(n);
    unsigned x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "line " + std::to_string((x >> 8) % 1000) + " of the sample; ";
        if ((x >> 20) % 7 == 0) s += static_cast<char>(x >> 24);
    }
    s.resize(n);
    return s;
}

// Appends the least significant byte first, the order gzip uses for its 32-bit header and trailer
// fields.
void putLE32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

/// A gzip member with a hand-made header carrying the given optional fields.
std::string gzipWithHeader(const std::string& data, unsigned flags, int method = 8) {
    // A header starts with the two magic bytes, then the compression method and the flag byte. It
    // continues with a fixed four-byte modification time and two single-byte fields.
    std::string h = {'\x1f', '\x8b', static_cast<char>(method), static_cast<char>(flags)};
    putLE32(h, 0x5F000000u);
    h += '\0';
    h += '\x03';
    // FEXTRA is a two-byte little-endian length, here 5, followed by that many bytes. The explicit
    // length 7 keeps the embedded NUL of the length field.
    if (flags & 0x04)
        h += std::string("\x05\x00"
                         "abcde",
                         7);
    // FNAME and FCOMMENT are NUL-terminated. The explicit lengths keep the terminator that a plain
    // C-string constructor would drop.
    if (flags & 0x08) h += std::string("name.txt\0", 9);
    if (flags & 0x10) h += std::string("a comment\0", 10);
    // FHCRC holds the low 16 bits of the CRC-32 of every header byte written so far, stored low
    // byte first.
    if (flags & 0x02) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(h.data()), h.size());
        h += static_cast<char>(crc & 0xFF);
        h += static_cast<char>((crc >> 8) & 0xFF);
    }
    // The body is a raw deflate stream. The trailer after it holds the CRC-32 of the uncompressed
    // data and then its length.
    h += rawDeflate(data);
    putLE32(h, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size())));
    putLE32(h, static_cast<uint32_t>(data.size()));
    return h;
}

/// zlib's own gunzip of every member (inflate with gzip wrapping); empty on error.
bool zlibGunzip(const std::string& gz, std::string& out) {
    out.clear();
    z_stream zs{};
    // A windowBits value of 31 is 15 plus 16, which makes zlib expect and check the gzip header
    // and trailer instead of a zlib wrapper.
    inflateInit2(&zs, 31);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = static_cast<uInt>(gz.size());
    char buf[16384];
    int r;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        // Each call fills at most the 16384-byte buffer; only the bytes actually produced are
        // appended.
        r = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
        // When a member ends with input still left, the state is reset so the next member is
        // decoded in the same loop. Any other non-OK result, such as a truncated input, ends the
        // loop.
        if (r == Z_STREAM_END && zs.avail_in > 0) {
            inflateReset(&zs);
            r = Z_OK;
        }
    } while (r == Z_OK);
    inflateEnd(&zs);
    // Returns true only when the last inflate call finished a member.
    return r == Z_STREAM_END;
}

std::string readAll(std::istream& in) {
    std::string out;
    char buf[3000];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) out.append(buf, in.gcount());
    return out;
}

std::string gzipOurs(const std::string& data) {
    std::ostringstream sink;
    {
        // The writer goes out of scope before sink.str() is read. The callers check the result as
        // a complete gzip member.
        VxGzipOStream out(sink);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        EXPECT_TRUE(out.good());
    }
    return sink.str();
}

bool havePython() {
    // Only this fixed interpreter path is checked; the Python-based tests are skipped when it is
    // not executable.
    return access("/usr/bin/python3", X_OK) == 0;
}

int runShell(const std::string& command) {
    int status = std::system(command.c_str());
    // Returns the command's exit code, or -1 when it did not exit normally, for example when a
    // signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A source handing out one byte per refill, to cut the compressed input everywhere.
class TrickleBuf : public std::streambuf {
public:
    // Does not override the seek functions, so std::streambuf's defaults make every seek fail, as
    // on a pipe. Each underflow exposes one byte.
    explicit TrickleBuf(std::string s) : data(std::move(s)) {}

protected:
    int_type underflow() override {
        if (pos >= data.size()) return traits_type::eof();
        // The byte is copied into the member `one`, so the get area stays valid after the call and
        // is only one byte long.
        one = data[pos++];
        setg(&one, &one, &one + 1);
        return traits_type::to_int_type(one);
    }

private:
    std::string data;
    size_t pos = 0;
    char one = 0;
};

} // namespace

TEST(VxGzipOStream, RoundTripsThroughZlibAndBack) {
    // The cases run from the empty input through a single byte up to ten megabytes. Each result is
    // checked by zlib first and then read back through VxGzipStream.
    for (size_t size : {size_t(0), size_t(1), size_t(100000), size_t(10) << 20}) {
        SCOPED_TRACE(size);
        const std::string data = sampleText(size);
        const std::string gz = gzipOurs(data);
        std::string back;
        ASSERT_TRUE(zlibGunzip(gz, back));
        EXPECT_TRUE(back == data);
        std::istringstream src(gz);
        VxGzipStream in(src);
        EXPECT_TRUE(in.rdbuf()->isGzip());
        EXPECT_TRUE(readAll(in) == data);
        EXPECT_FALSE(in.bad());
    }
}

// An empty member still has a header and a trailer, so its size cannot fall below 18 bytes.
TEST(VxGzipOStream, NothingWrittenIsAValidEmptyMember) {
    const std::string gz = gzipOurs("");
    EXPECT_GE(gz.size(), 18u);
    // Starting from "x" shows that zlibGunzip clears its output before decoding.
    std::string back = "x";
    EXPECT_TRUE(zlibGunzip(gz, back));
    EXPECT_EQ(back, "");
}

// After flush the member is complete and readable by zlib. Both a small and a large later write
// must set badbit, even after clear(), and must leave the sink's bytes unchanged.
TEST(VxGzipOStream, FlushFinishesTheMemberAndLaterWritesSetBadBit) {
    std::ostringstream sink;
    VxGzipOStream out(sink);
    out << "first part";
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_TRUE(out.rdbuf()->isFinished());
    EXPECT_TRUE(out.is_open());
    const std::string done = sink.str();
    std::string back;
    ASSERT_TRUE(zlibGunzip(done, back));
    EXPECT_EQ(back, "first part");

    out << "lost?";
    EXPECT_TRUE(out.bad()); // refused, never dropped silently
    out.clear();
    out.write(std::string(10000, 'x').data(), 10000);
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(sink.str(), done);
}

TEST(VxGzipOStream, FileTargetIsReadByPythonGzip) {
    if (!havePython()) GTEST_SKIP() << "python3 not available";
    const std::string path = tempPath("py.gz");
    const std::string data = sampleText(50000);
    {
        // Opening by a UnicodeString path writes a file. The inner scope closes it before python3
        // reads it.
        VxGzipOStream out(UnicodeString::fromUTF8(path));
        ASSERT_TRUE(out.is_open());
        out << data;
    }
    const std::string plain = tempPath("py.txt");
    // The Python one-liner decompresses argv[1] into argv[2]. Both paths are single-quoted for the
    // shell.
    EXPECT_EQ(runShell("/usr/bin/python3 -c \"import gzip,sys; open(sys.argv[2],'wb').write("
                       "gzip.open(sys.argv[1]).read())\" '" +
                       path + "' '" + plain + "'"),
              0);
    EXPECT_TRUE(readFile(plain) == data);
    std::remove(path.c_str());
    std::remove(plain.c_str());
}

TEST(VxGzipOStream, UnwritableFileIsNotOpen) {
    // The parent directory does not exist, so opening fails. Writing afterwards must set badbit
    // rather than vanish.
    VxGzipOStream out(UnicodeString(u"/nonexistent-dir/x.gz"));
    EXPECT_FALSE(out.is_open());
    out << "x";
    EXPECT_TRUE(out.bad());
}

TEST(VxGzipStream, HeaderFlagsAreSkipped) {
    const std::string data = sampleText(20000);
    const struct {
        const char* name;
        unsigned flags;
    } cases[] = {{"none", 0},     {"FTEXT", 0x01},    {"FHCRC", 0x02}, {"FEXTRA", 0x04},
                 {"FNAME", 0x08}, {"FCOMMENT", 0x10}, {"all", 0x1F}};
    // Each header variant goes through both the stream constructor and the file-path constructor,
    // since the two have separate read paths.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gz = gzipWithHeader(data, c.flags);
        std::string check;
        ASSERT_TRUE(zlibGunzip(gz, check)); // the fixture itself is sound
        std::istringstream src(gz);
        VxGzipStream in(src);
        EXPECT_TRUE(in.rdbuf()->isGzip());
        EXPECT_TRUE(readAll(in) == data);
        EXPECT_FALSE(in.bad());
        const std::string path = tempPath("flags.gz");
        writeFile(path, gz);
        VxGzipStream file(path.c_str());
        EXPECT_TRUE(readAll(file) == data);
        EXPECT_FALSE(file.bad());
        std::remove(path.c_str());
    }
}

TEST(VxGzipStream, NonGzipInputPassesThroughUnchanged) {
    // method7 changes the method byte away from 8, and reserved sets flag bit 0x20. With these two
    // headers the input must be treated as plain data.
    const std::string gz = gzipWithHeader("abc", 0);
    std::string method7 = gz;
    method7[2] = 7;
    std::string reserved = gz;
    reserved[3] = static_cast<char>(0x20);
    const std::string cases[] = {"",
                                 "x",
                                 std::string("\x1f", 1),
                                 std::string("\x1f\x8b", 2),
                                 "<?xml version='1.0'?><a/>",
                                 method7,
                                 reserved,
                                 sampleText(10000)};
    for (const std::string& input : cases) {
        SCOPED_TRACE(input.size());
        std::istringstream src(input);
        // std::min keeps the empty input at position 0, where seeking to 1 would fail.
        src.seekg(std::min<std::streamoff>(1, input.size())); // rewound by the constructor
        VxGzipStream in(src);
        EXPECT_TRUE(in.is_open());
        EXPECT_FALSE(in.rdbuf()->isGzip());
        EXPECT_EQ(src.tellg(), 0); // the source's position is back at its start
        EXPECT_TRUE(readAll(in) == input);
        EXPECT_FALSE(in.bad());
        // A source that cannot seek back still delivers every byte.
        TrickleBuf tb(input);
        std::istream pipe(&tb);
        // TrickleBuf cannot seek, so the bytes read while checking for gzip must be handed out
        // again from the stream's own buffer.
        VxGzipStream piped(pipe);
        EXPECT_TRUE(readAll(piped) == input);
    }
}

TEST(VxGzipStream, EveryMemberIsReadInBothModes) {
    const std::string a = sampleText(70000), b = "second", c = sampleText(5000);
    // Members from zlib, from our writer and with header fields; trailing zeros are ignored as
    // zlib's reader ignores them.
    const std::string multi =
        zlibGzip(a) + gzipOurs(b) + gzipWithHeader(c, 0x1E) + gzipOurs("") + std::string(5, '\0');
    std::istringstream src(multi);
    VxGzipStream in(src);
    EXPECT_TRUE(readAll(in) == a + b + c);
    EXPECT_FALSE(in.bad());

    TrickleBuf tb(multi);
    std::istream pipe(&tb);
    // One byte per refill cuts every header, member boundary and trailer at every possible offset.
    VxGzipStream trickled(pipe);
    EXPECT_TRUE(readAll(trickled) == a + b + c);
    EXPECT_FALSE(trickled.bad());

    const std::string path = tempPath("multi.gz");
    writeFile(path, multi);
    // Opening by a UnicodeString path takes the file route through the multi-member logic.
    VxGzipStream file(UnicodeString::fromUTF8(path));
    EXPECT_TRUE(readAll(file) == a + b + c);
    EXPECT_FALSE(file.bad());
    std::remove(path.c_str());
}

TEST(VxGzipStream, PythonMadeFileWithNameIsRead) {
    if (!havePython()) GTEST_SKIP() << "python3 not available";
    const std::string path = tempPath("made_by_python.gz");
    // The first member is written with an FNAME field naming n.txt. A second member from
    // gzip.compress is then appended to the same file.
    ASSERT_EQ(runShell("/usr/bin/python3 -c \"import gzip,sys; f=gzip.GzipFile(filename='n.txt',"
                       "mode='wb',fileobj=open(sys.argv[1],'wb')); f.write(b'py'*5000); "
                       "f.close(); open(sys.argv[1],'ab').write(gzip.compress(b'tail'))\" '" +
                       path + "'"),
              0);
    const std::string gz = readFile(path);
    // Byte 3 is the flag byte, and 0x08 is FNAME.
    ASSERT_EQ(gz[3] & 0x08, 0x08); // the file-name field is there
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "py";
    expected += "tail";
    std::istringstream src(gz);
    VxGzipStream in(src);
    EXPECT_TRUE(readAll(in) == expected);
    VxGzipStream file(path.c_str());
    EXPECT_TRUE(readAll(file) == expected);
    std::remove(path.c_str());
}

TEST(VxGzipStream, FaultsDeliverEarlierDataThenSetBadBit) {
    const std::string data = sampleText(200000);
    const std::string gz = zlibGzip(data);
    std::string badCrc = gz;
    // The byte at size - 8 is the first byte of the trailer's CRC. The last byte belongs to the
    // stored length.
    badCrc[gz.size() - 8] ^= 1;
    std::string badLength = gz;
    badLength[gz.size() - 1] ^= 1;
    std::string corrupt = gz;
    for (size_t i = gz.size() / 2; i < gz.size() / 2 + 64; ++i) corrupt[i] = '\xff';
    const struct {
        const char* name;
        std::string bytes;
        bool wholeDataFirst;
        // Defaults to true; only the corrupt-data case checks no prefix.
        bool prefixRight = true;
    } cases[] = {
        {"truncated in the data", gz.substr(0, gz.size() / 2), false},
        {"truncated in the trailer", gz.substr(0, gz.size() - 3), true},
        {"truncated in the header", gz.substr(0, 7), false},
        {"bad CRC", badCrc, true},
        {"bad length", badLength, true},
        {"corrupt data", corrupt, false, false}, // bytes before the check may be wrong too
        {"bad second member", gz + std::string("\x1f\x8b\x09\x00", 4), true},
    };
    const std::string path = tempPath("fault.gz");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream src(c.bytes);
        VxGzipStream in(src);
        const std::string got = readAll(in);
        EXPECT_TRUE(in.bad());
        EXPECT_TRUE(in.rdbuf()->hasError());
        if (c.prefixRight) {
            EXPECT_EQ(data.compare(0, got.size(), got), 0); // what came is right
        }
        if (c.wholeDataFirst) {
            EXPECT_EQ(got.size(), data.size());
        }
        // Inputs larger than a third of the member must produce some output before the fault.
        if (c.bytes.size() > gz.size() / 3) {
            EXPECT_GT(got.size(), 0u);
        }

        writeFile(path, c.bytes);
        VxGzipStream file(path.c_str());
        const std::string fromFile = readAll(file);
        EXPECT_TRUE(file.bad());
        if (c.prefixRight) {
            EXPECT_EQ(data.compare(0, fromFile.size(), fromFile), 0);
        }
    }
    std::remove(path.c_str());
}

TEST(VxGzipStream, FaultThrowsOnlyWhenAsked) {
    const std::string cut = zlibGzip(sampleText(50000)).substr(0, 300);
    std::istringstream src(cut);
    VxGzipStream in(src);
    // With badbit in the exception mask, the fault surfaces as std::ios_base::failure out of
    // readAll.
    in.exceptions(std::ios::badbit);
    EXPECT_THROW(readAll(in), std::ios_base::failure);
    // The bare buffer reports through hasError and never throws.
    std::istringstream src2(cut);
    // Reading the bare buffer with sbumpc bypasses istream state, so hasError is the only fault
    // signal.
    VxGzipStreamBuf buf(src2);
    std::string got;
    for (int c; (c = buf.sbumpc()) != EOF;) got += static_cast<char>(c);
    EXPECT_TRUE(buf.hasError());
}

TEST(VxGzipStream, TenBytesCanBePutBackAfterEveryRefill) {
    const std::string data = sampleText(30000);
    const std::string gz = zlibGzip(data);
    const std::string path = tempPath("putback.gz");
    writeFile(path, gz);
    std::istringstream gzSrc(gz), plainSrc(data);
    VxGzipStream streamMode(gzSrc), fileMode(path.c_str()), passThrough(plainSrc);
    for (VxGzipStream* in : {&streamMode, &fileMode, &passThrough}) {
        size_t pos = 0, refills = 0;
        while (pos < data.size()) {
            // A refill is detected when nothing is buffered before the get. The 10 ungets after it
            // must reach back into the previous buffer's tail.
            const bool refill = in->rdbuf()->in_avail() == 0;
            ASSERT_EQ(in->get(), static_cast<unsigned char>(data[pos]));
            ++pos;
            // pos > 10 skips the first fill, where fewer than 10 bytes exist to put back.
            if (refill && pos > 10) {
                ++refills;
                for (int i = 0; i < 10; ++i) ASSERT_TRUE(in->unget()) << pos;
                for (int i = 0; i < 10; ++i)
                    ASSERT_EQ(in->get(), static_cast<unsigned char>(data[pos - 10 + i]));
            }
        }
        // Expects at least 6 refills over the 30000 bytes in each of the three modes, so the
        // put-back path is exercised several times per mode.
        EXPECT_GE(refills, 6u);
        EXPECT_EQ(in->get(), EOF);
        EXPECT_FALSE(in->bad());
    }
    std::remove(path.c_str());
}

TEST(VxGzipStream, MissingFileIsClosedAndEmpty) {
    // A missing file leaves the stream closed, and the first get returns EOF. The wide-character
    // constructor is checked the same way.
    VxGzipStream in("/nonexistent-dir/none.gz");
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(in.get(), EOF);
    VxGzipStream wide(L"/nonexistent-dir/none.gz");
    EXPECT_FALSE(wide.is_open());
}
