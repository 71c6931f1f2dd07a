// vxtool value / color: what the property parsers make of a text.
#include "VxToolCommand.h"

#include <cstdio>
#include <string>

#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxValue.h>

namespace {

using namespace VornCommon;

std::string utf8(const UnicodeString& s) {
    std::string out;
    return s.toUTF8String(out);
}

const char* kindName(VxValueType t) {
    static const char* const names[] = {"null",   "integer", "real",  "name",
                                        "string", "object",  "array", "compound"};
    return names[static_cast<int>(t) & 7];
}

std::string unitName(VxValueUnitType u) {
    std::string s = utf8(VxValue::getUnitString(u));
    if (!s.empty()) return s;
    switch (u) {
    case VX_UNIT_NONE:
        return "none";
    case VX_UNIT_NUMBER:
        return "number";
    case VX_UNIT_CHAR:
        return "character";
    case VX_UNIT_LITERAL:
        return "literal";
    case VX_UNIT_URI:
        return "uri";
    case VX_UNIT_KEYWORD:
        return "keyword";
    case VX_UNIT_COLOR:
        return "color";
    case VX_UNIT_AREA:
        return "area";
    case VX_UNIT_VOLUME:
        return "volume";
    default:
        return "relative";
    }
}

int cmdValue(const std::vector<std::string>& args) {
    VxTokenizer::TokenizerType type = VxTokenizer::TOKENIZER_PROPERTY;
    std::vector<std::string> rest;
    for (const std::string& a : args) {
        if (a == "--css")
            type = VxTokenizer::TOKENIZER_CSS;
        else if (a == "--exp")
            type = VxTokenizer::TOKENIZER_CSS_EXP;
        else if (a == "--mime")
            type = VxTokenizer::TOKENIZER_MIME;
        else
            rest.push_back(a);
    }
    if (rest.size() != 1) return vxtool::usageError("value takes one text");
    VxValue v = VxParser::parse(UnicodeString::fromUTF8(rest[0]), type);
    std::printf("kind: %s (%d)\n", kindName(v.getValueType()), v.getValueType());
    std::printf("unit: %s (%d)\n", unitName(v.getUnitType()).c_str(), v.getUnitType());
    std::printf("text: %s\n", utf8(v.toValueText()).c_str());
    return 0;
}

int cmdColor(const std::vector<std::string>& args) {
    bool extended = false;
    std::vector<std::string> rest;
    for (const std::string& a : args) {
        if (a == "--extended")
            extended = true;
        else
            rest.push_back(a);
    }
    if (rest.size() != 1) return vxtool::usageError("color takes one text");
    VxValue v = VxParser::parseColor(UnicodeString::fromUTF8(rest[0]), extended);
    VxColor c = v.getColorValue();
    if (!v.isColor() && !v.isName()) {
        std::printf("not a color: %s\n", utf8(v.toString()).c_str());
        return 1;
    }
    if (c.isInvalid() && !c.isICCColorProfile()) {
        std::printf("invalid color: %s\n", utf8(v.toString()).c_str());
        return 1;
    }
    if (c.isTransparent())
        std::printf("rgb: transparent\n");
    else if (c.isCurrentColor())
        std::printf("rgb: currentColor\n");
    else
        std::printf("rgb: #%06X (%d, %d, %d)\n", c.getRGB(), c.getR(), c.getG(), c.getB());
    if (c.isCMYK())
        std::printf("profile: #CMYK %g %g %g %g%s\n", c.getC(), c.getM(), c.getY(), c.getK(),
                    c.hasCMYKRGB() ? "" : " (rgb derived)");
    else if (c.isGrayscale())
        std::printf("profile: #GRAYSCALE %g%s\n", c.getGrayscale(),
                    c.hasGrayscaleRGB() ? "" : " (rgb derived)");
    else if (c.isSeparation()) {
        std::printf("profile: %s \"%s\"", c.isRegistration() ? "#REGISTRATION" : "#SEPARATION",
                    utf8(c.getSeparationColorName()).c_str());
        if (c.hasSeparationTint()) std::printf(" tint %g", c.getSeparationTint());
        if (c.hasSeparationCMYK())
            std::printf(" cmyk %g %g %g %g", c.getSeparationC(), c.getSeparationM(),
                        c.getSeparationY(), c.getSeparationK());
        std::printf("\n");
    } else if (c.isICCColorProfile()) {
        std::printf("profile: icc-color %s", utf8(c.getICCColorProfileName().toString()).c_str());
        for (int i = 0; i < c.getICCValueCount(); ++i) std::printf(" %g", c.getICCValue(i));
        std::printf("%s\n", c.isInvalid() ? " (unknown reserved profile)" : "");
    } else {
        std::printf("profile: none\n");
    }
    std::printf("string: %s\n", utf8(c.toString(false)).c_str());
    std::printf("keyword string: %s\n", utf8(c.toString(true)).c_str());
    return 0;
}

const vxtool::CommandRegistration regValue("value", "value <text> [--css|--exp|--mime]", &cmdValue);
const vxtool::CommandRegistration regColor("color", "color <text> [--extended]", &cmdColor);

} // namespace
