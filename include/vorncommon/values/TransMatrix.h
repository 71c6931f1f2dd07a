// 2-D affine transformations in the six-number form (a b c d e f) and points to map with them.
#ifndef VORNCOMMON_VALUES_TRANSMATRIX_H
#define VORNCOMMON_VALUES_TRANSMATRIX_H

#include <vorncommon/values/VxLength.h>

namespace VornCommon {

/// A point with two coordinates of type T (float, or a length type).
template <typename T> struct VxPointT {
    T x;
    T y;
    VxPointT() : x(), y() {}
    VxPointT(T px, T py) : x(px), y(py) {}
    bool operator==(const VxPointT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const VxPointT& o) const { return !(*this == o); }
};

/// An affine transformation: (x, y) maps to (a*x + c*y + e, b*x + d*y + f). A product names
/// the order in which the two transformations are applied to a point (see each operation).
class TransMatrix {
public:
    float a, b, c, d, e, f;

    /// The identity.
    TransMatrix() { init(); }
    TransMatrix(float pa, float pb, float pc, float pd, float pe, float pf)
        : a(pa), b(pb), c(pc), d(pd), e(pe), f(pf) {}

    /// Resets to the identity.
    void init() {
        a = d = 1;
        b = c = e = f = 0;
    }

    /// This transformation followed by m: a point goes through this matrix first, then m.
    TransMatrix operator*(const TransMatrix& m) const;
    /// this = this followed by m (the product of operator*).
    TransMatrix& mulRight(const TransMatrix& m);
    /// this = m followed by this.
    TransMatrix& mulLeft(const TransMatrix& m);
    /// this = m followed by this: the same as mulLeft, NOT the same as `*this = *this * m`.
    TransMatrix& operator*=(const TransMatrix& m) { return mulLeft(m); }

    bool operator==(const TransMatrix& m) const {
        return a == m.a && b == m.b && c == m.c && d == m.d && e == m.e && f == m.f;
    }
    bool operator!=(const TransMatrix& m) const { return !(*this == m); }
    bool isUnitMatrix() const { return *this == TransMatrix(); }

    /// The mapped point.
    VxPointT<float> translate(float x, float y) const {
        return VxPointT<float>(a * x + c * y + e, b * x + d * y + f);
    }
    VxPointT<float> translate(const VxPointT<float>& p) const { return translate(p.x, p.y); }
    /// The same on lengths in points (an auto length gives auto coordinates).
    VxPointT<VxLength> translate(VxLength x, VxLength y) const {
        VxPointT<float> p = translate(static_cast<float>(x), static_cast<float>(y));
        return VxPointT<VxLength>(VxLength(p.x), VxLength(p.y));
    }
    VxPointT<VxLength> translate(const VxPointT<VxLength>& p) const { return translate(p.x, p.y); }

    /// Replaces the matrix by its inverse and returns true. A singular (or non-finite) matrix
    /// becomes the identity and false is returned.
    bool reverse();
};

} // namespace VornCommon

#endif
