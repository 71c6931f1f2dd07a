/*
 * Tests VxLength, a length held as points. The cases cover the points-per-unit factors, conversion
 * between units, pixel counts, the limits of a valid length, and the auto state. A non-length unit
 * such as degrees gives auto. Converting to em has no fixed factor and gives NaN. Auto stays auto
 * through + and *.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxValue.h>

using namespace VornCommon;

// Each factor is the number of points in one unit: 1in is 72pt, 1mm is 72/25.4 ≈ 2.8346pt, and
// 1twip is 1/20pt.
TEST(VxLength, StoredFactors) {
    struct Case {
        VxValueUnitType unit;
        float factor;
    } cases[] = {
        {VX_UNIT_CM, 28.34645652770996f},
        {VX_UNIT_MM, 2.8346457481384277f},
        {VX_UNIT_IN, 72.0f},
        {VX_UNIT_PT, 1.0f},
        {VX_UNIT_PC, 12.0f},
        {VX_UNIT_JPT, 0.9960944652557373f},
        {VX_UNIT_Q, 0.7086614370346069f},
        {VX_UNIT_DD, 1.0677599906921387f},
        {VX_UNIT_CC, 12.813119888305664f},
        {VX_UNIT_TWIP, 0.05000000074505806f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Exact float equality: the factors are part of the interface.
        EXPECT_EQ(VxLength::getUnitFactor(c.unit), c.factor);
        EXPECT_EQ(static_cast<float>(VxLength(1, c.unit)), c.factor);
    }
}

TEST(VxLength, Conversions) {
    EXPECT_NEAR(VxLength(1, VX_UNIT_IN).getRealValue(VX_UNIT_CM), 2.54f, 1e-6f);
    EXPECT_FLOAT_EQ(VxLength(20, VX_UNIT_TWIP).getRealValue(VX_UNIT_PT), 1);
    EXPECT_TRUE(VxLength(5, VX_UNIT_DEG).isAuto());
    EXPECT_TRUE(std::isnan(VxLength(5).getRealValue(VX_UNIT_EM)));
    EXPECT_FLOAT_EQ(static_cast<float>(VxLength(VxValue(2.0f, VX_UNIT_PC))), 24);
}

TEST(VxLength, PixelsAndPredicates) {
    // getPixelCount converts at the given dpi. 72pt at 96 dpi is 96 px, and ±0.75pt is exactly ±1
    // px. A huge value is clamped to 2147483647, and auto counts as 0.
    EXPECT_EQ(VxLength(72).getPixelCount(96), 96);
    EXPECT_EQ(VxLength(0.75f).getPixelCount(96), 1);
    EXPECT_EQ(VxLength(-0.75f).getPixelCount(96), -1);
    EXPECT_EQ(VxLength(1e30f).getPixelCount(96), 2147483647);
    EXPECT_EQ(VxLength::getAuto().getPixelCount(96), 0);

    VxLength a = VxLength::getAuto();
    a += VxLength(3);
    EXPECT_TRUE(a.isAuto());
    a *= 2;
    EXPECT_TRUE(a.isAuto());
    EXPECT_TRUE((VxLength::getAuto() + 1.0f).isAuto());

    // isInvalid starts at a magnitude of 283465pt, which is 283465 / 28.346 ≈ 10000 cm. Auto is
    // not invalid.
    EXPECT_FALSE(VxLength(283464.5f).isInvalid());
    EXPECT_TRUE(VxLength(283465.0f).isInvalid());
    EXPECT_TRUE(VxLength(-283465.0f).isInvalid());
    EXPECT_FALSE(VxLength::getAuto().isInvalid());
    EXPECT_TRUE(VxLength(0.001f).isAlmostZero(0.01f));
    // The comparison is strict, so 0.01 against a tolerance of 0.01 is not almost zero.
    EXPECT_FALSE(VxLength(0.01f).isAlmostZero(0.01f));
    EXPECT_TRUE(VxLength(-4).isAlmostZeroOrNegative(0.01f));
    EXPECT_TRUE(VxLength(10).isAlmostEqual(VxLength(10.005f), 0.01f));
    EXPECT_FLOAT_EQ(static_cast<float>(VxLength(3) * 2.5), 7.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(VxLength(3) / 2L), 1.5f);
}
