/*
 * Compares VxConvStream and VxICUStream, which both decode bytes of a named encoding from an
 * istream into UTF-16LE bytes. The references are byte strings from ICU, and VxConvOStream is
 * round-tripped against them. Sample texts are repeated past 30000 code units so each stream
 * refills its input buffer many times. Further tests cover name handling, rejected names,
 * multi-byte characters split at buffer edges, truncated and invalid input, put-back depth, block
 * reads, encoding detection and the table path setting.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/streams/VxICUStream.h>

#include "VxConvTestUtil.h"

using namespace VornCommon;
using namespace convtest;

namespace {

// The two names differ only for the Shift_JIS row, whose reference bytes come from ICU's
// windows-31j converter.
struct Sample {
    const char* name;    // as a document would declare it
    const char* icuName; // ICU's converter that makes the reference bytes
    const char* utf8Text;
};

// Row 0 (Shift_JIS) also drives the put-back and block-read tests, and row 5 (the Korean text)
// drives the UTF-8 detection case.
const Sample kSamples[] = {
    {"Shift_JIS", "windows-31j", "日本語のテキスト、カタカナとひらがな。漢字ABC123 ｶﾀｶﾅ"},
    {"EUC-JP", "EUC-JP", "日本語のテキスト、カタカナとひらがな。漢字ABC123"},
    {"ISO-2022-JP", "ISO-2022-JP", "日本語のテキスト ABC カタカナ。漢字\n次の行"},
    {"Big5", "Big5", "中文繁體字測試，台灣。ABC"},
    {"GBK", "GBK", "中文简体字测试，北京。ABC"},
    {"EUC-KR", "EUC-KR", "한국어 텍스트 테스트입니다. ABC"},
    {"ISO-8859-5", "ISO-8859-5", "Съешь же ещё этих мягких французских булок"},
};

// Long enough to cross several input buffers of both streams.
UnicodeString longText(const Sample& s) {
    // Whole copies of the sample are appended until there are at least 30000 UTF-16 units, so no
    // character is ever cut in half.
    UnicodeString unit = UnicodeString::fromUTF8(s.utf8Text), text;
    while (text.length() < 30000) text += unit;
    return text;
}

// Both stream types take (istream*, const char*), so one template decodes with either. readAll
// collects the UTF-16LE output, and fromUtf16LE turns it back into text for comparison.
template <class Stream> UnicodeString decode(const std::string& bytes, const char* name) {
    std::istringstream src(bytes);
    Stream in(&src, name);
    EXPECT_TRUE(in.is_open()) << name;
    return fromUtf16LE(readAll(in));
}

// The bytes come from ICU, so only decoding is tested here. The ASSERT stops early if ICU did not
// know icuName and returned nothing.
TEST(VxConvStream, DecodesEachEncodingLikeIcu) {
    for (const Sample& s : kSamples) {
        const UnicodeString text = longText(s);
        const std::string bytes = icuEncode(text, s.icuName);
        ASSERT_FALSE(bytes.empty()) << s.name;
        EXPECT_TRUE(decode<VxConvStream>(bytes, s.name) == text) << "VxConvStream " << s.name;
        EXPECT_TRUE(decode<VxICUStream>(bytes, s.name) == text) << "VxICUStream " << s.name;
    }
}

// The output stream is closed inside its own block, so its bytes are final before the comparison.
// Then they must equal ICU's bytes exactly and decode back through both input streams.
TEST(VxConvStream, EncodesAndDecodesThroughAllThreeStreams) {
    for (const Sample& s : kSamples) {
        const UnicodeString text = longText(s);
        std::ostringstream target;
        {
            VxConvOStream out(&target, s.name);
            ASSERT_TRUE(out.is_open()) << s.name;
            out.writeString(text);
            out.close();
            EXPECT_TRUE(out.good()) << s.name;
        }
        const std::string bytes = target.str();
        EXPECT_EQ(bytes, icuEncode(text, s.icuName)) << "encoded differently: " << s.name;
        EXPECT_TRUE(decode<VxConvStream>(bytes, s.name) == text) << s.name;
        EXPECT_TRUE(decode<VxICUStream>(bytes, s.name) == text) << s.name;
    }
}

// Both stream types must accept the canonical names that getCanonicalEncoding returns as well as
// ordinary aliases. Only opening is checked, over a one-byte input.
TEST(VxConvStream, LibraryAliasesOpenBothStreams) {
    // The canonical names, as the parser hands them on, and ordinary aliases.
    const char* names[] = {"WINDOWS31J", "KoreanKSC",       "ChineseGBK", "ChineseBIG5",
                           "latin1",     "ISO-10646-UCS-2", "UTF-16BE",   "cyrillic"};
    for (const char* name : names) {
        std::istringstream a("x"), b("x");
        EXPECT_TRUE(VxConvStream(&a, name).is_open()) << name;
        EXPECT_TRUE(VxICUStream(&b, name).is_open()) << name;
    }
}

// Names carrying option suffixes, commas, or path separators are refused like unknown names. The
// stream stays closed and get gives EOF. A null name or null source also leaves it closed.
TEST(VxConvStream, UnknownOrUnsafeNamesLeaveTheStreamClosed) {
    const char* names[] = {"x-no-such-encoding", "",
                           "UTF-8//TRANSLIT",    "../../tmp/evil",
                           "UTF-8,swaptfs",      "/usr/share/icu/x.cnv"};
    for (const char* name : names) {
        std::istringstream a("abc"), b("abc");
        VxConvStream conv(&a, name);
        VxICUStream icu(&b, name);
        EXPECT_FALSE(conv.is_open()) << name;
        EXPECT_FALSE(icu.is_open()) << name;
        EXPECT_EQ(conv.get(), EOF);
        EXPECT_EQ(icu.get(), EOF);
    }
    std::istringstream a("abc");
    EXPECT_FALSE(VxConvStream(&a, nullptr).is_open());
    EXPECT_FALSE(VxConvStream(nullptr, "UTF-8").is_open());
    EXPECT_FALSE(VxICUStream(nullptr, "UTF-8").is_open());
}

// UTF-16LE input passes straight through, the lower-case "utf8" alias is accepted, and UTF-16BE is
// byte-swapped. The emoji checks that surrogate pairs survive in each case.
TEST(VxConvStream, UTF16WithoutConversionNamesStillWork) {
    const UnicodeString text = UnicodeString::fromUTF8("Grüße 😀");
    EXPECT_TRUE(decode<VxConvStream>(toUtf16LE(text), "UTF-16LE") == text);
    EXPECT_TRUE(decode<VxConvStream>(icuEncode(text, "UTF-8"), "utf8") == text);
    EXPECT_TRUE(decode<VxConvStream>(icuEncode(text, "UTF-16BE"), "UTF-16BE") == text);
}

// A two-byte character placed across every input-buffer boundary of either stream, and inputs
// cut after every byte of a multi-byte tail: the stream must deliver exactly the complete
// characters and end.
TEST(VxConvStream, MultiByteSequencesAcrossBufferBoundaries) {
    const UnicodeString tail = UnicodeString::fromUTF8("日本語テキスト");
    // The Shift_JIS reference is built with windows-31j, as in kSamples, so both tests use the
    // same bytes.
    for (const char* enc : {"Shift_JIS", "EUC-JP", "UTF-8", "GBK"}) {
        const std::string tailBytes =
            icuEncode(tail, enc == std::string("Shift_JIS") ? "windows-31j" : enc);
        // Each stream type has its own input buffer size, so the tail is placed against both
        // edges.
        for (size_t boundary :
             {size_t(VxConvStreamBuf::INPUT_SIZE), size_t(VxICUStreamBuf::INPUT_SIZE)}) {
            // pad runs over six values from boundary - 4 to boundary + 1. For example, at pad =
            // boundary - 1 the first lead byte of the tail is the last byte of the first buffer,
            // and its trail byte starts the next one.
            for (size_t pad = boundary - 4; pad <= boundary + 1; ++pad) {
                const std::string bytes = std::string(pad, 'a') + tailBytes;
                const UnicodeString expected = UnicodeString(UnicodeString(pad, u'a', pad)) + tail;
                EXPECT_TRUE(decode<VxConvStream>(bytes, enc) == expected) << enc << " pad " << pad;
                EXPECT_TRUE(decode<VxICUStream>(bytes, enc) == expected) << enc << " pad " << pad;
            }
        }
    }
}

// For each cut length of the encoded "ab日本語", the decoded text must be a prefix of the full text:
// an unfinished final character is dropped, and nothing is invented. The pad of INPUT_SIZE - 1
// moves every cut into the second input buffer.
TEST(VxConvStream, TruncatedInputEndsCleanlyAfterTheCompleteCharacters) {
    const UnicodeString text = UnicodeString::fromUTF8("ab日本語");
    for (const char* enc : {"windows-31j", "EUC-JP", "UTF-8", "GBK", "Big5", "ISO-2022-JP"}) {
        const std::string full = icuEncode(text, enc);
        for (size_t cut = 0; cut < full.size(); ++cut) {
            for (size_t pad : {size_t(0), size_t(VxConvStreamBuf::INPUT_SIZE - 1)}) {
                const std::string bytes = std::string(pad, 'a') + full.substr(0, cut);
                const UnicodeString expected = UnicodeString(pad, u'a', pad) + text;
                const UnicodeString a = decode<VxConvStream>(bytes, enc);
                const UnicodeString b = decode<VxICUStream>(bytes, enc);
                EXPECT_TRUE(expected.startsWith(a)) << enc << " cut " << cut;
                EXPECT_TRUE(expected.startsWith(b)) << enc << " cut " << cut;
                // In all these encodings the text begins with ASCII "ab". A cut of two or more
                // bytes must therefore yield at least one character beyond the pad.
                EXPECT_GE(a.length(), static_cast<int32_t>(pad) + (cut >= 2 ? 1 : 0))
                    << enc << " cut " << cut;
            }
        }
    }
}

TEST(VxConvStream, InvalidBytesEndTheStreamAfterTheTextBeforeThem) {
    // 0x80 0x20 is no Shift_JIS; 0xFF is invalid UTF-8.
    const std::string sjis = std::string(5000, 'x') + "\x82\xA0" + "\xFF\xFF" + "after";
    const std::string utf8 = std::string(9000, 'y') + "\xC3\xA9" + "\xFF" + "after";
    UnicodeString a = decode<VxConvStream>(sjis, "Shift_JIS");
    UnicodeString b = decode<VxICUStream>(sjis, "Shift_JIS");
    EXPECT_TRUE(a == UnicodeString(5000, u'x', 5000) + UnicodeString(u"\u3042")) << a.length();
    EXPECT_TRUE(b == a) << b.length();
    a = decode<VxConvStream>(utf8, "UTF-8");
    b = decode<VxICUStream>(utf8, "UTF-8");
    EXPECT_TRUE(a == UnicodeString(9000, u'y', 9000) + UnicodeString(u"\u00E9")) << a.length();
    EXPECT_TRUE(b == a) << b.length();

    // With an invalid byte first, no text is delivered: get gives EOF at once, and the stream has
    // closed itself.
    std::istringstream src("\xFF\xFE");
    VxConvStream in(&src, "UTF-8");
    EXPECT_EQ(in.get(), EOF);
    EXPECT_FALSE(in.is_open());
}

// Reads the Shift_JIS sample one byte at a time. After each byte it ungets up to depth bytes and
// reads them again, so every refill point is tested. depth is the stream's PUTBACK_SIZE, the
// number of decoded bytes it must keep across a refill. back is capped by got.size() near the
// start.
template <class Stream> void checkPutBack(const char* enc, int depth) {
    const UnicodeString text = longText(kSamples[0]);
    const std::string bytes = icuEncode(text, "windows-31j");
    const std::string expected = toUtf16LE(text);
    std::istringstream src(bytes);
    Stream in(&src, enc);
    std::string got;
    for (int c; (c = in.get()) != EOF;) {
        got += static_cast<char>(c);
        // Back by up to `depth` bytes and forward again, wherever the last refill happened.
        const int back = std::min<int>(depth, static_cast<int>(got.size()));
        for (int k = 0; k < back; ++k)
            ASSERT_TRUE(in.unget()) << "at " << got.size() << " depth " << k;
        for (int k = back; k > 0; --k)
            ASSERT_EQ(in.get(), static_cast<unsigned char>(got[got.size() - k]));
    }
    EXPECT_EQ(got, expected);
}

TEST(VxConvStream, PutBackAfterRefills) {
    checkPutBack<VxConvStream>("Shift_JIS", VxConvStreamBuf::PUTBACK_SIZE);
    checkPutBack<VxICUStream>("windows-31j", VxICUStreamBuf::PUTBACK_SIZE);
}

// The doubled sample is read in 65536-byte blocks, once into an aligned buffer and once at offset
// 1. The loop keeps going while read fills a block or a final short read returned bytes. clear()
// drops the eof and fail bits a short read sets, because unget fails on a stream in that state.
// Blocks under 8 bytes skip the put-back check.
template <class Stream> void checkBlockReads(const char* enc) {
    const UnicodeString text = longText(kSamples[0]) + longText(kSamples[0]);
    const std::string bytes = icuEncode(text, "windows-31j");
    const std::string expected = toUtf16LE(text);
    for (size_t offset : {size_t(0), size_t(1)}) { // an odd address cannot take UTF-16 directly
        std::istringstream src(bytes);
        Stream in(&src, enc);
        std::vector<char> block(65536 + 1);
        std::string got;
        while (in.read(block.data() + offset, 65536) || in.gcount() > 0) {
            got.append(block.data() + offset, static_cast<size_t>(in.gcount()));
            if (in.gcount() < 8) continue;
            in.clear();
            for (int k = 0; k < 8; ++k) ASSERT_TRUE(in.unget()) << "after a block read";
            for (int k = 8; k > 0; --k)
                ASSERT_EQ(in.get(), static_cast<unsigned char>(got[got.size() - k]));
        }
        EXPECT_EQ(got, expected) << enc << " offset " << offset;
    }
}

// Each stream is opened with the name the other tests use for it, over the same windows-31j bytes.
TEST(VxConvStream, BlockReadsMatchByteReads) {
    checkBlockReads<VxConvStream>("Shift_JIS");
    checkBlockReads<VxICUStream>("windows-31j");
}

// Detection starts at the current position (4, past "head"), reports the canonical WINDOWS31J with
// confidence, and puts the position back. The C-string overload detects UTF-8 in the Korean
// sample. A null pointer, an empty string, a null stream and an empty stream all return false.
TEST(VxConvStream, DetectEncoding) {
    const UnicodeString text = longText(kSamples[0]);
    std::istringstream sjis(std::string("head") + icuEncode(text, "Shift_JIS"));
    sjis.seekg(4);
    UnicodeString name;
    bool confident = false;
    ASSERT_TRUE(VxConvStream::detectEncoding(&sjis, name, confident));
    EXPECT_EQ(utf8(name), "WINDOWS31J");
    EXPECT_TRUE(confident);
    EXPECT_EQ(sjis.tellg(), std::streampos(4)) << "the position is restored";

    const std::string utf8Bytes = icuEncode(longText(kSamples[5]), "UTF-8");
    ASSERT_TRUE(VxConvStream::detectEncoding(utf8Bytes.c_str(), name, confident));
    EXPECT_EQ(utf8(name), "UTF-8");

    EXPECT_FALSE(VxConvStream::detectEncoding(static_cast<const char*>(nullptr), name, confident));
    EXPECT_FALSE(VxConvStream::detectEncoding("", name, confident));
    EXPECT_FALSE(
        VxConvStream::detectEncoding(static_cast<std::istream*>(nullptr), name, confident));
    std::istringstream empty;
    EXPECT_FALSE(VxConvStream::detectEncoding(&empty, name, confident));
}

// Setting a table path does not stop a US-ASCII stream from decoding. The path is reset to an
// empty string afterwards so later tests do not see it.
TEST(VxConvStream, TablePathIsAcceptedBeforeUse) {
    VxConvStream::setConvTablePath(UNICODE_STRING_SIMPLE("/opt/tables"));
    std::istringstream src("abc");
    VxConvStream in(&src, "US-ASCII");
    EXPECT_EQ(readAll(in), std::string("a\0b\0c\0", 6));
    VxConvStream::setConvTablePath(UnicodeString());
}

} // namespace
