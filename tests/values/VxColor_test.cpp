/*
 * Checks colour parsing, formatting and conversion. Text goes through VxParser::parseColor into a
 * VxValue. That value either holds a colour, read back with getColorValue, or holds an unknown
 * string that echoes the input, or a plain value such as a name or an integer. toString(false)
 * gives hex or rgb-icc() text, while toString(true) uses keyword names and an icc-color() suffix,
 * and each parsed plain form must read back as an equal colour. Further tests cover keyword and
 * system colour names, grey and CMYK conversion, separation and registration colours, and colours
 * wrapped in VxValue.
 */
#include <string>

#include <gtest/gtest.h>

#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxValue.h>

using namespace VornCommon;

namespace {

// toUTF8String appends to out and returns it, so ICU strings compare as plain UTF-8 text in the
// expectations.
std::string str(const UnicodeString& s) {
    std::string out;
    return s.toUTF8String(out);
}

UnicodeString u(const char* s) {
    return UnicodeString::fromUTF8(s);
}

} // namespace

TEST(VxColor, ParseNotations) {
    // extended is passed as the second argument of parseColor, and rgb is the expected packed
    // 0xRRGGBB value.
    struct Case {
        const char* text;
        bool extended;
        unsigned int rgb;
        const char* plain;   // toString(false)
        const char* keyword; // toString(true)
    } cases[] = {
        {"#fff", false, 0xFFFFFF, "#FFFFFF", "white"},
        {"#1a2B3c", false, 0x1A2B3C, "#1A2B3C", "#1A2B3C"},
        {"rgb(255,255,255)", false, 0xFFFFFF, "#FFFFFF", "white"},
        {"rgb( 255 255 255 )", false, 0xFFFFFF, "#FFFFFF", "white"},
        {"rgb(100%, 0%, 50%)", false, 0xFF0080, "#FF0080", "#FF0080"},
        {"rgb(300, -5, 0)", false, 0xFF0000, "#FF0000", "red"},
        {"rgb(0,255,255)", false, 0x00FFFF, "#00FFFF", "cyan"},
        {"rgb(2.5, 0, 0)", false, 0x030000, "#030000", "#030000"},
        {"cmyk(0, 0, 0, 1)", false, 0x000000, "rgb-icc(0,0,0,#CMYK,0,0,0,1)",
         "black icc-color(#CMYK,0,0,0,1)"},
        {"cmyk(0.5,2,-1,0)", false, 0x8000FF, "rgb-icc(128,0,255,#CMYK,0.5,1,0,0)",
         "#8000FF icc-color(#CMYK,0.5,1,0,0)"},
        {"red icc-color(#CMYK,0,1,1,0)", true, 0xFF0000, "rgb-icc(255,0,0,#CMYK,0,1,1,0)",
         "red icc-color(#CMYK,0,1,1,0)"},
        {"#808080 icc-color(#GRAYSCALE, 0.5)", true, 0x808080,
         "rgb-icc(128,128,128,#GRAYSCALE,0.5)", "gray icc-color(#GRAYSCALE,0.5)"},
        {"rgb(1,2,3) icc-color(myprofile, 0.1, 0.2)", true, 0x010203,
         "rgb-icc(1,2,3,myprofile,0.1,0.2)", "#010203 icc-color(myprofile,0.1,0.2)"},
        {"rgb-icc(255, 0, 0, #CMYK, 0, 1, 1, 0)", false, 0xFF0000, "rgb-icc(255,0,0,#CMYK,0,1,1,0)",
         "red icc-color(#CMYK,0,1,1,0)"},
        {"rgb-icc(#CMYK, 0, 1, 1, 0)", false, 0xFF0000, "rgb-icc(#CMYK,0,1,1,0)",
         "red icc-color(#CMYK,0,1,1,0)"},
        {"rgb-icc(#GRAYSCALE,0.25)", false, 0x404040, "rgb-icc(#GRAYSCALE,0.25)",
         "#404040 icc-color(#GRAYSCALE,0.25)"},
        {"rgb-icc(0,0,255,#SEPARATION,'PANTONE 300',0.5)", false, 0x0000FF,
         "rgb-icc(0,0,255,#SEPARATION,\"PANTONE 300\",0.5)",
         "blue icc-color(#SEPARATION,\"PANTONE 300\",0.5)"},
        {"rgb-icc(0,0,255,#SEPARATION,Spot,1,1,0,0,0)", false, 0x0000FF,
         "rgb-icc(0,0,255,#SEPARATION,\"Spot\",1,1,0,0,0)",
         "blue icc-color(#SEPARATION,\"Spot\",1,1,0,0,0)"},
        {"rgb-icc(#SEPARATION,Spot)", false, 0x000000, "rgb-icc(#SEPARATION,\"Spot\")",
         "black icc-color(#SEPARATION,\"Spot\")"},
        {"rgb-icc(0,0,0,#REGISTRATION,1)", false, 0x000000, "rgb-icc(0,0,0,#REGISTRATION,1)",
         "black icc-color(#REGISTRATION,1)"},
    };
    // Worked examples from the table: 50% of 255 is 127.5, which rounds to 0x80. rgb(300, -5, 0)
    // clamps to FF and 00. 2.5 rounds to 3. In cmyk(0.5,2,-1,0) the components clamp to 0.5, 1, 0,
    // 0, and C = 0.5 gives red 255*(1 - 0.5) = 127.5, which becomes 0x80.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VxValue v = VxParser::parseColor(u(c.text), c.extended);
        ASSERT_TRUE(v.isColor()) << str(v.toString());
        VxColor color = v.getColorValue();
        EXPECT_EQ(color.getRGB(), c.rgb);
        EXPECT_EQ(str(color.toString(false)), c.plain);
        EXPECT_EQ(str(color.toString(true)), c.keyword);
        // The plain form reads back as the same colour.
        VxValue again = VxParser::parseColor(color.toString(false), true);
        ASSERT_TRUE(again.isColor()) << str(again.toString());
        // operator== compares the whole colour, so the ICC or separation part of the round trip is
        // checked as well as the RGB.
        EXPECT_TRUE(again.getColorValue() == color) << str(again.getColorValue().toString());
    }
}

// Rows show that parseColor gives keywords back as names rather than colours. An icc-color()
// suffix is accepted only in extended mode, and only after a colour it can resolve. Malformed
// functions, the wrong number of components, trailing text, unknown functions such as hsl() and
// empty text all yield an unknown string.
TEST(VxColor, ParseGivesValuesOrUnknownStrings) {
    struct Case {
        const char* text;
        bool extended;
        VxValueType type;
        VxValueUnitType unit;
    } cases[] = {
        {"red", false, VX_TYPE_NAME, VX_UNIT_KEYWORD},
        {"red", true, VX_TYPE_NAME, VX_UNIT_KEYWORD},
        // Keywords alone are left to the caller, transparent and currentcolor included.
        {"transparent", true, VX_TYPE_NAME, VX_UNIT_KEYWORD},
        {"transparent icc-color(#GRAYSCALE,1)", true, VX_TYPE_COMPOUND, VX_UNIT_COLOR},
        {"12", false, VX_TYPE_INTEGER, VX_UNIT_NUMBER},
        {"'x'", false, VX_TYPE_STRING, VX_UNIT_LITERAL},
        {"red icc-color(#CMYK,0,1,1,0)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"cmyk(0%, 0, 0, 1)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"cmyk(0, 0, 0)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"cmyk(0, 0, 0, 1) x", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb(1,2)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb(1,2,3", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb(1,2,3) junk", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb(,,,)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb(a,b,c)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"#fff junk", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"nosuchcolor icc-color(#CMYK,0,0,0,1)", true, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb-icc(1,2,3,#CMYK,0,0,0)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb-icc(1,2,3,#GRAYSCALE)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb-icc(1,2,3,#CMYK,0,0,0,1) x", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"rgb-icc(1,2,3,p,1,2,3,4,5,6,7)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"icc-color(#CMYK,0,0,0,1)", true, VX_TYPE_STRING, VX_UNIT_NONE},
        {"hsl(0, 0%, 0%)", false, VX_TYPE_STRING, VX_UNIT_NONE},
        {"", false, VX_TYPE_STRING, VX_UNIT_NONE},
        // A colour followed by something other than icc-color() stands as it is.
        {"#fff junk", true, VX_TYPE_INTEGER, VX_UNIT_COLOR},
    };
    // "#fff junk" appears twice. Without extended mode it is an unknown string; with it, the
    // trailing text is dropped and the colour stands as an integer value with the colour unit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VxValue v = VxParser::parseColor(u(c.text), c.extended);
        EXPECT_EQ(v.getValueType(), c.type);
        EXPECT_EQ(v.getUnitType(), c.unit);
        if (v.isUnknownString()) {
            // An unknown string gives back the input exactly, including the empty text.
            EXPECT_EQ(str(v.toString()), c.text);
        }
    }
}

TEST(VxColor, KeywordsAndSystemColors) {
    // Keyword lookup accepts "grey" as well as "gray" and ignores case, as "currentColor" shows.
    // An unknown or empty name gives an invalid colour.
    EXPECT_EQ(VxColor(VxName(u"red")).getRGB(), 0xFF0000u);
    EXPECT_EQ(VxColor(VxName(u"lightgoldenrodyellow")).getRGB(), 0xFAFAD2u);
    EXPECT_EQ(VxColor(VxName(u"grey")).getRGB(), 0x808080u);
    EXPECT_TRUE(VxColor(VxName(u"transparent")).isTransparent());
    EXPECT_TRUE(VxColor(VxName(u"currentColor")).isCurrentColor());
    EXPECT_TRUE(VxColor(VxName(u"nosuch")).isInvalid());
    EXPECT_TRUE(VxColor(VxName()).isInvalid());
    EXPECT_EQ(VxColor(VxName(u"window")).getRGB(), 0xFFFFFFu);
    // threedface and buttonface resolve to equal colours.
    EXPECT_EQ(VxColor(VxName(u"threedface")), VxColor(VxName(u"buttonface")));
    EXPECT_EQ(VxColor(VxName(u"highlight")).getRGB(), 0x3399FFu);
    // Each listed system colour name resolves to a valid colour.
    for (const char16_t* sys : {u"scrollbar",
                                u"background",
                                u"activecaption",
                                u"inactivecaption",
                                u"menu",
                                u"windowframe",
                                u"menutext",
                                u"windowtext",
                                u"captiontext",
                                u"activeborder",
                                u"inactiveborder",
                                u"appworkspace",
                                u"highlighttext",
                                u"buttonshadow",
                                u"threedshadow",
                                u"graytext",
                                u"buttontext",
                                u"inactivecaptiontext",
                                u"buttonhighlight",
                                u"threedhighlight",
                                u"threeddarkshadow",
                                u"threedlightshadow",
                                u"infotext",
                                u"infobackground"})
        EXPECT_FALSE(VxColor(VxName(sys)).isInvalid()) << str(UnicodeString(sys));

    // getColorName reverses the keyword lookup. 0xD3D3D3 comes back as "lightgray", not
    // "lightgrey", and an RGB value with no keyword gives an empty name.
    EXPECT_EQ(str(VxColor(0x00FFFFu).getColorName().toString()), "cyan");
    EXPECT_EQ(str(VxColor(0xFF00FFu).getColorName().toString()), "magenta");
    EXPECT_EQ(str(VxColor(0xD3D3D3u).getColorName().toString()), "lightgray");
    EXPECT_EQ(str(VxColor::getTransparent().getColorName().toString()), "transparent");
    EXPECT_TRUE(VxColor(0x123456u).getColorName().isEmpty());
}

TEST(VxColor, ConstructionAndConversion) {
    // 0.5 * 255 = 127.5 rounds to 0x80 on each channel. A grey level of 2.0 clamps to 1.0, and
    // white converts to grey 1.0.
    VxColor gray(0.5f);
    EXPECT_EQ(gray.getRGB(), 0x808080u);
    EXPECT_FLOAT_EQ(gray.getGrayscale(), 0.5f);
    EXPECT_TRUE(gray.isGrayscale());
    EXPECT_TRUE(gray.hasGrayscaleRGB());
    EXPECT_FLOAT_EQ(VxColor(2.0f).getGrayscale(), 1.0f);
    EXPECT_FLOAT_EQ(VxColor::rgb2gray(0xFFFFFF).getGrayscale(), 1.0f);

    // Pure red converts to C 0, M 1, Y 1, K 0, and black converts to K 1. cmyk2rgb turns (0, 1, 1,
    // 0) back into 0xFF0000.
    VxColor cmyk = VxColor::rgb2cmyk(0xFF0000);
    EXPECT_TRUE(cmyk.isCMYK());
    EXPECT_FLOAT_EQ(cmyk.getC(), 0);
    EXPECT_FLOAT_EQ(cmyk.getM(), 1);
    EXPECT_FLOAT_EQ(cmyk.getY(), 1);
    EXPECT_FLOAT_EQ(cmyk.getK(), 0);
    EXPECT_FLOAT_EQ(VxColor::rgb2cmyk(0).getK(), 1);
    EXPECT_EQ(VxColor::cmyk2rgb(0, 1, 1, 0), 0xFF0000u);
    // Given a base colour, this constructor keeps its RGB (0x123456) instead of deriving red from
    // the CMYK values (0, 1, 1, 0).
    EXPECT_EQ(VxColor(VxColor(0x123456u), 0.0f, 1.0f, 1.0f, 0.0f).getRGB(), 0x123456u);

    // Each integer channel clamps to 0..255: 300 becomes FF, -1 becomes 00, and 128 stays 80.
    EXPECT_EQ(VxColor(300, -1, 128).getRGB(), 0xFF0080u);
    // getDark of white gives AA on each channel, and getLight of black gives 80.
    EXPECT_EQ(VxColor(0xFFFFFFu).getDark().getRGB(), 0xAAAAAAu);
    EXPECT_EQ(VxColor(0u).getLight().getRGB(), 0x808080u);
    // getBGR swaps the first and third bytes, and fromBGR undoes the swap.
    EXPECT_EQ(VxColor(0x112233u).getBGR(), 0x332211u);
    EXPECT_EQ(VxColor::fromBGR(0x332211u).getRGB(), 0x112233u);

    EXPECT_EQ(str(VxColor(0x1A2B3Cu).toString(false)), "#1A2B3C");
    EXPECT_EQ(str(VxColor::getTransparent().toString(false)), "transparent");
    // Transparent prints as its keyword even in plain form, and the invalid colour prints as
    // nothing.
    EXPECT_EQ(str(VxColor::getInvalidColor().toString(false)), "");
    // This value past 0xFFFFFF is reported invalid, while the current-colour marker is not.
    EXPECT_TRUE(VxColor(0x02000000u).isInvalid());
    EXPECT_FALSE(VxColor::getCurrentColor().isInvalid());

    // A separation named "All" marks registration in any letter case; any other name does not.
    VxColor reg(u"All", 1.0f);
    EXPECT_TRUE(reg.isRegistration());
    EXPECT_TRUE(VxColor(u"aLL", 0.5f).isRegistration());
    EXPECT_FALSE(VxColor(u"Spot", 0.5f).isRegistration());
    // This separation has base blue, tint 0.5 and CMYK 1, 0, 0, 0, and all three flags start set.
    // Calling adjustSeparationFlags with its third argument false clears only the CMYK flag.
    VxColor spot(VxColor(0x0000FFu), u"Spot", 0.5f, 1, 0, 0, 0);
    EXPECT_TRUE(spot.hasSeparationRGB() && spot.hasSeparationTint() && spot.hasSeparationCMYK());
    spot.adjustSeparationFlags(false, true, false);
    EXPECT_FALSE(spot.hasSeparationCMYK());
    EXPECT_EQ(str(spot.getSeparationColorName()), "Spot");
}

TEST(VxColor, ValueRoundTrip) {
    // A separation colour becomes a compound VxValue whose text matches toString(false). A plain
    // RGB colour is stored as an integer, as the next lines show.
    VxColor spot(VxColor(0x0000FFu), u"Spot", 0.5f, 1, 0, 0, 0);
    VxValue v(spot);
    EXPECT_TRUE(v.isColor());
    EXPECT_TRUE(v.isCompound());
    EXPECT_TRUE(v.getColorValue() == spot);
    EXPECT_TRUE(VxColor(v) == spot);
    EXPECT_EQ(v.toString(), spot.toString(false));
    VxValue plain(VxColor(0x010203u));
    EXPECT_TRUE(plain.isInteger());
    EXPECT_EQ(plain.getColorValue().getRGB(), 0x010203u);
    // getColorValue also resolves a keyword name and parses colour text; an integer that was not
    // built from a colour gives an invalid colour.
    EXPECT_EQ(VxValue(VxName(u"red")).getColorValue().getRGB(), 0xFF0000u);
    EXPECT_EQ(VxValue(u"rgb(1,2,3)").getColorValue().getRGB(), 0x010203u);
    EXPECT_TRUE(VxValue(5).getColorValue().isInvalid());
}

TEST(VxColor, IccProfileNames) {
    // An unknown profile name starting with '#' makes the colour invalid but keeps the name and
    // its values; a name without '#', such as sRGB, does not.
    VxValue v = VxParser::parseColor(u("rgb-icc(1,2,3,#Unknown,0.5)"));
    ASSERT_TRUE(v.isColor());
    VxColor c = v.getColorValue();
    EXPECT_TRUE(c.isICCColorProfile());
    EXPECT_TRUE(c.isInvalid());
    EXPECT_EQ(c.getICCColorProfileName(), VxName(u"#Unknown"));
    EXPECT_FLOAT_EQ(c.getICCValue(0), 0.5f);
    EXPECT_FALSE(VxParser::parseColor(u("rgb-icc(1,2,3,sRGB,0.5)")).getColorValue().isInvalid());
}
