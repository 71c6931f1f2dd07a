/*
 * Exercises VxMemStream, a chunked in-memory stream that can also pull data lazily from a queue of
 * source streams. Most tests run for chunk sizes 8192, 7 and 1, so that writes, reads, seeks and
 * searches cross chunk ends; others choose tiny chunks to place a boundary at a known byte. The
 * checks cover source ownership, chunk recycling with setKeepMemory(false), separate read and
 * write positions, put-back, skip and search seeks, trimming, checksums and copying.
 */
#include <vorncommon/streams/VxMemStream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace VornCommon;

namespace {

// Fixed-seed linear congruential bytes taken from bits 16 to 23 of x, so any byte value, including
// 0, can occur. Different seeds give different contents.
std::string pattern(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

std::string readAll(std::istream& in) {
    std::string out;
    char buf[333];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.append(buf, static_cast<size_t>(in.gcount()));
    return out;
}

// A source that records its own destruction, to check ownership.
struct TrackedSource : std::istringstream {
    // Sets *dead in its destructor, so a test can tell whether the stream deleted a source it
    // owns.
    TrackedSource(const std::string& s, bool* dead) : std::istringstream(s), dead(dead) {}
    ~TrackedSource() override { *dead = true; }
    bool* dead;
};

class MemStreamChunks : public ::testing::TestWithParam<unsigned> {};

// The chunk size is passed as the second constructor argument in the parameterized tests.
INSTANTIATE_TEST_SUITE_P(ChunkSizes, MemStreamChunks, ::testing::Values(8192u, 7u, 1u));

} // namespace

TEST_P(MemStreamChunks, WriteThenReadInPiecesAndBytes) {
    const std::string data = pattern(20000);
    VxMemStream ms(nullptr, GetParam());
    // Uneven pieces, with single bytes in between, to cross chunk ends at every phase.
    size_t i = 0, piece = 1;
    while (i < data.size()) {
        size_t k = std::min(piece, data.size() - i);
        ms.write(data.data() + i, static_cast<std::streamsize>(k));
        i += k;
        if (i < data.size()) ms.put(data[i++]);
        // Piece sizes run 1, 4, 13, 40, 121 and so on, wrapping below 9002. With the single put()
        // bytes in between, writes land at every offset within a chunk.
        piece = piece * 3 % 9001 + 1;
    }
    ASSERT_TRUE(ms.good());
    EXPECT_EQ(ms.length(), data.size());
    // begin() rewinds the read position and returns the stream, so it can be passed straight to
    // readAll.
    EXPECT_EQ(readAll(ms.begin()), data);

    ms.begin();
    std::string bytes;
    int c;
    while ((c = ms.get()) != EOF) bytes += static_cast<char>(c);
    EXPECT_EQ(bytes, data);
}

TEST_P(MemStreamChunks, LazySourcesAreReadInOrderOnlyWhenNeeded) {
    const std::string a = pattern(10000, 2), b = pattern(3, 3), c = pattern(9000, 4);
    auto* sa = new std::istringstream(a);
    std::istringstream sb(b);
    bool cDead = false;
    auto* sc = new TrackedSource(c, &cDead);
    VxMemStream ms(sa, GetParam(), true);
    // Construction must not touch the source; it is read only when data is first needed.
    EXPECT_EQ(sa->tellg(), 0) << "constructing must not read";
    ms.setSource(&sb, false);
    ms.setSource(sc, true);
    // A null source is ignored. A borrowed source, sb, must still be usable afterwards.
    ms.setSource(nullptr, true); // ignored
    EXPECT_EQ(readAll(ms), a + b + c);
    EXPECT_TRUE(cDead) << "an owned source is deleted once exhausted";
    EXPECT_TRUE(sb.eof()) << "a borrowed source stays alive";
    // length() counts every byte pulled from the sources.
    EXPECT_EQ(ms.length(), a.size() + b.size() + c.size());
}

TEST(MemStream, OwnedSourcesAreDeletedByRemoveAndDestructor) {
    bool dead1 = false, dead2 = false;
    {
        VxMemStream ms(new TrackedSource("abc", &dead1), 8192, true);
        // remove() deletes the owned source at once and leaves the stream empty. A source set
        // afterwards is deleted by the destructor.
        ms.remove();
        EXPECT_TRUE(dead1);
        EXPECT_EQ(ms.length(), 0u);
        ms.setSource(new TrackedSource("def", &dead2), true);
    }
    EXPECT_TRUE(dead2);
}

TEST(MemStream, KeepMemoryOffHoldsAtMostTwoChunks) {
    const std::string data = pattern(100000, 5);
    std::istringstream src(data);
    VxMemStream ms(&src, 8192, false);
    // With keep-memory off, chunks that have been read are released or reused, so no more than two
    // chunks are held while a 100000-byte source streams through.
    ms.setKeepMemory(false);
    std::string out;
    char buf[1000];
    unsigned most = 0;
    while (ms.read(buf, sizeof buf) || ms.gcount() > 0) {
        out.append(buf, static_cast<size_t>(ms.gcount()));
        most = std::max(most, ms.rdbuf()->getChunkCount());
    }
    EXPECT_EQ(out, data);
    EXPECT_LE(most, 2u);
}

TEST_P(MemStreamChunks, KeepMemoryOffAsPipeKeepsWriterIntact) {
    // Writer always ahead of reader: recycled chunks must never be ones still being written.
    const std::string data = pattern(50000, 6);
    VxMemStream ms(nullptr, GetParam());
    ms.setKeepMemory(false);
    std::string out;
    char buf[3000];
    size_t w = 0;
    // Each round writes 4096 bytes and reads up to 3000 back. clear() resets the eof from a read
    // that found too little. readAll collects the remainder at the end.
    while (w < data.size()) {
        size_t k = std::min<size_t>(4096, data.size() - w);
        ms.write(data.data() + w, static_cast<std::streamsize>(k));
        w += k;
        ms.read(buf, 3000);
        out.append(buf, static_cast<size_t>(ms.gcount()));
        ms.clear();
    }
    out += readAll(ms);
    EXPECT_EQ(out, data);
}

TEST_P(MemStreamChunks, SeeksAndTells) {
    const std::string data = pattern(20000, 7);
    VxMemStream ms(nullptr, GetParam());
    ms.write(data.data(), static_cast<std::streamsize>(data.size()));

    // Position 8191 is the last byte of the first chunk at size 8192. The seekg calls from cur and
    // from end are checked against absolute positions.
    ms.seekg(8191);
    EXPECT_EQ(ms.tellg(), 8191);
    EXPECT_EQ(ms.get(), static_cast<unsigned char>(data[8191]));
    ms.seekg(5, std::ios_base::cur);
    EXPECT_EQ(ms.tellg(), 8197);
    ms.seekg(-1, std::ios_base::end);
    EXPECT_EQ(ms.get(), static_cast<unsigned char>(data.back()));
    EXPECT_EQ(ms.get(), EOF);
    ms.clear();
    ms.seekg(0, std::ios_base::end);
    EXPECT_EQ(ms.tellg(), 20000);
    // Seeking one past the end, or one before the start from the end, sets failbit.
    ms.seekg(20001);
    EXPECT_TRUE(ms.fail()) << "seeking past the end fails";
    ms.clear();
    ms.seekg(-20001, std::ios_base::end);
    EXPECT_TRUE(ms.fail());
    ms.clear();

    // The write position is separate: overwrite across a chunk end, then append.
    EXPECT_EQ(ms.tellp(), 20000);
    // Overwriting at 8190 spans the first 8192-byte chunk boundary. The later append must not
    // disturb the overwritten bytes.
    ms.seekp(8190);
    ms.write("WXYZ", 4);
    ms.seekp(0, std::ios_base::end);
    ms.write("END", 3);
    std::string expect = data;
    expect.replace(8190, 4, "WXYZ");
    expect += "END";
    EXPECT_EQ(ms.length(), expect.size());
    EXPECT_EQ(readAll(ms.begin()), expect);

    // Seeking to exactly the end of a full chunk, then appending.
    VxMemStream exact(nullptr, GetParam());
    // The content fills exactly two chunks, so the appended "b" must start a new chunk and be
    // readable at that offset.
    std::string full(GetParam() * 2, 'a');
    exact << full;
    exact.seekp(0, std::ios_base::end);
    exact << "b";
    exact.seekg(static_cast<std::streamoff>(full.size()));
    EXPECT_EQ(exact.get(), 'b');
}

TEST_P(MemStreamChunks, SeekFromEndPullsSources) {
    const std::string data = pattern(20000, 8);
    std::istringstream src(data);
    VxMemStream ms(&src, GetParam());
    // Seeking from the end must first drain the source to learn the total length.
    ms.seekg(-3, std::ios_base::end);
    EXPECT_EQ(readAll(ms), data.substr(data.size() - 3));
    ms.clear();
    ms.seekg(12345);
    EXPECT_EQ(ms.get(), static_cast<unsigned char>(data[12345]));
}

TEST(MemStream, PutBackAcrossChunkBoundary) {
    // With a chunk size of 4, chunk 0 holds "abcd" and chunk 1 holds "efgh".
    VxMemStream ms(nullptr, 4);
    ms << "abcdefgh";
    ms.begin();
    char buf[4];
    ms.read(buf, 4); // get area now at the end of chunk 0
    EXPECT_EQ(ms.get(), 'e');
    ms.unget();
    ms.unget(); // back into chunk 0
    EXPECT_EQ(ms.get(), 'd');
    ms.seekg(4);
    // putback with a byte different from the one before the position replaces it. The read then
    // yields X followed by the rest of chunk 1.
    ms.putback('X'); // different byte: replaces 'd'
    EXPECT_TRUE(ms.good());
    EXPECT_EQ(readAll(ms), "Xefgh");
    ms.clear();
    ms.begin();
    // unget at position 0 has nothing to return and sets failbit.
    ms.unget(); // nothing before the start
    EXPECT_TRUE(ms.fail());
}

TEST(MemStream, SkipSeekAcrossChunksAndMismatch) {
    VxMemStream ms(nullptr, 8);
    ms << "0123456789ABCDEF";
    ms.begin();
    ms.seekg(5);
    // skipSeek advances past the text only when all of it matches at the current position. A
    // mismatch or running out of data leaves the position unchanged, and empty text returns false.
    EXPECT_TRUE(ms.skipSeek("56789A")); // straddles the first chunk end
    EXPECT_EQ(ms.tellg(), 11);
    EXPECT_FALSE(ms.skipSeek("BCX"));
    EXPECT_EQ(ms.tellg(), 11);
    EXPECT_FALSE(ms.skipSeek("BCDEFG")) << "data ends first";
    EXPECT_EQ(ms.tellg(), 11);
    EXPECT_FALSE(ms.skipSeek(""));
    // The explicit length 1 compares only "B"; the embedded NUL and C are ignored.
    EXPECT_TRUE(ms.skipSeek("B\0C", 1));
    EXPECT_TRUE(ms.skipSeek("CDEF")); // up to the very end
    EXPECT_EQ(ms.get(), EOF);
}

TEST(MemStream, SkipAndSearchPullLazySources) {
    // The chunk size of 4 and the split between two sources make both the pattern and the search
    // cross source and chunk ends.
    std::istringstream a("<?xml ver"), b("sion='1.0'?><root/>");
    VxMemStream ms(&a, 4);
    ms.setSource(&b, false);
    EXPECT_TRUE(ms.skipSeek("<?xml version="));
    EXPECT_TRUE(ms.searchSeek("<root"));
    EXPECT_EQ(readAll(ms), "<root/>");
}

TEST_P(MemStreamChunks, SearchSeekFindsFirstOccurrence) {
    std::string data = pattern(30000, 9);
    // Turning every N into n leaves only the planted needles able to match.
    for (char& ch : data)
        if (ch == 'N') ch = 'n';
    data.replace(8190, 6, "NEEDLE"); // across the 8192 boundary
    data.replace(25000, 6, "NEEDLE");
    // The partial "NEEDL" at 4000 must be passed over, leaving the first full match at 8190.
    data.replace(4000, 5, "NEEDL"); // partial match first
    VxMemStream ms(nullptr, GetParam());
    ms << data;
    ms.begin();
    EXPECT_TRUE(ms.searchSeek("NEEDLE"));
    EXPECT_EQ(ms.tellg(), 8190);
    EXPECT_TRUE(ms.searchSeek("NEEDLE")) << "the current position itself matches";
    EXPECT_EQ(ms.tellg(), 8190);
    ms.seekg(8191);
    EXPECT_TRUE(ms.searchSeek("NEEDLE"));
    EXPECT_EQ(ms.tellg(), 25000);
    ms.seekg(25001);
    EXPECT_FALSE(ms.searchSeek("NEEDLE"));
    EXPECT_EQ(ms.tellg(), 25001);
    EXPECT_FALSE(ms.searchSeek(""));
}

TEST(MemStream, SeekEOL) {
    // With 3-byte chunks, the line breaks fall across chunk ends.
    VxMemStream ms(nullptr, 3);
    ms.write("ab\r\n\r\ncd\nef", 11);
    ms.begin();
    // From the start, seekEOL moves past the whole "\r\n\r\n" run to 'c'. A single "\n" is also
    // recognized. When no break is left, it goes to the end.
    ms.seekEOL();
    EXPECT_EQ(ms.get(), 'c');
    ms.seekEOL();
    EXPECT_EQ(ms.get(), 'e');
    ms.seekEOL();
    EXPECT_EQ(ms.get(), EOF);
}

TEST(MemStream, TrimAndGrowBytes) {
    const std::string data = pattern(20000, 10);
    VxMemStream ms;
    // setGrowBytes takes effect only while the stream holds no data. Once data exists, the later
    // call to 16 is ignored.
    ms.setGrowBytes(64);
    EXPECT_EQ(ms.getGrowBytes(), 64u);
    ms.setGrowBytes(8192);
    ms << data;
    ms.setGrowBytes(16);
    EXPECT_EQ(ms.getGrowBytes(), 8192u) << "no effect once data exist";
    ms.seekg(15000);
    // Trimming to 10 bytes drops all but one chunk. It clamps both the read position and the write
    // position to the new length.
    ms.trim(10);
    EXPECT_EQ(ms.length(), 10u);
    EXPECT_EQ(ms.rdbuf()->getChunkCount(), 1u);
    EXPECT_EQ(ms.tellg(), 10);
    EXPECT_EQ(ms.tellp(), 10);
    ms << "+";
    EXPECT_EQ(readAll(ms.begin()), data.substr(0, 10) + "+");
    // A length longer than the content changes nothing. trim(0) empties the stream and frees every
    // chunk.
    ms.trim(100); // longer than the content: nothing happens
    EXPECT_EQ(ms.size(), 11u);
    ms.trim(0);
    EXPECT_TRUE(ms.empty());
    EXPECT_EQ(ms.rdbuf()->getChunkCount(), 0u);
}

TEST(MemStream, ChecksumTable) {
    VxMemStream empty;
    EXPECT_EQ(empty.calcOTFTableChecksum(), 0u);
    EXPECT_TRUE(empty.isEmpty());

    VxMemStream ms;
    ms.write("\x00\x00\x00\x01\x02", 5);
    // Bytes are summed as big-endian 32-bit words, and a short final word is zero-padded. For
    // these five bytes the words are 1 and 0x02000000.
    EXPECT_EQ(ms.calcOTFTableChecksum(), 1u + 0x02000000u);

    // Words wrap modulo 2^32 and do not depend on the chunk size.
    const std::string data = pattern(20003, 11);
    VxMemStream big(nullptr, 8192), odd(nullptr, 7);
    big << data;
    odd << data;
    uint32_t expect = 0;
    // The reference sum pads the last partial word with zeros and relies on uint32_t wrapping. The
    // two chunk sizes must give the same result.
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t w = 0;
        for (size_t j = 0; j < 4; ++j)
            w = (w << 8) | (i + j < data.size() ? static_cast<unsigned char>(data[i + j]) : 0u);
        expect += w;
    }
    EXPECT_EQ(big.calcOTFTableChecksum(), expect);
    EXPECT_EQ(odd.calcOTFTableChecksum(), expect);
}

TEST_P(MemStreamChunks, GetBufferReturnsContiguousRuns) {
    const std::string data = pattern(20000, 12);
    std::istringstream src(data);
    VxMemStream ms(&src, GetParam());
    // Nothing is buffered before the first read, since the data is still in the source.
    EXPECT_EQ(ms.rdbuf()->getRemains(), 0u);
    std::string out;
    const char* p = nullptr;
    unsigned n;
    // getBuffer hands out the next contiguous run, never longer than one chunk, and advances past
    // it. It returns 0 at the end.
    while ((n = ms.getBuffer(p)) > 0) {
        EXPECT_LE(n, GetParam());
        out.append(p, n);
    }
    EXPECT_EQ(out, data);
    ms.begin();
    ms.get();
    // After begin() and one get, the rest of the first chunk is available, capped at the data
    // size.
    EXPECT_EQ(ms.rdbuf()->getRemains(), std::min<unsigned>(GetParam(), 20000u) - 1);
}

TEST(MemStream, CopyStreamAppendAndAppendToString) {
    std::istringstream src(pattern(10000, 13));
    VxMemStream ms(nullptr, 8192);
    ms.writeStr("head:");
    // copyStream returns the number of bytes actually copied. The second call gets only the 1000
    // bytes the source still has.
    EXPECT_EQ(ms.copyStream(src, 9000), 9000u);
    EXPECT_EQ(ms.copyStream(src, 9000), 1000u) << "stops where the source ends";
    ms.append("|");
    ms += "tail";
    std::string s = "pre";
    // appendToString appends the whole content after the string's existing text.
    ms.appendToString(s);
    EXPECT_EQ(s, "prehead:" + pattern(10000, 13) + "|tail");
}

TEST(MemStream, AbandonBufferRebasesPositions) {
    VxMemStream ms(nullptr, 4);
    ms << "abcdefghij";
    ms.begin();
    ms.seekg(9);
    // With 4-byte chunks, position 9 lies in the third chunk, which holds "ij". Dropping the
    // chunks before it rebases positions, so tellg becomes 1 and the length becomes 2.
    ms.abandonBuffer();
    EXPECT_EQ(ms.rdbuf()->getChunkCount(), 1u);
    EXPECT_EQ(ms.tellg(), 1);
    EXPECT_EQ(ms.get(), 'j');
    EXPECT_EQ(ms.length(), 2u);
}

TEST(MemStream, RemoveBeginAndCopy) {
    VxMemStream ms(nullptr, 16);
    ms.setKeepMemory(false);
    ms << "abc";
    readAll(ms);
    EXPECT_TRUE(ms.eof());
    // erase() empties the stream and clears the eof state left by the previous read.
    ms.erase();
    EXPECT_TRUE(ms.good());
    EXPECT_EQ(ms.length(), 0u);
    EXPECT_EQ(ms.get(), EOF);
    ms.begin();
    ms << "xyz";
    EXPECT_EQ(readAll(ms.begin()), "xyz");

    // Copying takes the chunk size but none of the content.
    VxMemStream copy(ms);
    EXPECT_EQ(copy.getGrowBytes(), 16u);
    EXPECT_TRUE(copy.empty()) << "a copy takes the settings only";
}
