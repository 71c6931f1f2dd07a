// Paper-size lookups: table names in any case, aliases, self-describing names, cleanup.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <vorncommon/values/VxPaper.h>

#include "values/VxPaperData.h"

using namespace VornCommon;

namespace {

// Holds the result of one lookup. The unit is kept as a plain int so the cases can compare it with
// numbers.
struct Size {
    bool found;
    float w, h;
    int unit;
};

// Width and height start at -1 and the unit at 0, so a failed lookup can be shown to leave the
// outputs untouched.
Size look(const char16_t* name) {
    float w = -1, h = -1;
    VxValueUnitType u = static_cast<VxValueUnitType>(0);
    bool ok = VxPaper::searchPaper(UnicodeString(name), w, h, u);
    return Size{ok, w, h, static_cast<int>(u)};
}

} // namespace

// normalize lower-cases the name and keeps hyphens, blanks and #, which is the lower-case form the
// table rows are checked for below.
TEST(VxPaper, Normalize) {
    EXPECT_EQ(VxPaper::normalize(u"ISO-A4"), UnicodeString(u"iso-a4"));
    EXPECT_EQ(VxPaper::normalize(u"Envelope #10"), UnicodeString(u"envelope #10"));
}

// Table names match in any case, and aliases such as ledger share another name's size. B5 alone is
// not B5 (JIS), and a rotated name swaps width and height. A self-describing name needs a positive
// WxH followed directly by mm or in at the very end. cm, a trailing suffix, a missing number or
// unit, zero or a sign all fail. Names ending in mm expect the same unit as A4, and names ending
// in in expect the same unit as Letter.
TEST(VxPaper, Lookups) {
    struct Case {
        const char16_t* name;
        bool found;
        float w, h;
        int unit;
    } cases[] = {
        {u"A4", true, 210, 297, 7},
        {u"a4", true, 210, 297, 7},
        {u"Letter", true, 8.5f, 11, 8},
        {u"LETTER", true, 8.5f, 11, 8},
        {u"tabloid", true, 11, 17, 8},
        {u"ledger", true, 11, 17, 8},
        {u"ISO-A4", true, 210, 297, 7},
        {u"na-letter", true, 8.5f, 11, 8},
        {u"JIS-B5", true, 182, 257, 7},
        {u"B5", true, 176, 250, 7},
        {u"B5 (JIS)", true, 182, 257, 7},
        {u"jpn_hagaki", true, 100, 148, 7},
        {u"chou2", true, 111.1f, 146, 7},
        {u"JPN_CHOU2", true, 111.1f, 146, 7},
        {u"Envelope #10", true, 4.125f, 9.5f, 8},
        {u"PRC Envelope #10 Rotated", true, 458, 324, 7},
        {u"na_d_22x34in", true, 22, 34, 8},
        {u"a4 rotated", true, 297, 210, 7},
        // self-describing names
        {u"iso_a4_210x297mm", true, 210, 297, 7},
        {u"na_letter_8.5x11in", true, 8.5f, 11, 8},
        {u"ISO_A4_210X297MM", true, 210, 297, 7},
        {u"custom_100x150mm", true, 100, 150, 7},
        {u"my_paper_12.5x4in", true, 12.5f, 4, 8},
        {u"210x297mm", true, 210, 297, 7},
        {u"iso_a4_21x29.7cm", false, 0, 0, 0},
        {u"iso_a4_210x297mm_", false, 0, 0, 0},
        {u"iso_a4_210x297mmx", false, 0, 0, 0},
        {u"iso_a4_210x297", false, 0, 0, 0},
        {u"iso_a4_x297mm", false, 0, 0, 0},
        {u"iso_a4_210xmm", false, 0, 0, 0},
        {u"iso_a4_0x297mm", false, 0, 0, 0},
        {u"iso_a4_-210x297mm", false, 0, 0, 0},
        {u"iso_a4_210mm", false, 0, 0, 0},
        {u"a44", false, 0, 0, 0},
        {u"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string trace;
        SCOPED_TRACE(UnicodeString(c.name).toUTF8String(trace));
        Size s = look(c.name);
        EXPECT_EQ(s.found, c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(s.w, c.w);
            EXPECT_FLOAT_EQ(s.h, c.h);
            EXPECT_EQ(s.unit, c.unit);
        } else {
            EXPECT_EQ(s.w, -1); // left alone
            EXPECT_EQ(s.unit, 0);
        }
    }
}

TEST(VxPaper, TableIsConsistent) {
    // Every row is lower case, has a positive size in mm or in, and each name's first row is
    // what a lookup answers.
    std::set<std::string> seen;
    for (int i = 0; i < kPaperRowCount; ++i) {
        const PaperRow& row = kPaperRows[i];
        SCOPED_TRACE(row.name);
        std::string name(row.name);
        for (char ch : name) EXPECT_FALSE(ch >= 'A' && ch <= 'Z');
        EXPECT_GT(row.width, 0);
        EXPECT_GT(row.height, 0);
        EXPECT_TRUE(row.unit == PAPER_MM || row.unit == PAPER_IN);
        if (!seen.insert(name).second) continue;
        // The ASCII row name is widened through the invariant-character constructor and passed to
        // look as a terminated UTF-16 buffer.
        Size s = look(UnicodeString(row.name, -1, US_INV).getTerminatedBuffer());
        EXPECT_TRUE(s.found);
        EXPECT_EQ(s.w, row.width);
        EXPECT_EQ(s.h, row.height);
        EXPECT_EQ(s.unit, row.unit);
    }
    // Counts distinct names, not rows. Adding or removing a table name means changing 341.
    EXPECT_EQ(seen.size(), 341u);
}

// After cleanup, a3 is still found with width 297, so the lookup data must be rebuilt on the next
// search. Calling cleanup a second time in a row must not fail.
TEST(VxPaper, CleanupThenRebuild) {
    EXPECT_TRUE(look(u"a3").found);
    VxPaper::cleanup();
    VxPaper::cleanup(); // twice is harmless
    Size s = look(u"a3");
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.w, 297);
}

// The VxLength overload answers in points. Letter is 8.5 × 72 = 612 by 11 × 72 = 792. A4 is 210 ×
// 72/25.4 ≈ 595.2756 by 297 × 72/25.4 ≈ 841.8898. x_1x2in has height 2 × 72 = 144. On a miss, both
// outputs keep their old value, here 5.
TEST(VxPaper, Lengths) {
    VxLength w, h;
    ASSERT_TRUE(VxPaper::searchPaper(u"Letter", w, h));
    EXPECT_FLOAT_EQ(static_cast<float>(w), 612);
    EXPECT_FLOAT_EQ(static_cast<float>(h), 792);
    ASSERT_TRUE(VxPaper::searchPaper(u"a4", w, h));
    EXPECT_NEAR(static_cast<float>(w), 595.2756f, 1e-3);
    EXPECT_NEAR(static_cast<float>(h), 841.8898f, 1e-3);
    ASSERT_TRUE(VxPaper::searchPaper(u"x_1x2in", w, h));
    EXPECT_FLOAT_EQ(static_cast<float>(h), 144);
    VxLength keep(5);
    EXPECT_FALSE(VxPaper::searchPaper(u"nope", keep, keep));
    EXPECT_EQ(static_cast<float>(keep), 5);
}
