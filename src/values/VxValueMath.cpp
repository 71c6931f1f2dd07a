// Comparison and arithmetic of values across kinds and units.
#include <vorncommon/values/VxValue.h>

#include <cmath>
#include <cstdint>

#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxValueArray.h>

namespace VornCommon {

namespace {

// Unordered NaN inputs would give 0 here, which is why callers handle NaN first.
int sign(double a, double b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Three-way comparison; `equalPossible` is false where the rules say "never equal".
int compareValues(const VxValue& a, const VxValue& b, bool& equalPossible) {
    equalPossible = true;
    VxValueType ka = a.getValueType(), kb = b.getValueType();
    VxValueUnitType ua = a.getUnitType(), ub = b.getUnitType();
    // With equal kind and unit the values compare directly. Names compare by enum value, not by
    // text, and strings compare by UnicodeString::compare.
    if (ka == kb && ua == ub) {
        switch (ka) {
        case VX_TYPE_NULL:
            return 0;
        case VX_TYPE_INTEGER: {
            int x = a.getIntegerValue(), y = b.getIntegerValue();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case VX_TYPE_REAL: {
            float x = a.getRealValue(), y = b.getRealValue();
            // NaN equals nothing, itself included; it sorts after every number.
            if (std::isnan(x) || std::isnan(y)) {
                equalPossible = false;
                return std::isnan(x) ? (std::isnan(y) ? 0 : 1) : -1;
            }
            return sign(x, y);
        }
        case VX_TYPE_NAME: {
            VxNameEnum x = a.getNameValue().getValue(), y = b.getNameValue().getValue();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case VX_TYPE_STRING:
            return a.getStringValue().compare(b.getStringValue());
        case VX_TYPE_COMPOUND:
            // Colours compare by equality first, then by rgb, then by profile type. Profiled
            // colours that differ only in other profile data are ordered by map address.
            if (a.isColor() && b.isColor()) {
                VxColor ca = a.getColorValue(), cb = b.getColorValue();
                if (ca == cb) return 0;
                if (ca.getRGB() != cb.getRGB()) return ca.getRGB() < cb.getRGB() ? -1 : 1;
                if (ca.getProfileType() != cb.getProfileType())
                    return ca.getProfileType() < cb.getProfileType() ? -1 : 1;
                return reinterpret_cast<uintptr_t>(a.getNamedValueMap()) <
                               reinterpret_cast<uintptr_t>(b.getNamedValueMap())
                           ? -1
                           : 1;
            }
            [[fallthrough]];
        // Arrays, non-colour compounds and objects compare by identity. Two arrays with the same
        // items are equal only if they are the same container.
        default: {
            uintptr_t x = reinterpret_cast<uintptr_t>(
                a.getRCObject()     ? a.getRCObject()
                : a.getValueArray() ? static_cast<const void*>(a.getValueArray())
                                    : a.getNamedValueMap());
            uintptr_t y = reinterpret_cast<uintptr_t>(
                b.getRCObject()     ? b.getRCObject()
                : b.getValueArray() ? static_cast<const void*>(b.getValueArray())
                                    : b.getNamedValueMap());
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        }
    }
    // With mixed units, both sides are normalised first. For example, integer 1 s becomes real
    // 1000 ms, while integer 1000 ms stays as it is, so the two compare equal. Units from
    // different families, such as s and Hz, are never equal and are ordered by unit enum.
    if (a.isNumeric() && b.isNumeric()) {
        VxValue na(a), nb(b);
        na.normalizeUnit();
        nb.normalizeUnit();
        if (na.getUnitType() == nb.getUnitType()) {
            double x = na.isInteger() ? na.getIntegerValue() : na.getRealValue();
            double y = nb.isInteger() ? nb.getIntegerValue() : nb.getRealValue();
            if (std::isnan(x) || std::isnan(y)) {
                equalPossible = false;
                return std::isnan(x) ? (std::isnan(y) ? 0 : 1) : -1;
            }
            return sign(x, y);
        }
        equalPossible = false;
        return na.getUnitType() < nb.getUnitType() ? -1 : 1;
    }
    // Strings and names compare by text, so the string "auto" can equal the name auto.
    if ((ka == VX_TYPE_STRING && kb == VX_TYPE_NAME) ||
        (ka == VX_TYPE_NAME && kb == VX_TYPE_STRING))
        return a.getStringValue().compare(b.getStringValue());
    // Any other mix is never equal; the order is by unit when the kinds match and by kind
    // otherwise.
    equalPossible = false;
    if (ka == kb) return ua < ub ? -1 : 1;
    return ka < kb ? -1 : 1;
}

double num(const VxValue& v) {
    return v.isInteger() ? static_cast<double>(v.getIntegerValue()) : v.getRealValue();
}

// A result outside int32 becomes a real with the same unit; INT32_MAX + 1 gives real 2147483648.
VxValue makeInteger(int64_t r, VxValueUnitType unit) {
    if (r < INT32_MIN || r > INT32_MAX) return VxValue(static_cast<float>(r), unit);
    VxValue v(static_cast<int>(r));
    v.setUnitType(unit);
    return v;
}

enum class AddOp { Add, Sub, Rem };

// Non-numeric operands give null. Operands with the same kind and unit skip normalisation, so
// integer 1 s + 2 s stays integer 3 s. Integer 1 s + 500 ms normalises to real 1000 ms plus
// integer 500 ms, which gives real 1500 ms. Units that are still different after normalising give
// null.
VxValue addLike(const VxValue& a, const VxValue& b, AddOp op) {
    if (!a.isNumeric() || !b.isNumeric()) return VxValue();
    VxValue x(a), y(b);
    if (a.getValueType() != b.getValueType() || a.getUnitType() != b.getUnitType()) {
        x.normalizeUnit();
        y.normalizeUnit();
        if (x.getUnitType() != y.getUnitType()) return VxValue();
    }
    VxValueUnitType unit = x.getUnitType();
    if (x.isInteger() && y.isInteger()) {
        // Integer operands are widened to 64 bits so that sums and differences cannot overflow
        // before makeInteger checks the range. The remainder takes the dividend's sign: -7 % 2
        // gives -1.
        int64_t p = x.getIntegerValue(), q = y.getIntegerValue();
        switch (op) {
        case AddOp::Add:
            return makeInteger(p + q, unit);
        case AddOp::Sub:
            return makeInteger(p - q, unit);
        case AddOp::Rem:
            if (q == 0) return VxValue();
            return makeInteger(p % q, unit);
        }
    }
    double p = num(x), q = num(y);
    // The remainder by zero is not caught on this path; fmod with a zero divisor gives NaN.
    double r = op == AddOp::Add ? p + q : op == AddOp::Sub ? p - q : std::fmod(p, q);
    return VxValue(static_cast<float>(r), unit);
}

// Normalises, turns percentages into plain numbers; false for non-numeric operands.
bool prepareProduct(const VxValue& v, double& n, VxValueUnitType& unit) {
    if (!v.isNumeric()) return false;
    VxValue c(v);
    c.normalizeUnit();
    n = num(c);
    unit = c.getUnitType();
    if (unit == VX_UNIT_PERCENT) {
        n /= 100;
        unit = VX_UNIT_NUMBER;
    }
    return true;
}

} // namespace

bool VxValue::operator==(const VxValue& o) const {
    bool equalPossible;
    int c = compareValues(*this, o, equalPossible);
    return equalPossible && c == 0;
}

bool VxValue::operator<(const VxValue& o) const {
    bool equalPossible;
    return compareValues(*this, o, equalPossible) < 0;
}

VxValue VxValue::operator+(const VxValue& o) const {
    return addLike(*this, o, AddOp::Add);
}
VxValue VxValue::operator-(const VxValue& o) const {
    return addLike(*this, o, AddOp::Sub);
}
VxValue VxValue::operator%(const VxValue& o) const {
    return addLike(*this, o, AddOp::Rem);
}

// A plain number takes the other operand's unit, pt × pt gives AREA, and AREA × pt gives VOLUME;
// any other pair gives null. The result is always real, so 50% × 10pt gives 0.5 × 10 = 5pt.
VxValue VxValue::operator*(const VxValue& o) const {
    double p, q;
    VxValueUnitType ua, ub;
    if (!prepareProduct(*this, p, ua) || !prepareProduct(o, q, ub)) return VxValue();
    VxValueUnitType unit;
    if (ua == VX_UNIT_NUMBER)
        unit = ub;
    else if (ub == VX_UNIT_NUMBER)
        unit = ua;
    else if (ua == VX_UNIT_PT && ub == VX_UNIT_PT)
        unit = VX_UNIT_AREA;
    else if ((ua == VX_UNIT_AREA && ub == VX_UNIT_PT) || (ua == VX_UNIT_PT && ub == VX_UNIT_AREA))
        unit = VX_UNIT_VOLUME;
    else
        return VxValue();
    return VxValue(static_cast<float>(p * q), unit);
}

// Dividing by a plain number keeps the unit, while a plain number divided by a united value gives
// null. Equal units cancel, so 6pt / 2pt gives 3. VOLUME / pt gives AREA, and AREA / pt or VOLUME
// / AREA gives pt.
VxValue VxValue::operator/(const VxValue& o) const {
    double p, q;
    VxValueUnitType ua, ub;
    if (!prepareProduct(*this, p, ua) || !prepareProduct(o, q, ub)) return VxValue();
    VxValueUnitType unit;
    if (ub == VX_UNIT_NUMBER)
        unit = ua;
    else if (ua == VX_UNIT_NUMBER)
        return VxValue();
    else if (ua == ub)
        unit = VX_UNIT_NUMBER;
    else if (ua == VX_UNIT_VOLUME && ub == VX_UNIT_PT)
        unit = VX_UNIT_AREA;
    else if ((ua == VX_UNIT_AREA && ub == VX_UNIT_PT) ||
             (ua == VX_UNIT_VOLUME && ub == VX_UNIT_AREA))
        unit = VX_UNIT_PT;
    else
        return VxValue();
    return VxValue(static_cast<float>(p / q), unit);
}

VxValue VxValue::operator-() const {
    // Negation is done in 64 bits, so negating INT32_MIN gives real 2147483648 instead of
    // overflowing.
    if (isInteger()) return makeInteger(-static_cast<int64_t>(data.i), getUnitType());
    if (isReal()) return VxValue(-data.f, getUnitType());
    return VxValue();
}

VxValue VxValue::abs() const {
    // abs is widened to 64 bits the same way, so abs of INT32_MIN also becomes real 2147483648.
    if (isInteger()) return makeInteger(std::llabs(static_cast<int64_t>(data.i)), getUnitType());
    if (isReal()) return VxValue(std::fabs(data.f), getUnitType());
    return VxValue();
}

// Integers are returned unchanged, while reals keep the real kind and their unit.
VxValue VxValue::floor() const {
    if (isInteger()) return makeInteger(data.i, getUnitType());
    if (isReal()) return VxValue(std::floor(data.f), getUnitType());
    return VxValue();
}

VxValue VxValue::ceiling() const {
    if (isInteger()) return makeInteger(data.i, getUnitType());
    if (isReal()) return VxValue(std::ceil(data.f), getUnitType());
    return VxValue();
}

// Rounds half up, as getIntegerValue does: 2.5 gives 3 and -2.5 gives -2, and the result stays
// real.
VxValue VxValue::round() const {
    if (isInteger()) return makeInteger(data.i, getUnitType());
    if (isReal())
        return VxValue(static_cast<float>(std::floor(static_cast<double>(data.f) + 0.5)),
                       getUnitType());
    return VxValue();
}

} // namespace VornCommon
