// XmlParserImpl: event streams, chunked input, encodings, errors with positions, the accessor
// contract, entity guards and deep nesting.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include <vorncommon/common/VxError.h>
#include <vorncommon/common/VxString.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "xml/XmlEntitySets.h"
#include "xml/XmlParserImpl.h"

#include "support/VxTestSupport.h"
#include "xml/XmlTestUtil.h"

using namespace VornCommon;

namespace {

using vxtest::utf8;
using xmltest::dump;
using xmltest::qname;

/// A stream buffer that hands out its bytes in pieces of the given sizes, cycling.
class ChunkedBuf : public std::streambuf {
public:
    // Takes both arguments by value and moves them in, so the buffer owns its bytes. The size list
    // must not be empty, because underflow picks the next piece size modulo its length.
    ChunkedBuf(std::string data, std::vector<size_t> sizes)
        : m_data(std::move(data)), m_sizes(std::move(sizes)) {}

protected:
    // Exposes the next piece only when the current one is used up. For 10 bytes and sizes {3, 7,
    // 2}, the pieces are 3 and then 7 bytes (the 7 is clipped to the 7 that remain), and the third
    // call returns eof.
    int_type underflow() override {
        // Bytes are still left in the current piece, so the call reports the current byte without
        // moving on, as underflow must.
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (m_pos >= m_data.size()) return traits_type::eof();
        // The piece sizes cycle through the list, and the last piece is clipped to what is left of
        // the data.
        size_t n = std::min(m_sizes[m_next++ % m_sizes.size()], m_data.size() - m_pos);
        char* b = &m_data[m_pos];
        // The get area points straight into m_data. This holds because m_data is never resized
        // after construction, so the pointers stay valid for the buffer's lifetime.
        setg(b, b, b + n);
        // m_pos now marks the first byte of the next piece, which also ends the data once it
        // reaches m_data.size().
        m_pos += n;
        return traits_type::to_int_type(*b);
    }
    // sgetn goes through underflow piece by piece.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        // Refills only when the current piece is used up. It then returns at most what is left of
        // that piece, so a request for more is always a short read at a piece boundary. It returns
        // 0 only at the end of the data.
        if (gptr() == egptr() && underflow() == traits_type::eof()) return 0;
        // The copy is limited both by the caller's request and by the bytes left in the exposed
        // piece.
        std::streamsize k = std::min<std::streamsize>(n, egptr() - gptr());
        std::memcpy(s, gptr(), static_cast<size_t>(k));
        // Moves the get pointer past the copied bytes, so the next call or underflow carries on
        // right after them.
        gbump(static_cast<int>(k));
        return k;
    }

private:
    // Owns the document bytes that the get area points into.
    std::string m_data;
    // Piece lengths, used in turn and repeated from the start once the list is exhausted.
    std::vector<size_t> m_sizes;
    // Offset of the first byte that has not yet been handed out in a piece.
    size_t m_pos = 0;
    // Count of pieces handed out so far; taken modulo the list length, it picks the next size.
    size_t m_next = 0;
};

// Parses doc with a fresh parser and returns dump's rendering of the events, or of the tokens when
// tokens is true. With no chunk sizes the whole string comes from one istringstream; otherwise it
// arrives through ChunkedBuf in the given piece sizes.
std::string parse(const std::string& doc, bool tokens, const std::vector<size_t>& chunks = {}) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    // An empty chunk list is the default and means unsplit input.
    if (chunks.empty()) {
        std::istringstream in(doc);
        p->setInput(in, UnicodeString(), UnicodeString());
        return dump(*p, tokens);
    }
    // buf and in are locals that the parser reads from. dump consumes the whole document before
    // this function returns, so neither outlives its use.
    ChunkedBuf buf(doc, chunks);
    std::istream in(&buf);
    p->setInput(in, UnicodeString(), UnicodeString());
    return dump(*p, tokens);
}

/// Parses to the end and returns the code of the thrown error (0 when none) and its message.
unsigned short parseError(const std::string& doc, std::string* message = nullptr,
                          const std::function<void(VxXmlParser&)>& setup = nullptr) {
    // Creation, setup and parsing are all inside the try, so an error thrown at any stage (set-up,
    // encoding detection or a late well-formedness check) comes back as its code.
    try {
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        // The setup runs before setInput, so features such as the encoding or prefix ones already
        // apply when reading starts.
        if (setup) setup(*p);
        std::istringstream in(doc);
        p->setInput(in, UnicodeString(), UnicodeString());
        // Reads to the end with next() only. Errors anywhere in the document surface, and nothing
        // is checked about the events themselves.
        while (p->next() != VxXmlParser::END_DOCUMENT) {
        }
    } catch (const VxError& e) {
        // The message is written only when an error was thrown; on success the caller's string
        // keeps whatever it held.
        if (message) *message = utf8(e.getMessage());
        return e.getErrorCode();
    }
    // Zero means the whole document was read with no VxError thrown.
    return 0;
}

// One document with its expected dumps. In the strings, '|' ends each event, "S" and "E" are start
// and end tags, "/" marks an empty-element tag, {uri} follows a name in a namespace, and "T" is
// text. Token mode adds C, X, P, R, W and D entries for comments, CDATA, processing instructions,
// references, whitespace and the document type.
struct Golden {
    const char* doc;
    const char* events; // event mode
    const char* tokens; // token mode (null: not checked)
};

// Each document exercises one feature. In event mode, comments vanish and references, CDATA and
// adjacent text merge into one T, so "<a>a&amp;b<!--c-->d</a>" gives "T a&bd". Token mode keeps
// the pieces apart. A literal tab or newline in an attribute becomes a space, but a character
// reference to a tab stays a tab.
const Golden kGolden[] = {
    {"<a/>", "S a /|E a|", "S a /|E a|"},
    {"<a x='1' y=\"2\">t</a>", "S a x=1 y=2|T t|E a|", nullptr},
    {"<a>a&amp;b<!--c-->d</a>", "S a|T a&bd|E a|", "S a|T a|R amp=&|T b|C c|T d|E a|"},
    {"<a>x<![CDATA[<y>]]>z</a>", "S a|T x<y>z|E a|", "S a|T x|X <y>|T z|E a|"},
    {"<a>&#32;&#x41;</a>", "S a|T  A|E a|", "S a|R #x20= |R #x41=A|E a|"},
    {"<?xml version='1.0'?>\n<!--c-->\n<a/>\n", "S a /|E a|", "W|C c|W|S a /|E a|W|"},
    {"<a><?pi  data ?></a>", "S a|E a|", "S a|P pi  data |E a|"},
    {"<a b='x\ty\nz'/>", "S a b=x y z /|E a|", nullptr},
    {"<a b='&lt;&#9;'/>", "S a b=<\t /|E a|", nullptr},
    {"<a>x\r\ny\rz</a>", "S a|T x\ny\nz|E a|", nullptr},
    {"<r xmlns='urn:d' xmlns:p='urn:p'><p:c p:a='1' a='2'/></r>",
     "S r{urn:d} xmlns=urn:d xmlns:p=urn:p|S p:c{urn:p} p:a=1 a=2 /|E p:c|E r|", nullptr},
    {"<!DOCTYPE a [<!ENTITY e 'x&#38;#60;y'><!ENTITY f '<b>&e;</b>'>]><a t='&e;'>&f;</a>",
     "S a t=x<y|S b|T x<y|E b|E a|", "D a|S a t=x<y|R f=<b>&e;</b>|E a|"},
    {"<!DOCTYPE a [<!ENTITY % p '<!ENTITY q \"Q\">'> %p;]><a>&q;</a>", "S a|T Q|E a|", nullptr},
    // A document type known by its identity: nothing is fetched.
    {"<!DOCTYPE a SYSTEM 'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'><a/>", "S a /|E a|",
     "D a SYSTEM \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"|S a /|E a|"},
    {"<a>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80</a>",
     "S a|T \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80|E a|", nullptr},
    {"<\xc3\xa9l \xc3\xa9=''/>", "S \xc3\xa9l \xc3\xa9= /|E \xc3\xa9l|", nullptr},
};

} // namespace

// Event mode is checked for every entry; token mode is checked only where an expected token string
// is given.
TEST(XmlParser, GoldenEventStreams) {
    for (const Golden& g : kGolden) {
        EXPECT_EQ(parse(g.doc, false), g.events) << g.doc;
        if (g.tokens) {
            EXPECT_EQ(parse(g.doc, true), g.tokens) << g.doc;
        }
    }
}

// Every golden document and a larger one are parsed whole and in several piece patterns. All the
// splittings must give identical event and token dumps.
TEST(XmlParser, ChunkBoundariesDoNotChangeEvents) {
    // The prolog uses CR LF line ends and declares an entity, so declaration parsing, line-end
    // joining and entity expansion all meet piece boundaries.
    std::string big =
        "<?xml version='1.0' encoding='UTF-8'?>\r\n<!DOCTYPE r [<!ENTITY e 'E&#38;#38;'>]>\r\n<r>";
    // Three hundred items with seven distinct element names. Each item has multi-byte characters
    // in attributes and text, entity and character references, CDATA containing "]]", a comment,
    // and CR LF and lone CR line ends, so splits fall inside each of them.
    for (int i = 0; i < 300; ++i) {
        big += "<item_" + std::to_string(i % 7) + " attr-name='v\xc3\xa9" + std::to_string(i) +
               "&amp;&e;' b=\"\xf0\x9f\x98\x80\">text "
               "\xe2\x82\xac\r\n&e;&#x1F600;<![CDATA[c]]]]><!--x--></item_" +
               std::to_string(i % 7) + ">\r";
    }
    big += "</r>";
    std::vector<std::string> docs;
    for (const Golden& g : kGolden) docs.push_back(g.doc);
    docs.push_back(big);
    // Sizes of 1, 2 and 3 split every multi-byte sequence and every CR LF pair. The mixed cycle
    // and 7 move the splits around, and 4093 gives large pieces that still cut the document at
    // uneven offsets.
    const std::vector<std::vector<size_t>> chunkings = {{1}, {2}, {3}, {7}, {1, 2, 5, 11}, {4093}};
    for (const std::string& d : docs) {
        for (bool tokens : {false, true}) {
            // The unsplit parse is the reference, so this test checks only that splitting changes
            // nothing; the golden test checks correctness.
            std::string whole = parse(d, tokens);
            for (const auto& c : chunkings)
                EXPECT_EQ(parse(d, tokens, c), whole) << d.substr(0, 60);
        }
    }
}

// Checks which encoding the parser detects or reads from the declaration, what getInputEncoding
// reports, and how single-byte, converted and UTF-16/32 inputs decode.
TEST(XmlParser, EncodingDetectionAndDeclarations) {
    // Concatenates the text of all TEXT events and, when asked, reports the input encoding after
    // the parse has reached the end.
    auto text = [](const std::string& doc, std::string* encoding = nullptr) {
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        std::istringstream in(doc);
        p->setInput(in, UnicodeString(), UnicodeString());
        std::string out;
        while (p->next() != VxXmlParser::END_DOCUMENT)
            if (p->getEventType() == VxXmlParser::TEXT) out += utf8(p->getText());
        if (encoding) *encoding = utf8(p->getInputEncoding());
        return out;
    };
    std::string enc;
    // UTF-16LE with a byte-order mark declaring UTF-16: no conflict, generic name kept.
    auto utf16le = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    EXPECT_EQ(
        text("\xff\xfe" + utf16le("<?xml version='1.0' encoding='UTF-16'?><a>\xe9</a>"), &enc),
        "\xc3\xa9");
    EXPECT_EQ(enc, "UTF-16");
    // UTF-16BE without mark, UTF-32LE detected from "<".
    EXPECT_EQ(text(std::string("\0<\0a\0>\0x\0<\0/\0a\0>", 16), &enc), "x");
    EXPECT_EQ(enc, "UTF-16BE");
    // Likewise, 32 bytes: eight characters of four bytes each, every one a low byte followed by
    // three zeros.
    EXPECT_EQ(
        text(std::string("<\0\0\0a\0\0\0>\0\0\0y\0\0\0<\0\0\0/\0\0\0a\0\0\0>\0\0\0", 32), &enc),
        "y");
    EXPECT_EQ(enc, "UTF-32LE");
    // ISO 8859 parts decode by their own tables to the last byte (0xFE in part 7 is omega
    // with tonos; 0xFD in part 3 is u with breve).
    EXPECT_EQ(text("<?xml version='1.0' encoding='ISO-8859-7'?><a>\xe1\xfe</a>"),
              "\xce\xb1\xcf\x8e");
    EXPECT_EQ(text("<?xml version='1.0' encoding='iso-8859-3'?><a>\xfd</a>"), "\xc5\xad");
    EXPECT_EQ(text("<?xml version='1.0' encoding='ISO-8859-6'?><a>\xd3\xf2</a>"),
              "\xd8\xb3\xd9\x92");
    // Unassigned bytes give U+FFFD.
    EXPECT_EQ(text("<?xml version='1.0' encoding='ISO-8859-7'?><a>\xff</a>"), "\xef\xbf\xbd");
    // Other encodings go through a converter.
    EXPECT_EQ(text("<?xml version='1.0' encoding='Shift_JIS'?><a>\x82\xa0</a>", &enc),
              "\xe3\x81\x82");
    // The reported input encoding is the converter's name, not the label the document declared.
    EXPECT_EQ(enc, "WINDOWS31J");
    // A requested encoding applies from the first byte, also after rewind.
    {
        // This scope passes an encoding to setInput and checks that it governs the whole parse,
        // with no declaration present, and again after rewind.
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        std::istringstream in("<a>\x82\xa0\x93\xfa</a>");
        // Auto-close is turned off before the first pass, which the rewind below reads again.
        p->setAutoClose(false);
        p->setInput(in, UnicodeString(u"Shift_JIS"), UnicodeString());
        EXPECT_EQ(dump(*p, false), "S a|T \xe3\x81\x82\xe6\x97\xa5|E a|");
        p->rewind();
        EXPECT_EQ(dump(*p, false), "S a|T \xe3\x81\x82\xe6\x97\xa5|E a|");
    }
    // XML 1.1 line ends.
    EXPECT_EQ(text("<?xml version='1.1'?><a>x\xe2\x80\xa8y\xc2\x85z</a>"), "x\ny\nz");
    EXPECT_EQ(text("<?xml version='1.0'?><a>x\xe2\x80\xa8y</a>"), "x\xe2\x80\xa8y");
}

// Checks a UTF-8 mark that conflicts with the declaration, both thrown and reported through a
// callback, and checks unknown or disallowed charset names with and without the encoding features.
TEST(XmlParser, EncodingErrors) {
    std::string msg;
    // A UTF-8 mark contradicted by the declaration.
    EXPECT_EQ(parseError("\xef\xbb\xbf<?xml version='1.0' encoding='ISO-8859-1'?><a/>", &msg),
              0x1839);
    // The first 45 characters cover the message text and the start of the position line, which
    // begins on a new line with the event name.
    EXPECT_EQ(msg.substr(0, 45), "Conflict encoding: ISO-8859-1.\nSTART_DOCUMENT");
    // With a callback parsing goes on in ISO-8859-1.
    std::vector<unsigned short> codes;
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    // The callback gets its state through the void pointer passed with it, so the lambda needs no
    // captures.
    p->setCallbackError(
        [](const VxError& e, void* u) {
            static_cast<std::vector<unsigned short>*>(u)->push_back(e.getErrorCode());
        },
        &codes);
    std::istringstream in("\xef\xbb\xbf<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>");
    p->setInput(in, UnicodeString(), UnicodeString());
    std::string t;
    while (p->next() != VxXmlParser::END_DOCUMENT)
        if (p->getEventType() == VxXmlParser::TEXT) t = utf8(p->getText());
    // Exactly one error is reported. Parsing still goes on, and the text decodes under the
    // declared ISO-8859-1, as the expected character shows.
    EXPECT_EQ(codes, std::vector<unsigned short>{0x1839});
    EXPECT_EQ(t, "\xc3\xa9");
    // The explicit length keeps the NUL, so the input is six bytes.
    EXPECT_EQ(parseError(std::string("\xfe\x00<a/>", 6)), 0x1834);
    EXPECT_EQ(parseError("<?xml version='1.0' encoding='no-such-charset'?><a/>"), 0x1835);
    // With the bad-encoding feature on, an unknown charset name no longer stops the parse.
    EXPECT_EQ(parseError("<?xml version='1.0' encoding='no-such-charset'?><a/>", nullptr,
                         [](VxXmlParser& x) {
                             x.setFeature(VxXmlParser::FEATURE_IGNORE_BAD_ENCODING, true);
                         }),
              0);
    // In strict mode a converter-backed charset is refused with the same code as an unknown name.
    EXPECT_EQ(parseError(
                  "<?xml version='1.0' encoding='Shift_JIS'?><a/>", nullptr,
                  [](VxXmlParser& x) { x.setFeature(VxXmlParser::FEATURE_STRICT_ENCODING, true); }),
              0x1835);
}

// Each case pairs a malformed document with the code it must throw. Where a tail is given, the
// message must end with it, including the event name, line and column.
TEST(XmlParser, ErrorsCarryCodeAndPosition) {
    struct Case {
        const char* doc;
        unsigned short code;
        // Null means only the code is checked.
        const char* tail; // end of the thrown message
    };
    // The duplicate cases cover a repeat that is not adjacent (x2 after five others) and two
    // prefixes bound to one URI. The latter is reported as q:b, so duplicates are compared by
    // namespace and local name, not by the written name.
    const Case cases[] = {
        {"<a>\n  <b></c>\n</a>", 0x1806,
         "End tag 'c' does not match the start tag 'b'.\nEND_TAG, Line 2, Col 8."},
        {"<?xml version='1.2'?><a/>", 0x1826,
         "Unsupported XML version: 1.2\nSTART_DOCUMENT, Line 1, Col 19."},
        {"<a>\n<!-- x -- y --></a>", 0x1813,
         "Unexpected character after -- in comment\nCOMMENT, Line 2, Col 7."},
        {"<a/>\nA", 0x180E,
         "Unexpected text at top level of the document: U+0041 (A)\nTEXT, Line 2, Col 1."},
        {"<a b='1' b='2'/>", 0x1808, "Duplicate attribute: b\nSTART_DOCUMENT, Line 1, Col 16."},
        {"<a x0='' x1='' x2='' x3='' x4='' x5='' x2=''/>", 0x1808,
         "Duplicate attribute: x2\nSTART_DOCUMENT, Line 1, Col 46."},
        {"<a xmlns:p='u' xmlns:q='u' p:b='1' q:b='2'/>", 0x1808,
         "Duplicate attribute: q:b\nSTART_DOCUMENT, Line 1, Col 44."},
        {"<a>&#xD800;</a>", 0x1833, "Invalid unicode character: &#xD800;\nTEXT, Line 1, Col 11."},
        {"<a>&#12a;</a>", 0x1832,
         "Invalid character in character reference: &#12;\nTEXT, Line 1, Col 7."},
        {"<a>&# ;</a>", 0x1831, nullptr},
        {"<a>&undefined;</a>", 0x181E,
         "Reference to undefined entity: &undefined;\nTEXT, Line 1, Col 14."},
        {"<a>", 0x1801, nullptr},
        {"<a/><b/>", 0x1802, nullptr},
        {"<p:a/>", 0x1807, nullptr},
        {"<a b='<'/>", 0x1830, nullptr},
        {"<a>]]></a>", 0x1810, nullptr},
        {"<a><![CDATA[x", 0x1811, nullptr},
        {"<a><!-- x", 0x1812, nullptr},
        {"<a/><!DOCTYPE a>", 0x1814, nullptr},
        {"<!DOCTYPE a><!DOCTYPE a><a/>", 0x1815, nullptr},
        {"<a><?XML x?></a>", 0x182B, nullptr},
        {"<a><?pi x", 0x182D, nullptr},
        {"<a b=c/>", 0x182E, nullptr},
        {"<a b='c", 0x182F, nullptr},
        {"<a>\x01</a>", 0x1834, nullptr},
        {"<a></ a>", 0x180D, nullptr},
        {"<a b='1'c='2'/>", 0x180B, nullptr},
        {"<a b/>", 0x180A, nullptr},
        {" <?xml version='1.0'?><a/>", 0x1821, nullptr},
        {"<?xml version='1.0' standalone='maybe'?><a/>", 0x1827, nullptr},
    };
    // The code is always compared. On failure the output shows the document and the full message
    // that was produced.
    for (const Case& c : cases) {
        std::string msg;
        EXPECT_EQ(parseError(c.doc, &msg), c.code) << c.doc << " -> " << msg;
        if (c.tail) {
            std::string tail = c.tail;
            // The size check comes first, so compare is never given an offset before the start of
            // a shorter message.
            EXPECT_TRUE(msg.size() >= tail.size() &&
                        msg.compare(msg.size() - tail.size(), tail.size(), tail) == 0)
                << c.doc << "\n  got: " << msg;
        }
    }
}

// With an error callback set, parsing continues past a mismatched end tag, an undefined entity and
// a reserved PI name. Each is reported once, in document order.
TEST(XmlParser, CallbackReceivesErrorsAndParsingGoesOn) {
    struct Seen {
        std::vector<unsigned short> codes;
        std::vector<std::string> sources;
    } seen;
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setCallbackError(
        [](const VxError& e, void* u) {
            auto* s = static_cast<Seen*>(u);
            s->codes.push_back(e.getErrorCode());
            s->sources.push_back(utf8(e.getSource()));
            // Errors passed to the callback carry line number -1.
            EXPECT_EQ(e.getLineNumber(), -1);
        },
        &seen);
    std::istringstream in("<a><b></c>&undefined;<?XML x?></a>");
    p->setInput(in, UnicodeString(), UnicodeString());
    std::string events = dump(*p, false);
    // The mismatched "</c>" still closes b in the events. The undefined reference and the
    // reserved-name PI leave no event.
    EXPECT_EQ(events, "S a|S b|E b|E a|");
    // The undefined entity reports a different code here than the one thrown without a callback in
    // ErrorsCarryCodeAndPosition.
    EXPECT_EQ(seen.codes, (std::vector<unsigned short>{0x1806, 0x1E1E, 0x182B}));
    EXPECT_EQ(seen.sources[0], "VornCommon::XmlParserImpl");
}

// Checks which accessors work on which event, the position text, behaviour after the end of the
// document, and failures of setInput.
TEST(XmlParser, AccessorContract) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    EXPECT_EQ(p->getTypeName(), UnicodeString(u"XmlParserImpl"));
    EXPECT_TRUE(p->isA(VxXmlParser::getStaticTypeID()));
    std::istringstream in("<a x='1'>t<b/></a>");
    // The third argument is the base name, which shows up quoted in the position description
    // below.
    p->setInput(in, UnicodeString(), UnicodeString(u"base.xml"));
    EXPECT_EQ(p->getEventType(), VxXmlParser::START_DOCUMENT);
    EXPECT_EQ(p->next(), VxXmlParser::START_TAG);
    EXPECT_FALSE(p->isEmptyElementTag());
    EXPECT_EQ(utf8(p->getAttributeValue(VxName(), VxName(u"x"))), "1");
    // A missing attribute gives a bogus string, not an empty one. Callers must test isBogus to
    // tell absent from empty.
    EXPECT_TRUE(p->getAttributeValue(VxName(), VxName(u"y")).isBogus());
    // "<a x='1'>" is nine characters, so column 9 is just after the '>'.
    EXPECT_EQ(utf8(p->getPositionDescription()), "START_TAG, 'base.xml', Line 1, Col 9.");
    EXPECT_EQ(p->next(), VxXmlParser::TEXT);
    // On a TEXT event the attribute count is -1, not 0.
    EXPECT_EQ(p->getAttributeCount(), -1);
    EXPECT_FALSE(p->isWhitespace());
    // Runs f and returns the code of the VxError it throws, or 0 if nothing is thrown.
    auto code = [](const std::function<void()>& f) -> unsigned short {
        try {
            f();
        } catch (const VxError& e) {
            return e.getErrorCode();
        }
        return 0;
    };
    // On TEXT, isEmptyElementTag throws one code and the attribute accessors throw another.
    EXPECT_EQ(code([&] { p->isEmptyElementTag(); }), 0x080B);
    EXPECT_EQ(code([&] { p->getAttributeName(0); }), 0x0804);
    EXPECT_EQ(code([&] { p->getAttributeValue(VxName(), VxName(u"x")); }), 0x0804);
    EXPECT_EQ(p->next(), VxXmlParser::START_TAG);
    EXPECT_TRUE(p->isEmptyElementTag());
    // An empty element's start tag has no attributes to index, so index 0 throws.
    EXPECT_EQ(code([&] { p->getAttributeName(0); }), 0x0804);
    EXPECT_EQ(p->next(), VxXmlParser::END_TAG);
    EXPECT_EQ(code([&] { p->isEmptyElementTag(); }), 0x080B);
    // On END_TAG, both isEmptyElementTag and isWhitespace throw.
    EXPECT_EQ(code([&] { p->isWhitespace(); }), 0x080B);
    EXPECT_EQ(p->getName(), VxName(u"b"));
    // The end tag of b still reports the depth of b.
    EXPECT_EQ(p->getDepth(), 2);
    EXPECT_EQ(p->next(), VxXmlParser::END_TAG);
    EXPECT_EQ(p->next(), VxXmlParser::END_DOCUMENT);
    // After END_DOCUMENT, next and nextToken keep returning END_DOCUMENT and do not throw.
    EXPECT_EQ(p->next(), VxXmlParser::END_DOCUMENT);
    EXPECT_EQ(p->nextToken(), VxXmlParser::END_DOCUMENT);
    // Feature number 9 is outside the enum's named values: setting it is ignored and reading it
    // gives false.
    p->setFeature(static_cast<VxXmlParser::Feature>(9), true);
    EXPECT_FALSE(p->getFeature(static_cast<VxXmlParser::Feature>(9)));
    // An event number with no name gives an empty string.
    EXPECT_EQ(utf8(VxXmlParser::getEventTypeName(11)), "");
    // Input failures.
    std::istringstream empty("");
    // An empty stream fails at setInput itself, before any next().
    EXPECT_EQ(code([&] { p->setInput(empty, UnicodeString(), UnicodeString()); }), 0x1004);
    EXPECT_EQ(code([&] {
                  // A path that cannot be opened fails with a code different from that of the
                  // empty stream.
                  p->setInput(UnicodeString(u"/nonexistent/x.xml"), UnicodeString(),
                              UnicodeString());
              }),
              0x1003);
}

// Checks namespace counts per depth, index access to the innermost declarations, prefix lookup,
// and the bindings left after elements close.
TEST(XmlParser, NamespaceContext) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    std::istringstream in("<r xmlns='urn:d' xmlns:p='urn:p'><p:c xmlns:q='urn:q' q:a='1'/></r>");
    p->setInput(in, UnicodeString(), UnicodeString());
    p->next();
    // The root declares the default and p namespaces, two bindings at depth 1.
    EXPECT_EQ(p->getNamespaceCount(1), 2);
    p->next();
    EXPECT_EQ(p->getNamespace(), VxName(u"urn:p"));
    // The count at depth 2 is 1, only the q declaration on p:c, so counts are per level and do not
    // include outer ones.
    EXPECT_EQ(p->getNamespaceCount(2), 1);
    // Bindings by index are those of the innermost element.
    EXPECT_EQ(p->getNamespacePrefix(0), VxName(u"q"));
    EXPECT_EQ(p->getNamespaceUri(0), VxName(u"urn:q"));
    // Index 1 is past the innermost element's single declaration and gives an empty prefix.
    EXPECT_TRUE(p->getNamespacePrefix(1).isEmpty());
    EXPECT_EQ(p->getNamespace(VxName(u"q")), VxName(u"urn:q"));
    // The xmlns:q declaration is itself attribute 0, in the xmlns namespace. The q:a attribute
    // comes next at index 1.
    EXPECT_EQ(p->getAttributeNamespace(0), VxName(u"http://www.w3.org/2000/xmlns/"));
    EXPECT_EQ(p->getAttributeNamespace(1), VxName(u"urn:q"));
    EXPECT_EQ(utf8(p->getAttributeValue(VxName(u"urn:q"), VxName(u"a"))), "1");
    // p:c is an empty element, so these two calls reach its END_TAG and then the END_TAG of r. At
    // that point q is out of scope and p is still bound.
    p->next();
    p->next();
    EXPECT_TRUE(p->getNamespace(VxName(u"q")).isEmpty());
    EXPECT_EQ(p->getNamespace(VxName(u"p")), VxName(u"urn:p"));
    // Feature 2: an undeclared prefix serves as the namespace.
    EXPECT_EQ(parseError("<x:a/>", nullptr,
                         [](VxXmlParser& x) {
                             x.setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
                         }),
              0);
}

// A replacement defined for amp wins over the built-in value and still holds after setInput is
// called again on the same parser.
TEST(XmlParser, EntityDefinitionsAndFeatures) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->defineEntityReplacementText(VxName(u"amp"), UnicodeString(u"AND"));
    std::istringstream in("<a>&amp;</a>");
    p->setInput(in, UnicodeString(), UnicodeString());
    EXPECT_EQ(dump(*p, false), "S a|T AND|E a|");
    std::istringstream in2("<a>&amp;</a>");
    p->setInput(in2, UnicodeString(), UnicodeString());
    EXPECT_EQ(dump(*p, false), "S a|T AND|E a|"); // still five entries: the definition stays
    // With the undefined-entity feature on, an unknown reference no longer throws.
    EXPECT_EQ(parseError("<a>&nope;</a>", nullptr,
                         [](VxXmlParser& x) {
                             x.setFeature(VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY, true);
                         }),
              0);
}

// Each document expands without limit through recursion or through size. It must end with a
// recursion code or an expansion code, both when thrown and when going on through a callback.
TEST(XmlParser, EntityRecursionAndExpansionAreBounded) {
    struct Case {
        const char* name;
        std::string doc;
        unsigned short code;
    };
    // l0 is 30 characters and each of l1 to l12 holds ten references to the level below, so &l12;
    // would expand to 30 × 10^12 characters.
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 'lollollollollollollollollollol'>";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + std::string() + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "'>";
    laughs += "]>";
    // With no nesting, 20000 references to a 100000-character entity would add up to 2 × 10^9
    // characters. The limit must count total expansion, not just depth.
    std::string quadratic = "<!DOCTYPE q [<!ENTITY big '" + std::string(100000, 'x') + "'>]><q>";
    for (int i = 0; i < 20000; ++i) quadratic += "&big;";
    quadratic += "</q>";
    const Case cases[] = {
        {"direct recursion", "<!DOCTYPE a [<!ENTITY a '&a;'>]><a>&a;</a>", 0x1837},
        {"indirect recursion", "<!DOCTYPE a [<!ENTITY a 'x&b;'><!ENTITY b 'y&a;'>]><a>&a;</a>",
         0x1837},
        {"recursion in attribute", "<!DOCTYPE a [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><a t='&a;'/>",
         0x1837},
        {"parameter recursion",
         "<!DOCTYPE a [<!ENTITY % p '&#37;q;'><!ENTITY % q '&#37;p;'> %p;]><a/>", 0x1837},
        {"billion laughs in content", laughs + "<l>&l12;</l>", 0x1838},
        {"billion laughs in attribute", laughs + "<l a='&l12;'/>", 0x1838},
        {"quadratic blowup", quadratic, 0x1838},
        {"external entity in attribute", "<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a t='&e;'/>",
         0x180C},
    };
    // Each case must first throw its code, then finish under a callback with at least one reported
    // error. Reaching the end of the loop shows the parse does not hang.
    for (const Case& c : cases) {
        std::string msg;
        EXPECT_EQ(parseError(c.doc, &msg), c.code) << c.name << ": " << msg;
        // Token mode does not expand, event mode with a callback goes on without hanging.
        std::vector<unsigned short> codes;
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        p->setCallbackError(
            [](const VxError& e, void* u) {
                static_cast<std::vector<unsigned short>*>(u)->push_back(e.getErrorCode());
            },
            &codes);
        std::istringstream in(c.doc);
        p->setInput(in, UnicodeString(), UnicodeString());
        while (p->next() != VxXmlParser::END_DOCUMENT) {
        }
        EXPECT_FALSE(codes.empty()) << c.name;
    }
}

// Documents nested 100000 deep in elements, content-model parentheses and entity chains must parse
// without overflowing the stack.
TEST(XmlParser, DeepNestingUsesNoRecursion) {
    const int depth = 100000;
    std::string doc;
    // Each level takes seven bytes, "<e>" plus "</e>", so eight per level is enough.
    doc.reserve(depth * 8);
    for (int i = 0; i < depth; ++i) doc += "<e>";
    for (int i = 0; i < depth; ++i) doc += "</e>";
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    std::istringstream in(doc);
    p->setInput(in, UnicodeString(), UnicodeString());
    int maxDepth = 0, events = 0;
    while (p->next() != VxXmlParser::END_DOCUMENT) {
        maxDepth = std::max(maxDepth, p->getDepth());
        ++events;
    }
    EXPECT_EQ(maxDepth, depth);
    // Every level yields exactly one start and one end event, and no text.
    EXPECT_EQ(events, 2 * depth);
    // Deeply nested content models and entity chains as well.
    std::string model =
        "<!DOCTYPE a [<!ELEMENT a " + std::string(depth, '(') + "b" + std::string(depth, ')') + ">";
    std::string chain;
    // Entities e0 to e4999 each refer to the next, and e5000 ends the chain with "end". Expanding
    // &e0; goes 5001 entities deep and yields only that text.
    for (int i = 0; i < 5000; ++i)
        chain += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i + 1) + ";'>";
    chain += "<!ENTITY e5000 'end'>]><a>&e0;</a>";
    EXPECT_EQ(parse(model + chain, false), "S a|T end|E a|");
}

// Checks that a rewound parse repeats the first one exactly, including a declared single-byte
// encoding. Also checks root probing with and without a root element.
TEST(XmlParser, RewindAndRootProbing) {
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    std::istringstream in("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>");
    p->setInput(in, UnicodeString(), UnicodeString());
    // Auto-close is turned off before the first read so that rewind can read the stream again.
    p->setAutoClose(false);
    std::string first = dump(*p, false);
    p->rewind();
    EXPECT_EQ(dump(*p, false), first);
    EXPECT_EQ(first, "S a|T \xc3\xa9|E a|");

    std::istringstream ns("<!-- c --><r:root xmlns:r='urn:r'><x/></r:root>");
    VxName local;
    // getRootName skips the leading comment, returns the root's namespace URI and sets the local
    // name through its first argument.
    EXPECT_EQ(VxXmlUtil::getRootName(local, ns, nullptr, UnicodeString()), VxName(u"urn:r"));
    EXPECT_EQ(local, VxName(u"root"));
    std::istringstream none("<!-- only a comment -->");
    // With no element in the input, both the returned namespace and the local name are empty.
    EXPECT_TRUE(VxXmlUtil::getRootName(local, none, nullptr, UnicodeString()).isEmpty());
    EXPECT_TRUE(local.isEmpty());
    // An empty name gives no parser.
    EXPECT_FALSE(VxXmlUtil::getRootParser(UnicodeString()));
}

// Checks lenient reading in HTML and XHTML syntax, the elements supplied for HTML, and how the
// syntax is chosen from the declaration, document type, media type, file extension and root
// namespace.
TEST(XmlParser, HtmlSyntaxDecisionAndLenientReading) {
    // Sets the parser type to the given type name, with "html" as the second argument, before
    // input is given.
    auto run = [](const std::string& doc, const char16_t* type, bool tokens = false) {
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        p->setParserType(VxName(type), VxName(u"html"));
        std::istringstream in(doc);
        p->setInput(in, UnicodeString(), UnicodeString());
        return dump(*p, tokens);
    };
    // Lenient text, references and attributes; the HTML entity set is on in HTML syntax. The
    // html and body elements the document leaves out are supplied, in the XHTML namespace.
    EXPECT_EQ(run("<p a=x.html b='1'>A&T &#; a < b &nbsp x&#65<!-- a -- b --></p>", u"html"),
              "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.org/1999/xhtml}|S "
              "p{http://www.w3.org/1999/xhtml} a=x.html b=1|T A&T &#; a < b \xC2\xA0 xA|E p|E "
              "body|E html|");
    // script and style hold raw text; a comment in them stays text in event mode.
    EXPECT_EQ(run("<html><script>if (a<b && c) x = '</p>';<!-- c --></SCRIPT></html>", u"html"),
              "S html{http://www.w3.org/1999/xhtml}|S head{http://www.w3.org/1999/xhtml}|S "
              "script{http://www.w3.org/1999/xhtml}|T if (a<b && c) x = '</p>';<!-- c -->|E "
              "script|E head|E html|");
    // In XHTML syntax, style content is raw text too, so "<", "]]>" and the reference survive, the
    // reference being resolved.
    EXPECT_EQ(run("<html xmlns='http://www.w3.org/1999/xhtml'><style>a<b &amp; ]]></style></html>",
                  u"xhtml"),
              "S html{http://www.w3.org/1999/xhtml} xmlns=http://www.w3.org/1999/xhtml|S "
              "style{http://www.w3.org/1999/xhtml}|T a<b & ]]>|E style|E html|");
    // The same markup in XML is an error.
    EXPECT_EQ(parseError("<p>A&T</p>"), 0x181C);

    struct Case {
        const char* doc;
        const char16_t* mediaType; // null: none
        const char16_t* extension;
        bool html, xhtml;
    };
    // The cases cover a plain html root, an XML declaration that rules out HTML, a document type,
    // media types, file extensions compared without regard to case, and a non-HTML root namespace.
    const Case cases[] = {
        {"<html><body/></html>", nullptr, u"", true, false},
        {"<?xml version='1.0'?><html/>", nullptr, u"", false, false},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><x/>", nullptr, u"", true, false},
        {"<x/>", u"text/html", u"", true, false},
        {"<x/>", u"application/xhtml+xml", u"", false, true},
        {"<x/>", nullptr, u".xhtml", false, true},
        {"<x/>", nullptr, u".HTM", true, false},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", nullptr, u"", false, false},
    };
    for (const Case& c : cases) {
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        VxUri::ContentInfo info;
        if (c.mediaType) info.contentType = UnicodeString(c.mediaType);
        // With no media type, no content info is passed at all, so only the extension and the
        // content decide.
        p->setStreamType(c.mediaType ? &info : nullptr, UnicodeString(c.extension));
        std::istringstream in(c.doc);
        p->setInput(in, UnicodeString(), UnicodeString());
        p->setAutoClose(false);
        while (p->next() != VxXmlParser::END_DOCUMENT) {
        }
        EXPECT_EQ(p->isHTMLSyntax(), c.html) << c.doc;
        EXPECT_EQ(p->isXHTMLSyntax(), c.xhtml) << c.doc;
        // In every case isXML is the opposite of isHTMLSyntax, so XHTML documents count as XML.
        EXPECT_EQ(p->isXML(), !c.html) << c.doc;
    }
}

// Start tags report the line and the column (code points since the last line feed) just after
// their '>', over long lines, many line feeds in one block of text, and supplementary characters.
TEST(XmlParserPositions, StartTagPositionsMatchTheSource) {
    // The expected position of each start tag is built while generating the document: line and
    // column are advanced per character added, not per byte.
    std::mt19937 rng(4711);
    std::string doc = "<r>";
    // After "<r>" the column is 3, which is also the expected position of the root start tag.
    int line = 1, col = 3;
    std::vector<std::pair<int, int>> expected = {{line, col}};
    // A line feed starts a new line at column 0; any other character, of whatever byte length,
    // adds one column.
    auto put = [&](const char* bytes, bool newline) {
        doc += bytes;
        if (newline) {
            ++line;
            col = 0;
        } else {
            ++col;
        }
    };
    for (int i = 0; i < 400; ++i) {
        const int run = static_cast<int>(rng() % 70);
        for (int k = 0; k < run; ++k) {
            const unsigned pick = rng() % 20;
            if (pick == 0)
                put("\n", true);
            else if (pick == 1)
                put("\xF0\x9F\x98\x80", false); // U+1F600: two units, one column
            else if (pick == 2)
                put("\xC3\xA9", false); // U+00E9
            else {
                const char ascii[2] = {static_cast<char>('a' + rng() % 26), 0};
                put(ascii, false);
            }
        }
        doc += "<e>";
        // For example, "<r>ab<e>" on one line puts this start tag at column 3 + 2 + 3 = 8.
        col += 3;
        expected.emplace_back(line, col);
        doc += "</e>";
        // End tags move the column but are not recorded, since only start tags are checked here.
        col += 4;
    }
    doc += "</r>";

    std::istringstream in(doc);
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setInput(in, UnicodeString(), UnicodeString());
    size_t seen = 0;
    for (;;) {
        const VxXmlParser::EventType t = p->next();
        if (t == VxXmlParser::END_DOCUMENT) break;
        if (t != VxXmlParser::START_TAG) continue;
        // More start tags than expected stops the test before indexing past the table.
        ASSERT_LT(seen, expected.size());
        EXPECT_EQ(p->getLineNumber(), expected[seen].first) << "start tag " << seen;
        EXPECT_EQ(p->getColumnNumber(), expected[seen].second) << "start tag " << seen;
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

// Every tag and text reports its position as the source has it, over LF, CR LF and lone CR line
// ends, lines longer than a block of the line counter, and supplementary characters, whether
// the input arrives whole or in pieces that split line ends and characters.
TEST(XmlParserPositions, EventPositionsAcrossLineEnds) {
    // Like the start-tag test, but it records TEXT and END_TAG events too, mixes three kinds of
    // line end, and repeats the parse whole and in pieces.
    std::mt19937 rng(90210);
    std::string doc = "<r>";
    int line = 1, col = 3;
    // (event, line, column) in order: tags after their '>', texts before the next '<'.
    std::vector<std::tuple<int, int, int>> expected = {{VxXmlParser::START_TAG, line, col}};
    auto text = [&]() {
        const int run = static_cast<int>(rng() % 60);
        for (int k = 0; k < run; ++k) {
            const unsigned pick = rng() % 24;
            // Picks 0 to 2 add a line end ("\n", "\r\n" or "\r") and reset the column; other picks
            // add one character.
            if (pick < 3) {
                // A line feed right after a lone CR joins it: one line end.
                if (pick != 0 || doc.back() != '\r') ++line;
                doc += pick == 0 ? "\n" : pick == 1 ? "\r\n" : "\r";
                col = 0;
                continue;
            }
            doc += pick == 3 ? "\xF0\x9F\x98\x80" : pick == 4 ? "\xC3\xA9" : "x";
            ++col;
        }
        // A run of length zero adds no text, so no TEXT event is expected. A run made only of line
        // ends still is.
        if (run > 0) expected.emplace_back(VxXmlParser::TEXT, line, col);
    };
    for (int i = 0; i < 300; ++i) {
        text();
        doc += "<e>";
        col += 3;
        expected.emplace_back(VxXmlParser::START_TAG, line, col);
        text();
        doc += "</e>";
        col += 4;
        expected.emplace_back(VxXmlParser::END_TAG, line, col);
    }
    doc += "</r>";
    // The root's end tag comes after the last recorded position plus four columns for "</r>".
    expected.emplace_back(VxXmlParser::END_TAG, line, col + 4);

    // The empty entry stands for a single piece holding the whole document. {1} splits every CR LF
    // pair and multi-byte character, and {3, 7, 2} splits at shifting offsets.
    for (const std::vector<size_t>& chunks : std::vector<std::vector<size_t>>{{}, {1}, {3, 7, 2}}) {
        ChunkedBuf buf(doc, chunks.empty() ? std::vector<size_t>{doc.size()} : chunks);
        std::istream in(&buf);
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        p->setInput(in, UnicodeString(), UnicodeString());
        size_t seen = 0;
        // seen counts the events compared; it must end equal to the number of expected entries.
        for (VxXmlParser::EventType t; (t = p->next()) != VxXmlParser::END_DOCUMENT; ++seen) {
            ASSERT_LT(seen, expected.size());
            const auto& [event, l, c] = expected[seen];
            ASSERT_EQ(t, event) << "event " << seen;
            EXPECT_EQ(p->getLineNumber(), l) << "event " << seen << " chunks " << chunks.size();
            EXPECT_EQ(p->getColumnNumber(), c) << "event " << seen << " chunks " << chunks.size();
        }
        EXPECT_EQ(seen, expected.size());
    }
}

// The parser's name cache keys on a name's ends and length: names alike there but not in the
// middle, short names, and one local name under different prefixes stay apart, in any input
// pieces.
TEST(XmlParserNames, NamesAlikeAtTheirEndsStayApart) {
    const std::string doc =
        "<r xmlns:p='u:p' xmlns:q='u:q'>"
        "<abcdXwxyz abcd1wxyz='1' abcd2wxyz='2' p:abcd1wxyz='3' q:abcd1wxyz='4'/>"
        "<abcdYwxyz/><abcdefXYZwxyz/><abcdefXYQwxyz/><abcdefghiXYZwxyz/><abcdefghiXYQwxyz/>"
        "<ab/><ba/><a/><b/><p:item/><q:item/><item/><abcdXwxyz/></r>";
    const std::string expected =
        "S r xmlns:p=u:p xmlns:q=u:q|"
        "S abcdXwxyz abcd1wxyz=1 abcd2wxyz=2 p:abcd1wxyz=3 q:abcd1wxyz=4 /|E abcdXwxyz|"
        "S abcdYwxyz /|E abcdYwxyz|S abcdefXYZwxyz /|E abcdefXYZwxyz|"
        "S abcdefXYQwxyz /|E abcdefXYQwxyz|S abcdefghiXYZwxyz /|E abcdefghiXYZwxyz|"
        "S abcdefghiXYQwxyz /|E abcdefghiXYQwxyz|S ab /|E ab|S ba /|E ba|S a /|E a|S b /|E b|"
        "S p:item{u:p} /|E p:item|S q:item{u:q} /|E q:item|S item /|E item|"
        "S abcdXwxyz /|E abcdXwxyz|E r|";
    EXPECT_EQ(parse(doc, false), expected);
    // The same names parsed in pieces of 1, 5 and a 2/9 cycle must give the same events, so name
    // matching does not depend on how much of a name was read at once.
    for (const std::vector<size_t>& chunks : std::vector<std::vector<size_t>>{{1}, {5}, {2, 9}})
        EXPECT_EQ(parse(doc, false, chunks), expected);
}

// UTF-8 text of ASCII runs of every length between other characters (two-, three- and four-byte
// sequences, CR LF and lone CR line ends) decodes to the same text, whatever part of a block of
// input each run falls in.
TEST(XmlParserDecoding, MixedTextDecodesWhereverItsRunsFall) {
    // The expected UTF-16 text is built alongside the UTF-8 document: each ASCII letter becomes
    // one unit, the four-byte character a surrogate pair, and both CR LF and lone CR a single LF.
    std::mt19937 rng(1234);
    std::string doc = "<r>";
    std::u16string expected;
    for (int i = 0; i < 3000; ++i) {
        // Runs of 0 to 39 letters, so every short length occurs and the runs land on every
        // alignment.
        const int run = static_cast<int>(rng() % 40);
        for (int k = 0; k < run; ++k) {
            const char c = static_cast<char>('a' + rng() % 26);
            doc += c;
            expected += static_cast<char16_t>(c);
        }
        switch (rng() % 5) {
        case 0:
            doc += "\xC3\xA9";
            expected += u'\u00E9';
            break;
        case 1:
            doc += "\xE6\x9D\xB1";
            expected += u'\u6771';
            break;
        case 2:
            doc += "\xF0\x9F\x98\x80";
            expected += u"\U0001F600";
            break;
        case 3:
            doc += "\r\n";
            expected += u'\n';
            break;
        default:
            doc += "\r";
            expected += u'\n';
            break;
        }
    }
    doc += "</r>";
    std::istringstream in(doc);
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setInput(in, UnicodeString(), UnicodeString());
    // With no markup inside r, all 3000 runs arrive as one TEXT event.
    ASSERT_EQ(p->next(), VxXmlParser::START_TAG);
    ASSERT_EQ(p->next(), VxXmlParser::TEXT);
    EXPECT_TRUE(p->getText() ==
                UnicodeString(expected.data(), static_cast<int32_t>(expected.size())));
    EXPECT_EQ(p->next(), VxXmlParser::END_TAG);
}

namespace {

/// The text of the single TEXT event of "<r>" + text + "</r>".
std::u16string textOf(const std::string& doc) {
    // Returns the text of the single TEXT event in the document it is given, expecting exactly
    // start tag, text and end tag.
    std::istringstream in(doc);
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    p->setInput(in, UnicodeString(), UnicodeString());
    EXPECT_EQ(p->next(), VxXmlParser::START_TAG);
    EXPECT_EQ(p->next(), VxXmlParser::TEXT);
    const UnicodeString t = p->getText();
    EXPECT_EQ(p->next(), VxXmlParser::END_TAG);
    // Copies the UTF-16 units out of the UnicodeString so that tests compare against
    // std::u16string.
    return std::u16string(t.getBuffer(), static_cast<size_t>(t.length()));
}

struct IllFormed {
    // Raw bytes placed between "<r>" and "</r>".
    const char* bytes;
    // Expected text after decoding.
    const char16_t* text; // U+FFFD for each maximal subpart
};

// Ill-formed sequences as the Unicode standard tabulates them (the U+FFFD substitution of
// maximal subparts), with overlong forms of markup characters first. Complete encodings of
// surrogates and of values beyond U+10FFFF are errors instead (below).
const IllFormed kIllFormed[] = {
    {"\xC0\xBC", u"\uFFFD\uFFFD"},                     // overlong '<'
    {"\xC0\xA2", u"\uFFFD\uFFFD"},                     // overlong '"'
    {"\xC0\xA6", u"\uFFFD\uFFFD"},                     // overlong '&'
    {"\xE0\x80\xBC", u"\uFFFD\uFFFD\uFFFD"},           // three-byte overlong '<'
    {"\xF0\x80\x80\xBC", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // four-byte overlong '<'
    {"\xC1\xBF", u"\uFFFD\uFFFD"},
    {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},           // overlong U+07FF
    {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // overlong U+FFFF
    {"\xED\xA0"
     "A\xF5\x80"
     "B",
     u"\uFFFD\uFFFDA\uFFFD\uFFFDB"}, // cut surrogate, bad lead
    {"\xF4\x90"
     "A\xF8\x88\x80\x80\x80",
     u"\uFFFD\uFFFDA\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xFF\xFE", u"\uFFFD\uFFFD"},
    {"\x80\xBF", u"\uFFFD\uFFFD"}, // lone continuation bytes
    {"\xE1\x80", u"\uFFFD"},       // truncated: one subpart
    {"\xF1\x80\x80", u"\uFFFD"},
    {"\xF0\x90\x80", u"\uFFFD"},
    {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF"
     "A",
     u"\uFFFD\uFFFD\uFFFD\uFFFDA"},
    {"a\xF1\x80\x80\xE1\x80\xC2"
     "b\x80"
     "c\x80\xBF"
     "d",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82"
     "A",
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},
    // Shortest forms at each length's edges stay characters.
    {"\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD", u"\u0800\uD7FF\uE000\uFFFD"},
    {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBD", u"\U00010000\U0010FFFD"},
};

} // namespace

// Overlong and other ill-formed UTF-8 never decodes to the character it spells: no markup,
// attribute end or reference can be smuggled in. Each case is placed so that it is read by the
// bulk decoder, by the one-at-a-time decoder after a CR, and across the 64 KiB input blocks.
TEST(XmlParserDecoding, IllFormedUtf8BecomesReplacementCharacters) {
    // Start offsets are byte positions of the first case byte: "<r>" is three bytes, followed by
    // start − 3 padding bytes. At kBlock − 2, a two-byte case ends exactly at the block boundary,
    // and longer ones cross it.
    const size_t kBlock = 64 * 1024;
    const size_t starts[] = {3, kBlock - 4, kBlock - 3, kBlock - 2, kBlock - 1, kBlock};
    for (const IllFormed& c : kIllFormed) {
        // PrintToString escapes the raw bytes, so the trace stays readable.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        for (size_t start : starts) {
            SCOPED_TRACE(start);
            // The padding is 'p' letters, which decode to themselves, so the expected text is the
            // padding followed by the case's own text.
            const std::string pad(start - 3, 'p');
            EXPECT_EQ(textOf("<r>" + pad + c.bytes + "</r>"),
                      std::u16string(pad.begin(), pad.end()) + c.text);
        }
        // After a CR the bytes are read by the character-at-a-time path. The CR itself becomes the
        // leading line feed.
        EXPECT_EQ(textOf(std::string("<r>\r") + c.bytes + "</r>"), u"\n" + std::u16string(c.text));
        // Pieces of one to three bytes split every case sequence inside, between the lead and the
        // continuation bytes.
        for (size_t chunk : {1, 2, 3}) {
            ChunkedBuf buf(std::string("<r>") + c.bytes + "</r>", {chunk});
            std::istream in(&buf);
            VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
            p->setInput(in, UnicodeString(), UnicodeString());
            ASSERT_EQ(p->next(), VxXmlParser::START_TAG);
            ASSERT_EQ(p->next(), VxXmlParser::TEXT);
            EXPECT_TRUE(p->getText() == UnicodeString(c.text));
        }
    }
    // Complete sequences for surrogates or values beyond U+10FFFF are no characters at all.
    for (const char* bad :
         {"\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF"}) {
        for (size_t start : starts) {
            SCOPED_TRACE(start);
            // A complete encoding of a surrogate or of a value above the Unicode range throws at
            // every offset rather than being replaced.
            EXPECT_EQ(parseError("<r>" + std::string(start - 3, 'p') + bad + "</r>"), 0x1834);
        }
        EXPECT_EQ(parseError(std::string("<r>\r") + bad + "</r>"), 0x1834);
    }
    // The markup the overlong forms spell stays text or value.
    EXPECT_EQ(parse("<r>\xC0\xBCx/></r>", false), "S r|T \xEF\xBF\xBD\xEF\xBF\xBDx/>|E r|");
    // The overlong quotes neither end the attribute value nor start a second attribute, so "b="
    // stays part of the single value.
    EXPECT_EQ(parse("<r a='\xC0\xA7 b=\xC0\xA7x'/>", false),
              "S r a=\xEF\xBF\xBD\xEF\xBF\xBD b=\xEF\xBF\xBD\xEF\xBF\xBDx /|E r|");
    // The overlong '&' does not start a reference, so "lt;" stays literal text.
    EXPECT_EQ(parse("<r>\xC0\xA6lt;</r>", false), "S r|T \xEF\xBF\xBD\xEF\xBF\xBDlt;|E r|");
}

// Outside text quoted in a message is cut to a few hundred characters, and a NUL or line end in
// it shows as an escape instead of ending the message or starting a new line.
TEST(XmlParser, MessagesQuoteOutsideTextBoundedAndEscaped) {
    // Outside text quoted in an error message is limited in length, and NUL or LF inside it is
    // shown escaped.
    std::string message;
    EXPECT_EQ(parseError("<?xml version='1.0' encoding='" + std::string(100000, 'X') + "'?><a/>",
                         &message),
              0x1835);
    EXPECT_LT(message.size(), 400u);
    // At least 256 X's sit right before the cut marker. With the message under 400 characters, the
    // quote is cut somewhere between those bounds.
    EXPECT_NE(message.find(std::string(256, 'X') + "...."), std::string::npos) << message;
    EXPECT_NE(message.find("\nSTART_DOCUMENT"), std::string::npos) << message;

    // The explicit length 44 keeps the NUL inside the encoding name.
    EXPECT_EQ(
        parseError(std::string("<?xml version='1.0' encoding='ab\0cd\ne'?><a/>", 44), &message),
        0x1835);
    // The NUL shows as \x00 and the line feed as \x0A, so the message keeps its one position line.
    EXPECT_NE(message.find("encoding: ab\\x00cd\\x0Ae."), std::string::npos) << message;
    EXPECT_EQ(message.find('\0'), std::string::npos);

    // A 100000-character prefix in an unbound element name is also quoted within the limit.
    EXPECT_EQ(parseError("<p:" + std::string(100000, 'n') + "/>", &message), 0x1807);
    EXPECT_LT(message.size(), 400u);
}

namespace {

// Encodes UTF-8 text as UTF-16LE with a byte-order mark. Each UTF-16 unit goes out as low byte
// then high byte, so a supplementary character becomes two units.
std::string utf16le(const std::string& utf8) {
    const UnicodeString u = UnicodeString::fromUTF8(utf8);
    std::string out = "\xFF\xFE";
    for (int32_t i = 0; i < u.length(); ++i) {
        out += static_cast<char>(u[i] & 0xFF);
        out += static_cast<char>(u[i] >> 8);
    }
    return out;
}

struct CodeCase {
    const char* doc;
    unsigned short code; // 0: parses
};

// Runs each case through parseError with the same setup, printing the document and message on a
// mismatch.
void expectCodes(const CodeCase* cases, size_t n,
                 const std::function<void(VxXmlParser&)>& setup = nullptr) {
    for (size_t i = 0; i < n; ++i) {
        std::string message;
        EXPECT_EQ(parseError(cases[i].doc, &message, setup), cases[i].code) << cases[i].doc << "\n"
                                                                            << message;
    }
}

} // namespace

// A CR LF pair reads as one line end in every phase, the XML declaration and the prolog
// included, whatever the encoding and however the input is cut.
TEST(XmlParserCorrectness, LineEndsInTheDeclarationAndPrologue) {
    // Each document is checked in token mode, so the W, P and C entries show that CR LF became one
    // LF inside PIs and comments and in the whitespace between them.
    const struct {
        const char* doc;
        const char* tokens;
    } cases[] = {
        {"<?xml version=\"1.0\"\r\n?><a/>", "S a /|E a|"},
        {"<?xml version=\"1.0\"\r\nstandalone='yes'\r\n?>\r\n<a/>", "W|S a /|E a|"},
        {"<?pi a\r\nb?><a/>", "P pi a\nb|S a /|E a|"},
        {"<?xml version='1.0'?><?pi a\r\n\r\nb?>\r\n<!--c\r\n-->\r\n<a/>",
         "P pi a\n\nb|W|C c\n|W|S a /|E a|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        // The same document in UTF-8 and in UTF-16LE with a mark. In UTF-16, pieces of one byte
        // also split every code unit in half.
        for (const std::string& doc : {std::string(c.doc), utf16le(c.doc)}) {
            EXPECT_EQ(parse(doc, true), c.tokens);
            // Pieces of one byte separate every CR from its LF.
            EXPECT_EQ(parse(doc, true, {1}), c.tokens);
            // A {3, 1} cycle puts the splits at changing offsets within the declaration.
            EXPECT_EQ(parse(doc, true, {3, 1}), c.tokens);
        }
    }
}

// Namespaces in XML: the reserved prefixes and names, and names that cannot take a prefix.
// Feature 2 (an unbound prefix serves as its own namespace) asks for leniency here too.
TEST(XmlParserCorrectness, ReservedNamespacesAndColons) {
    const CodeCase cases[] = {
        {"<a xmlns:xml='urn:x'/>", 0x183A},
        {"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>", 0x183A},
        {"<a xmlns='http://www.w3.org/XML/1998/namespace'/>", 0x183A},
        {"<a xmlns:xmlns='urn:x'/>", 0x183A},
        {"<a xmlns='http://www.w3.org/2000/xmlns/'/>", 0x183A},
        {"<a xmlns:p='http://www.w3.org/2000/xmlns/'/>", 0x183A},
        {"<xmlns:a/>", 0x183A},
        {"<a xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='de'/>", 0},
        {"<?a:b x?><a/>", 0x183B},
        {"<!DOCTYPE a [<!ENTITY a:b 'x'>]><a/>", 0x183B},
        {"<!DOCTYPE a [<!ENTITY % a:b 'x'>]><a/>", 0x183B},
        {"<!DOCTYPE a [<!NOTATION a:b SYSTEM 'n'>]><a/>", 0x183B},
        {"<!DOCTYPE a [<!ENTITY ab 'x'><!NOTATION n SYSTEM 'n'>]><?ab x?><a/>", 0},
    };
    // The array length comes from sizeof, so cases can be added without updating a count.
    expectCodes(cases, sizeof cases / sizeof cases[0]);
    // With the undeclared-prefix feature on, every case parses, including those that fail by
    // default.
    for (const CodeCase& c : cases)
        EXPECT_EQ(parseError(c.doc, nullptr,
                             [](VxXmlParser& p) {
                                 p.setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
                             }),
                  0)
            << c.doc;
}

// Bytes a converting decoder cannot decode become U+FFFD and reading goes on, as invalid UTF-8
// does: the document never ends silently at them.
TEST(XmlParserCorrectness, ConversionErrorsDoNotEndTheInput) {
    const std::string decl = "<?xml version='1.0' encoding='EUC-KR'?>";
    // Undecodable bytes become U+FFFD, and the pair after them still decodes, so the converter
    // resumes after a failure.
    EXPECT_EQ(parse(decl + "<r>a\xFF\xFF"
                           "b\xB0\xA1</r>",
                    false),
              "S r|T a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEA\xB0\x80|E r|");
    // The same input one byte at a time gives the same text, so a failure split across pieces is
    // handled the same way.
    EXPECT_EQ(parse(decl + "<r>a\xFF\xFF"
                           "b\xB0\xA1</r>",
                    false, {1}),
              "S r|T a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEA\xB0\x80|E r|");
    // After the root, the replaced bytes are text where none may be.
    EXPECT_EQ(parseError(decl + "<r>a</r>\n\xFF\xFF<x/>"), 0x180E);
    // A converter for another charset behaves the same way: the undecodable byte is replaced and
    // reading continues.
    EXPECT_EQ(parse("<?xml version='1.0' encoding='TIS-620'?><r>\xFF"
                    "a</r>",
                    false),
              "S r|T \xEF\xBF\xBD"
              "a|E r|");
}

// XML 1.1 documents follow the 1.1 character rules: DEL and the C1 controls (but NEL) only as
// references, and references to the C0 controls allowed. 1.0 documents keep the 1.0 rules.
TEST(XmlParserCorrectness, Xml11CharacterRules) {
    const std::string v11 = "<?xml version='1.1'?>";
    // The last case is the 1.0 control: the same DEL and C1 bytes as literals parse without error
    // there.
    const CodeCase cases[] = {
        {"<?xml version='1.1'?><r>\x7F</r>", 0x1834},
        {"<?xml version='1.1'?><r>\xC2\x80</r>", 0x1834},
        {"<?xml version='1.1'?><r a='\xC2\x9F'/>", 0x1834},
        {"<?xml version='1.1'?><r><!--\xC2\x81--></r>", 0x1834},
        {"<?xml version='1.1' encoding='ISO-8859-1'?><r>\x80</r>", 0x1834},
        {"<?xml version='1.1'?><r>&#x1;&#x7F;&#x80;</r>", 0},
        {"<?xml version='1.1'?><r>&#x0;</r>", 0x1833},
        {"<r>&#x1;</r>", 0x1833},
        {"<r>\x7F\xC2\x80</r>", 0},
    };
    expectCodes(cases, sizeof cases / sizeof cases[0]);
    // Under 1.1, the reference to U+0001 is kept, and both NEL and LS become line feeds in the
    // text.
    EXPECT_EQ(parse(v11 + "<r>&#x1;a\xC2\x85"
                          "b\xE2\x80\xA8</r>",
                    false),
              "S r|T \x01"
              "a\nb\n|E r|");
    // No-break space shares its lead byte with NEL. Read one byte at a time, it must still decode
    // as itself and not as a line end.
    EXPECT_EQ(parse(v11 + "<r>\xC2\xA0"
                          "b</r>",
                    false, {1}),
              "S r|T \xC2\xA0"
              "b|E r|");
}

// The built-in entity sets: their contents, and what switches each on (the document type's
// identity, HTML syntax, a MathML root, addMathMLEntityMap), never with feature 0.
TEST(XmlParserEntitySets, ContentsAndSwitching) {
    // The number of names each built-in set must hold.
    EXPECT_EQ(XmlEntitySets::get(XmlEntitySets::XHTML).size(), 248u);
    EXPECT_EQ(XmlEntitySets::get(XmlEntitySets::MATHML).size(), 2086u);
    EXPECT_EQ(XmlEntitySets::get(XmlEntitySets::HTML).size(), 2028u);
    // The MathML lookup is static: it resolves a name without a parser or document.
    EXPECT_EQ(utf8(VxXmlParser::getMathMLEntity(u"InvisibleTimes")), "\xE2\x81\xA2");
    EXPECT_EQ(utf8(VxXmlParser::getMathMLEntity(u"Afr")), "\xF0\x9D\x94\x84");
    // One name can stand for more than one code point; here a character followed by a combining
    // mark.
    EXPECT_EQ(utf8(VxXmlParser::getMathMLEntity(u"NotEqualTilde")), "\xE2\x89\x82\xCC\xB8");
    // An unknown name gives an empty string.
    EXPECT_TRUE(VxXmlParser::getMathMLEntity(u"nosuchname").isEmpty());

    const struct {
        const char* doc;
        const char* events;
    } cases[] = {
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html>&eacute;</html>",
         "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.org/1999/xhtml}|T \xC3\xA9|E "
         "body|E html|"},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html>&nbsp;&euro;</html>",
         "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.org/1999/xhtml}|T "
         "\xC2\xA0\xE2\x82\xAC|E body|E html|"},
        {"<!DOCTYPE math SYSTEM \"http://www.w3.org/Math/DTD/mathml2/mathml2.dtd\"><math>"
         "&InvisibleTimes;</math>",
         "S math|T \xE2\x81\xA2|E math|"},
        {"<math xmlns='http://www.w3.org/1998/Math/MathML'>&Afr;&amp;</math>",
         "S math{http://www.w3.org/1998/Math/MathML} xmlns=http://www.w3.org/1998/Math/MathML|T "
         "\xF0\x9D\x94\x84&|E math|"},
        // '&' and '<' values stay characters; the document's own definitions come first.
        {"<html><body>&AMP;&LT;&lt;</body></html>",
         "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.org/1999/xhtml}|T &<<|E body|E "
         "html|"},
        {"<!DOCTYPE html [<!ENTITY nbsp 'own'>]><html>&nbsp;</html>",
         "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.org/1999/xhtml}|T own|E body|E "
         "html|"},
    };
    // Each document switches a set on through its document type, HTML syntax or a MathML root
    // namespace. The last two cases show that case-variant names for '&' and '<' stay characters
    // and that the document's own definition comes first.
    for (const auto& c : cases) EXPECT_EQ(parse(c.doc, false), c.events) << c.doc;

    // Feature 0 keeps every set off; addMathMLEntityMap switches the MathML set on.
    const std::function<void(VxXmlParser&)> skip = [](VxXmlParser& p) {
        // Applied before input, so the document type is skipped from the first byte.
        p.setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
    };
    {
        // HTML syntax keeps an unknown reference as written.
        VxPtr<VxXmlParser> h = VxXmlUtil::createXmlParser();
        // With the document type skipped, HTML syntax is still chosen, but no entity set is
        // switched on.
        skip(*h);
        std::istringstream in(
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><x>&eacute;</x>");
        h->setInput(in, UnicodeString(), UnicodeString());
        EXPECT_EQ(dump(*h, false),
                  "S html{http://www.w3.org/1999/xhtml}|S body{http://www.w3.org/1999/xhtml}|S "
                  "x{http://www.w3.org/1999/xhtml}|T &eacute;|E x|E body|E html|");
    }
    // A MathML root alone does not switch the MathML set on when the document type is skipped.
    EXPECT_EQ(
        parseError("<math xmlns='http://www.w3.org/1998/Math/MathML'>&Afr;</math>", nullptr, skip),
        0x181E);
    // A plain XML document has no built-in set, so the MathML name is undefined.
    EXPECT_EQ(parseError("<r>&angle;</r>"), 0x181E);
    VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
    std::istringstream in("<r>&angle;</r>");
    p->setInput(in, UnicodeString(), UnicodeString());
    // Called after setInput and before reading, this switches the MathML set on for this parse,
    // which the same document then shows.
    p->addMathMLEntityMap();
    EXPECT_EQ(dump(*p, false), "S r|T \xE2\x88\xA0|E r|");
}
