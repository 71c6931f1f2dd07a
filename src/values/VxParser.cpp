// Whole-text property values and colour texts.
#include <vorncommon/values/VxParser.h>

#include <vorncommon/values/VxColor.h>

#include "VxKnownNames.h"

namespace VornCommon {

// Sets the parts of a colour that only parsing decides.
struct VxColorBuilder {
    // Writes the first flag, which iccPart sets to whether an rgb fallback was read before the icc
    // part.
    static void setHasRGB(VxColor& c, bool has) { c.flags[0] = has; }
    // Overwrites the packed rgb; separation colours use this to carry the fallback after their
    // constructor has run.
    static void setRGB(VxColor& c, unsigned int rgb) { c.rgb = rgb; }
    // Builds a colour for a profile that has no dedicated constructor. rgb is the fallback, or 0
    // when there is none, and at most six values go into slots as reals. iccCount takes count
    // unchanged, and iccPart keeps that count at six or fewer.
    static VxColor icc(unsigned int rgb, const UnicodeString& profile, const VxValue* values,
                       int count) {
        VxColor c(rgb);
        c.profileType = VxKnownNames::get().iccColor;
        c.profileName = profile;
        for (int i = 0; i < count && i < 6; ++i) c.slots[i] = values[i].getRealValue();
        c.iccCount = static_cast<uint8_t>(count);
        return c;
    }
};

namespace {

// Token kinds that can form a whole value on their own; read and parse return such a token
// unchanged when nothing follows it.
bool isSingleValueToken(int t) {
    return t == VxTokenizer::TOKEN_NUMBER || t == VxTokenizer::TOKEN_NAME ||
           t == VxTokenizer::TOKEN_STRING || t == VxTokenizer::TOKEN_HEXCOLOR;
}

// True for a one-character token value equal to c, such as the ')' that closes an icc part.
bool isChar(const VxValue& v, char16_t c) {
    return v.isCharacter() && v.getIntegerValue() == c;
}

// Reads the rest of a colour text; any failure leaves `ok` false.
class ColorReader {
public:
    // extended admits a bare colour name or hex colour followed by an icc-color part. Without it,
    // only a single token or a call to the rgb, cmyk or rgb-icc names is taken.
    ColorReader(const UnicodeString& text, bool extended) : tok(text), extended(extended) {}

    VxValue read() {
        const VxKnownNames& k = VxKnownNames::get();
        VxValue first = tok.nextTokenValueSigned();
        int t = tok.getTokenType();
        // A lone token is returned as read, so a single colour name comes back as a name value,
        // not a colour, even when extended.
        if (isSingleValueToken(t) && tok.isAtEnd()) return first;
        if (t == VxTokenizer::TOKEN_HEXCOLOR) {
            if (!extended) return fail();
            return trailingICC(first.getColorValue());
        }
        if (t != VxTokenizer::TOKEN_NAME) return fail();
        VxNameEnum fn = first.getNameValue().getValue();
        // The parenthesis must follow the name directly; with white space in between, the name is
        // handled as a bare colour name.
        bool call = *tok.getPtr() == '(';
        if (!call) {
            if (!extended) return fail();
            VxColor c(first.getNameValue());
            if (c.isInvalid()) return fail();
            return trailingICC(c);
        }
        tok.nextToken(); // "("
        // Outside extended mode the text must end at the closing parenthesis; in extended mode an
        // icc-color part may follow it.
        if (fn == k.rgb) {
            VxColor c;
            if (!readRGB(c) || !closeParen()) return fail();
            if (extended) return trailingICC(c);
            return atEnd() ? VxValue(c) : fail();
        }
        // Exactly four numbers are needed, the commas between them are optional, and nothing may
        // follow the closing parenthesis.
        if (fn == k.cmyk) {
            float f[4];
            for (int i = 0; i < 4; ++i) {
                tok.skipSeparator(',');
                VxValue v = tok.nextTokenValueSigned();
                if (!v.isNumber()) return fail();
                f[i] = v.getRealValue();
            }
            if (!closeParen() || !atEnd()) return fail();
            return VxValue(VxColor(f[0], f[1], f[2], f[3]));
        }
        if (fn == k.rgbIcc) {
            VxColor fallback;
            bool hasFallback = false;
            // Without leading numbers the colour has no rgb fallback of its own.
            VxTokenizer probe(tok);
            // The copy looks ahead without moving tok, so a non-numeric first item is left for
            // iccPart to read as the profile.
            VxValue peek = probe.nextTokenValueSigned();
            if (peek.isNumericalValue()) {
                if (!readRGB(fallback)) return fail();
                hasFallback = true;
            }
            return iccPart(fallback, hasFallback);
        }
        return fail();
    }

private:
    VxValue fail() {
        ok = false;
        return VxValue();
    }

    bool atEnd() { return tok.isAtEnd(); }

    // A comma before the closing parenthesis is tolerated, so 'rgb(1,2,3,)' closes normally.
    bool closeParen() {
        tok.skipSeparator(',');
        return tok.nextToken() == ')';
    }

    bool readRGB(VxColor& c) {
        int ch[3];
        for (int i = 0; i < 3; ++i) {
            tok.skipSeparator(',');
            VxValue v = tok.nextTokenValueSigned();
            if (!v.isNumericalValue()) return false;
            // A percentage channel is scaled to 0–255: 50% becomes 127.5 before getIntegerValue
            // takes the channel.
            if (v.isPercentage()) v = VxValue(v.getRealValue() / 100 * 255, VX_UNIT_NUMBER);
            ch[i] = v.getIntegerValue();
        }
        c = VxColor(ch[0], ch[1], ch[2]);
        return true;
    }

    // A trailing icc-color(...) after a colour; without one the colour stands.
    VxValue trailingICC(const VxColor& c) {
        // Reads from a copy and assigns it back only after the name and the '(' have matched, so a
        // colour without an icc part leaves tok where it was.
        VxTokenizer probe(tok);
        if (probe.nextToken() != VxTokenizer::TOKEN_NAME ||
            VxName(probe.getTokenText()).getValue() != VxKnownNames::get().iccColor ||
            probe.nextToken() != '(')
            return VxValue(c);
        tok = probe;
        return iccPart(c, true);
    }

    // Reads the profile name, keeping an optional leading '#', and up to six values before ')',
    // then requires the end of the text. The profile name decides how the values are checked and
    // which colour constructor runs.
    VxValue iccPart(const VxColor& fallback, bool hasFallback) {
        const VxKnownNames& k = VxKnownNames::get();
        tok.skipSeparator(',');
        UnicodeString profile;
        if (tok.scanSeparator('#')) {
            tok.skipSeparator('#');
            profile.append(u'#');
        }
        if (tok.nextToken() != VxTokenizer::TOKEN_NAME) return fail();
        profile.append(tok.getTokenText());
        VxValue values[6];
        int count = 0;
        for (;;) {
            tok.skipSeparator(',');
            VxValue v = tok.nextTokenValueSigned();
            if (isChar(v, ')')) break;
            // A seventh value fails. Reaching the end before ')' also fails, since the value read
            // there is null.
            if (count == 6 || v.isNull()) return fail();
            values[count++] = v;
        }
        if (!atEnd()) return fail();
        VxNameEnum pn = VxName(profile).getValue();
        // True when the n values starting at from all exist and are numerical. An n of zero is
        // true, so an unknown profile with no values passes.
        auto numeric = [&](int from, int n) {
            for (int i = from; i < from + n; ++i)
                if (i >= count || !values[i].isNumericalValue()) return false;
            return true;
        };
        VxColor c;
        // The cmyk profile needs exactly four numbers, such as 0, 0.5, 1, 0; a fifth value or a
        // name among them fails.
        if (pn == k.cmykProfile) {
            if (count != 4 || !numeric(0, 4)) return fail();
            float f[4];
            for (int i = 0; i < 4; ++i) f[i] = values[i].getRealValue();
            c = hasFallback ? VxColor(fallback, f[0], f[1], f[2], f[3])
                            : VxColor(f[0], f[1], f[2], f[3]);
            VxColorBuilder::setHasRGB(c, hasFallback);
        } else if (pn == k.grayProfile) {
            if (count != 1 || !numeric(0, 1)) return fail();
            float g = values[0].getRealValue();
            c = hasFallback ? VxColor(fallback, g) : VxColor(g);
            VxColorBuilder::setHasRGB(c, hasFallback);
        } else if (pn == k.separationProfile || pn == k.registrationProfile) {
            // Registration colours have the fixed name 'All' and their numbers start at the first
            // value; separation colours need a string or name first.
            bool reg = pn == k.registrationProfile;
            UnicodeString name(u"All");
            int at = 0;
            if (!reg) {
                if (count < 1 || !(values[0].isString() || values[0].isName())) return fail();
                name = values[0].getStringValue();
                at = 1;
            }
            float f[5] = {1, 0, 0, 0, 0};
            // Five numbers go to the constructor in order, one number alone is passed as the
            // single value, and otherwise the value is 1; each case passes different flags.
            if (numeric(at, 5)) {
                for (int i = 0; i < 5; ++i) f[i] = values[at + i].getRealValue();
                c = VxColor(name, f[0], f[1], f[2], f[3], f[4]);
                c.adjustSeparationFlags(hasFallback, true, true);
            } else if (numeric(at, 1)) {
                c = VxColor(name, values[at].getRealValue());
                c.adjustSeparationFlags(hasFallback, true, false);
            } else {
                c = VxColor(name, 1.0f);
                c.adjustSeparationFlags(hasFallback, false, false);
            }
            if (hasFallback) VxColorBuilder::setRGB(c, fallback.getRGB());
        } else {
            // Any other profile accepts up to six numerical values, including none.
            if (!numeric(0, count)) return fail();
            c = VxColorBuilder::icc(hasFallback ? fallback.getRGB() : 0u, profile, values, count);
        }
        return VxValue(c);
    }

public:
    VxTokenizer tok;
    bool extended;
    bool ok = true;
};

} // namespace

// Returns the token's value only when one single-value token fills the text. Anything else, such
// as '12 px' or '1, 2', becomes a VX_UNIT_NONE value of the whole text, with a bogus text turned
// into an empty one.
VxValue VxParser::parse(const UnicodeString& text, VxTokenizer::TokenizerType type) {
    VxTokenizer tok(text, type);
    VxValue v = tok.nextTokenValueSigned();
    if (isSingleValueToken(tok.getTokenType()) && tok.nextToken() == VxTokenizer::TOKEN_END)
        return v;
    return VxValue(text.isBogus() ? UnicodeString() : text, VX_UNIT_NONE);
}

// Like parse, but unsigned and limited to a name or a quoted string, so '12' comes back as the
// text in a VX_UNIT_NONE value.
VxValue VxParser::parseNonNumeric(const UnicodeString& text, VxTokenizer::TokenizerType type) {
    VxTokenizer tok(text, type);
    VxValue v = tok.nextTokenValue();
    int t = tok.getTokenType();
    if ((t == VxTokenizer::TOKEN_NAME || t == VxTokenizer::TOKEN_STRING) &&
        tok.nextToken() == VxTokenizer::TOKEN_END)
        return v;
    return VxValue(text.isBogus() ? UnicodeString() : text, VX_UNIT_NONE);
}

// A failed colour read also returns the whole text as a VX_UNIT_NONE value, not a null value.
VxValue VxParser::parseColor(const UnicodeString& text, bool extended) {
    ColorReader reader(text, extended);
    VxValue v = reader.read();
    if (reader.ok) return v;
    return VxValue(text.isBogus() ? UnicodeString() : text, VX_UNIT_NONE);
}

} // namespace VornCommon
