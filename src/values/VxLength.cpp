/*
 * Keeps a length as float points. The constructors multiply by getUnitFactor and getRealValue
 * divides by it; an unknown unit gives NaN. getPixelCount rounds half away from zero and saturates
 * to the int range.
 */
#include <vorncommon/values/VxLength.h>

#include <vorncommon/values/VxValue.h>

namespace VornCommon {

namespace {
// Points per unit, rounded to float. jpt, q and cc are computed from their float inputs.
const float kJptFactor = 72.0f / 72.2823f;
const float kQFactor = 72.0f / 101.6f;
const float kDdFactor = 1.06776f;
const float kCcFactor = 12.0f * 1.06776f;
// 100000 mm expressed in points.
const float kInvalidLimit = 2.8346457f * 100000.0f;
} // namespace

// Points per unit: 2 cm gives 56.69 pt, and a twip is 1/20 point. A unit without a factor returns
// 0, which the callers turn into NaN.
float VxLength::getUnitFactor(VxValueUnitType unit) {
    switch (unit) {
    case VX_UNIT_CM:
        return 28.34645652770996f;
    case VX_UNIT_MM:
        return 2.8346457481384277f;
    case VX_UNIT_IN:
        return 72.0f;
    case VX_UNIT_PT:
        return 1.0f;
    case VX_UNIT_PC:
        return 12.0f;
    case VX_UNIT_JPT:
        return kJptFactor;
    case VX_UNIT_Q:
        return kQFactor;
    case VX_UNIT_DD:
        return kDdFactor;
    case VX_UNIT_CC:
        return kCcFactor;
    case VX_UNIT_TWIP:
        return 0.05000000074505806f;
    default:
        return 0.0f;
    }
}

// Points are stored as given, so no multiplication rounding occurs.
VxLength::VxLength(float number, VxValueUnitType unit) {
    if (unit == VX_UNIT_PT) {
        points = number;
        return;
    }
    float f = getUnitFactor(unit);
    points = f == 0 ? std::numeric_limits<float>::quiet_NaN() : number * f;
}

VxLength::VxLength(const VxValue& value) : points(static_cast<float>(value.getLengthValue())) {}

float VxLength::getRealValue(VxValueUnitType unit) const {
    if (unit == VX_UNIT_PT) return points;
    float f = getUnitFactor(unit);
    return f == 0 ? std::numeric_limits<float>::quiet_NaN() : points / f;
}

// Computed in double. 72 pt at 96 dpi gives 96, and 1 pt at 108 dpi gives 1.5, which rounds to 2.
// NaN gives 0.
int VxLength::getPixelCount(float dpi) const {
    double x = static_cast<double>(points) * dpi / 72.0;
    if (std::isnan(x)) return 0;
    x = x >= 0 ? x + 0.5 : x - 0.5;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}

// Lengths beyond plus or minus 100000 mm count as invalid.
bool VxLength::isInvalid() const {
    return points > kInvalidLimit || points < -kInvalidLimit;
}

} // namespace VornCommon
