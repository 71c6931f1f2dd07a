// A length in points (1/72 inch) as one float; NaN stands for "auto".
#ifndef VORNCOMMON_VALUES_VXLENGTH_H
#define VORNCOMMON_VALUES_VXLENGTH_H

#include <cmath>
#include <limits>

namespace VornCommon {

class VxValue;
enum VxValueUnitType : int;

/// A length in points. Arithmetic on an auto (NaN) length stays auto.
class VxLength {
public:
    VxLength() = default;
    VxLength(float pts) : points(pts) {}
    /// The number multiplied by the unit's points per unit; auto for a non-absolute unit.
    VxLength(float number, VxValueUnitType unit);
    /// `value.getLengthValue()`.
    explicit VxLength(const VxValue& value);

    /// Points per unit for the absolute units, 0 for any other unit (pt gives 1).
    static float getUnitFactor(VxValueUnitType unit);
    static VxLength getAuto() { return VxLength(std::numeric_limits<float>::quiet_NaN()); }

    /// The length in the given absolute unit; NaN for any other unit.
    float getRealValue(VxValueUnitType unit) const;
    operator float() const { return points; }
    /// points * dpi / 72, rounded half away from zero (saturated; auto gives 0).
    int getPixelCount(float dpi) const;

    bool isZero() const { return points == 0; }
    bool isNegative() const { return points < 0; }
    bool isAuto() const { return std::isnan(points); }
    bool isAlmostZero(float eps) const { return -eps < points && points < eps; }
    bool isAlmostZeroOrNegative(float eps) const { return points <= eps; }
    bool isAlmostEqual(VxLength other, float eps) const {
        float d = points - other.points;
        return -eps < d && d < eps;
    }
    /// Beyond +-100,000 mm; auto is not invalid.
    bool isInvalid() const;

    VxLength& operator+=(VxLength o) {
        if (!isAuto()) points += o.points;
        return *this;
    }
    VxLength& operator-=(VxLength o) {
        if (!isAuto()) points -= o.points;
        return *this;
    }
    VxLength& operator*=(float f) {
        if (!isAuto()) points *= f;
        return *this;
    }
    VxLength& operator/=(float f) {
        if (!isAuto()) points /= f;
        return *this;
    }
    VxLength operator+() const { return *this; }
    VxLength operator-() const { return VxLength(-points); }

    VxLength operator+(VxLength o) const { return VxLength(points + o.points); }
    VxLength operator-(VxLength o) const { return VxLength(points - o.points); }
    VxLength operator+(float f) const { return VxLength(points + f); }
    VxLength operator-(float f) const { return VxLength(points - f); }
    VxLength operator+(double d) const { return VxLength(points + static_cast<float>(d)); }
    VxLength operator-(double d) const { return VxLength(points - static_cast<float>(d)); }
    VxLength operator+(long l) const { return VxLength(points + static_cast<float>(l)); }
    VxLength operator-(long l) const { return VxLength(points - static_cast<float>(l)); }
    VxLength operator*(int n) const { return VxLength(points * static_cast<float>(n)); }
    VxLength operator*(long n) const { return VxLength(points * static_cast<float>(n)); }
    VxLength operator*(float f) const { return VxLength(points * f); }
    VxLength operator*(double d) const { return VxLength(static_cast<float>(points * d)); }
    VxLength operator/(int n) const { return VxLength(points / static_cast<float>(n)); }
    VxLength operator/(long n) const { return VxLength(points / static_cast<float>(n)); }
    VxLength operator/(float f) const { return VxLength(points / f); }
    VxLength operator/(double d) const { return VxLength(static_cast<float>(points / d)); }

private:
    float points = 0;
};

} // namespace VornCommon

#endif
