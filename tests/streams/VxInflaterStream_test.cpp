// The inflater stream over raw deflate blocks made by zlib, and VxTempFile::inflate.
#include <vorncommon/streams/VxInflaterStream.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include <vorncommon/uri/VxTempFile.h>

#include "support/VxDeflateTestUtil.h"
using namespace VornCommon;

namespace {

using vxtest::rawDeflate;

std::string sample(size_t n) {
    std::string s;
    unsigned x = 7;
    while (s.size() < n) {
        // A linear congruential generator with a fixed seed makes the output depend only on n.
        // Each entry ends in "; " or a newline depending on bit 8.
        x = x * 1664525u + 1013904223u;
        s += "entry " + std::to_string(x % 5000) + (x & 0x100 ? "; " : "\n");
    }
    s.resize(n);
    return s;
}

std::string readAll(std::istream& in, std::streamsize chunk) {
    std::string out;
    std::string buf(static_cast<size_t>(chunk), '\0');
    while (in.read(&buf[0], chunk) || in.gcount() > 0) out.append(buf.data(), in.gcount());
    return out;
}

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

TEST(VxInflaterStream, InflatesInAnyReadSizeAndResets) {
    // Each size is read three times with reset() in between, one byte at a time, in 100000-byte
    // reads and in 4097-byte reads. Every pass must give the same data.
    for (size_t size : {size_t(0), size_t(1), size_t(4086), size_t(300000)}) {
        SCOPED_TRACE(size);
        const std::string data = sample(size);
        const std::string block = rawDeflate(data);
        VxInflaterStream in(block.data(), static_cast<unsigned>(block.size()), false);
        EXPECT_TRUE(readAll(in, 1) == data);
        EXPECT_FALSE(in.bad());
        in.reset();
        EXPECT_TRUE(readAll(in, 100000) == data); // large reads inflate straight into the caller
        in.reset();
        EXPECT_TRUE(readAll(in, 4097) == data);
        EXPECT_FALSE(in.bad());
    }
}

TEST(VxInflaterStream, CopiedBlockOutlivesTheCaller) {
    const std::string data = sample(20000);
    std::string block = rawDeflate(data);
    // The last argument set to true makes the stream keep its own copy. Zeroing the caller's
    // string before reading proves that the output comes from that copy.
    VxInflaterStream in(block.data(), static_cast<unsigned>(block.size()), true);
    block.assign(block.size(), '\0');
    EXPECT_TRUE(readAll(in, 512) == data);
}

TEST(VxInflaterStream, TenBytesCanBePutBackAfterEveryRefill) {
    const std::string data = sample(20000);
    const std::string block = rawDeflate(data);
    VxInflaterStream in(block.data(), static_cast<unsigned>(block.size()), false);
    size_t pos = 0;
    int refills = 0;
    while (pos < data.size()) {
        // A refill is detected when nothing is buffered before the get. The 10 ungets then reach
        // back into the previous buffer.
        const bool refill = in.rdbuf()->in_avail() == 0;
        ASSERT_EQ(in.get(), static_cast<unsigned char>(data[pos]));
        ++pos;
        if (refill && pos > 10) {
            ++refills;
            for (int i = 0; i < 10; ++i) ASSERT_TRUE(in.unget());
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(in.get(), static_cast<unsigned char>(data[pos - 10 + i]));
        }
    }
    EXPECT_GE(refills, 4);
    EXPECT_EQ(in.get(), EOF);
}

TEST(VxInflaterStream, CorruptOrTruncatedBlockSetsBadBit) {
    const std::string data = sample(100000);
    const std::string block = rawDeflate(data);
    std::string corrupt = block;
    // The block-type field sits in bits 1 and 2 of the first byte, so setting both gives type 3.
    corrupt[0] = static_cast<char>(corrupt[0] | 0x06); // reserved block type
    // The cases are: cut in half, a reserved block type, one byte short, two 0xff bytes, and
    // empty. Each must set badbit, and whatever arrives first must match the data.
    const std::string cases[] = {block.substr(0, block.size() / 2), corrupt,
                                 block.substr(0, block.size() - 1), std::string("\xff\xff", 2),
                                 std::string()};
    for (const std::string& bad : cases) {
        SCOPED_TRACE(bad.size());
        VxInflaterStream in(bad.data(), static_cast<unsigned>(bad.size()), false);
        const std::string got = readAll(in, 1000);
        EXPECT_TRUE(in.bad());
        EXPECT_TRUE(in.rdbuf()->hasError());
        EXPECT_EQ(data.compare(0, got.size(), got), 0);
        in.reset(); // clears the state and starts over
        EXPECT_FALSE(in.bad());
        // After reset the same prefix comes out again and the same fault follows, so a reset
        // restarts decoding from the start of the block.
        EXPECT_EQ(readAll(in, 3000), got);
        EXPECT_TRUE(in.bad());

        std::ostringstream out;
        // The static VxTempFile::inflate reports the same faults by returning false.
        EXPECT_FALSE(VxTempFile::inflate(out, bytes(bad), static_cast<unsigned>(bad.size())));
    }
}

TEST(VxTempFileInflate, DrainsToTheEndIntoStreamOrFile) {
    const std::string data = sample(500000); // output far larger than one step's buffer
    const std::string block = rawDeflate(data);
    std::ostringstream out;
    EXPECT_TRUE(VxTempFile::inflate(out, bytes(block), static_cast<unsigned>(block.size())));
    EXPECT_TRUE(out.str() == data);

    VxTempFile file(nullptr, "vx_inflate_", ".bin");
    // Inflating into the temporary file succeeds. Inflating the block again with its last two
    // bytes dropped fails.
    EXPECT_TRUE(file.inflate(bytes(block), static_cast<unsigned>(block.size())));
    std::string path;
    file.getFileName().toUTF8String(path);
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == data);
    EXPECT_FALSE(file.inflate(bytes(block), static_cast<unsigned>(block.size() - 2)));

    VxTempFile none;
    // A default-constructed VxTempFile and a closed ofstream both make inflate return false.
    EXPECT_FALSE(none.inflate(bytes(block), static_cast<unsigned>(block.size())));
    std::ofstream closed;
    EXPECT_FALSE(VxTempFile::inflate(closed, bytes(block), static_cast<unsigned>(block.size())));
}
