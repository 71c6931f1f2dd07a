/*
 * Tests VxValue, a value two pointers wide that carries a kind, a unit and a payload, together
 * with VxNamedValue, VxNamedValueMap and its iterator. The cases cover construction, predicates,
 * copies with reference counts, rounding to int, unit conversion and normalisation, comparison
 * across units, and arithmetic with its unit rules. They also cover compound items and arrays, the
 * quoting in the text forms, and string aliasing. The real and integer helpers build a value of a
 * chosen kind and unit, so each case states both.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxValue.h>
#include <vorncommon/values/VxValueArray.h>

using namespace VornCommon;

namespace {

std::string str(const UnicodeString& s) {
    std::string out;
    return s.toUTF8String(out);
}

VxValue real(float v, VxValueUnitType u) {
    return VxValue(v, u);
}

// The unit is set after construction because the int constructor gives VX_UNIT_NUMBER.
VxValue integer(int v, VxValueUnitType u) {
    VxValue x(v);
    x.setUnitType(u);
    return x;
}

} // namespace

// A value is exactly two pointers wide, and VxNamedValue takes no more room than that.
TEST(VxValue, LayoutIsTwoWords) {
    EXPECT_EQ(sizeof(VxValue), 2 * sizeof(void*));
    EXPECT_EQ(sizeof(VxNamedValue), sizeof(VxValue));
}

// Longs outside the int range become real. Bools become the name keywords true and false. An RGB
// colour is an integer with the colour unit, while a CMYK one is a compound printed as rgb-icc. A
// null array pointer gives a null value. A CHAR unit prints the character itself, here 0x263A in
// UTF-8.
TEST(VxValue, ConstructorsSetKindAndUnit) {
    struct Case {
        VxValue v;
        VxValueType type;
        VxValueUnitType unit;
        const char* text;
    } cases[] = {
        {VxValue(), VX_TYPE_NULL, VX_UNIT_NONE, ""},
        {VxValue(42), VX_TYPE_INTEGER, VX_UNIT_NUMBER, "42"},
        {VxValue(-7L), VX_TYPE_INTEGER, VX_UNIT_NUMBER, "-7"},
        {VxValue(5000000000L), VX_TYPE_REAL, VX_UNIT_NUMBER, "5e+09"},
        {VxValue(-5000000000L), VX_TYPE_REAL, VX_UNIT_NUMBER, "-5e+09"},
        {VxValue(2.5f, VX_UNIT_MM), VX_TYPE_REAL, VX_UNIT_MM, "2.5mm"},
        {VxValue(VxLength(12)), VX_TYPE_REAL, VX_UNIT_PT, "12pt"},
        {VxValue(true), VX_TYPE_NAME, VX_UNIT_KEYWORD, "true"},
        {VxValue(false), VX_TYPE_NAME, VX_UNIT_KEYWORD, "false"},
        {VxValue(VxName(u"bold")), VX_TYPE_NAME, VX_UNIT_KEYWORD, "bold"},
        {VxValue(u"abc", VX_UNIT_LITERAL), VX_TYPE_STRING, VX_UNIT_LITERAL, "abc"},
        {VxValue(VxColor(0x1A2B3Cu)), VX_TYPE_INTEGER, VX_UNIT_COLOR, "#1A2B3C"},
        {VxValue(VxColor(0.0f, 0.0f, 0.0f, 1.0f)), VX_TYPE_COMPOUND, VX_UNIT_COLOR,
         "rgb-icc(0,0,0,#CMYK,0,0,0,1)"},
        {VxValue(static_cast<VxValueArray*>(nullptr)), VX_TYPE_NULL, VX_UNIT_NONE, ""},
        {integer(0x263A, VX_UNIT_CHAR), VX_TYPE_INTEGER, VX_UNIT_CHAR, "\xE2\x98\xBA"},
        {real(45, VX_UNIT_PERCENT), VX_TYPE_REAL, VX_UNIT_PERCENT, "45%"},
        {real(1.5f, VX_UNIT_KHZ), VX_TYPE_REAL, VX_UNIT_KHZ, "1.5kHz"},
        {integer(3, VX_UNIT_TWIP), VX_TYPE_INTEGER, VX_UNIT_TWIP, "3twip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.v.getValueType(), c.type);
        EXPECT_EQ(c.v.getUnitType(), c.unit);
        EXPECT_EQ(str(c.v.toString()), c.text);
    }
}

TEST(VxValue, Predicates) {
    // The name keywords yes and no count as true and false, but the integer 1 is not true. Empty
    // text, an empty name and null are empty, while 0 is not. A character value is not numerical,
    // and fr is not a relative length.
    EXPECT_TRUE(VxValue(true).isTrue());
    EXPECT_TRUE(VxValue(VxName(u"yes")).isTrue());
    EXPECT_TRUE(VxValue(VxName(u"no")).isFalse());
    EXPECT_FALSE(VxValue(VxName(u"maybe")).isTrue());
    EXPECT_FALSE(VxValue(1).isTrue());
    EXPECT_TRUE(VxValue().isEmpty());
    EXPECT_TRUE(VxValue(u"").isEmpty());
    EXPECT_TRUE(VxValue(VxName()).isEmpty());
    EXPECT_FALSE(VxValue(0).isEmpty());
    EXPECT_TRUE(real(3, VX_UNIT_TWIP).isAbsoluteLength());
    EXPECT_TRUE(real(3, VX_UNIT_WCH).isRelativeLength());
    EXPECT_TRUE(real(3, VX_UNIT_REL39).isRelativeLength());
    EXPECT_FALSE(real(3, VX_UNIT_FR).isRelativeLength());
    EXPECT_TRUE(real(3, VX_UNIT_GRAD).isAngle());
    EXPECT_TRUE(integer(65, VX_UNIT_CHAR).isCharacter());
    EXPECT_FALSE(integer(65, VX_UNIT_CHAR).isNumericalValue());
    EXPECT_TRUE(VxValue(u"x").isUnknownString());
    EXPECT_TRUE(VxValue(u"x", VX_UNIT_URI).isUriString());
    EXPECT_TRUE(VxValue(VxColor(1u)).isColor());
    EXPECT_FALSE(VxValue(1).isColor());
}

// Reassigning a leaves b's copy of the text intact, and self-assignment keeps it too. Wrapping the
// array in a value adds one reference and each copy adds another. Leaving the block drops both,
// bringing the count back to 1.
TEST(VxValue, CopyAndAssignmentOwnTheirData) {
    VxValue a(u"hello", VX_UNIT_LITERAL);
    VxValue b(a);
    a = VxValue(1);
    EXPECT_EQ(str(b.toString()), "hello");
    b = b; // self-assignment keeps the text
    EXPECT_EQ(str(b.toString()), "hello");

    VxPtr<VxValueArray> arr(new VxValueArray());
    {
        VxValue v(arr.get());
        EXPECT_EQ(arr->getRefCount(), 2);
        VxValue w = v;
        EXPECT_EQ(arr->getRefCount(), 3);
    }
    EXPECT_EQ(arr->getRefCount(), 1);
}

// Halves round upward, so 2.5 gives 3, -0.5 gives 0 and -1.5 gives -1. Values outside int are
// clamped to its ends, infinity goes to the maximum and NaN to 0. A string that looks like a
// number still gives 0.
TEST(VxValue, GetIntegerValueRoundsAndSaturates) {
    struct Case {
        float in;
        int out;
    } cases[] = {
        {2.5f, 3},
        {-0.5f, 0},
        {-1.5f, -1},
        {2147483648.0f, 2147483647},
        {-3e10f, -2147483647 - 1},
        {1e30f, 2147483647},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(real(c.in, VX_UNIT_NUMBER).getIntegerValue(), c.out);
    }
    EXPECT_EQ(VxValue(u"12").getIntegerValue(), 0);
}

// Percent to number divides by 100. rad to grad multiplies by 200/π, so 1 rad ≈ 63.66 grad. dpi
// reads as a plain number, and a percent reads as dpi. Asking for VX_UNIT_NONE or the value's own
// unit returns the bare number. em to pt, degrees to pt, pt to area, number to dpi and any string
// give NaN.
TEST(VxValue, GetRealValueConverts) {
    struct Case {
        VxValue v;
        VxValueUnitType to;
        float expected; // NaN: no conversion
    } cases[] = {
        {real(50, VX_UNIT_PERCENT), VX_UNIT_NUMBER, 0.5f},
        {real(0.25f, VX_UNIT_NUMBER), VX_UNIT_PERCENT, 25},
        {real(static_cast<float>(M_PI), VX_UNIT_RAD), VX_UNIT_DEG, 180},
        {real(90, VX_UNIT_DEG), VX_UNIT_GRAD, 100},
        {real(100, VX_UNIT_GRAD), VX_UNIT_DEG, 90},
        {real(180, VX_UNIT_DEG), VX_UNIT_RAD, static_cast<float>(M_PI)},
        {real(1, VX_UNIT_RAD), VX_UNIT_GRAD, 63.661976f},
        {real(2, VX_UNIT_S), VX_UNIT_MS, 2000},
        {real(500, VX_UNIT_HZ), VX_UNIT_KHZ, 0.5f},
        {real(1, VX_UNIT_IN), VX_UNIT_CM, 2.54f},
        {integer(72, VX_UNIT_PT), VX_UNIT_IN, 1},
        {real(300, VX_UNIT_DPI), VX_UNIT_NUMBER, 300},
        {real(120, VX_UNIT_PERCENT), VX_UNIT_DPI, 120},
        {real(7, VX_UNIT_EM), VX_UNIT_NONE, 7},
        {real(7, VX_UNIT_EM), VX_UNIT_EM, 7},
        {real(7, VX_UNIT_EM), VX_UNIT_PT, NAN},
        {real(1, VX_UNIT_DEG), VX_UNIT_PT, NAN},
        {real(1, VX_UNIT_PT), VX_UNIT_AREA, NAN},
        {real(1, VX_UNIT_NUMBER), VX_UNIT_DPI, NAN},
        {VxValue(u"12pt"), VX_UNIT_PT, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.v.toString()) + " to unit " + std::to_string(c.to));
        float got = c.v.getRealValue(c.to);
        // A relative tolerance of 1e-5 plus 1e-6 absolute, so expected values near zero can still
        // match.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_NEAR(got, c.expected, std::fabs(c.expected) * 1e-5f + 1e-6f);
    }
}

TEST(VxValue, NormalizeUnit) {
    struct Case {
        VxValue v;
        VxValueType type;
        VxValueUnitType unit;
        float number;
    } cases[] = {
        {real(2.5f, VX_UNIT_MM), VX_TYPE_REAL, VX_UNIT_PT, 7.0866141f},
        {integer(1, VX_UNIT_IN), VX_TYPE_REAL, VX_UNIT_PT, 72},
        {integer(20, VX_UNIT_TWIP), VX_TYPE_REAL, VX_UNIT_PT, 1},
        {integer(12, VX_UNIT_PT), VX_TYPE_INTEGER, VX_UNIT_PT, 12},
        {integer(2, VX_UNIT_S), VX_TYPE_REAL, VX_UNIT_MS, 2000},
        {real(3, VX_UNIT_KHZ), VX_TYPE_REAL, VX_UNIT_HZ, 3000},
        {real(100, VX_UNIT_GRAD), VX_TYPE_REAL, VX_UNIT_DEG, 90},
        {integer(300, VX_UNIT_DPI), VX_TYPE_INTEGER, VX_UNIT_NUMBER, 300},
        {real(2, VX_UNIT_EM), VX_TYPE_REAL, VX_UNIT_EM, 2},
    };
    for (Case c : cases) {
        SCOPED_TRACE(str(c.v.toString()));
        c.v.normalizeUnit();
        EXPECT_EQ(c.v.getValueType(), c.type);
        EXPECT_EQ(c.v.getUnitType(), c.unit);
        EXPECT_NEAR(c.v.getRealValue(), c.number, 1e-4f);
    }
}

// Values compare by amount when their units convert, so 1in equals 72pt and 1cm is less than 1in.
// Units that do not convert are never equal: 5em is less than 5pt but not the other way round. A
// name equals an unknown string with the same text, but a literal with that text is neither equal
// nor ordered. NaN is never equal. A number is less than NaN in the same unit, but not across
// units. Null comes before other kinds.
TEST(VxValue, ComparisonAcrossUnits) {
    struct Case {
        VxValue a, b;
        bool eq, lt;
    } cases[] = {
        {integer(1, VX_UNIT_IN), real(72, VX_UNIT_PT), true, false},
        {real(1, VX_UNIT_CM), real(1, VX_UNIT_IN), false, true},
        {VxValue(3), VxValue(3.0f, VX_UNIT_NUMBER), true, false},
        {VxValue(2), VxValue(3), false, true},
        // Different units: ordered by unit value, never equal.
        {real(0, VX_UNIT_PERCENT), real(0, VX_UNIT_NUMBER), false, false},
        {real(5, VX_UNIT_PT), real(5, VX_UNIT_EM), false, false},
        {real(5, VX_UNIT_EM), real(5, VX_UNIT_PT), false, true},
        {VxValue(u"abc"), VxValue(u"abd"), false, true},
        {VxValue(u"bold"), VxValue(VxName(u"bold")), true, false},
        {VxValue(u"abc", VX_UNIT_LITERAL), VxValue(u"abc"), false, false},
        {VxValue(), VxValue(), true, false},
        {real(NAN, VX_UNIT_PT), real(NAN, VX_UNIT_PT), false, false},
        {real(1, VX_UNIT_PT), real(NAN, VX_UNIT_PT), false, true},
        {real(NAN, VX_UNIT_IN), integer(1, VX_UNIT_PT), false, false},
        {VxValue(), VxValue(1), false, true}, // by kind
        {VxValue(VxColor(1.0f, 0.0f, 0.0f, 0.0f)), VxValue(VxColor(1.0f, 0.0f, 0.0f, 0.0f)), true,
         false},
        // Colours of different rgb order by rgb (00FFFF before FF00FF).
        {VxValue(VxColor(1.0f, 0.0f, 0.0f, 0.0f)), VxValue(VxColor(0.0f, 1.0f, 0.0f, 0.0f)), false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.a.toString()) + " vs " + str(c.b.toString()));
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, !c.eq);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a <= c.b, c.lt || c.eq);
        // Ordering must never hold both ways.
        EXPECT_FALSE(c.a < c.b && c.b < c.a);
    }
    VxPtr<VxValueArray> arr(new VxValueArray());
    // Array values are equal when they hold the same array, and unequal for different arrays.
    EXPECT_EQ(VxValue(arr.get()), VxValue(arr.get()));
    EXPECT_NE(VxValue(arr.get()), VxValue(new VxValueArray()));
}

// A sum in one unit keeps the unit and kind. Mixed length units go to points, as in 1in + 1cm = 72
// + 28.3465 = 100.3465pt. 1s - 500ms gives 500ms. Integer overflow, including negating the
// smallest int, moves to real. % keeps the sign of the left side. A percent scales a length. pt ×
// pt gives area, and area × pt gives volume, which division takes back. Mismatched families,
// modulo by zero, strings, em × em and number / pt give null. round takes -2.5 to -2.
TEST(VxValue, Arithmetic) {
    struct Case {
        VxValue r;
        VxValueType type; // VX_TYPE_NULL: the null result
        VxValueUnitType unit;
        float number;
    } cases[] = {
        {VxValue(2) + VxValue(3), VX_TYPE_INTEGER, VX_UNIT_NUMBER, 5},
        {VxValue(2) + VxValue(0.5f, VX_UNIT_NUMBER), VX_TYPE_REAL, VX_UNIT_NUMBER, 2.5f},
        {integer(1, VX_UNIT_IN) + integer(2, VX_UNIT_IN), VX_TYPE_INTEGER, VX_UNIT_IN, 3},
        {real(1, VX_UNIT_IN) + real(1, VX_UNIT_CM), VX_TYPE_REAL, VX_UNIT_PT, 100.346457f},
        {real(1, VX_UNIT_IN) + real(1, VX_UNIT_DEG), VX_TYPE_NULL, VX_UNIT_NONE, 0},
        {real(1, VX_UNIT_S) - integer(500, VX_UNIT_MS), VX_TYPE_REAL, VX_UNIT_MS, 500},
        {VxValue(7) % VxValue(3), VX_TYPE_INTEGER, VX_UNIT_NUMBER, 1},
        {VxValue(-7) % VxValue(3), VX_TYPE_INTEGER, VX_UNIT_NUMBER, -1},
        {VxValue(7) % VxValue(0), VX_TYPE_NULL, VX_UNIT_NONE, 0},
        {real(7.5f, VX_UNIT_NUMBER) % VxValue(2), VX_TYPE_REAL, VX_UNIT_NUMBER, 1.5f},
        {VxValue(2147483647) + VxValue(1), VX_TYPE_REAL, VX_UNIT_NUMBER, 2147483648.0f},
        {real(50, VX_UNIT_PERCENT) * real(4, VX_UNIT_PT), VX_TYPE_REAL, VX_UNIT_PT, 2},
        {real(2, VX_UNIT_PT) * real(3, VX_UNIT_PT), VX_TYPE_REAL, VX_UNIT_AREA, 6},
        {real(6, VX_UNIT_AREA) * real(2, VX_UNIT_PT), VX_TYPE_REAL, VX_UNIT_VOLUME, 12},
        {real(2, VX_UNIT_EM) * real(2, VX_UNIT_EM), VX_TYPE_NULL, VX_UNIT_NONE, 0},
        {real(6, VX_UNIT_PT) / real(2, VX_UNIT_PT), VX_TYPE_REAL, VX_UNIT_NUMBER, 3},
        {VxValue(1) / real(2, VX_UNIT_PT), VX_TYPE_NULL, VX_UNIT_NONE, 0},
        {real(6, VX_UNIT_EM) / VxValue(2), VX_TYPE_REAL, VX_UNIT_EM, 3},
        {real(12, VX_UNIT_VOLUME) / real(2, VX_UNIT_PT), VX_TYPE_REAL, VX_UNIT_AREA, 6},
        {real(12, VX_UNIT_AREA) / real(2, VX_UNIT_PT), VX_TYPE_REAL, VX_UNIT_PT, 6},
        {real(12, VX_UNIT_VOLUME) / real(2, VX_UNIT_AREA), VX_TYPE_REAL, VX_UNIT_PT, 6},
        {VxValue(u"3") + VxValue(1), VX_TYPE_NULL, VX_UNIT_NONE, 0},
        {-real(2, VX_UNIT_EM), VX_TYPE_REAL, VX_UNIT_EM, -2},
        {-VxValue(-2147483647 - 1), VX_TYPE_REAL, VX_UNIT_NUMBER, 2147483648.0f},
        {real(-2.5f, VX_UNIT_PT).abs(), VX_TYPE_REAL, VX_UNIT_PT, 2.5f},
        {real(2.5f, VX_UNIT_PT).floor(), VX_TYPE_REAL, VX_UNIT_PT, 2},
        {real(2.1f, VX_UNIT_PT).ceiling(), VX_TYPE_REAL, VX_UNIT_PT, 3},
        {real(-2.5f, VX_UNIT_PT).round(), VX_TYPE_REAL, VX_UNIT_PT, -2},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The index names the failing case, since the results are built before the loop.
        SCOPED_TRACE(i++);
        EXPECT_EQ(c.r.getValueType(), c.type);
        // A null result has no unit or number to check.
        if (c.type == VX_TYPE_NULL) continue;
        EXPECT_EQ(c.r.getUnitType(), c.unit);
        EXPECT_NEAR(c.r.getRealValue(), c.number, std::fabs(c.number) * 1e-6f);
    }
    // (1 + 2) × 2 through the compound operators must equal the integer 6.
    VxValue acc(1);
    acc += VxValue(2);
    acc *= VxValue(2);
    EXPECT_EQ(acc, VxValue(6));
}

TEST(VxValue, LengthValue) {
    // getLengthValue gives auto for relative units and for strings. For a compound it uses the
    // length item when there is one, otherwise optimum, and VxLength(range) gives the same 5. A
    // plain value turned into a compound keeps its own amount.
    EXPECT_FLOAT_EQ(static_cast<float>(real(1, VX_UNIT_IN).getLengthValue()), 72);
    EXPECT_FLOAT_EQ(static_cast<float>(integer(9, VX_UNIT_PT).getLengthValue()), 9);
    EXPECT_TRUE(real(1, VX_UNIT_EM).getLengthValue().isAuto());
    EXPECT_TRUE(VxValue(u"1in").getLengthValue().isAuto());

    VxValue range;
    range.setNamedItem(VxName(u"optimum"), real(5, VX_UNIT_PT));
    range.setNamedItem(VxName(u"length"), real(1, VX_UNIT_IN));
    EXPECT_FLOAT_EQ(static_cast<float>(range.getLengthValue()), 72);
    range.removeNamedItem(VxName(u"length"));
    EXPECT_FLOAT_EQ(static_cast<float>(range.getLengthValue()), 5);
    EXPECT_FLOAT_EQ(static_cast<float>(VxLength(range)), 5);

    VxValue plain(real(2, VX_UNIT_PT));
    plain.makeCompound();
    EXPECT_FLOAT_EQ(static_cast<float>(plain.getLengthValue()), 2);
}

TEST(VxValue, ArraysAndCompounds) {
    // A null value becomes the first added item itself and turns into an array only at the second
    // addItem. Indexes out of range, negative ones too, give null. toString joins items with
    // blanks, quoting literals and wrapping URIs in url().
    VxValue v;
    EXPECT_EQ(v.getArrayCount(), 0);
    v.addItem(VxValue(1));
    EXPECT_TRUE(v.isInteger());
    EXPECT_EQ(v.getArrayCount(), 1);
    EXPECT_EQ(v.getNthItem(0), VxValue(1));
    EXPECT_TRUE(v.getNthItem(1).isNull());
    v.addItem(VxValue(u"a b", VX_UNIT_LITERAL));
    v.addItem(VxValue(u"x.png", VX_UNIT_URI));
    EXPECT_TRUE(v.isArray());
    EXPECT_EQ(v.getArrayCount(), 3);
    EXPECT_EQ(str(v.toString()), "1 \"a b\" url(\"x.png\")");
    EXPECT_TRUE(v.getNthItem(-1).isNull());

    VxValue c(real(3, VX_UNIT_PT));
    // setNamedItem turns the value into a compound whose own value prints under '.'. The null
    // minimum item is not printed.
    c.setNamedItem(VxName(u"maximum"), real(4, VX_UNIT_PT));
    c.setNamedItem(VxName(u"minimum"), VxValue());
    EXPECT_TRUE(c.isCompound());
    EXPECT_EQ(str(c.toString()), "{.: 3pt; maximum: 4pt}");
    EXPECT_EQ(c.getNamedItem(VxName(u"maximum")), real(4, VX_UNIT_PT));
    EXPECT_TRUE(c.getNamedItem(VxName(u"nothing")).isNull());
}

TEST(VxValue, TextForms) {
    // toValueText uses the quote that is not in the text. When both kinds appear, it doubles the
    // double quote, while toCssText escapes it as \22 instead. A URI percent-encodes the quote. A
    // bare counted object prints as ## followed by its class name. An unknown unit, or one with no
    // text, prints as empty.
    EXPECT_EQ(str(VxValue(u"it's", VX_UNIT_LITERAL).toValueText()), "\"it's\"");
    EXPECT_EQ(str(VxValue(u"say \"hi\"", VX_UNIT_LITERAL).toValueText()), "'say \"hi\"'");
    EXPECT_EQ(str(VxValue(u"a\"b'c", VX_UNIT_LITERAL).toValueText()), "\"a\"\"b'c\"");
    EXPECT_EQ(str(VxValue(u"a\"b'c", VX_UNIT_LITERAL).toCssText()), "\"a\\22 b'c\"");
    EXPECT_EQ(str(VxValue(u"a\"b", VX_UNIT_URI).toValueText()), "url(\"a%22b\")");
    EXPECT_EQ(str(VxValue(u"plain").toValueText()), "plain");
    EXPECT_EQ(str(VxValue(new VxValueArray()).toString()), "");
    VxPtr<VxNamedValueMap> m(new VxNamedValueMap());
    EXPECT_EQ(str(VxValue(static_cast<VxRCObject*>(m.get())).toString()), "##VxNamedValueMap");
    EXPECT_EQ(str(VxValue::getUnitString(VX_UNIT_KHZ)), "kHz");
    EXPECT_EQ(str(VxValue::getUnitString(VX_UNIT_REL38)), "");
    EXPECT_EQ(str(VxValue::getUnitString(static_cast<VxValueUnitType>(99))), "");
}

TEST(VxValue, NamedValueAndMap) {
    // setValue replaces the value and keeps the name. The shared NULL_VALUE is null with an empty
    // name.
    VxNamedValue nv(VxValue(5), VxName(u"width"));
    EXPECT_EQ(nv.getName(), VxName(u"width"));
    EXPECT_EQ(nv.getValue(), VxValue(5));
    nv.setValue(VxValue(u"x"));
    EXPECT_EQ(nv.getName(), VxName(u"width"));
    EXPECT_TRUE(VxNamedValue::NULL_VALUE.isNull());
    EXPECT_TRUE(VxNamedValue::NULL_VALUE.getName().isEmpty());

    VxPtr<VxNamedValueMap> map(new VxNamedValueMap());
    VxName b(u"zz-b"), a(u"zz-a");
    map->setNamedItem(b, VxValue(2));
    map->setNamedItem(a, VxValue(1));
    map->setNamedItem(b, VxValue(3));
    ASSERT_EQ(map->getCount(), 2);
    // Entries are sorted by name value, so zz-a comes first though it was added second. Setting b
    // again replaced its value instead of adding an entry.
    EXPECT_LT(map->item(0).getName().getValue(), map->item(1).getName().getValue());
    EXPECT_TRUE(map->item(5).isNull());
    // removeNamedItem removes only when the value matches: the old value 2 leaves the count at 2,
    // and only the current 3 removes b.
    map->removeNamedItem(b, VxValue(2));
    EXPECT_EQ(map->getCount(), 2);
    map->removeNamedItem(b, VxValue(3));
    EXPECT_EQ(map->getCount(), 1);

    // The clone holds its own entries, so adding b to it leaves the map with one.
    VxPtr<VxNamedValueMap> copy = map->clone();
    copy->setNamedItem(b, VxValue(9));
    EXPECT_EQ(map->getCount(), 1);

    // The iterator passes both entries going forward; previous then returns the last one, and
    // setToStart goes back before the first.
    VxNamedValueMapIterator it(copy.get());
    int n = 0;
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(it.hasPrevious());
    EXPECT_EQ(it.previous().getName(), copy->item(1).getName());
    it.setToStart();
    EXPECT_FALSE(it.hasPrevious());
}

TEST(VxValue, KeywordsAreBuiltinNames) {
    // true and false are stored as the built-in names true_ and false_. A single grey level gives
    // a grayscale colour with the _GRAYSCALE profile.
    EXPECT_EQ(VxValue(true).getNameValue(), VxName(VxN::true_));
    EXPECT_EQ(VxValue(false).getNameValue(), VxName(VxN::false_));
    EXPECT_TRUE(VxValue(VxName(VxN::yes)).isTrue());
    EXPECT_TRUE(VxColor(0.5f).isGrayscale());
    EXPECT_EQ(VxColor(0.5f).getProfileType(), VxN::_GRAYSCALE);
}

TEST(VxValue, NameConversions) {
    // A value converts to a name through its text, so 12pt becomes the name 12pt. An integer has
    // no name value.
    EXPECT_EQ(VxName(VxValue(VxName(u"bold"))), VxName(u"bold"));
    EXPECT_EQ(VxName(real(12, VX_UNIT_PT)), VxName(u"12pt"));
    EXPECT_EQ(real(12, VX_UNIT_PT).toVxName(), VxName(u"12pt"));
    EXPECT_TRUE(VxValue(1).getNameValue().isEmpty());
}

namespace {

TEST(VxValueStringAlias, LendsTheTextWithoutCopyingIt) {
    // The text is too long for UnicodeString's inline buffer, so the buffer addresses can show
    // whether the text is shared.
    VxValue v(UnicodeString(u"a value longer than the inline buffer of a string"), VX_UNIT_NONE);
    // getStringAlias lends the value's own text, so two aliases share one buffer address. A
    // non-string value and an empty string both give an empty alias.
    UnicodeString alias = v.getStringAlias();
    EXPECT_EQ(alias, v.getStringValue());
    UnicodeString again = v.getStringAlias();
    EXPECT_EQ(alias.getBuffer(), again.getBuffer()) << "both alias the value's own text";
    // Changing a copy of the alias leaves the value alone.
    UnicodeString changed = alias;
    changed.append(u'!');
    EXPECT_EQ(v.getStringValue(),
              UnicodeString(u"a value longer than the inline buffer of a string"));
    EXPECT_TRUE(VxValue(3).getStringAlias().isEmpty());
    EXPECT_TRUE(VxValue(UnicodeString(), VX_UNIT_NONE).getStringAlias().isEmpty());
}

} // namespace
