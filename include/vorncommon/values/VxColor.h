// A colour: sRGB, optionally with device CMYK or gray, a separation (spot) colour with tint,
// the registration colour, or the components of a colour in a named ICC profile.
#ifndef VORNCOMMON_VALUES_VXCOLOR_H
#define VORNCOMMON_VALUES_VXCOLOR_H

#include <cstdint>

#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

class VxValue;
struct VxColorBuilder;

/// A colour value. rgb is 0x00RRGGBB; FFFFFFFF is transparent, FE000000 the current colour,
/// anything else from 01000000 up is invalid.
class VxColor {
public:
    static constexpr unsigned int TRANSPARENT_RGB = 0xFFFFFFFFu;
    static constexpr unsigned int CURRENT_COLOR_RGB = 0xFE000000u;
    static constexpr unsigned int INVALID_RGB = 0xFF000000u;

    /// Black.
    VxColor() = default;
    VxColor(unsigned int rgb) : rgb(rgb) {}
    /// Channels clamped to 0-255.
    VxColor(int r, int g, int b);
    /// Device gray (clamped to 0-1); rgb derived from it.
    explicit VxColor(float gray);
    /// Device gray with the rgb of `fallback`.
    VxColor(const VxColor& fallback, float gray);
    /// Device CMYK (each clamped to 0-1); rgb derived with cmyk2rgb.
    VxColor(float c, float m, float y, float k);
    /// Device CMYK with the rgb of `fallback`.
    VxColor(const VxColor& fallback, float c, float m, float y, float k);
    /// Separation colours: a named spot colour with a tint, optionally its CMYK equivalent
    /// and an rgb fallback. The name `All` (any case) is the registration colour.
    VxColor(const UnicodeString& name, float tint);
    VxColor(const UnicodeString& name, float tint, float c, float m, float y, float k);
    VxColor(const VxColor& fallback, const UnicodeString& name, float tint);
    VxColor(const VxColor& fallback, const UnicodeString& name, float tint, float c, float m,
            float y, float k);
    /// A colour keyword, `transparent`, `currentcolor` or a system colour; else invalid.
    explicit VxColor(VxName keyword);
    /// `value.getColorValue()`.
    explicit VxColor(const VxValue& value);

    static VxColor getTransparent() { return VxColor(TRANSPARENT_RGB); }
    static VxColor getCurrentColor() { return VxColor(CURRENT_COLOR_RGB); }
    static VxColor getInvalidColor() { return VxColor(INVALID_RGB); }

    unsigned int getRGB() const { return rgb; }
    operator unsigned int() const { return rgb; }
    int getR() const { return getR(rgb); }
    int getG() const { return getG(rgb); }
    int getB() const { return getB(rgb); }
    static int getR(unsigned int rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
    static int getG(unsigned int rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
    static int getB(unsigned int rgb) { return static_cast<int>(rgb & 0xFF); }
    unsigned int getBGR() const { return reverseRGB(rgb); }
    static VxColor fromBGR(unsigned int bgr) { return VxColor(reverseRGB(bgr)); }
    /// Swaps the red and blue bytes.
    static unsigned int reverseRGB(unsigned int v) {
        return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    }

    VxNameEnum getProfileType() const { return profileType; }
    bool isCMYK() const;
    bool isGrayscale() const;
    bool isSeparation() const;
    bool isICCColorProfile() const;
    VxName getICCColorProfileName() const { return VxName(profileName); }
    float getC() const { return slots[0]; }
    float getM() const { return slots[1]; }
    float getY() const { return slots[2]; }
    float getK() const { return slots[3]; }
    float getGrayscale() const { return slots[0]; }
    float getSeparationTint() const { return slots[0]; }
    float getSeparationC() const { return slots[1]; }
    float getSeparationM() const { return slots[2]; }
    float getSeparationY() const { return slots[3]; }
    float getSeparationK() const { return slots[4]; }
    /// Component i (0-5) of an ICC profile colour; 0 outside.
    float getICCValue(int i) const { return i >= 0 && i < 6 ? slots[i] : 0.0f; }
    /// Number of ICC components given.
    int getICCValueCount() const { return iccCount; }
    bool hasCMYKRGB() const { return isCMYK() && flags[0]; }
    bool hasGrayscaleRGB() const { return isGrayscale() && flags[0]; }
    bool hasSeparationRGB() const { return isSeparation() && flags[0]; }
    bool hasSeparationTint() const { return isSeparation() && flags[1]; }
    bool hasSeparationCMYK() const { return isSeparation() && flags[2]; }
    void adjustSeparationFlags(bool hasRGB, bool hasTint, bool hasCMYK) {
        flags[0] = hasRGB;
        flags[1] = hasTint;
        flags[2] = hasCMYK;
    }
    const UnicodeString& getSeparationColorName() const { return profileName; }
    unsigned int getSeparationRGB() const { return rgb; }

    bool isTransparent() const { return rgb == TRANSPARENT_RGB; }
    bool isCurrentColor() const { return rgb == CURRENT_COLOR_RGB; }
    /// The separation name, lower-cased, is `all`.
    bool isRegistrationName() const;
    bool isRegistration() const { return isSeparation() && isRegistrationName(); }
    bool isInvalid() const;

    bool operator==(const VxColor& o) const;
    bool operator!=(const VxColor& o) const { return !(*this == o); }

    /// Each channel to floor(2c/3).
    VxColor getDark() const;
    /// Each channel to 255 - floor((255-c)/2).
    VxColor getLight() const;

    static unsigned int cmyk2rgb(float c, float m, float y, float k);
    static VxColor rgb2cmyk(unsigned int rgb);
    static VxColor rgb2gray(unsigned int rgb);

    /// The keyword whose value is this rgb (cyan, magenta and -gray spellings for aliases),
    /// `transparent`, or the empty name.
    VxName getColorName() const;
    /// "#RRGGBB" (or a keyword when asked), rgb-icc() / icc-color() forms for profile data.
    UnicodeString toString(bool useKeyword = false) const;

private:
    friend class VxValue;
    friend struct VxColorBuilder;
    void clearSlots();

    unsigned int rgb = 0;
    VxNameEnum profileType = 0;
    UnicodeString profileName;
    float slots[6] = {0, 0, 0, 0, 0, 0};
    bool flags[3] = {false, false, false};
    uint8_t iccCount = 0;
};

} // namespace VornCommon

#endif
