// unicode-range parsing, merging and lookup.
#include <gtest/gtest.h>

#include <vorncommon/values/VxUnicodeRange.h>

using namespace VornCommon;

namespace {

using R = VxUnicodeRange::URange;

// Copies the merged ranges out so whole lists can be compared with vector equality.
std::vector<R> ranges(const VxUnicodeRange& u) {
    return u.getRanges();
}

} // namespace

TEST(VxUnicodeRange, ParseOne) {
    struct Case {
        const char16_t* text;
        bool ok;
        int first, last;
        int endOffset; // where *end points
    } cases[] = {
        {u"U+0-7F", true, 0, 0x7F, 6},
        {u"U+4??", true, 0x400, 0x4FF, 5},
        {u"U+41", true, 0x41, 0x41, 4},
        {u"  U+3000-303F  ,U+41", true, 0x3000, 0x303F, 15},
        {u"U+??????", true, 0, 0xFFFFFF, 8},
        {u"U+10FFFF", true, 0x10FFFF, 0x10FFFF, 8},
        {u"u+41", false, 0, 0, 0},
        {u"U-41", false, 0, 0, 1},
        {u"U+", false, 0, 0, 2},
        {u"U+41-", false, 0, 0, 5},
        {u"U+100-20", false, 0, 0, 8},
        {u"U+FFFFFFFF", false, 0, 0, 10},
        {u"U+7FFFFFF?", true, 0x7FFFFFF0, 0x7FFFFFFF, 10},
        {u"U+7FFFFFFF?", false, 0, 0, 11},
        {u"U+123456789ABCDEF0123", false, 0, 0, 21},
        {u"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string trace;
        SCOPED_TRACE(UnicodeString(c.text).toUTF8String(trace));
        R r{-1, -1};
        const char16_t* end = nullptr;
        EXPECT_EQ(VxUnicodeRange::parseUnicodeRange(r, c.text, &end), c.ok);
        EXPECT_EQ(end - c.text, c.endOffset);
        if (c.ok) {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.last, c.last);
        }
    }
    R r;
    // The UnicodeString overload needs the whole text to be one range. Trailing blanks are
    // accepted, but a trailing comma or empty text fails.
    EXPECT_TRUE(VxUnicodeRange::parseUnicodeRange(r, UnicodeString(u"U+20-7E ")));
    EXPECT_FALSE(VxUnicodeRange::parseUnicodeRange(r, UnicodeString(u"U+20-7E,")));
    EXPECT_FALSE(VxUnicodeRange::parseUnicodeRange(r, UnicodeString()));
}

TEST(VxUnicodeRange, ParseList) {
    VxUnicodeRange u;
    // The list form adds each range in turn. inRange includes both ends of every range, and -1 is
    // never inside.
    EXPECT_TRUE(u.parseUnicodeRange(UnicodeString(u"U+0-7F, U+4??, U+3000-303F")));
    EXPECT_EQ(ranges(u), (std::vector<R>{{0, 0x7F}, {0x400, 0x4FF}, {0x3000, 0x303F}}));
    EXPECT_TRUE(u.inRange(0x41));
    EXPECT_TRUE(u.inRange(0x4FF));
    EXPECT_FALSE(u.inRange(0x500));
    EXPECT_FALSE(u.inRange(-1));

    // Reading stops at a bad range; ranges read before it stay.
    VxUnicodeRange v;
    const char16_t* text = u"U+41, u+42, U+43";
    const char16_t* end = nullptr;
    EXPECT_FALSE(v.parseUnicodeRange(text, &end));
    // end sits at the start of u+42, after the comma and blank.
    EXPECT_EQ(end - text, 6);
    EXPECT_EQ(ranges(v), (std::vector<R>{{0x41, 0x41}}));

    VxUnicodeRange w;
    // A failed call still keeps the U+41 it read before the ; or the trailing comma. The two
    // copies merge, so w ends with just that one range.
    EXPECT_FALSE(w.parseUnicodeRange(UnicodeString(u"U+41;U+42")));
    EXPECT_FALSE(w.parseUnicodeRange(UnicodeString(u"U+41,")));
    EXPECT_FALSE(w.parseUnicodeRange(UnicodeString(u"")));
    EXPECT_EQ(ranges(w), (std::vector<R>{{0x41, 0x41}}));
}

// addRange keeps the list sorted and merges ranges that overlap or touch, where one's last + 1
// equals the next one's first. A gap of one code point keeps ranges apart. An inverted range is
// ignored. The top case merges right up to 0x7FFFFFFF.
TEST(VxUnicodeRange, Merging) {
    struct Case {
        const char* what;
        std::vector<R> add;
        std::vector<R> expect;
    } cases[] = {
        {"touching", {{0x41, 0x5A}, {0x5B, 0x60}}, {{0x41, 0x60}}},
        {"touching reversed", {{0x5B, 0x60}, {0x41, 0x5A}}, {{0x41, 0x60}}},
        {"disjoint before",
         {{0x41, 0x5A}, {0x5B, 0x60}, {0x30, 0x39}},
         {{0x30, 0x39}, {0x41, 0x60}}},
        {"overlapping", {{10, 20}, {15, 30}}, {{10, 30}}},
        {"contained", {{10, 30}, {15, 20}}, {{10, 30}}},
        {"covering several",
         {{10, 12}, {20, 22}, {30, 32}, {50, 60}, {11, 31}},
         {{10, 32}, {50, 60}}},
        {"bridging a gap", {{10, 19}, {21, 30}, {20, 20}}, {{10, 30}}},
        {"gap of one stays", {{10, 19}, {21, 30}}, {{10, 19}, {21, 30}}},
        {"inverted ignored", {{5, 3}}, {}},
        {"top of range", {{0x7FFFFFFE, 0x7FFFFFFF}, {0, 0x7FFFFFFD}}, {{0, 0x7FFFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxUnicodeRange u;
        for (const R& r : c.add) u.addRange(r);
        EXPECT_EQ(ranges(u), c.expect);
        // Both ends of every added range that is not inverted must be inside afterwards.
        for (const R& r : c.add) {
            if (r.first > r.last) continue;
            EXPECT_TRUE(u.inRange(r.first));
            EXPECT_TRUE(u.inRange(r.last));
        }
    }
}

// b's added {3,9} touches {1,2} and merges into {1,9}, while a keeps its own {1,2}. Assignment
// then copies the merged list into a.
TEST(VxUnicodeRange, CopyIsIndependent) {
    VxUnicodeRange a;
    a.addRange({1, 2});
    VxUnicodeRange b = a;
    b.addRange({3, 9});
    EXPECT_EQ(ranges(a), (std::vector<R>{{1, 2}}));
    EXPECT_EQ(ranges(b), (std::vector<R>{{1, 9}}));
    a = b;
    EXPECT_TRUE(a.inRange(9));
}
