// Writing modes: keywords, combined mode and direction, derived directions; orientations.
#include <gtest/gtest.h>

#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxWritingMode.h>

using namespace VornCommon;

namespace {

// Turns a name into UTF-8 so it can be compared with string literals; toUTF8String appends to s
// and returns it.
std::string text(VxName n) {
    std::string s;
    return n.toString().toUTF8String(s);
}

} // namespace

// The row index is the writing-mode code, 0 to 7, so the rows must stay in code order.
TEST(VxWritingMode, CodeTable) {
    // code, name, ip, bp, shift, paging, direction, block-progression keyword
    struct Row {
        const char* name;
        const char* ip;
        const char* bp;
        const char* shift;
        const char* paging;
        const char* dir;
        // Short block-progression keyword, for example "tb" for codes 0 and 1 and "rl" for codes 2
        // and 3.
        const char* bpName;
    } rows[8] = {
        {"lr-tb", "left-to-right", "top-to-bottom", "bottom-to-top", "left-to-right", "ltr", "tb"},
        {"rl-tb", "right-to-left", "top-to-bottom", "bottom-to-top", "right-to-left", "rtl", "tb"},
        {"tb-rl", "top-to-bottom", "right-to-left", "left-to-right", "right-to-left", "ltr", "rl"},
        {"bt-rl", "bottom-to-top", "right-to-left", "left-to-right", "right-to-left", "rtl", "rl"},
        {"lr-bt", "left-to-right", "bottom-to-top", "bottom-to-top", "left-to-right", "ltr", "bt"},
        {"rl-bt", "right-to-left", "bottom-to-top", "bottom-to-top", "right-to-left", "rtl", "bt"},
        {"tb-lr", "top-to-bottom", "left-to-right", "right-to-left", "left-to-right", "ltr", "lr"},
        {"bt-lr", "bottom-to-top", "left-to-right", "right-to-left", "left-to-right", "rtl", "lr"},
    };
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        const Row& r = rows[code];
        VxWritingMode wm(code);
        EXPECT_EQ(wm.getCode(), code);
        EXPECT_EQ(text(wm.getName()), r.name);
        // The enum a mode converts to must equal the value of its name.
        EXPECT_EQ(static_cast<VxNameEnum>(wm), wm.getName().getValue());
        EXPECT_EQ(text(wm.getIPDirection()), r.ip);
        EXPECT_EQ(text(wm.getBPDirection()), r.bp);
        EXPECT_EQ(text(wm.getShiftDirection()), r.shift);
        EXPECT_EQ(text(wm.getPagingDirection()), r.paging);
        EXPECT_EQ(text(wm.getDirectionName()), r.dir);
        EXPECT_EQ(text(wm.getBlockProgressionName()), r.bpName);
        // The name reads back to the same code.
        EXPECT_EQ(VxWritingMode(wm.getName()).getCode(), code);
        // Both constructors, from the name and from its enum, must read back the same code.
        EXPECT_EQ(VxWritingMode(static_cast<VxNameEnum>(wm)).getCode(), code);

        // The predicates follow bits of the code: bit 0 means right-to-left or bottom-to-top
        // inline progression, bit 1 vertical text, and bit 2 a left-to-right or bottom-to-top
        // block direction. For example, code 5 (rl-bt) is 101, so isRtlOrBtt and isBPDirLtrOrBtt
        // hold and isVerticalText does not.
        EXPECT_EQ(wm.isLTR(), code == 0 || code == 4);
        EXPECT_EQ(wm.isRTL(), code == 1 || code == 5);
        EXPECT_EQ(wm.isTTB(), code == 2 || code == 6);
        EXPECT_EQ(wm.isBTT(), code == 3 || code == 7);
        EXPECT_EQ(wm.isRtlOrBtt(), (code & 1) != 0);
        EXPECT_EQ(wm.isVerticalText(), (code & 2) != 0);
        EXPECT_EQ(wm.isBPDirLtrOrBtt(), (code & 4) != 0);
        // right-to-left or bottom-to-top block progression
        EXPECT_EQ(wm.isBPDirRtlOrBtt(), code == 2 || code == 3 || code == 4 || code == 5);
    }
}

// Short keywords pick a code: lr gives 0, rl gives 1 and tb gives 2. But bt, auto, ltr and the
// zero enum all give 0.
TEST(VxWritingMode, Keywords) {
    struct Case {
        VxNameEnum name;
        int code;
    } cases[] = {
        {VxN::lr_tb, 0}, {VxN::lr, 0},    {VxN::rl_tb, 1}, {VxN::rl, 1},    {VxN::tb_rl, 2},
        {VxN::tb, 2},    {VxN::bt_rl, 3}, {VxN::lr_bt, 4}, {VxN::rl_bt, 5}, {VxN::tb_lr, 6},
        {VxN::bt_lr, 7}, {VxN::bt, 0},    {VxN::auto_, 0}, {VxN::ltr, 0},   {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.name));
        EXPECT_EQ(VxWritingMode(VxName(c.name)).getCode(), c.code);
        EXPECT_EQ(VxWritingMode(c.name).getCode(), c.code);
    }
    EXPECT_EQ(VxWritingMode(VxName(u"tb-rl")).getCode(), 2);
    // A keyword built from text resolves like its enum, and an unknown one falls back to code 0.
    EXPECT_EQ(VxWritingMode(VxName(u"no-such-mode")).getCode(), 0);
}

// The direction changes the inline progression the mode alone gives. For example, tb alone is code
// 2, tb with rtl gives 1 and tb with ltr gives 0. auto and the zero enum give 0 whatever the
// direction.
TEST(VxWritingMode, ModeAndDirection) {
    struct Case {
        VxNameEnum mode, dir;
        int code;
    } cases[] = {
        {VxN::tb, VxN::rtl, 1},
        {VxN::tb, VxN::ltr, 0},
        {VxN::lr_tb, VxN::right_to_left, 1},
        {VxN::top_to_bottom, VxN::bottom_to_top, 0},
        {VxN::bt, VxN::rtl, 5},
        {VxN::lr_bt, VxN::left_to_right, 4},
        {VxN::bottom_to_top, VxN::right_to_left, 5},
        {VxN::lr, VxN::bottom_to_top, 7},
        {VxN::tb_lr, VxN::rtl, 7},
        {VxN::left_to_right, VxN::right_to_left, 6},
        {VxN::rl, VxN::bottom_to_top, 3},
        {VxN::tb_rl, VxN::top_to_bottom, 2},
        {VxN::right_to_left, VxN::rtl, 3},
        {VxN::bt_rl, VxN::right_to_left, 2},
        {VxN::auto_, VxN::rtl, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.mode) + " " + text(c.dir));
        EXPECT_EQ(VxWritingMode(c.mode, c.dir).getCode(), c.code);
    }
}

// Left pages are odd exactly where the code table has a right-to-left paging direction (codes 1,
// 2, 3 and 5), and even elsewhere.
TEST(VxWritingMode, OddEven) {
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        VxWritingMode wm(code);
        bool rtlPaging = code == 1 || code == 2 || code == 3 || code == 5;
        EXPECT_EQ(wm.leftRight2oddEven(VxN::left), VxName(rtlPaging ? VxN::odd : VxN::even));
        EXPECT_EQ(wm.leftRight2oddEven(VxN::right), VxName(rtlPaging ? VxN::even : VxN::odd));
        // auto passes through leftRight2oddEven unchanged, and a name that is not a page side,
        // such as top, passes through oddEven2leftRight unchanged.
        EXPECT_EQ(wm.leftRight2oddEven(VxN::auto_), VxName(VxN::auto_));
        for (VxNameEnum side : {VxN::left, VxN::right})
            EXPECT_EQ(wm.oddEven2leftRight(wm.leftRight2oddEven(side)), VxName(side));
        EXPECT_EQ(wm.oddEven2leftRight(VxN::top), VxName(VxN::top));
    }
}

// Perpendicularity depends on the orientation. lr-tb and tb-rl are perpendicular at 0 and 180 but
// not at 90, while lr-tb and rl-tb are perpendicular only after the -90 turn.
TEST(VxWritingMode, Perpendicular) {
    VxWritingMode lrtb(VxN::lr_tb), tbrl(VxN::tb_rl), rltb(VxN::rl_tb);
    EXPECT_TRUE(lrtb.isPerpendicularTo(tbrl, VxOrientation(0)));
    EXPECT_TRUE(lrtb.isPerpendicularTo(tbrl, VxOrientation(180)));
    EXPECT_FALSE(lrtb.isPerpendicularTo(tbrl, VxOrientation(90)));
    EXPECT_FALSE(lrtb.isPerpendicularTo(rltb, VxOrientation(0)));
    EXPECT_TRUE(lrtb.isPerpendicularTo(rltb, VxOrientation(-90)));
}

// Angles round to the nearest multiple of 90 with halves going away from zero and are then reduced
// into 0..270. So 45 gives 90, -45 gives 270 and -315 gives 0. The int extremes must not overflow:
// INT_MAX is 127 mod 360, which gives 90, and INT_MIN is 232 mod 360, which gives 270.
TEST(VxOrientation, Rounding) {
    struct Case {
        int in, out;
    } cases[] = {
        {0, 0},
        {44, 0},
        {45, 90},
        {-45, 270},
        {-44, 0},
        {360, 0},
        {-90, 270},
        {450, 90},
        {134, 90},
        {135, 180},
        {-135, 180},
        {-134, 270},
        {315, 0},
        {314, 270},
        {-315, 0},
        {720, 0},
        {-360, 0},
        {2147483647, 90},
        {-2147483647 - 1, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        VxOrientation o(c.in);
        EXPECT_EQ(o.getAngle(), c.out);
        // Only 90 and 270 count as perpendicular.
        EXPECT_EQ(o.isPerpendicular(), c.out == 90 || c.out == 270);
    }
}

// A writing mode takes a name, or a string holding a keyword, from a value. A number or an empty
// value gives 0, and a mode converts back into a name value.
TEST(VxWritingMode, Values) {
    EXPECT_EQ(VxWritingMode(VxValue(VxName(VxN::tb_rl))).getCode(), 2);
    EXPECT_EQ(VxWritingMode(VxValue(UnicodeString(u"bt-lr"))).getCode(), 7);
    EXPECT_EQ(VxWritingMode(VxValue(5)).getCode(), 0); // a number is not a keyword
    EXPECT_EQ(VxWritingMode(VxValue()).getCode(), 0);
    VxValue v = VxWritingMode(3);
    EXPECT_TRUE(v.isName());
    EXPECT_EQ(v.getNameValue(), VxName(VxN::bt_rl));

    EXPECT_EQ(VxOrientation(VxValue(-90)).getAngle(), 270);
    // The real 134.6 gives 180 where the integer 134 gives 90, so the fraction takes part in the
    // rounding. A string such as "90" is not read as an angle and gives 0.
    EXPECT_EQ(VxOrientation(VxValue(134.6f, VX_UNIT_DEG)).getAngle(), 180);
    EXPECT_EQ(VxOrientation(VxValue(UnicodeString(u"90"))).getAngle(), 0);
    VxValue o = VxOrientation(450);
    // An orientation converts back to an integer without a unit, already reduced, so 450 becomes
    // 90.
    EXPECT_TRUE(o.isInteger());
    EXPECT_EQ(o.getUnitType(), VX_UNIT_NUMBER);
    EXPECT_EQ(o.getIntegerValue(), 90);
}
