// Affine transformations: mapping, product order, inversion.
#include <gtest/gtest.h>

#include <cmath>

#include <vorncommon/values/TransMatrix.h>

using namespace VornCommon;

namespace {

// Fields go in the order a, b, c, d, then the offset, so a point maps to (a*x + c*y + e, b*x + d*y
// + f). For example, (1, 0) goes to (0, 1) under kRot90 and to (11, 0) under kMove.
const TransMatrix kRot90(0, 1, -1, 0, 0, 0); // (x, y) -> (-y, x)
const TransMatrix kMove(1, 0, 0, 1, 10, 0);  // (x, y) -> (x + 10, y)

} // namespace

TEST(TransMatrix, IdentityAndMapping) {
    TransMatrix id;
    EXPECT_TRUE(id.isUnitMatrix());
    EXPECT_EQ(id, TransMatrix(1, 0, 0, 1, 0, 0));
    TransMatrix m(2, 0, 0, 2, 10, 0);
    EXPECT_FALSE(m.isUnitMatrix());
    // Scale 2 and then move 10: (1, 1) gives (2*1 + 10, 2*1) = (12, 2), and (-1, 3) gives (-2 +
    // 10, 6) = (8, 6).
    EXPECT_EQ(m.translate(1, 1), VxPointT<float>(12, 2));
    EXPECT_EQ(m.translate(VxPointT<float>(-1, 3)), VxPointT<float>(8, 6));
    m.init();
    EXPECT_TRUE(m.isUnitMatrix());
}

TEST(TransMatrix, ProductOrder) {
    // R * T: rotate first, then move.
    TransMatrix rt = kRot90 * kMove;
    // The product applies kRot90 first: (1, 0) turns to (0, 1), then moves to (10, 1).
    EXPECT_EQ(rt.translate(1, 0), VxPointT<float>(10, 1));

    // R *= T: move first, then rotate (the opposite of operator*).
    TransMatrix r = kRot90;
    // Unlike r = r * kMove, this applies kMove first: (1, 0) moves to (11, 0), then turns to (0,
    // 11).
    r *= kMove;
    EXPECT_EQ(r.translate(1, 0), VxPointT<float>(0, 11));
    EXPECT_NE(r, rt);

    TransMatrix left = kRot90;
    left.mulLeft(kMove);
    // mulLeft gives the same result as *=, and mulRight the same as operator*.
    EXPECT_EQ(left, r);
    TransMatrix right = kRot90;
    right.mulRight(kMove);
    EXPECT_EQ(right, rt);
}

TEST(TransMatrix, ProductMatchesComposedMapping) {
    TransMatrix p(1.5f, 0.25f, -0.5f, 2, 3, -4);
    TransMatrix q(0.5f, -1, 2, 0.75f, -7, 9);
    VxPointT<float> pt(3, -2);
    // p * q maps a point through p first and q second, the same as applying the two maps one after
    // the other.
    VxPointT<float> viaProduct = (p * q).translate(pt);
    VxPointT<float> stepwise = q.translate(p.translate(pt));
    EXPECT_FLOAT_EQ(viaProduct.x, stepwise.x);
    EXPECT_FLOAT_EQ(viaProduct.y, stepwise.y);
}

TEST(TransMatrix, Reverse) {
    TransMatrix m(2, 0, 0, 2, 10, 0);
    EXPECT_TRUE(m.reverse());
    // Solving x' = 2x + 10 for x gives x = 0.5x' - 5.
    EXPECT_EQ(m, TransMatrix(0.5f, 0, 0, 0.5f, -5, 0));

    TransMatrix s(1, 2, 2, 4, 0, 0);
    // The determinant is 1*4 - 2*2 = 0, so no inverse exists. A failed reverse returns false and
    // leaves the unit matrix in place of the input.
    EXPECT_FALSE(s.reverse());
    EXPECT_TRUE(s.isUnitMatrix());

    TransMatrix nan(NAN, 0, 0, 1, 0, 0);
    // A NaN entry also fails and also leaves the unit matrix.
    EXPECT_FALSE(nan.reverse());
    EXPECT_TRUE(nan.isUnitMatrix());

    TransMatrix g(1.5f, 0.25f, -0.5f, 2, 3, -4);
    TransMatrix gi = g;
    ASSERT_TRUE(gi.reverse());
    VxPointT<float> back = gi.translate(g.translate(5, 7));
    EXPECT_NEAR(back.x, 5, 1e-5);
    EXPECT_NEAR(back.y, 7, 1e-5);
}

TEST(TransMatrix, QuarterTurnsInvertExactly) {
    const TransMatrix turns[] = {
        TransMatrix(0, 1, -1, 0, 3.3f, 7.1f),
        TransMatrix(0, -1, 1, 0, -12.7f, 0.1f),
        TransMatrix(0, 3, -3, 0, 0.3f, 5),
        TransMatrix(0, 0.1f, -0.1f, 0, 100, 200),
    };
    for (const TransMatrix& t : turns) {
        TransMatrix inv = t;
        ASSERT_TRUE(inv.reverse());
        // In every entry c is -b, so the exact inverse keeps a and d at zero and sets b to 1/c =
        // -1/b and c to 1/b = -1/c.
        EXPECT_EQ(inv.a, 0);
        EXPECT_EQ(inv.d, 0);
        EXPECT_EQ(inv.b, -1 / t.b);
        EXPECT_EQ(inv.c, -1 / t.c);
        TransMatrix twice = inv;
        ASSERT_TRUE(twice.reverse());
        // Exact identity and double-inversion checks run only for unit turns, because the
        // reciprocals of 3 and 0.1 are not exact in float.
        if (t.b == 1 || t.b == -1) {
            EXPECT_TRUE((t * inv).isUnitMatrix());
            EXPECT_EQ(twice, t);
        }
    }
}

TEST(TransMatrix, Lengths) {
    TransMatrix m(2, 0, 0, 2, 10, 0);
    VxPointT<VxLength> p = m.translate(VxLength(1), VxLength(1));
    EXPECT_EQ(static_cast<float>(p.x), 12);
    EXPECT_EQ(static_cast<float>(p.y), 2);
    VxPointT<VxLength> q = kRot90.translate(VxPointT<VxLength>(VxLength(3), VxLength(4)));
    EXPECT_EQ(static_cast<float>(q.x), -4);
    EXPECT_EQ(static_cast<float>(q.y), 3);
    // An auto length passes through the mapping still auto.
    EXPECT_TRUE(m.translate(VxLength::getAuto(), VxLength(0)).x.isAuto());
}
