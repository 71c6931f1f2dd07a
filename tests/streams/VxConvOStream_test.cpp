/*
 * Exercises VxConvOStream, which takes UTF-16 text from writeString or put and writes it encoded
 * to a target std::ostream. The tests cover line-end conversion, byte order marks, unmappable
 * characters, stateful encodings, raw byte writes, the output limit, and the failed states of a
 * closed or broken stream. Most cases go through encode, which builds a stream over a string
 * target, writes, closes, and returns the bytes the target received.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <vorncommon/streams/VxConvStream.h>

#include "VxConvTestUtil.h"

using namespace VornCommon;
using namespace convtest;

namespace {

// Arguments map to the constructor in order: target, encoding, BOM flag, line-end mode,
// substitution flag. close() comes before target.str() so buffered bytes and any closing shift
// sequence reach the target. ok is read after close, so a failure during close is reported too.
std::string encode(const UnicodeString& text, const char* enc, bool bom = false,
                   LF_CONVERT lf = LF_CONVERT_NONE, bool substitute = true, bool* ok = nullptr) {
    std::ostringstream target;
    VxConvOStream out(&target, enc, bom, lf, substitute);
    EXPECT_TRUE(out.is_open()) << enc;
    out.writeString(text);
    out.close();
    if (ok) *ok = out.good();
    return target.str();
}

// LF_CONVERT_NONE passes LF, CRLF and lone CR through as they are. Every other mode rewrites each
// line end and treats CRLF as one end, so under LF_CONVERT_LF "b\r\n" becomes "b\n", not "b\n\n".
// The UTF-16BE case shows the conversion works on the text before encoding.
TEST(VxConvOStream, LineEndModes) {
    const UnicodeString text(u"a\nb\r\nc\rd\n");
    EXPECT_EQ(encode(text, "US-ASCII"), "a\nb\r\nc\rd\n");
    EXPECT_EQ(encode(text, "US-ASCII", false, LF_CONVERT_CRLF), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(encode(text, "US-ASCII", false, LF_CONVERT_LF), "a\nb\nc\nd\n");
    EXPECT_EQ(encode(text, "US-ASCII", false, LF_CONVERT_CR), "a\rb\rc\rd\r");
    EXPECT_EQ(encode(u"x\r", "US-ASCII", false, LF_CONVERT_LF), "x\n") << "a final CR";
    EXPECT_EQ(encode(text, "UTF-16BE", false, LF_CONVERT_CRLF),
              icuEncode(UnicodeString(u"a\r\nb\r\nc\r\nd\r\n"), "UTF-16BE"));
}

// Each flush ends the buffer on a CR, and the next write starts with its LF. The stream must
// remember the CR so that "line\r" + "\n" yields one "line\n", not two line ends. The 5000 rounds
// push the output through the buffers many times.
TEST(VxConvOStream, CrLfSplitAcrossWritesStaysOneLineEnd) {
    std::ostringstream target;
    VxConvOStream out(&target, "UTF-8", false, LF_CONVERT_LF);
    for (int i = 0; i < 5000; ++i) {
        out.writeString(u"line\r");
        out.flush(); // the CR is converted without its LF in sight
        out.writeString(u"\n");
    }
    out.close();
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "line\n";
    EXPECT_EQ(target.str(), expected);
}

// With bom=true, a mark is written for UTF-8 and UTF-16LE but not for ISO-8859-1. The UTF-16LE
// result is FF FE 41 00. It is built with an explicit length of 4 because the text holds a NUL
// byte.
TEST(VxConvOStream, ByteOrderMarkOnlyForUnicodeTargets) {
    EXPECT_EQ(encode(u"A", "UTF-8", true), "\xEF\xBB\xBF"
                                           "A");
    EXPECT_EQ(encode(u"A", "UTF-16LE", true), std::string("\xFF\xFE"
                                                          "A\0",
                                                          4));
    EXPECT_EQ(encode(u"A", "ISO-8859-1", true), "A");
    EXPECT_EQ(encode(u"A", "UTF-8", false), "A");
}

// With substitution on, a character the target lacks becomes a substitute. U+1F600 is a surrogate
// pair but yields a single two-byte Shift_JIS substitute, not one per half. With substitution off,
// the stream fails at the euro sign, yet the bytes written before it are kept.
TEST(VxConvOStream, UnmappableCharacters) {
    // U+3013 where the target has it, else '?'.
    EXPECT_EQ(encode(u"a\u20ACb", "ISO-8859-1"), "a?b");
    EXPECT_EQ(encode(u"a\U0001F600b", "Shift_JIS"), "a\x81\xAC"
                                                    "b")
        << "a whole surrogate pair";
    // ok starts true, so the EXPECT_FALSE below proves encode actually cleared it.
    bool ok = true;
    const std::string partial =
        encode(u"ab\u20ACcd", "ISO-8859-1", false, LF_CONVERT_NONE, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(partial, "ab") << "the text before the character still arrives";
}

// The two kanji switch the ISO-2022-JP encoder out of ASCII mode. Closing must write the escape
// sequence ESC ( B that switches back, so the output ends with exactly those three bytes and
// matches ICU.
TEST(VxConvOStream, StatefulTargetIsReturnedToItsInitialState) {
    const std::string bytes = encode(u"A\u65E5\u672C", "ISO-2022-JP");
    EXPECT_EQ(bytes, icuEncode(u"A\u65E5\u672C", "ISO-2022-JP"));
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x1B(B");
}

// The UTF-16LE bytes go in one at a time through put. Surrogate halves, and even the two bytes of
// one code unit, therefore arrive split across buffer edges. The inner block's end destroys the
// stream, which flushes it before target.str() is read.
TEST(VxConvOStream, SurrogatePairsAndOddBytesSplitAcrossWrites) {
    const UnicodeString text = UnicodeString::fromUTF8("x😀y日");
    std::ostringstream target;
    {
        VxConvOStream out(&target, "UTF-8");
        std::string bytes = toUtf16LE(text);
        for (int rep = 0; rep < 3000; ++rep)
            for (char b : bytes) out.put(b); // one byte at a time through every buffer edge
    }
    std::string expected;
    for (int rep = 0; rep < 3000; ++rep) expected += utf8(text);
    EXPECT_EQ(target.str(), expected);
}

// Raw bytes skip the encoder but keep their place between encoded text. getOutputLength counts
// them: 4 bytes for "ab" in UTF-16BE, plus 5 raw, 8 from the stream, and 2 for "c", gives 19.
TEST(VxConvOStream, RawWritesKeepTheirPlaceAndCount) {
    std::ostringstream target;
    VxConvOStream out(&target, "UTF-16BE");
    out.writeString(u"ab");
    out.writeRawBuffer("<raw>", 5);
    std::istringstream more("[stream]");
    out.writeRawStream(more);
    out.writeString(u"c");
    out.close();
    EXPECT_EQ(target.str(), std::string("\0a\0b<raw>[stream]\0c", 19));
    EXPECT_EQ(out.getOutputLength(), 19u);
    EXPECT_EQ(out.getOutputStream(), &target);
}

// The limit only raises a flag: 10 bytes equal the limit and are not over. The é adds two UTF-8
// bytes, making 12, which is over, yet all 12 still reach the target.
TEST(VxConvOStream, Limit) {
    std::ostringstream target;
    VxConvOStream out(&target, "UTF-8");
    out.setLimit(10);
    out.writeString(u"0123456789");
    out.flush();
    EXPECT_FALSE(out.isLimitOver()) << "exactly at the limit";
    out.writeString(u"\u00E9");
    out.flush();
    EXPECT_TRUE(out.isLimitOver());
    EXPECT_EQ(out.getOutputLength(), 12u);
    EXPECT_EQ(target.str().size(), 12u) << "nothing is dropped";
}

// An unknown encoding, a null target, or an explicit close() leaves the stream not open. A later
// write then sets badbit and writes nothing to the target.
TEST(VxConvOStream, ClosedStreamsFailWrites) {
    std::ostringstream target;
    VxConvOStream unknown(&target, "x-no-such-encoding");
    EXPECT_FALSE(unknown.is_open());
    unknown.writeString(u"abc");
    unknown.flush();
    EXPECT_TRUE(unknown.bad());
    EXPECT_TRUE(target.str().empty());

    VxConvOStream nullTarget(nullptr, "UTF-8");
    EXPECT_FALSE(nullTarget.is_open());

    VxConvOStream closed(&target, "UTF-8");
    closed.close();
    EXPECT_FALSE(closed.is_open());
    closed.writeString(u"late");
    closed.flush();
    EXPECT_TRUE(closed.bad());
}

// The target is already bad before the stream opens, so a flush marks the stream bad and leaves it
// closed.
TEST(VxConvOStream, FailingTargetIsReported) {
    std::ostringstream target;
    target.setstate(std::ios::badbit);
    VxConvOStream out(&target, "UTF-8");
    out.writeString(u"abc");
    out.flush();
    EXPECT_TRUE(out.bad());
    EXPECT_FALSE(out.is_open());
}

} // namespace
