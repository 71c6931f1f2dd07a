// Compact text: every sequence of UTF-16 code units comes back unchanged, in either form.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <vorncommon/common/VxCompactText.h>

#include "../support/VxTestSupport.h"

using namespace VornCommon;

namespace {

UnicodeString units(const std::u16string& s) {
    return UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

} // namespace

TEST(VxCompactText, RoundTripsEveryKindOfText) {
    const std::u16string cases[] = {
        u"",
        u"a",
        u"12345678",  // 8 bytes: kept inline
        u"123456789", // 9 bytes: a pool block
        u"\n    ",
        u"caf\u00E9 Stra\u00DFe",                               // two-byte UTF-8
        u"\u65E5\u672C\u8A9E\u306E\u6587\u66F8",                // CJK: smaller as UTF-16
        u"x\U0001F600y\U0001D518",                              // surrogate pairs: four-byte UTF-8
        std::u16string(u"lone \xD800 lead") + u"\xDC00" + u"x", // unpaired trail after text
        std::u16string(1, u'\xDBFF'),                           // unpaired lead at the end
        std::u16string(u"nul\0inside", 10),
        std::u16string(300, u'a') + u"\u00E9", // longer than the pools' largest size
        std::u16string(5000, u'\u4E00'),
    };
    for (const std::u16string& c : cases) {
        VxCompactText t(c.data(), static_cast<int32_t>(c.size()));
        EXPECT_EQ(t.toString(), units(c)) << vxtest::utf8(units(c));
        EXPECT_EQ(t.length(), static_cast<int32_t>(c.size()));
        EXPECT_EQ(t.isEmpty(), c.empty());
        UnicodeString appended(u"<");
        t.appendTo(appended);
        EXPECT_EQ(appended, UnicodeString(u"<") + units(c));
        VxCompactText copy(t);
        EXPECT_EQ(copy.toString(), units(c));
    }
}

// ASCII runs of every length around other characters: each text comes back unchanged, in the
// form that takes fewer bytes.
TEST(VxCompactText, MixedTextKeepsItsUnitsAndTheSmallerForm) {
    std::mt19937 rng(99);
    const std::u16string others[] = {u"\u00E9", u"\u6771", u"\U0001F600", u"\xDC01"};
    const std::size_t utf8Bytes[] = {2, 3, 4, 3};
    for (int i = 0; i < 2000; ++i) {
        std::u16string text;
        std::size_t bytes = 0;
        const int pieces = static_cast<int>(rng() % 8);
        for (int k = 0; k < pieces; ++k) {
            const int run = static_cast<int>(rng() % 20);
            text.append(static_cast<std::size_t>(run), static_cast<char16_t>('a' + k));
            bytes += static_cast<std::size_t>(run);
            const unsigned pick = rng() % 4;
            text += others[pick];
            bytes += utf8Bytes[pick];
        }
        const VxCompactText t(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_EQ(t.toString(), UnicodeString(text.data(), static_cast<int32_t>(text.size())))
            << "case " << i;
        EXPECT_EQ(t.view().utf16, bytes > 2 * text.size()) << "case " << i;
    }
}

TEST(VxCompactText, ChoosesTheSmallerForm) {
    const std::u16string ascii(100, u'a');
    EXPECT_EQ(VxCompactText(ascii.data(), 100).heapBytes(), 100u); // UTF-8
    const std::u16string cjk(100, u'\u4E00');
    EXPECT_EQ(VxCompactText(cjk.data(), 100).heapBytes(), 200u); // UTF-16, not 300 bytes
    EXPECT_EQ(VxCompactText(u"short", 5).heapBytes(), 0u);
}

TEST(VxCompactText, AssignmentReplacesAndSelfAssignmentKeeps) {
    VxCompactText t(u"a longer text held in a block", 29);
    t = t;
    EXPECT_EQ(t.toString(), UnicodeString(u"a longer text held in a block"));
    // Assigning the text's own characters back (through a string made from it).
    UnicodeString own = t.toString();
    t.assign(own);
    EXPECT_EQ(t.toString(), own);
    t.assign(u"ab", 2);
    EXPECT_EQ(t.toString(), UnicodeString(u"ab"));
    t.assign(nullptr, 0);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.toString(), UnicodeString());
}

// Texts too long for the length field keep their length in front of their block; the owner's
// byte stays with the object through every kind of assignment.
TEST(VxCompactText, LongTextsAndTheOwnersByte) {
    const std::u16string ascii(3u << 20, u'x');
    const std::u16string cjk(3u << 19, u'\u6771');
    VxCompactText t;
    t.setOwnerByte(0xA5);
    for (const std::u16string* s : {&ascii, &cjk}) {
        t.assign(s->data(), static_cast<int32_t>(s->size()));
        EXPECT_EQ(t.toString(), units(*s));
        EXPECT_EQ(t.length(), static_cast<int32_t>(s->size()));
        const VxCompactText copy(t);
        EXPECT_EQ(copy.toString(), units(*s));
        EXPECT_EQ(copy.ownerByte(), 0);
        EXPECT_EQ(t.ownerByte(), 0xA5);
    }
    VxCompactText other(u"short", 5);
    other.setOwnerByte(7);
    other = t;
    EXPECT_EQ(other.toString(), units(cjk));
    EXPECT_EQ(other.ownerByte(), 7);
    t.assign(nullptr, 0);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.ownerByte(), 0xA5);
}
