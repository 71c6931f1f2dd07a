// The property value: a two-word variant holding a number with a unit, a keyword, a string, a
// colour, a list or a compound of named components.
#ifndef VORNCOMMON_VALUES_VXVALUE_H
#define VORNCOMMON_VALUES_VXVALUE_H

#include <cstdint>

#include <unicode/unistr.h>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

class VxColor;
class VxValueArray;
class VxNamedValueMap;
class VxNamedValue;

/// The kind of a value (bits 0-2 of the second word).
enum VxValueType : int {
    VX_TYPE_NULL = 0,
    VX_TYPE_INTEGER = 1,
    VX_TYPE_REAL = 2,
    VX_TYPE_NAME = 3,
    VX_TYPE_STRING = 4,
    VX_TYPE_OBJECT = 5,
    VX_TYPE_ARRAY = 6,
    VX_TYPE_COMPOUND = 7,
};

/// The unit of a value (bits 3-8 of the second word). The numbers are binary interface.
enum VxValueUnitType : int {
    VX_UNIT_NONE = 0,
    VX_UNIT_NUMBER = 1,
    VX_UNIT_PERCENT = 2,
    VX_UNIT_EM = 3,
    VX_UNIT_EX = 4,
    VX_UNIT_PX = 5,
    VX_UNIT_CM = 6,
    VX_UNIT_MM = 7,
    VX_UNIT_IN = 8,
    VX_UNIT_PT = 9,
    VX_UNIT_PC = 10,
    VX_UNIT_JPT = 11,
    VX_UNIT_Q = 12,
    VX_UNIT_DEG = 13,
    VX_UNIT_RAD = 14,
    VX_UNIT_GRAD = 15,
    VX_UNIT_MS = 16,
    VX_UNIT_S = 17,
    VX_UNIT_HZ = 18,
    VX_UNIT_KHZ = 19,
    VX_UNIT_CHAR = 20,
    VX_UNIT_LITERAL = 21,
    VX_UNIT_URI = 22,
    VX_UNIT_KEYWORD = 23,
    VX_UNIT_COLOR = 24,
    VX_UNIT_DD = 26,
    VX_UNIT_CC = 27,
    VX_UNIT_DPI = 28,
    VX_UNIT_TWIP = 29,
    VX_UNIT_AREA = 30,
    VX_UNIT_VOLUME = 31,
    VX_UNIT_REM = 32,
    VX_UNIT_VW = 33,
    VX_UNIT_VH = 34,
    VX_UNIT_VM = 35,
    VX_UNIT_CH = 36,
    VX_UNIT_WCH = 37,
    VX_UNIT_REL38 = 38,
    VX_UNIT_REL39 = 39,
    VX_UNIT_FR = 40,
};

/// A property value. Copying deep-copies an owned string and adds a reference to an object,
/// array or compound (containers are shared between copies, not copied). Nothing here throws
/// for bad input: impossible conversions give NaN, the auto length or the null value.
class VxValue {
public:
    /// The shared null value.
    static const VxValue NULL_VALUE;

    VxValue() noexcept : bits(0) { data.p = nullptr; }
    /// Integer, unit 1.
    VxValue(int v) noexcept : bits(bitfield(VX_TYPE_INTEGER, VX_UNIT_NUMBER, 0)) { data.i = v; }
    /// Integer, unit 1; a number outside the 32-bit range (long is 64-bit here) becomes a
    /// real with unit 1 instead of wrapping.
    VxValue(long v) noexcept;
    VxValue(long long v) noexcept : VxValue(static_cast<long>(v)) {}
    /// Real with the given unit.
    VxValue(float v, VxValueUnitType unit) noexcept : bits(bitfield(VX_TYPE_REAL, unit, 0)) {
        data.f = v;
    }
    /// Real in points.
    VxValue(VxLength len) noexcept : VxValue(static_cast<float>(len), VX_UNIT_PT) {}
    /// Name, unit 23. (A VxNameEnum is an int: wrap it in VxName to get a name value.)
    VxValue(VxName name) noexcept : bits(bitfield(VX_TYPE_NAME, VX_UNIT_KEYWORD, 0)) {
        data.n = name.getValue();
    }
    /// The keyword `true` or `false`.
    VxValue(bool b);
    /// A string (a heap copy) with the given unit.
    VxValue(const UnicodeString& text, VxValueUnitType unit = VX_UNIT_NONE);
    VxValue(const char16_t* text, VxValueUnitType unit = VX_UNIT_NONE)
        : VxValue(UnicodeString(text), unit) {}
    VxValue(const char*) = delete; // would silently become a bool
    /// A string of `length` code units (a heap copy) with the given unit.
    static VxValue fromUnits(const char16_t* text, int32_t length,
                             VxValueUnitType unit = VX_UNIT_NONE);
    /// A colour, unit 24: an integer for plain sRGB, a compound when it carries profile data.
    VxValue(const VxColor& color);
    /// Object / array / compound kinds, adding one reference; a null pointer gives null.
    VxValue(VxRCObject* obj);
    VxValue(VxValueArray* array);
    VxValue(VxNamedValueMap* map);

    VxValue(const VxValue& other) : data(other.data), bits(other.bits) {
        if (ownsData()) copyOwned();
    }
    VxValue(VxValue&& other) noexcept : data(other.data), bits(other.bits) {
        other.bits = 0;
        other.data.p = nullptr;
    }
    VxValue& operator=(const VxValue& other);
    VxValue& operator=(VxValue&& other) noexcept;
    ~VxValue() {
        if (ownsData()) releaseOwned();
    }

    // ---- kind and unit ----
    VxValueType getValueType() const { return static_cast<VxValueType>(bits & 7u); }
    /// Changes only the kind bits (low level: the data word is not converted).
    void setValueType(VxValueType type) {
        bits = (bits & ~7u) | (static_cast<uint32_t>(type) & 7u);
    }
    VxValueUnitType getUnitType() const { return static_cast<VxValueUnitType>((bits >> 3) & 63u); }
    void setUnitType(VxValueUnitType unit) {
        bits = (bits & ~(63u << 3)) | ((static_cast<uint32_t>(unit) & 63u) << 3);
    }
    /// Sets the whole second word from kind and unit, clearing the name.
    void setValueUnitType(VxValueType type, VxValueUnitType unit) {
        bits = bitfield(type, unit, 0);
    }
    void setValueUnitType(VxValueType type) { bits = bitfield(type, VX_UNIT_NONE, 0); }
    /// Sets the second word to 0 and leaves the data word alone.
    void setValueUnitType() { bits = 0; }
    /// Becomes the null value.
    void clear() { *this = NULL_VALUE; }

    // ---- predicates ----
    bool isNull() const { return getValueType() == VX_TYPE_NULL; }
    bool isEmpty() const;
    bool isInteger() const { return getValueType() == VX_TYPE_INTEGER; }
    bool isReal() const { return getValueType() == VX_TYPE_REAL; }
    bool isNumeric() const { return isInteger() || isReal(); }
    bool isNumber() const { return isNumeric() && getUnitType() == VX_UNIT_NUMBER; }
    bool isPercentage() const { return isNumeric() && getUnitType() == VX_UNIT_PERCENT; }
    bool isNumericalValue() const { return isNumeric() && getUnitType() != VX_UNIT_CHAR; }
    bool isAbsoluteLength() const { return isNumeric() && isAbsoluteUnit(getUnitType()); }
    bool isRelativeLength() const;
    bool isAngle() const;
    bool isCharacter() const { return isInteger() && getUnitType() == VX_UNIT_CHAR; }
    bool isName() const { return getValueType() == VX_TYPE_NAME; }
    bool isTrue() const;
    bool isFalse() const;
    bool isString() const { return getValueType() == VX_TYPE_STRING; }
    bool isUnknownString() const { return isString() && getUnitType() == VX_UNIT_NONE; }
    bool isLiteralString() const { return isString() && getUnitType() == VX_UNIT_LITERAL; }
    bool isUriString() const { return isString() && getUnitType() == VX_UNIT_URI; }
    bool isColor() const;
    bool isRCObject() const;
    bool isArray() const { return getValueType() == VX_TYPE_ARRAY && data.o != nullptr; }
    bool isCompound() const { return getValueType() == VX_TYPE_COMPOUND && data.o != nullptr; }

    /// True for the absolute length units (cm mm in pt pc jpt q dd cc twip).
    static bool isAbsoluteUnit(VxValueUnitType unit);

    // ---- conversions ----
    /// Integers as they are; reals rounded half up and saturated to the 32-bit range (NaN
    /// gives 0); other kinds 0.
    int getIntegerValue() const;
    /// The number in the requested unit, or NaN when no conversion exists.
    float getRealValue(VxValueUnitType unit = VX_UNIT_NONE) const;
    /// Converts a numeric value in place to its canonical unit (pt, deg, ms, Hz, number).
    void normalizeUnit();
    /// The length of a numeric absolute length or of a compound's `length`, `optimum` or
    /// unnamed component; auto (NaN) otherwise.
    VxLength getLengthValue() const;
    /// The colour of a colour value, a colour keyword or a colour text; else the invalid colour.
    VxColor getColorValue() const;
    VxName getNameValue() const { return isName() ? VxName(data.n) : VxName(); }
    /// The name of a name value, else the interned text form.
    VxName toVxName() const;
    /// A string's or a name's text, else empty.
    UnicodeString getStringValue() const;
    /// A string value's text without a copy: a read-only alias that is valid while this value
    /// (or a copy sharing its text) lives. Empty for every other kind.
    UnicodeString getStringAlias() const;
    /// Borrowed pointers (no reference added) for the matching kind, else null.
    VxRCObject* getRCObject() const;
    VxValueArray* getValueArray() const;
    VxNamedValueMap* getNamedValueMap() const;

    // ---- text ----
    UnicodeString toString() const;
    operator UnicodeString() const { return toString(); }
    /// As toString, but literal strings quoted (mode 7) and URIs in url() form.
    UnicodeString toValueText() const;
    /// As toValueText, with CSS quoting of literal strings (mode 11).
    UnicodeString toCssText() const;
    /// The unit's text ("pt", "%", ...), empty for units without one.
    static const UnicodeString& getUnitString(VxValueUnitType unit);

    // ---- arrays and compounds ----
    /// Becomes an array whose first item is the old value (when not null); keeps the name.
    void makeArray();
    /// Appends to an array; a null value becomes `v`; any other value first becomes an array.
    void addItem(const VxValue& v);
    int getArrayCount() const;
    VxValue getNthItem(int i) const;
    /// Becomes a compound whose unnamed component is the old value (when not null).
    void makeCompound();
    void setNamedItem(VxName name, const VxValue& v);
    void setNamedItem(const VxNamedValue& v);
    /// The component, or null.
    VxValue getNamedItem(VxName name) const;
    void removeNamedItem(VxName name);

    // ---- comparison ----
    bool operator==(const VxValue& o) const;
    bool operator!=(const VxValue& o) const { return !(*this == o); }
    bool operator<(const VxValue& o) const;
    bool operator<=(const VxValue& o) const { return *this < o || *this == o; }
    bool operator>(const VxValue& o) const { return o < *this; }
    bool operator>=(const VxValue& o) const { return o < *this || *this == o; }

    // ---- arithmetic: a non-numeric operand or mismatched units give null ----
    VxValue operator+(const VxValue& o) const;
    VxValue operator-(const VxValue& o) const;
    VxValue operator*(const VxValue& o) const;
    VxValue operator/(const VxValue& o) const;
    /// Integer remainder by 0 gives null.
    VxValue operator%(const VxValue& o) const;
    VxValue& operator+=(const VxValue& o) { return *this = *this + o; }
    VxValue& operator-=(const VxValue& o) { return *this = *this - o; }
    VxValue& operator*=(const VxValue& o) { return *this = *this * o; }
    VxValue& operator/=(const VxValue& o) { return *this = *this / o; }
    VxValue& operator%=(const VxValue& o) { return *this = *this % o; }
    VxValue operator-() const;
    VxValue abs() const;
    VxValue floor() const;
    VxValue ceiling() const;
    /// Rounds half up.
    VxValue round() const;

protected:
    static constexpr uint32_t bitfield(int type, int unit, VxNameEnum name) {
        return static_cast<uint32_t>(name) * 512u + (static_cast<uint32_t>(unit) & 63u) * 8u +
               (static_cast<uint32_t>(type) & 7u);
    }
    VxNameEnum getBitsName() const { return static_cast<VxNameEnum>(bits >> 9); }
    void setBitsName(VxNameEnum name) { bits = (bits & 511u) | (static_cast<uint32_t>(name) << 9); }

private:
    friend class VxNamedValue;
    friend class VxNamedValueMap;

    bool ownsData() const { return getValueType() >= VX_TYPE_STRING; }
    void copyOwned();
    void releaseOwned();
    double number() const { return isInteger() ? data.i : static_cast<double>(data.f); }
    UnicodeString textForm(int quoteMode) const;

    /// Immutable shared UTF-16 text of a string value (null for the empty string); copies of a
    /// value share it by reference count.
    struct StringBlock;
    static StringBlock* makeBlock(const char16_t* text, int32_t length);
    static UnicodeString blockText(const StringBlock* block);

    union Data {
        int32_t i;
        float f;
        VxNameEnum n;
        StringBlock* s;
        VxRCObject* o;
        void* p;
    } data;
    uint32_t bits;
};

static_assert(sizeof(VxValue) == 2 * sizeof(void*), "VxValue must stay two machine words");

/// A value that carries a name in bits 9-31 of its second word.
class VxNamedValue : public VxValue {
public:
    /// Null with the empty name.
    static const VxNamedValue NULL_VALUE;

    VxNamedValue() = default;
    VxNamedValue(const VxValue& v, VxName name) : VxValue(v) { setBitsName(name.getValue()); }

    VxName getName() const { return VxName(getBitsName()); }
    /// Changes only the name bits.
    void setName(VxName name) { setBitsName(name.getValue()); }
    /// A copy of the value without the name.
    VxValue getValue() const;
    /// Replaces the value and keeps the name.
    void setValue(const VxValue& v);
    void setValue(VxValue&& v);
};

} // namespace VornCommon

#endif
