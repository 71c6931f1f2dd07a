/*
 * Packs a colour as 0xRRGGBB in rgb and can also carry colour-space data in profileType,
 * profileName, up to six float slots, three flags and iccCount. Values above 0xFFFFFF are not RGB
 * colours, and among them only transparent and currentColor count as valid. The gray, CMYK and
 * separation constructors clamp their components into the slots and derive an rgb approximation
 * from them; each "fallback" variant then overwrites rgb with the fallback's rgb. The keyword
 * constructor tries the keyword table, then transparent, currentcolor and the platform system
 * colours. toString turns the stored data back into "#RRGGBB", a keyword, or an icc-color(...) or
 * rgb-icc(...) form chosen by the profile and flags.
 */
#include <vorncommon/values/VxColor.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <unicode/locid.h>

#include <vorncommon/values/VxValue.h>

#include "../platform/VxSystemColors.h"
#include "VxColorNames.h"
#include "VxKnownNames.h"

namespace VornCommon {

namespace {

// NaN maps to 0, so a NaN component does not pass through the comparisons unchanged.
float clamp01(float v) {
    if (std::isnan(v)) return 0;
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Keeps each channel within 0..255 before it is shifted into place, so an out-of-range value
// cannot spill into a neighbouring channel.
int clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Rounds gray*255 to nearest and repeats it in all three channels: 0.5 gives 127.5 + 0.5 = 128, so
// 0x808080. Expects gray already in 0..1.
unsigned int grayRGB(float gray) {
    unsigned int g = static_cast<unsigned int>(static_cast<int>(gray * 255 + 0.5f));
    return (g << 16) | (g << 8) | g;
}

// Maps a CSS system colour keyword to the index passed to getSystemColorBGR; several keywords
// share an index, such as buttonface and threedface.
struct SystemColor {
    const char* name;
    int index;
};

const SystemColor kSystemColors[] = {
    {"activeborder", 10},   {"activecaption", 2},    {"appworkspace", 12},
    {"background", 1},      {"buttonface", 15},      {"buttonhighlight", 20},
    {"buttonshadow", 16},   {"buttontext", 18},      {"captiontext", 9},
    {"graytext", 17},       {"highlight", 13},       {"highlighttext", 14},
    {"inactiveborder", 11}, {"inactivecaption", 3},  {"inactivecaptiontext", 19},
    {"infobackground", 24}, {"infotext", 23},        {"menu", 4},
    {"menutext", 7},        {"scrollbar", 0},        {"threeddarkshadow", 21},
    {"threedface", 15},     {"threedhighlight", 20}, {"threedlightshadow", 22},
    {"threedshadow", 16},   {"window", 5},           {"windowframe", 6},
    {"windowtext", 8},
};

// True only when s holds exactly the characters of the NUL-terminated ASCII text a. The loop stops
// at a's terminator before reading past it, and the final test rejects an a that is longer than s.
bool equalsAscii(const UnicodeString& s, const char* a) {
    int32_t n = s.length();
    for (int32_t i = 0; i < n; ++i)
        if (!a[i] || s.charAt(i) != static_cast<unsigned char>(a[i])) return false;
    return a[n] == 0;
}

UnicodeString fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats printf-style into a 128-byte buffer. Output longer than 127 characters is cut off, and
// an encoding error yields an empty string. The bytes are converted as invariant characters, which
// covers the hex digits, numbers and fixed words passed in.
UnicodeString fmt(const char* format, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof buf) - 1) n = sizeof buf - 1;
    return UnicodeString(buf, n, US_INV);
}

} // namespace

// Each channel is clamped before packing, so (300, -5, 16) gives 0xFF0010.
VxColor::VxColor(int r, int g, int b)
    : rgb((static_cast<unsigned int>(clamp255(r)) << 16) |
          (static_cast<unsigned int>(clamp255(g)) << 8) | static_cast<unsigned int>(clamp255(b))) {}

// Stores the gray in slots[0] and derives rgb with grayRGB. flags[0] is set, so toString writes
// r,g,b in the rgb-icc form.
VxColor::VxColor(float gray) : VxColor(grayRGB(clamp01(gray))) {
    profileType = VxKnownNames::get().grayProfile;
    slots[0] = clamp01(gray);
    flags[0] = true;
}

// Keeps the gray slot but shows the fallback's rgb.
VxColor::VxColor(const VxColor& fallback, float gray) : VxColor(gray) {
    rgb = fallback.rgb;
}

// Slots 0..3 hold the clamped C, M, Y and K, and rgb is derived from them. flags[0] makes toString
// write r,g,b in the rgb-icc form.
VxColor::VxColor(float c, float m, float y, float k) {
    profileType = VxKnownNames::get().cmykProfile;
    slots[0] = clamp01(c);
    slots[1] = clamp01(m);
    slots[2] = clamp01(y);
    slots[3] = clamp01(k);
    rgb = cmyk2rgb(slots[0], slots[1], slots[2], slots[3]);
    flags[0] = true;
}

VxColor::VxColor(const VxColor& fallback, float c, float m, float y, float k)
    : VxColor(c, m, y, k) {
    rgb = fallback.rgb;
}

// A spot colour: profileName holds the colorant name, slots[0] holds the tint, and flags[1] tells
// toString to write the tint. A tint of 0.25 gives grayRGB(0.75), which is 0xBFBFBF.
VxColor::VxColor(const UnicodeString& name, float tint) {
    profileType = VxKnownNames::get().separationProfile;
    profileName = name;
    slots[0] = clamp01(tint);
    // Without a CMYK equivalent the spot colour shows as a gray of its tint.
    rgb = grayRGB(1 - slots[0]);
    flags[1] = true;
}

// Adds the colorant's CMYK equivalent in slots 1..4, marked by flags[2], and derives rgb from it
// scaled by the tint. With tint 0.5 and C=1, cmyk2rgb sees C=0.5 and the red channel becomes 128.
VxColor::VxColor(const UnicodeString& name, float tint, float c, float m, float y, float k)
    : VxColor(name, tint) {
    slots[1] = clamp01(c);
    slots[2] = clamp01(m);
    slots[3] = clamp01(y);
    slots[4] = clamp01(k);
    float t = slots[0];
    rgb = cmyk2rgb(slots[1] * t, slots[2] * t, slots[3] * t, slots[4] * t);
    flags[2] = true;
}

// flags[0] makes toString write the fallback's r,g,b before the separation data.
VxColor::VxColor(const VxColor& fallback, const UnicodeString& name, float tint)
    : VxColor(name, tint) {
    rgb = fallback.rgb;
    flags[0] = true;
}

VxColor::VxColor(const VxColor& fallback, const UnicodeString& name, float tint, float c, float m,
                 float y, float k)
    : VxColor(name, tint, c, m, y, k) {
    rgb = fallback.rgb;
    flags[0] = true;
}

// Starts as invalid. Each branch below that recognises the keyword sets rgb and returns, so an
// empty or unknown keyword stays invalid.
VxColor::VxColor(VxName keyword) : rgb(INVALID_RGB) {
    const UnicodeString& text = keyword.toString();
    if (text.isEmpty()) return;
    // Matches the exact spelling only.
    if (lookupColorKeyword(text, rgb)) return;
    // lookupColorKeyword takes rgb by reference, so rgb is reset here and only the branches below
    // can set it.
    rgb = INVALID_RGB;
    if (keyword.getValue() == VxKnownNames::get().transparent) {
        rgb = TRANSPARENT_RGB;
        return;
    }
    // currentcolor is matched in any letter case. Lowering uses the root locale, so the result
    // does not depend on the default locale.
    UnicodeString lower(text);
    lower.toLower(icu::Locale::getRoot());
    if (equalsAscii(lower, "currentcolor")) {
        rgb = CURRENT_COLOR_RGB;
        return;
    }
    // System colour names are compared against the keyword text as written. The platform's BGR
    // value is reordered to RGB.
    for (const SystemColor& s : kSystemColors) {
        if (equalsAscii(text, s.name)) {
            rgb = reverseRGB(getSystemColorBGR(s.index));
            return;
        }
    }
}

VxColor::VxColor(const VxValue& value) : VxColor(value.getColorValue()) {}

// Leaves profileType and profileName as they are; only the component data is reset.
void VxColor::clearSlots() {
    std::fill(std::begin(slots), std::end(slots), 0.0f);
    flags[0] = flags[1] = flags[2] = false;
    iccCount = 0;
}

// A profileType of 0 means no profile and never matches.
bool VxColor::isCMYK() const {
    return profileType != 0 && profileType == VxKnownNames::get().cmykProfile;
}
bool VxColor::isGrayscale() const {
    return profileType != 0 && profileType == VxKnownNames::get().grayProfile;
}
bool VxColor::isSeparation() const {
    return profileType != 0 && profileType == VxKnownNames::get().separationProfile;
}
bool VxColor::isICCColorProfile() const {
    return profileType != 0 && profileType == VxKnownNames::get().iccColor;
}

// The registration colorant is named "all" in any letter case.
bool VxColor::isRegistrationName() const {
    UnicodeString lower(profileName);
    lower.toLower(icu::Locale::getRoot());
    return equalsAscii(lower, "all");
}

// Among marker values, only transparent and currentColor are valid. An ICC profile name starting
// with '#' is invalid unless it is one of the five reserved names, compared case-sensitively.
bool VxColor::isInvalid() const {
    if (rgb >= 0x01000000u) return !isTransparent() && !isCurrentColor();
    if (!isICCColorProfile()) return false;
    for (const char* reserved :
         {"#CMYK", "#GRAYSCALE", "#REGISTRATION", "#SEPARATION", "#SPOTCOLOR"})
        if (equalsAscii(profileName, reserved)) return false;
    return profileName.startsWith(u"#");
}

// Requires equal rgb and profile, then compares only the slots the profile uses. CMYK compares
// four slots and gray one. Separation compares five slots plus the name and all three flags. Any
// other profile compares the name, iccCount and all six slots.
bool VxColor::operator==(const VxColor& o) const {
    if (rgb != o.rgb || profileType != o.profileType) return false;
    if (profileType == 0) return true;
    if (isCMYK()) return flags[0] == o.flags[0] && std::equal(slots, slots + 4, o.slots);
    if (isGrayscale()) return flags[0] == o.flags[0] && slots[0] == o.slots[0];
    if (isSeparation())
        return profileName == o.profileName && std::equal(flags, flags + 3, o.flags) &&
               std::equal(slots, slots + 5, o.slots);
    return profileName == o.profileName && iccCount == o.iccCount &&
           std::equal(slots, slots + 6, o.slots);
}

// Takes two thirds of each channel with integer arithmetic, so 255 becomes 170.
VxColor VxColor::getDark() const {
    return VxColor(getR() * 2 / 3, getG() * 2 / 3, getB() * 2 / 3);
}

// Moves each channel halfway to 255 with integer division: 0 becomes 255 - 127 = 128, and 100
// becomes 178.
VxColor VxColor::getLight() const {
    return VxColor(255 - (255 - getR()) / 2, 255 - (255 - getG()) / 2, 255 - (255 - getB()) / 2);
}

// Each channel is 1 - min(1, x(1-k) + k), scaled to 0..255 and rounded. c=0.5 with k=0 gives 128,
// and k=1 gives 0 whatever x is. NaN or negative results become 0.
unsigned int VxColor::cmyk2rgb(float c, float m, float y, float k) {
    auto channel = [k](float x) {
        float v = 1 - std::min(1.0f, x * (1 - k) + k);
        float r = v * 255 + 0.5f;
        if (std::isnan(r) || r < 0) return 0u;
        return r >= 255 ? 255u : static_cast<unsigned int>(r);
    };
    return (channel(c) << 16) | (channel(m) << 8) | channel(y);
}

// K is the smallest of the inverted channels and is removed from the others, so 0xFF0000 gives (0,
// 1, 1, 0). Pure black returns (0, 0, 0, 1) directly, because 1 - k would be zero.
VxColor VxColor::rgb2cmyk(unsigned int v) {
    float c = 1 - getR(v) / 255.0f, m = 1 - getG(v) / 255.0f, y = 1 - getB(v) / 255.0f;
    float k = std::min(c, std::min(m, y));
    if (k >= 1) return VxColor(0.0f, 0.0f, 0.0f, 1.0f);
    return VxColor((c - k) / (1 - k), (m - k) / (1 - k), (y - k) / (1 - k), k);
}

// Weighted luminance 0.30 R + 0.59 G + 0.11 B on channels scaled to 0..1; white sums to 1.
VxColor VxColor::rgb2gray(unsigned int v) {
    return VxColor(0.30f * getR(v) / 255 + 0.59f * getG(v) / 255 + 0.11f * getB(v) / 255);
}

// Marker values have no keyword except transparent. For real colours, colorKeywordForRGB gives the
// preferred keyword or none.
VxName VxColor::getColorName() const {
    if (isTransparent()) return VxName(VxKnownNames::get().transparent);
    if (rgb > 0xFFFFFFu) return VxName();
    const char* name = colorKeywordForRGB(rgb);
    return name ? VxName(UnicodeString(name, -1, US_INV)) : VxName();
}

// A marker value with no profile prints as empty text. With useKeyword, the profile data follows
// the "#RRGGBB" or keyword base as " icc-color(...)". Otherwise the result is an rgb-icc(...)
// form, whose leading r,g,b appear only when flags[0] is set, except for ICC profiles, which
// always write them. %g writes at most six significant digits.
UnicodeString VxColor::toString(bool useKeyword) const {
    if (isTransparent()) return UnicodeString(u"transparent");
    if (isCurrentColor()) return UnicodeString(u"currentColor");
    if (rgb > 0xFFFFFFu && profileType == 0) return UnicodeString();
    UnicodeString base = fmt("#%06X", rgb & 0xFFFFFFu);
    if (useKeyword) {
        VxName name = getColorName();
        if (!name.isEmpty()) base = name.toString();
    }
    unsigned r = static_cast<unsigned>(getR()), g = static_cast<unsigned>(getG()),
             b = static_cast<unsigned>(getB());
    // For example, CMYK (0,1,1,0) with flags[0] set and rgb 0xFF0000 prints as
    // "rgb-icc(255,0,0,#CMYK,0,1,1,0)".
    if (isCMYK()) {
        double c = slots[0], m = slots[1], y = slots[2], k = slots[3];
        if (useKeyword) return base + fmt(" icc-color(#CMYK,%g,%g,%g,%g)", c, m, y, k);
        if (flags[0]) return fmt("rgb-icc(%u,%u,%u,#CMYK,%g,%g,%g,%g)", r, g, b, c, m, y, k);
        return fmt("rgb-icc(#CMYK,%g,%g,%g,%g)", c, m, y, k);
    }
    if (isGrayscale()) {
        double gray = slots[0];
        if (useKeyword) return base + fmt(" icc-color(#GRAYSCALE,%g)", gray);
        if (flags[0]) return fmt("rgb-icc(%u,%u,%u,#GRAYSCALE,%g)", r, g, b, gray);
        return fmt("rgb-icc(#GRAYSCALE,%g)", gray);
    }
    if (isSeparation()) {
        UnicodeString s;
        if (useKeyword)
            s = base + UnicodeString(u" icc-color(");
        else {
            s = UnicodeString(u"rgb-icc(");
            if (flags[0]) s += fmt("%u,%u,%u,", r, g, b);
        }
        if (isRegistration()) {
            s += UnicodeString(u"#REGISTRATION");
        } else {
            s += UnicodeString(u"#SEPARATION,\"");
            s += profileName;
            s += UnicodeString(u"\"");
        }
        // The tint and the CMYK equivalent are written only when their constructors set flags[1]
        // and flags[2].
        if (flags[1]) s += fmt(",%g", static_cast<double>(slots[0]));
        if (flags[2])
            s += fmt(",%g,%g,%g,%g", static_cast<double>(slots[1]), static_cast<double>(slots[2]),
                     static_cast<double>(slots[3]), static_cast<double>(slots[4]));
        s += UnicodeString(u")");
        return s;
    }
    if (isICCColorProfile()) {
        UnicodeString s =
            useKeyword ? base + UnicodeString(u" icc-color(") : fmt("rgb-icc(%u,%u,%u,", r, g, b);
        s += profileName;
        // Only six slots exist, so iccCount is capped there.
        for (int i = 0; i < iccCount && i < 6; ++i) s += fmt(",%g", static_cast<double>(slots[i]));
        s += UnicodeString(u")");
        return s;
    }
    return base;
}

} // namespace VornCommon
