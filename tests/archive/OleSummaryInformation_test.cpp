// Property-set streams: code pages, value kinds, hyperlinks and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleSummaryInformation.h>
#include <vorncommon/uri/JZIOobj.h>
#include <vorncommon/values/VxValueArray.h>

#include "archive/OleTestUtil.h"

using namespace VornCommon;
using namespace oletest::props;

namespace {

// Converts to UTF-8 so that expectations can be written as ordinary string literals and show
// readably when a check fails.
std::string u8(const UnicodeString& s) {
    std::string r;
    s.toUTF8String(r);
    return r;
}

std::string stringProperty(const OleSummaryInformation& info, int id) {
    VxValue v;
    if (info.getProperty(id, v) <= 0) return "<none>";
    return v.isString() ? u8(v.getStringValue()) : "<not a string>";
}

// Each case builds one section with the title under identifier 2, optionally a code page under
// identifier 1 and, except for 1200, a one-entry dictionary. It then checks the decoded title, the
// reported encoding name, and that the code page comes back unchanged from three places.
TEST(OleSummaryInformation, CodePages) {
    // The same bytes i4(1252) would give: a 4-byte integer value, used to show that the code page
    // is honoured when it is not stored as a 16-bit value.
    const std::string i4cp = le32(3) + le32(1252);
    const struct {
        const char* name;
        int codePage; // -1: no code-page property
        std::string typed;
        const char* text;
        const char* encoding;
        std::string stored; // the code page's typed value when not a VT_I2
    } cases[] = {
        {"absent: cp932", -1, lpstr("\x93\xfa\x96\x7b"), "日本", "cp932", ""},
        {"65001 is unsigned", 65001, lpstr("Zo\xc3\xab"), "Zoë", "UTF-8", ""},
        {"cp1252", 1252, lpstr("caf\xe9"), "café", "cp1252", ""},
        {"cp1251", 1251, lpstr("\xc4\xe0"), "Да", "cp1251", ""},
        {"1200 is UTF-16LE", 1200, le32(0x1E) + pad(le32(4) + std::string("\xA9\x03\0\0", 4)), "Ω",
         "UTF-16LE", ""},
        {"wide strings ignore it", 1252, lpwstr(u"\u00e9\u4e2d"), "é中", "cp1252", ""},
        {"stored as VT_UI2", 1252, lpstr("caf\xe9"), "café", "cp1252", i2(18, 1252)},
        {"stored as VT_I4", 1252, lpstr("caf\xe9"), "café", "cp1252", i4cp},
        {"stored as VT_I2 65001", 65001, lpstr("Zo\xc3\xab"), "Zoë", "UTF-8", i2(2, 65001)},
        {"10000 is Mac Roman", 10000, lpstr("Plain \x8e"), "Plain é", "macintosh", ""},
        {"10029 Mac Central European", 10029, lpstr("\x88"), "ą", "MAC-CENTRALEUROPE", ""},
        {"10006 Mac Greek", 10006, lpstr("\xe1\xe2"), "αβ", "cp10006", ""},
        {"20127 is ASCII", 20127, lpstr("plain"), "plain", "US-ASCII", ""},
        {"28592 is ISO-8859-2", 28592, lpstr("\xb1"), "ą", "ISO-8859-2", ""},
        {"unknown: ASCII kept", 1220, lpstr("Plain title"), "Plain title", "cp1220", ""},
        {"unknown: other bytes replaced", 1220, lpstr("A\xe9"), "A\xef\xbf\xbd", "cp1220", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The title is always present; a given code page is inserted in front of it, and the
        // dictionary is appended last.
        std::vector<std::pair<uint32_t, std::string>> props{{2, c.typed}};
        // Without an override the code page is a type-2 value. 65001 exceeds 32767, so read as a
        // signed 16-bit number it would become 65001 - 65536 = -4535; the checks below expect
        // 65001, so it must be read as unsigned.
        if (c.codePage >= 0)
            props.insert(
                props.begin(),
                {1, c.stored.empty() ? i2(2, static_cast<unsigned>(c.codePage)) : c.stored});
        // The dictionary's names are read with the same code page (8-bit ones here).
        if (c.codePage != 1200) props.push_back({0, dictionary({{7, "Dict"}})});
        OleSummaryInformation info;
        ASSERT_GT(info.initFromBytes(stream({section(props)})), 0);
        EXPECT_EQ(stringProperty(info, 2), c.text);
        EXPECT_EQ(info.getCodePageName(), c.encoding);
        VxValue cp;
        // Property 1 must be readable exactly when the case wrote one, while the case without it
        // still expects the name cp932.
        EXPECT_EQ(info.getProperty(1, cp) > 0, c.codePage >= 0);
        if (c.codePage >= 0) {
            EXPECT_EQ(cp.getIntegerValue(), c.codePage);
            EXPECT_EQ(info.getCodePage(), static_cast<unsigned>(c.codePage));
            // The section record keeps its own code page, and it must agree with getCodePage() and
            // with the raw property value.
            EXPECT_EQ(info.getSections()[0].codePage, static_cast<unsigned>(c.codePage));
        }
        // No dictionary is written for 1200, because its names would not be 8-bit; every other
        // case must give back its one name as "Dict".
        if (c.codePage != 1200) {
            ASSERT_EQ(info.getSections()[0].dictionary.size(), 1u);
            EXPECT_EQ(u8(info.getSections()[0].dictionary[0].second), "Dict");
        }
    }
    // A dictionary under a VT_I4 code page is decoded with it.
    OleSummaryInformation dict;
    // The dictionary name ends in a byte outside ASCII, so it only comes back as "Café" if a code
    // page stored as a 4-byte integer also governs the dictionary.
    ASSERT_GT(dict.initFromBytes(stream({section({{1, i4cp}, {0, dictionary({{2, "Caf\xe9"}})}})})),
              0);
    ASSERT_EQ(dict.getSections()[0].dictionary.size(), 1u);
    EXPECT_EQ(u8(dict.getSections()[0].dictionary[0].second), "Café");
}

// Checks that 8-byte reals, a scaled integer, a 4-byte float and a plain integer all come back
// from getRealProperty without loss, and that getProperty reports them as numeric.
TEST(OleSummaryInformation, RealsKeepTheirPrecision) {
    // Copies the double's in-memory bytes after the type tag, giving 12 bytes per value.
    auto r8 = [](uint32_t type, double d) {
        std::string o(8, '\0');
        std::memcpy(&o[0], &d, 8);
        return le32(type) + o;
    };
    OleSummaryInformation info;
    // Property 5 stores 123456789 in its low four bytes and zero above, and the expected
    // 12345.6789 is that integer divided by 10000. Property 6 holds four bytes that the test
    // expects to read as 1.5.
    ASSERT_GT(info.initFromBytes(stream({section({{3, r8(5, 0.1)},
                                                  {4, r8(7, 45000.75)},
                                                  {5, le32(6) + le32(123456789) + le32(0)},
                                                  {6, le32(4) + le32(0x3FC00000)},
                                                  {7, i4(-12)}})})),
              0);
    const struct {
        int id;
        double value;
    } cases[] = {{3, 0.1}, {4, 45000.75}, {5, 12345.6789}, {6, 1.5}, {7, -12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        double d = 0;
        ASSERT_GT(info.getRealProperty(c.id, d), 0);
        // This is exact equality: a value that had passed through single precision, such as 0.1,
        // would not compare equal here.
        EXPECT_EQ(d, c.value);
        VxValue v;
        ASSERT_GT(info.getProperty(c.id, v), 0);
        EXPECT_TRUE(v.isNumeric());
        // getProperty may return either an integer or a real, so both are compared at float
        // precision.
        EXPECT_FLOAT_EQ(v.isReal() ? v.getRealValue() : static_cast<float>(v.getIntegerValue()),
                        static_cast<float>(c.value));
    }
    double d = 0;
    // Identifier 2 was never written, so no real is produced.
    EXPECT_LE(info.getRealProperty(2, d), 0);
}

TEST(OleSummaryInformation, ValueKinds) {
    // A vector of 8-bit strings: a count of 3, then length-prefixed bodies with no type tag per
    // item. The empty item still has length 1 for its NUL.
    const std::string vecStr =
        le32(0x101E) + le32(3) + lpstrBody("a") + lpstrBody("bcde") + lpstrBody("");
    // In a vector of variants each item carries its own type tag, so mixed kinds come back as
    // strings and integers alike.
    const std::string vecVar = le32(0x100C) + le32(3) + lpstr("x") + i4(-7) + lpwstr(u"w");
    // Three 16-bit items packed two bytes apiece, six bytes padded to eight. The second item is
    // expected back as -1, so items are read as signed.
    const std::string vecI2 =
        le32(0x1002) + le32(3) + pad(std::string("\x01\x00\xff\xff\x03\x00", 6));
    OleSummaryInformation info;
    // Property 4 is a type-11 value with all 16 bits set and is expected to read as true. Property
    // 15 is written with its own type and payload but is never checked.
    ASSERT_GT(info.initFromBytes(stream({section({{1, i2(2, 1252)},
                                                  {3, i4(-5)},
                                                  {4, i2(11, 0xFFFF)},
                                                  {5, vecStr},
                                                  {6, vecVar},
                                                  {7, vecI2},
                                                  {10, i4(1)},
                                                  {14, le32(19) + le32(0xFFFFFFFF)},
                                                  {15, le32(0x40) + le32(1) + le32(2)}})})),
              0);
    VxValue v;
    ASSERT_GT(info.getProperty(3, v), 0);
    EXPECT_EQ(v.getIntegerValue(), -5);
    ASSERT_GT(info.getProperty(4, v), 0);
    EXPECT_TRUE(v.isTrue());
    const struct {
        int id;
        std::vector<std::string> items;
    } vectors[] = {{5, {"a", "bcde", ""}}, {6, {"x", "-7", "w"}}, {7, {"1", "-1", "3"}}};
    for (const auto& c : vectors) {
        SCOPED_TRACE(c.id);
        ASSERT_GT(info.getProperty(c.id, v), 0);
        // A vector comes back as a VxValueArray inside the VxValue; a null pointer would mean the
        // vector was not recognised.
        VxValueArray* array = v.getValueArray();
        ASSERT_TRUE(array);
        ASSERT_EQ(array->getCount(), static_cast<int>(c.items.size()));
        for (int i = 0; i < array->getCount(); ++i) {
            const VxValue item = array->getNthItem(i);
            // Non-string items are compared through their integer value, so -7 and -1 must keep
            // their sign.
            EXPECT_EQ(item.isString() ? u8(item.getStringValue())
                                      : std::to_string(item.getIntegerValue()),
                      c.items[static_cast<size_t>(i)]);
        }
    }
    EXPECT_LE(info.getProperty(10, v), 0); // not among the identifiers asked for
    // A type-19 value with every bit set must not turn into -1 as a signed 32-bit integer.
    EXPECT_GT(info.getProperty(14, v), 0);
    EXPECT_FLOAT_EQ(v.getRealValue(), 4294967295.0f); // unsigned, beyond the integer kind
    // Identifier 17 was never written.
    EXPECT_LE(info.getProperty(17, v), 0);
}

// Links are found through the second section's dictionary, which names identifier 5 _PID_HLINKS.
// Identifier 2 there is named Other and holds a plain string, so it contributes no link.
TEST(OleSummaryInformation, HyperLinksOfTheUserDefinedSection) {
    const std::string user = section({{0, dictionary({{2, "Other"}, {5, "_PID_HLINKS"}})},
                                      {1, i2(2, 1252)},
                                      {2, lpstr("not a link")},
                                      {5, blob(hlinks({{u"https://example.org/a", u""},
                                                       {u"doc.doc", u"chap\u00e9"},
                                                       {u"", u"local"}}))}});
    OleSummaryInformation info;
    ASSERT_GT(
        info.initFromBytes(stream({section({{1, i2(2, 1252)}, {2, lpstr("Category")}}), user})), 0);
    std::vector<UnicodeString> links;
    // Each link uses six values in the blob but counts once. An address with an empty location is
    // returned on its own, an address and a location are joined by '#', and an empty address
    // leaves '#' plus the location.
    ASSERT_EQ(info.getHyperLinks(links), 3);
    EXPECT_EQ(u8(links[0]), "https://example.org/a");
    EXPECT_EQ(u8(links[1]), "doc.doc#chapé");
    EXPECT_EQ(u8(links[2]), "#local");
    // The first section's identifier 2 wins over the user-defined one.
    EXPECT_EQ(stringProperty(info, 2), "Category");

    OleSummaryInformation none;
    ASSERT_GT(none.initFromBytes(stream({section({{2, lpstr("x")}})})), 0);
    // links still held three entries from the call above, so the empty vector here shows that
    // getHyperLinks clears it even when it finds no link property and returns -1.
    EXPECT_EQ(none.getHyperLinks(links), -1);
    EXPECT_TRUE(links.empty());
}

// The stream is written by hand with its multi-byte fields in the opposite byte order to what
// stream() produces. The parser must detect this and still read property 3.
TEST(OleSummaryInformation, ReversedByteOrder) {
    std::string s("\xFF\xFE\x00\x00", 4);
    s += std::string("\x00\x02\x00\x06", 4) + std::string(16, '\0') + std::string("\0\0\0\1", 4);
    s += std::string(16, 'F') + std::string("\0\0\0\x30", 4);
    s += std::string("\0\0\0\x18\0\0\0\1\0\0\0\3\0\0\0\x10\0\0\0\3\0\0\0\x2A", 24);
    OleSummaryInformation info;
    ASSERT_GT(info.initFromBytes(s), 0);
    EXPECT_TRUE(info.isReversed());
    VxValue v;
    ASSERT_GT(info.getProperty(3, v), 0);
    EXPECT_EQ(v.getIntegerValue(), 42);
}

// Each case damages one field of an intact three-property stream and checks which properties
// survive. Damage confined to the title's entry or value fails the parse but leaves the subject
// readable, while damage to the header or the section layout loses both.
TEST(OleSummaryInformation, DamagedStreams) {
    const std::string good =
        stream({section({{1, i2(2, 65001)}, {2, lpstr("Title")}, {3, lpstr("Subject")}})});
    // Offsets: header 28, section table 20, section at 48: size, count, three pairs.
    const size_t sec = 48;
    // The size of 12 in the last-but-one case is smaller than the 8 + 3 * 8 = 32 bytes of the
    // section's own count and pair table. "header only" keeps 20 of the 28 header bytes.
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        bool ok;
        const char* title;
        const char* subject;
    } cases[] = {
        {"intact", [](std::string&) {}, true, "Title", "Subject"},
        {"section count beyond the stream",
         [](std::string& s) { oletest::set32(s, 24, 0x10000000); }, false, "<none>", "<none>"},
        {"section offset beyond", [](std::string& s) { oletest::set32(s, 44, 0xFFFFFFF0); }, false,
         "<none>", "<none>"},
        {"property count beyond", [&](std::string& s) { oletest::set32(s, sec + 4, 0x20000000); },
         false, "<none>", "<none>"},
        {"property offset beyond", [&](std::string& s) { oletest::set32(s, sec + 20, 0x7FFFFFFF); },
         false, "<none>", "Subject"},
        {"string length lies",
         [&](std::string& s) { oletest::set32(s, sec + 8 + 24 + 8 + 4, 0x7FFFFFFF); }, false,
         "<none>", "Subject"},
        {"unknown type", [&](std::string& s) { oletest::set32(s, sec + 8 + 24 + 8, 0x77); }, false,
         "<none>", "Subject"},
        {"section size shorter than its table", [&](std::string& s) { oletest::set32(s, sec, 12); },
         false, "<none>", "<none>"},
        {"header only", [](std::string& s) { s.resize(20); }, false, "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = good;
        c.damage(s);
        OleSummaryInformation info;
        EXPECT_EQ(info.initFromBytes(s) > 0, c.ok);
        EXPECT_EQ(stringProperty(info, 2), c.title);
        EXPECT_EQ(stringProperty(info, 3), c.subject);
    }
    // Every prefix of a stream with vectors and links parses without reading past its end.
    const std::string rich = stream(
        {section({{1, i2(2, 1252)}, {5, le32(0x100C) + le32(2) + lpstr("x") + lpwstr(u"y")}}),
         section({{0, dictionary({{2, "_PID_HLINKS"}})}, {2, blob(hlinks({{u"a", u"b"}}))}})});
    // Every length from 0 up to the full size is tried, including cuts inside vector items and
    // inside the link blob. The results are deliberately not checked; each call only has to
    // return.
    for (size_t n = 0; n <= rich.size(); ++n) {
        OleSummaryInformation info;
        info.initFromBytes(rich.substr(0, n));
        std::vector<UnicodeString> links;
        info.getHyperLinks(links);
        VxValue v;
        info.getProperty(5, v);
    }
    // A links blob claiming more links than it holds gives those it holds.
    std::string blobBytes = hlinks({{u"a", u"b"}});
    // Offset 0 of the blob is the value count written by hlinks, 6 for one link; here it is raised
    // far beyond the six values actually present.
    oletest::set32(blobBytes, 0, 0xFFFFFFF0);
    OleSummaryInformation lying;
    lying.initFromBytes(
        stream({section({{0, dictionary({{2, "_PID_HLINKS"}})}, {2, blob(blobBytes)}})}));
    std::vector<UnicodeString> links;
    EXPECT_EQ(lying.getHyperLinks(links), 1);
}

// Reads the summary through a compound file. With 512- or 4096-byte sectors the stream is found by
// its name; a stream under another name, or with too few bytes, makes init report failure and
// leaves the title and author empty.
TEST(OlePropertySet, ThroughACompoundFile) {
    // The stream is far below the writer's 4096-byte cutoff, so with both sector sizes it is
    // stored in the mini stream.
    const std::string summary = stream({section({{1, i2(2, 65001)},
                                                 {2, lpstr("T\xc3\xadtulo")},
                                                 {3, lpstr("S")},
                                                 {4, lpwstr(u"\u5c71\u7530")},
                                                 {5, lpstr("k")}})});
    struct Case {
        oletest::Writer writer;
        int result;
        const char* title;
        const char* author;
    };
    Case cases[] = {
        {oletest::Writer().stream("\x05SummaryInformation", summary), 1, "Título", "山田"},
        {oletest::Writer(12).stream("\x05SummaryInformation", summary), 1, "Título", "山田"},
        {oletest::Writer().stream("Other", summary), 0, "", ""},
        {oletest::Writer().stream("\x05SummaryInformation", "short"), 0, "", ""},
    };
    for (Case& c : cases) {
        const std::string bytes = c.writer.build().bytes;
        std::istringstream in(bytes);
        JZStreamIOobj io(&in);
        OleCompFile file;
        // OLEopen must succeed in every case because the container itself is well formed; only the
        // summary stream varies.
        ASSERT_TRUE(file.OLEopen(&io));
        OlePropertySet set;
        EXPECT_EQ(set.init(&file) > 0, c.result > 0);
        EXPECT_EQ(u8(set.getTitle()), c.title);
        EXPECT_EQ(u8(set.getAuthor()), c.author);
        // Subject and keywords are non-empty exactly when init succeeded.
        EXPECT_EQ(set.getSubject().isEmpty(), c.result <= 0);
        EXPECT_EQ(set.getKeywords().isEmpty(), c.result <= 0);
    }
    OlePropertySet unopened;
    // With no compound file at all, init must report failure.
    EXPECT_LE(unopened.init(nullptr), 0);
}

} // namespace
