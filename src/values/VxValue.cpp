/*
 * Implements VxValue, a compact tagged value: `bits` packs a kind, a unit and a name enum, and the
 * `data` union holds an int, a float, a name enum, a pooled string block or a reference-counted
 * object pointer. Strings live in StringBlocks drawn from VxSmallAlloc with their own atomic
 * count. Arrays, compounds and objects are held through addRef/release, and copyOwned/releaseOwned
 * keep both kinds of count in step with copies, moves and assignment. Accessors read the union
 * according to kind and unit, converting units, parsing colour text or rebuilding profiled colours
 * from compounds as needed. Arrays and compounds grow in place by wrapping the current value as
 * their first item, while the name bits stay on the outer value.
 */
#include <vorncommon/values/VxValue.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <vorncommon/common/VxSmallAlloc.h>
#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxValueArray.h>

#include "VxKnownNames.h"

namespace VornCommon {

const VxValue VxValue::NULL_VALUE;
const VxNamedValue VxNamedValue::NULL_VALUE;

namespace {
// getRealValue returns this whenever no conversion between the two units exists.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kRadToDeg = 57.29577791868205;
const double kGradToDeg = 0.8999999761581421;
const double kDegToRad = 0.017453293005625408;
const double kGradToRad = 0.015707963705062868;
const double kRadToGrad = 63.661975465202275;

// snprintf returns the untruncated length, so a result longer than 63 characters is cut to the 63
// that fit, and an encoding error (a negative return) yields only the unit suffix.
template <class T> UnicodeString formatNumber(const char* fmt, T v, VxValueUnitType unit) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, fmt, v);
    UnicodeString out(buf, n < 0 ? 0 : (n < 63 ? n : 63), US_INV);
    out.append(VxValue::getUnitString(unit));
    return out;
}
} // namespace

// ---- construction and ownership ----

VxValue::VxValue(long v) noexcept {
    // Longs inside the int32 range stay exact integers. Wider ones become reals and lose precision
    // past float's 24-bit mantissa; for example, 4294967297 is stored as 4294967296.
    if (v >= -2147483647L - 1 && v <= 2147483647L) {
        bits = bitfield(VX_TYPE_INTEGER, VX_UNIT_NUMBER, 0);
        data.i = static_cast<int32_t>(v);
    } else {
        bits = bitfield(VX_TYPE_REAL, VX_UNIT_NUMBER, 0);
        data.f = static_cast<float>(v);
    }
}

// Booleans are stored as keyword names rather than integers, so isTrue and isFalse recognise them
// alongside yes and no.
VxValue::VxValue(bool b) : bits(bitfield(VX_TYPE_NAME, VX_UNIT_KEYWORD, 0)) {
    const VxKnownNames& k = VxKnownNames::get();
    data.n = b ? k.trueName : k.falseName;
}

VxValue::VxValue(const UnicodeString& text, VxValueUnitType unit)
    : VxValue(fromUnits(text.getBuffer(), text.length(), unit)) {}

// Empty or null text leaves `data.s` null. Later code treats a string with no block as empty and
// prints it as empty text.
VxValue VxValue::fromUnits(const char16_t* text, int32_t length, VxValueUnitType unit) {
    VxValue v;
    v.bits = bitfield(VX_TYPE_STRING, unit, 0);
    v.data.s = makeBlock(text, length);
    return v;
}

// The header and then exactly `length` code units, from the small-object pools: a short
// attribute value costs its size rounded to 8 bytes instead of a separate 64-byte UnicodeString.
struct VxValue::StringBlock {
    // The count is shared by every VxValue holding this block. It starts at 1 in makeBlock, and
    // the releaseOwned call that drops it to zero frees the block.
    std::atomic<int32_t> refs;
    int32_t length;
    // blockSize() counts this header as 8 bytes.
    const char16_t* chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
    char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
};

namespace {
// The allocate and deallocate calls must pass the same size, so both go through here. A 5-unit
// string takes 8 + 10 = 18 bytes.
inline size_t blockSize(int32_t length) {
    return 8 + sizeof(char16_t) * static_cast<size_t>(length);
}
} // namespace

// Returns nullptr rather than a zero-length block, so string values may have no block at all.
VxValue::StringBlock* VxValue::makeBlock(const char16_t* text, int32_t length) {
    if (length <= 0 || !text) return nullptr;
    void* mem = VxSmallAlloc::allocateObject(blockSize(length));
    // Placement-constructs the header in the pooled memory with one reference, owned by the
    // caller.
    StringBlock* b = new (mem) StringBlock{{1}, length};
    std::memcpy(b->chars(), text, sizeof(char16_t) * static_cast<size_t>(length));
    return b;
}

UnicodeString VxValue::blockText(const StringBlock* b) {
    if (!b) return UnicodeString();
    // Sized exactly: appending into a fresh string would reserve room to grow.
    UnicodeString s(b->length, 0, 0);
    s.append(b->chars(), b->length);
    return s;
}

// A colour without a profile is an integer holding the rgb with the colour unit. The compound form
// is used only when a profile type is set.
VxValue::VxValue(const VxColor& color) : bits(bitfield(VX_TYPE_INTEGER, VX_UNIT_COLOR, 0)) {
    data.i = static_cast<int32_t>(color.rgb);
    if (color.profileType == 0) return;
    // Profile data travels as a compound: the unnamed component is the rgb, the component
    // named after the profile type is [profile name, flags, count, slot 0..5].
    VxNamedValueMap* map = new VxNamedValueMap();
    // The map is stored raw in data.o, so its one reference is taken here by hand. The bits are
    // switched last, which means that while the map is being built *this is still the plain
    // integer colour stored as the unnamed item; switching earlier would put the map inside
    // itself.
    map->addRef();
    map->setNamedItem(VxName(), *this);
    VxValueArray* arr = new VxValueArray();
    // `list` holds a reference while items are added. The map's copy keeps the array alive after
    // `list` is destroyed.
    VxValue list(arr);
    arr->addItem(VxValue(color.profileName));
    // The three flags are packed into bits 1, 2 and 4; getColorValue unpacks them with the same
    // masks.
    arr->addItem(
        VxValue((color.flags[0] ? 1 : 0) | (color.flags[1] ? 2 : 0) | (color.flags[2] ? 4 : 0)));
    arr->addItem(VxValue(static_cast<int>(color.iccCount)));
    for (float f : color.slots) arr->addItem(VxValue(f, VX_UNIT_NUMBER));
    map->setNamedItem(VxName(color.profileType), list);
    data.o = map;
    bits = bitfield(VX_TYPE_COMPOUND, VX_UNIT_COLOR, 0);
}

// A null pointer gives bits 0 (the null kind). Otherwise the value takes its own reference, which
// releaseOwned drops later.
VxValue::VxValue(VxRCObject* obj) : bits(obj ? bitfield(VX_TYPE_OBJECT, 0, 0) : 0) {
    data.o = obj;
    if (obj) obj->addRef();
}

VxValue::VxValue(VxValueArray* array) : bits(array ? bitfield(VX_TYPE_ARRAY, 0, 0) : 0) {
    data.o = array;
    if (array) array->addRef();
}

VxValue::VxValue(VxNamedValueMap* map) : bits(map ? bitfield(VX_TYPE_COMPOUND, 0, 0) : 0) {
    data.o = map;
    if (map) map->addRef();
}

// Strings bump their block's atomic count; the other owning kinds addRef the object in data.o.
// Relaxed ordering is enough for an increment, because the copier already holds a reference.
void VxValue::copyOwned() {
    if (getValueType() == VX_TYPE_STRING) {
        if (data.s) data.s->refs.fetch_add(1, std::memory_order_relaxed);
    } else if (data.o) {
        data.o->addRef();
    }
}

void VxValue::releaseOwned() {
    if (getValueType() == VX_TYPE_STRING) {
        // Acquire-release ordering on the decrement makes every earlier write from other owners
        // visible to the thread that frees the block.
        if (data.s && data.s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The length is read before the header is destroyed, so that deallocation gets the
            // same size that makeBlock allocated.
            const int32_t length = data.s->length;
            data.s->~StringBlock();
            VxSmallAlloc::deallocateObject(data.s, blockSize(length));
        }
    } else if (data.o)
        data.o->release();
    // Clearing the pointer keeps a repeated release from touching the freed block or object.
    data.p = nullptr;
}

// Building the copy first takes the new references before *this releases its old contents.
VxValue& VxValue::operator=(const VxValue& other) {
    if (this == &other) return *this;
    VxValue copy(other);
    return *this = std::move(copy);
}

// Ownership moves without touching reference counts. The source is left as the null kind with no
// data, so its destructor releases nothing.
VxValue& VxValue::operator=(VxValue&& other) noexcept {
    if (this == &other) return *this;
    if (ownsData()) releaseOwned();
    data = other.data;
    bits = other.bits;
    other.bits = 0;
    other.data.p = nullptr;
    return *this;
}

// ---- predicates ----

bool VxValue::isEmpty() const {
    // Name enum 0 and a string with no block or zero length count as empty. Numbers count as
    // non-empty even when zero, and so do arrays and compounds.
    switch (getValueType()) {
    case VX_TYPE_NULL:
        return true;
    case VX_TYPE_NAME:
        return data.n == 0;
    case VX_TYPE_STRING:
        return !data.s || data.s->length == 0;
    default:
        return false;
    }
}

// Relies on the enum order of the units: everything from cm through q is absolute, plus dd, cc and
// twip.
bool VxValue::isAbsoluteUnit(VxValueUnitType u) {
    return (u >= VX_UNIT_CM && u <= VX_UNIT_Q) || u == VX_UNIT_DD || u == VX_UNIT_CC ||
           u == VX_UNIT_TWIP;
}

bool VxValue::isRelativeLength() const {
    if (!isNumeric()) return false;
    VxValueUnitType u = getUnitType();
    return (u >= VX_UNIT_EM && u <= VX_UNIT_PX) || (u >= VX_UNIT_REM && u <= VX_UNIT_REL39);
}

bool VxValue::isAngle() const {
    VxValueUnitType u = getUnitType();
    return isNumeric() && u >= VX_UNIT_DEG && u <= VX_UNIT_GRAD;
}

// Only the names true and yes are true. A string whose text is "true" is not, and any other name
// is neither true nor false.
bool VxValue::isTrue() const {
    if (!isName()) return false;
    const VxKnownNames& k = VxKnownNames::get();
    return data.n == k.trueName || data.n == k.yes;
}

bool VxValue::isFalse() const {
    if (!isName()) return false;
    const VxKnownNames& k = VxKnownNames::get();
    return data.n == k.falseName || data.n == k.no;
}

// Covers both colour forms: an integer rgb, and a compound carrying a profile.
bool VxValue::isColor() const {
    return getUnitType() == VX_UNIT_COLOR && (isInteger() || isCompound());
}

// An object kind counts even with a null pointer. Arrays and compounds count only when they have a
// container behind them.
bool VxValue::isRCObject() const {
    VxValueType t = getValueType();
    return t == VX_TYPE_OBJECT || ((t == VX_TYPE_ARRAY || t == VX_TYPE_COMPOUND) && data.o);
}

// ---- conversions ----

int VxValue::getIntegerValue() const {
    // Reals are rounded half up and clamped to the int32 range: 2.5 gives 3, -2.5 gives -2, 3e9
    // gives 2147483647 and NaN gives 0. Kinds that are not numeric give 0.
    if (isInteger()) return data.i;
    if (!isReal()) return 0;
    double v = std::floor(static_cast<double>(data.f) + 0.5);
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Only the unit pairs listed below convert; any other request gives NaN. For example, 50% asked
// for as NUMBER gives 0.5, 1.5 s asked for as MS gives 1500, and percent and dpi pass through in
// either direction without scaling. Two absolute lengths are converted by VxLength.
float VxValue::getRealValue(VxValueUnitType to) const {
    if (!isNumeric()) return kNaN;
    double v = number();
    VxValueUnitType from = getUnitType();
    if (to == from || to == VX_UNIT_NONE) return static_cast<float>(v);
    switch (to) {
    case VX_UNIT_NUMBER:
        if (from == VX_UNIT_PERCENT) return static_cast<float>(v / 100);
        if (from == VX_UNIT_DPI) return static_cast<float>(v);
        return kNaN;
    case VX_UNIT_PERCENT:
        return from == VX_UNIT_NUMBER ? static_cast<float>(v * 100) : kNaN;
    case VX_UNIT_DEG:
        if (from == VX_UNIT_RAD) return static_cast<float>(v * kRadToDeg);
        if (from == VX_UNIT_GRAD) return static_cast<float>(v * kGradToDeg);
        return kNaN;
    case VX_UNIT_RAD:
        if (from == VX_UNIT_DEG) return static_cast<float>(v * kDegToRad);
        if (from == VX_UNIT_GRAD) return static_cast<float>(v * kGradToRad);
        return kNaN;
    case VX_UNIT_GRAD:
        if (from == VX_UNIT_DEG) return static_cast<float>(v / 0.9);
        if (from == VX_UNIT_RAD) return static_cast<float>(v * kRadToGrad);
        return kNaN;
    case VX_UNIT_MS:
        return from == VX_UNIT_S ? static_cast<float>(v * 1000) : kNaN;
    case VX_UNIT_S:
        return from == VX_UNIT_MS ? static_cast<float>(v / 1000) : kNaN;
    case VX_UNIT_HZ:
        return from == VX_UNIT_KHZ ? static_cast<float>(v * 1000) : kNaN;
    case VX_UNIT_KHZ:
        return from == VX_UNIT_HZ ? static_cast<float>(v / 1000) : kNaN;
    case VX_UNIT_DPI:
        return from == VX_UNIT_PERCENT ? static_cast<float>(v) : kNaN;
    default:
        break;
    }
    if (isAbsoluteUnit(to) && isAbsoluteUnit(from))
        return VxLength(static_cast<float>(v), from).getRealValue(to);
    return kNaN;
}

// Moves the value to one canonical unit per family, so that comparison and addition can line mixed
// units up: absolute lengths go to pt, angles to deg, s to ms, kHz to Hz. The result is always
// real, so integer 2 s becomes real 2000 ms. The name bits are kept, and units outside these
// families are left unchanged.
void VxValue::normalizeUnit() {
    if (!isNumeric()) return;
    VxValueUnitType u = getUnitType();
    double v = number();
    double result;
    VxValueUnitType to;
    if (isAbsoluteUnit(u) && u != VX_UNIT_PT) {
        result = static_cast<float>(VxLength(static_cast<float>(v), u));
        to = VX_UNIT_PT;
    } else if (u == VX_UNIT_RAD) {
        result = v * kRadToDeg, to = VX_UNIT_DEG;
    } else if (u == VX_UNIT_GRAD) {
        result = v * kGradToDeg, to = VX_UNIT_DEG;
    } else if (u == VX_UNIT_S) {
        result = v * 1000, to = VX_UNIT_MS;
    } else if (u == VX_UNIT_KHZ) {
        result = v * 1000, to = VX_UNIT_HZ;
    } else if (u == VX_UNIT_DPI) {
        // Dpi is only relabelled as a plain number; the stored value and its kind stay as they
        // were.
        setUnitType(VX_UNIT_NUMBER);
        return;
    } else {
        return;
    }
    data.f = static_cast<float>(result);
    bits = bitfield(VX_TYPE_REAL, to, getBitsName());
}

// For a compound, the length, optimum and unnamed components are tried in that order, and the
// first non-null one is resolved recursively. A point value maps directly, other absolute lengths
// are converted by VxLength, and relative units, percentages and non-numeric values give auto.
VxLength VxValue::getLengthValue() const {
    if (isCompound()) {
        const VxKnownNames& k = VxKnownNames::get();
        VxNamedValueMap* map = getNamedValueMap();
        for (VxNameEnum n : {k.length, k.optimum, VxNameEnum(0)}) {
            VxNamedValue c = map->getNamedItem(VxName(n));
            if (!c.isNull()) {
                // A compound holding itself would recurse forever: stop at its own map.
                if (c.getNamedValueMap() == map) break;
                return c.getLengthValue();
            }
        }
        return VxLength::getAuto();
    }
    if (!isNumeric()) return VxLength::getAuto();
    VxValueUnitType u = getUnitType();
    if (u == VX_UNIT_PT) return VxLength(static_cast<float>(number()));
    if (isAbsoluteUnit(u)) return VxLength(static_cast<float>(number()), u);
    return VxLength::getAuto();
}

// Tries the colour forms in order: an integer rgb, then a profiled compound, then a colour name,
// then string text parsed by VxParser::parseColor. Anything else gives the invalid colour.
VxColor VxValue::getColorValue() const {
    if (getUnitType() == VX_UNIT_COLOR && isInteger())
        return VxColor(static_cast<unsigned int>(data.i));
    if (isColor()) {
        VxNamedValueMap* map = getNamedValueMap();
        // The rgb comes from the unnamed component. The first named component that is an array of
        // at least 9 items then supplies the profile: its name, flags, a count masked to 0..7 and
        // six slots.
        VxColor c(static_cast<unsigned int>(map->getNamedItem(VxName()).getIntegerValue()));
        for (int i = 0; i < map->getCount(); ++i) {
            VxNamedValue item = map->item(i);
            VxValueArray* arr = item.getValueArray();
            if (item.getName().isEmpty() || !arr || arr->getCount() < 9) continue;
            c.profileType = item.getName().getValue();
            c.profileName = arr->item(0).getStringValue();
            int fl = arr->item(1).getIntegerValue();
            c.flags[0] = fl & 1;
            c.flags[1] = (fl & 2) != 0;
            c.flags[2] = (fl & 4) != 0;
            c.iccCount = static_cast<uint8_t>(arr->item(2).getIntegerValue() & 7);
            for (int s = 0; s < 6; ++s) c.slots[s] = arr->item(3 + s).getRealValue();
            break;
        }
        return c;
    }
    if (isName()) return VxColor(VxName(data.n));
    if (isString() && data.s) {
        // The parser may return a colour value, which is decoded once more here, or a name such as
        // a colour keyword.
        VxValue parsed = VxParser::parseColor(blockText(data.s), true);
        if (parsed.isColor()) return parsed.getColorValue();
        if (parsed.isName()) return VxColor(parsed.getNameValue());
    }
    return VxColor::getInvalidColor();
}

// A value that is not a name is turned into one through its plain text, so 12pt becomes the name
// whose text is "12pt".
VxName VxValue::toVxName() const {
    if (isName()) return VxName(data.n);
    return VxName(toString());
}

// Numbers and other kinds give empty text here; toString formats them instead.
UnicodeString VxValue::getStringValue() const {
    if (isString()) return blockText(data.s);
    if (isName()) return VxNameTable::getSharedNameString(data.n);
    return UnicodeString();
}

UnicodeString VxValue::getStringAlias() const {
    // The returned string points into the block, so it must not be used after the last value
    // sharing that block has released it.
    if (!isString() || !data.s) return UnicodeString();
    // The read-only aliasing constructor shares the block's units; a copy of the alias that
    // gets modified makes its own buffer first.
    return UnicodeString(false, data.s->chars(), data.s->length);
}

VxRCObject* VxValue::getRCObject() const {
    return getValueType() == VX_TYPE_OBJECT ? data.o : nullptr;
}

VxValueArray* VxValue::getValueArray() const {
    return getValueType() == VX_TYPE_ARRAY ? static_cast<VxValueArray*>(data.o) : nullptr;
}

VxNamedValueMap* VxValue::getNamedValueMap() const {
    return getValueType() == VX_TYPE_COMPOUND ? static_cast<VxNamedValueMap*>(data.o) : nullptr;
}

// ---- text ----

const UnicodeString& VxValue::getUnitString(VxValueUnitType unit) {
    static const UnicodeString* const strings = [] {
        static const char* const texts[64] = {
            "",    "",   "%",   "em",  "ex",   "px", "cm",  "mm",   "in",  "pt", "pc",
            "jpt", "q",  "deg", "rad", "grad", "ms", "s",   "Hz",   "kHz", "",   "",
            "",    "",   "",    "",    "dd",   "cc", "dpi", "twip", "",    "",   "rem",
            "vw",  "vh", "vm",  "ch",  "wch",  "",   "",    "fr"};
        static UnicodeString table[64];
        for (int i = 0; i < 64; ++i)
            if (texts[i]) table[i] = UnicodeString(texts[i], -1, US_INV);
        return table;
    }();
    int i = static_cast<int>(unit);
    return strings[i >= 0 && i < 64 ? i : 0];
}

// With quoteMode 0 strings come out raw. A nonzero mode quotes literal strings through
// VxUtil::quoteString, which receives the mode, and quotes URIs through VxUtil::quoteUri.
UnicodeString VxValue::textForm(int quoteMode) const {
    switch (getValueType()) {
    case VX_TYPE_NULL:
        return UnicodeString();
    case VX_TYPE_INTEGER:
        if (getUnitType() == VX_UNIT_COLOR) return getColorValue().toString(false);
        // A CHAR-unit integer prints as the character with that code point. Values outside
        // 0..0x10FFFF print as empty text.
        if (getUnitType() == VX_UNIT_CHAR) {
            UnicodeString s;
            if (data.i >= 0 && data.i <= 0x10FFFF) s.append(static_cast<UChar32>(data.i));
            return s;
        }
        return formatNumber("%d", data.i, getUnitType());
    case VX_TYPE_REAL:
        // %g keeps six significant digits, so 1.5 in pt prints as "1.5pt" and 1234567 prints as
        // "1.23457e+06" followed by the unit.
        return formatNumber("%g", static_cast<double>(data.f), getUnitType());
    case VX_TYPE_NAME:
        return VxNameTable::getSharedNameString(data.n);
    case VX_TYPE_STRING: {
        UnicodeString s = blockText(data.s);
        if (quoteMode && getUnitType() == VX_UNIT_LITERAL) return VxUtil::quoteString(s, quoteMode);
        if (quoteMode && getUnitType() == VX_UNIT_URI) return VxUtil::quoteUri(s);
        return s;
    }
    // Objects show only "##" and their type name, not their contents.
    case VX_TYPE_OBJECT: {
        UnicodeString s(u"##");
        if (data.o) s.append(data.o->getTypeName());
        return s;
    }
    case VX_TYPE_ARRAY: {
        UnicodeString s;
        VxValueArray* arr = getValueArray();
        for (int i = 0; arr && i < arr->getCount(); ++i) {
            if (i) s.append(u' ');
            VxValue item = arr->item(i);
            // A list holding itself would recurse forever.
            if (item.getValueArray() == arr) continue;
            // Items are rendered with mode 7 whenever the caller passed 0, so list items are
            // quoted even under toString.
            s.append(item.textForm(quoteMode ? quoteMode : 7));
        }
        return s;
    }
    // Entries print as {name: value; ...}, with "." standing for the unnamed component. Null
    // entries and entries holding this same map are skipped.
    case VX_TYPE_COMPOUND: {
        if (isColor()) return getColorValue().toString(false);
        VxNamedValueMap* map = getNamedValueMap();
        UnicodeString s(u'{');
        bool first = true;
        for (int i = 0; map && i < map->getCount(); ++i) {
            VxNamedValue c = map->item(i);
            if (c.isNull() || c.getNamedValueMap() == map) continue;
            if (!first) s.append(u"; ", 2);
            first = false;
            if (c.getName().isEmpty())
                s.append(u'.');
            else
                s.append(c.getName().toString());
            s.append(u": ", 2);
            s.append(c.getValue().textForm(quoteMode));
        }
        s.append(u'}');
        return s;
    }
    }
    return UnicodeString();
}

UnicodeString VxValue::toString() const {
    return textForm(0);
}
// Modes 7 and 11 differ only in what they pass to VxUtil::quoteString for literal strings.
UnicodeString VxValue::toValueText() const {
    return textForm(7);
}
UnicodeString VxValue::toCssText() const {
    return textForm(11);
}

// ---- arrays and compounds ----

void VxValue::makeArray() {
    // A scalar becomes the single item of a new array, and null becomes an empty array. The name
    // bits stay on the outer value and are cleared from the item.
    if (getValueType() == VX_TYPE_ARRAY) return;
    VxNameEnum name = getBitsName();
    VxValueArray* arr = new VxValueArray();
    VxValue list(arr);
    if (!isNull()) {
        // The old contents are moved out before `list` is assigned; otherwise the assignment would
        // release them.
        VxValue old(std::move(*this));
        old.setBitsName(0);
        arr->addItem(old);
    }
    *this = std::move(list);
    setBitsName(name);
}

// The first value added to null is stored directly as a scalar, and only the second one creates an
// array. Adding 1 and then 2 to null gives 1, then [1 2].
void VxValue::addItem(const VxValue& v) {
    if (isNull()) {
        VxNameEnum name = getBitsName();
        *this = v;
        setBitsName(name);
        return;
    }
    makeArray();
    if (VxValueArray* arr = getValueArray())
        arr->addItem(v);
    else {
        // An array kind without a list behind it: give it one.
        VxNameEnum name = getBitsName();
        *this = VxValue(new VxValueArray());
        setBitsName(name);
        getValueArray()->addItem(v);
    }
}

// A scalar counts as one item and null as none, which matches getNthItem, where a scalar is its
// own item 0.
int VxValue::getArrayCount() const {
    if (isNull()) return 0;
    if (getValueType() == VX_TYPE_ARRAY) return data.o ? getValueArray()->getCount() : 0;
    return 1;
}

VxValue VxValue::getNthItem(int i) const {
    if (getValueType() == VX_TYPE_ARRAY) return data.o ? getValueArray()->item(i) : VxValue();
    return i == 0 ? *this : VxValue();
}

// A non-null value becomes the unnamed component of the new map, which is where getColorValue and
// getLengthValue look for it.
void VxValue::makeCompound() {
    if (isCompound()) return;
    VxNameEnum name = getBitsName();
    VxNamedValueMap* map = new VxNamedValueMap();
    VxValue compound(map);
    if (!isNull()) {
        VxValue old(std::move(*this));
        old.setBitsName(0);
        map->setNamedItem(VxName(), old);
    }
    *this = std::move(compound);
    setBitsName(name);
}

void VxValue::setNamedItem(VxName name, const VxValue& v) {
    if (!isCompound()) makeCompound();
    getNamedValueMap()->setNamedItem(name, v);
}

void VxValue::setNamedItem(const VxNamedValue& v) {
    setNamedItem(v.getName(), v.getValue());
}

// Missing names, and values that are not compounds, give null. getValue strips the entry's name
// bits.
VxValue VxValue::getNamedItem(VxName name) const {
    if (!isCompound()) return VxValue();
    return getNamedValueMap()->getNamedItem(name).getValue();
}

void VxValue::removeNamedItem(VxName name) {
    if (isCompound()) getNamedValueMap()->removeNamedItem(name);
}

// ---- VxNamedValue ----

VxValue VxNamedValue::getValue() const {
    // The copy drops the name bits, so the value stores and compares like an unnamed one.
    VxValue v(*this);
    v.setBitsName(0);
    return v;
}

// The stored name survives the assignment, because the assignment replaces bits and data together
// and the name is put back afterwards.
void VxNamedValue::setValue(const VxValue& v) {
    VxNameEnum name = getBitsName();
    VxValue::operator=(v);
    setBitsName(name);
}

void VxNamedValue::setValue(VxValue&& v) {
    VxNameEnum name = getBitsName();
    VxValue::operator=(std::move(v));
    setBitsName(name);
}

// ---- name conversions declared with the names ----

VxName::VxName(const VxValue& v)
    : value(v.isName() ? v.getNameValue().getValue()
                       : VxNameTable::getSharedNameEnum(v.toString())) {}

// The vocabularies look names up by text; a value's text goes through the shared table.
MathMLName::MathMLName(const VxValue& v) : MathMLName(VxName(v)) {}

SVGName::SVGName(const VxValue& v) : SVGName(VxName(v)) {}

} // namespace VornCommon
