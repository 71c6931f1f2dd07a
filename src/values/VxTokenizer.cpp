/*
 * Splits a UTF-16 text into tokens: names, quoted strings, numbers with an optional unit or '%',
 * hex colours and single characters. The value readers build on this to produce VxValues, attach
 * signs and exponents, read whole function calls and take separator-delimited items. Scanning uses
 * raw pointers start, current and limit into the tokenizer's own copy of the text, so every copy
 * or assignment must rebind them. The last token's type, number and text stay in members, and
 * pushedBack makes the next nextToken replay that token. The tokenizer type chooses the name
 * character rules for MIME and CSS.
 */
#include <vorncommon/values/VxTokenizer.h>

#include <cmath>
#include <limits>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxParser.h>

#include "VxKnownNames.h"
#include "VxValueText.h"

namespace VornCommon {

using namespace vxtext;

namespace {

struct UnitName {
    const char* text;
    VxValueUnitType unit;
};

// Compared case-insensitively. No entry is longer than four characters, which lets lookupUnit
// reject longer texts before searching.
const UnitName kUnits[] = {
    {"em", VX_UNIT_EM},     {"ex", VX_UNIT_EX},   {"px", VX_UNIT_PX},   {"cm", VX_UNIT_CM},
    {"mm", VX_UNIT_MM},     {"in", VX_UNIT_IN},   {"pt", VX_UNIT_PT},   {"pc", VX_UNIT_PC},
    {"jpt", VX_UNIT_JPT},   {"q", VX_UNIT_Q},     {"deg", VX_UNIT_DEG}, {"rad", VX_UNIT_RAD},
    {"grad", VX_UNIT_GRAD}, {"ms", VX_UNIT_MS},   {"s", VX_UNIT_S},     {"hz", VX_UNIT_HZ},
    {"khz", VX_UNIT_KHZ},   {"dd", VX_UNIT_DD},   {"cc", VX_UNIT_CC},   {"dpi", VX_UNIT_DPI},
    {"twip", VX_UNIT_TWIP}, {"rem", VX_UNIT_REM}, {"vw", VX_UNIT_VW},   {"vh", VX_UNIT_VH},
    {"vm", VX_UNIT_VM},     {"ch", VX_UNIT_CH},   {"wch", VX_UNIT_WCH}, {"fr", VX_UNIT_FR},
};

VxValueUnitType lookupUnit(const UnicodeString& text) {
    int len = text.length();
    if (len > 4) return VX_UNIT_NONE;
    const char16_t* p = text.getBuffer();
    for (const UnitName& u : kUnits)
        if (equalsIgnoreCaseAscii(p, len, u.text)) return u.unit;
    return VX_UNIT_NONE;
}

// An integral value in int range becomes an integer, while a fraction or a larger magnitude gives
// a float: '12' is the integer 12, but '3000000000' is a float.
VxValue numberValue(double n, bool fraction) {
    if (!fraction && n >= -2147483648.0 && n <= 2147483647.0) return VxValue(static_cast<int>(n));
    return VxValue(static_cast<float>(n), VX_UNIT_NUMBER);
}

// Only integers and reals change sign, and a real keeps its unit; any other value comes back
// unchanged.
VxValue negate(const VxValue& v) {
    if (v.isInteger()) {
        VxValue r = -v;
        return r;
    }
    if (v.isReal()) return VxValue(-v.getRealValue(), v.getUnitType());
    return v;
}

} // namespace

// A bogus input is scanned as empty text.
VxTokenizer::VxTokenizer(const UnicodeString& input, TokenizerType type)
    : text(input.isBogus() ? UnicodeString() : input), tokenizerType(type) {
    bind(0);
}

// The other tokenizer's pointers point into its own text, so the copy rebinds them to its own text
// at the same offset.
VxTokenizer::VxTokenizer(const VxTokenizer& other)
    : text(other.text), tokenizerType(other.tokenizerType), tokenType(other.tokenType),
      number(other.number), tokenText(other.tokenText), pushedBack(other.pushedBack),
      quoted(other.quoted), hasFraction(other.hasFraction) {
    bind(other.getOffset());
}

VxTokenizer& VxTokenizer::operator=(const VxTokenizer& other) {
    if (this == &other) return *this;
    int offset = other.getOffset();
    text = other.text;
    tokenizerType = other.tokenizerType;
    tokenType = other.tokenType;
    number = other.number;
    tokenText = other.tokenText;
    pushedBack = other.pushedBack;
    quoted = other.quoted;
    hasFraction = other.hasFraction;
    bind(offset);
    return *this;
}

// Points start, current and limit into text's terminated buffer, so a scan can read the character
// at limit without a bounds check. The offset is clamped to 0..length.
void VxTokenizer::bind(int offset) {
    const char16_t* buf = text.getTerminatedBuffer();
    if (!buf) {
        // Out of memory for the terminator: scan an empty text.
        static const char16_t empty[1] = {0};
        buf = empty;
        start = current = limit = buf;
        return;
    }
    start = buf;
    limit = buf + text.length();
    current = start + (offset < 0 ? 0 : (offset > text.length() ? text.length() : offset));
}

// In MIME mode any MIME token character starts a name. In the two CSS modes a case-insensitive
// '-vn-' prefix also starts one.
bool VxTokenizer::isNameStartAt(const char16_t* p) const {
    if (p >= limit) return false;
    int len;
    int c = codePointAt(p, limit, len);
    if (tokenizerType == TOKENIZER_MIME) return isMIMETokenChar(c);
    if (isNCNameStartChar(c)) return true;
    if (tokenizerType == TOKENIZER_CSS || tokenizerType == TOKENIZER_CSS_EXP)
        return limit - p >= 4 && equalsIgnoreCaseAscii(p, 4, "-vn-");
    return false;
}

// unit selects the character class for a suffix after a number: CSS expression mode uses its own
// set, and MIME mode still uses NCName characters for units.
const char16_t* VxTokenizer::scanName(const char16_t* p, bool unit) const {
    while (p < limit) {
        int len;
        int c = codePointAt(p, limit, len);
        bool ok;
        if (tokenizerType == TOKENIZER_MIME && !unit)
            ok = isMIMETokenChar(c);
        else if (unit && tokenizerType == TOKENIZER_CSS_EXP)
            ok = isNCNameCharForCSSExp(c);
        else
            ok = isNCNameChar(c);
        if (!ok) break;
        p += len;
    }
    return p;
}

// A pushed-back token is returned again without rescanning. Otherwise white space is skipped and
// the kind is tried in this order: name, quoted string, number, hex colour, and finally the single
// character, whose code becomes the type.
int VxTokenizer::nextToken() {
    if (pushedBack) {
        pushedBack = false;
        return tokenType;
    }
    current = skipWhite(current, limit);
    quoted = false;
    if (atEnd()) {
        tokenText.remove();
        return tokenType = TOKEN_END;
    }
    char16_t c = *current;
    if (isNameStartAt(current)) {
        const char16_t* e = scanName(current, false);
        tokenText.setTo(current, static_cast<int32_t>(e - current));
        current = e;
        return tokenType = TOKEN_NAME;
    }
    // An unterminated quote yields the quotation mark as a one-character token, and scanning
    // resumes right after it.
    if (c == '"' || c == '\'') {
        const char16_t* e = nullptr;
        tokenText = VxUtil::parseString(current, &e, 7);
        if (!tokenText.isBogus()) {
            current = e;
            quoted = true;
            return tokenType = TOKEN_STRING;
        }
        tokenText.remove(); // unterminated: the quotation mark alone
        ++current;
        return tokenType = c;
    }
    // A number may start with '.' only when a digit follows, so '.5' is a number and '.x' is the
    // character '.'.
    if (isDigit(c) || (c == '.' && current + 1 < limit && isDigit(current[1]))) {
        const char16_t* e = nullptr;
        number = VxUtil::parseNumber(current, &e, &hasFraction);
        if (e == current) {
            // Too many digits to convert: the number is beyond any float.
            while (current < limit && isDigit(*current)) ++current;
            if (current + 1 < limit && *current == '.' && isDigit(current[1])) {
                ++current;
                while (current < limit && isDigit(*current)) ++current;
            }
            number = std::numeric_limits<double>::infinity();
        } else {
            current = e;
        }
        // A '%' or a name directly after the digits becomes tokenText; with white space in
        // between, the number has no suffix.
        if (current < limit && *current == '%') {
            tokenText.setTo(u'%');
            ++current;
        } else if (current < limit) {
            int len;
            int ch = codePointAt(current, limit, len);
            if (isNCNameStartChar(ch)) {
                const char16_t* u = scanName(current, true);
                tokenText.setTo(current, static_cast<int32_t>(u - current));
                current = u;
            } else {
                tokenText.remove();
            }
        } else {
            tokenText.remove();
        }
        return tokenType = TOKEN_NUMBER;
    }
    // Only three or six hex digits make a colour: '#abc' gives 0xAABBCC, because each digit times
    // 17 fills a whole byte. Any other count returns '#' as a character token, and the digits are
    // scanned again as the next token.
    if (c == '#' && current + 1 < limit && isHexDigit(current[1])) {
        const char16_t* p = current + 1;
        uint32_t v = 0;
        int digits = 0;
        while (p < limit && isHexDigit(*p)) {
            if (digits < 8) v = v * 16 + static_cast<uint32_t>(hexValue(*p));
            ++digits;
            ++p;
        }
        if (digits == 3) {
            uint32_t r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
            number = static_cast<double>((r * 17) << 16 | (g * 17) << 8 | (b * 17));
        } else if (digits == 6) {
            number = static_cast<double>(v);
        } else {
            ++current;
            return tokenType = '#';
        }
        current = p;
        return tokenType = TOKEN_HEXCOLOR;
    }
    ++current;
    return tokenType = c;
}

VxValue VxTokenizer::nextTokenValue() {
    int t = nextToken();
    switch (t) {
    case TOKEN_END:
        return VxValue();
    case TOKEN_HEXCOLOR:
        return VxValue(VxColor(static_cast<unsigned int>(number)));
    case TOKEN_STRING:
        return VxValue(tokenText, VX_UNIT_LITERAL);
    case TOKEN_NAME:
        return VxValue(VxName(tokenText));
    case TOKEN_NUMBER: {
        // tokenText holds '%', a unit or nothing, as nextToken left it.
        if (tokenText.isEmpty()) return numberValue(number, hasFraction);
        if (tokenText.length() == 1 && tokenText.charAt(0) == '%')
            return VxValue(static_cast<float>(number), VX_UNIT_PERCENT);
        // An unrecognised suffix is given back. For '1.5e3', 'e3' is no unit, so the value is 1.5
        // and current returns to the 'e' for nextTokenValueExp to read.
        VxValueUnitType unit = lookupUnit(tokenText);
        if (unit != VX_UNIT_NONE) return VxValue(static_cast<float>(number), unit);
        // An unknown unit is the next token.
        current -= tokenText.length();
        tokenText.remove();
        return numberValue(number, hasFraction);
    }
    // Any other type is a single character, returned as a VX_UNIT_CHAR value holding its code.
    default: {
        VxValue v(t);
        v.setUnitType(VX_UNIT_CHAR);
        return v;
    }
    }
}

// A sign binds only when a digit, or a '.' and a digit, follows it directly: '-5' gives -5, but '-
// 5' gives the character '-' and then 5.
VxValue VxTokenizer::nextTokenValueSigned() {
    if (pushedBack) {
        // A pushed-back token of negative type is replayed unchanged.
        if (tokenType < 0) return nextTokenValue();
        // Step back over the character so that it can be read as a sign.
        pushedBack = false;
        if (current > start) --current;
    }
    const char16_t* p = skipWhite(current, limit);
    if (p < limit && (*p == '+' || *p == '-')) {
        const char16_t* q = p + 1;
        if ((q < limit && isDigit(*q)) || (q + 1 < limit && *q == '.' && isDigit(q[1]))) {
            current = q;
            VxValue v = nextTokenValue();
            return *p == '-' ? negate(v) : v;
        }
    }
    return nextTokenValue();
}

// Joins a plain number with an 'e' or 'E' exponent that directly follows it, so '1.5e2px' gives
// 150 with the px unit of the exponent part. If no numerical value follows the 'e', the position
// and token type are restored and the mantissa alone is returned.
VxValue VxTokenizer::nextTokenValueExp() {
    VxValue v = nextTokenValueSigned();
    if (!v.isNumber() || tokenType != TOKEN_NUMBER || atEnd()) return v;
    if (*current != 'e' && *current != 'E') return v;
    const char16_t* mark = current;
    int savedType = tokenType;
    ++current;
    VxValue e = nextTokenValueSigned();
    if (e.isNumericalValue()) {
        double mant = v.isInteger() ? v.getIntegerValue() : v.getRealValue();
        double ex = e.isInteger() ? e.getIntegerValue() : e.getRealValue();
        return VxValue(static_cast<float>(mant * std::pow(10.0, ex)), e.getUnitType());
    }
    current = mark;
    pushedBack = false;
    tokenType = savedType;
    return v;
}

// NaN signals a value that is neither an integer nor a real.
double VxTokenizer::nextTokenDoubleExp() {
    VxValue v = nextTokenValueExp();
    if (v.isInteger()) return v.getIntegerValue();
    if (v.isReal()) return v.getRealValue();
    return std::numeric_limits<double>::quiet_NaN();
}

// Reads one value. When that value opens a parenthesised group, or a call (a name directly
// followed by '('), reading continues through the matching ')' or to the end of the text.
// Parentheses inside quoted strings are not counted, since each string is a single token.
VxValue VxTokenizer::nextTokenValueFunc() {
    if (!pushedBack) current = skipWhite(current, limit);
    const char16_t* callStart = current;
    VxValue v = nextTokenValueExp();
    bool group = v.isCharacter() && v.getIntegerValue() == '(';
    bool call = v.isName() && tokenType == TOKEN_NAME && *current == '(';
    if (!group && !call) return v;
    const char16_t* open = current;
    if (call) {
        nextToken();
        open = current - 1;
    } else {
        open = current - 1;
    }
    // Nested calls and groups are only spans of text here, so a depth count suffices (and
    // keeps deeply nested input from exhausting the stack).
    int depth = 1;
    while (depth > 0) {
        VxValue item = nextTokenValueExp();
        if (item.isNull() && tokenType == TOKEN_END) break;
        if (item.isCharacter()) {
            int ch = item.getIntegerValue();
            if (ch == '(')
                ++depth;
            else if (ch == ')')
                --depth;
        } else if (item.isName() && tokenType == TOKEN_NAME && current < limit && *current == '(') {
            nextToken();
            ++depth;
        }
    }
    // A group gives its text from '(' through the closing ')'. url(...) gives the unquoted URI,
    // rgb(...) is parsed as a colour, and any other call gives the name followed by its
    // parenthesised text.
    UnicodeString callText(callStart, static_cast<int32_t>(current - callStart));
    if (group) return VxValue(UnicodeString(open, static_cast<int32_t>(current - open)));
    const VxKnownNames& k = VxKnownNames::get();
    VxNameEnum fn = v.getNameValue().getValue();
    if (fn == k.url) return VxValue(VxUtil::unquoteUri(callText), VX_UNIT_URI);
    if (fn == k.rgb) return VxParser::parseColor(callText, false);
    UnicodeString out = v.getStringValue();
    out.append(open, static_cast<int32_t>(current - open));
    return VxValue(out);
}

// Reads up to the next separator, outside the token scheme. Quoted pieces are unquoted, and each
// run of white space becomes one space unless the separator or the end follows it. With ',', 'a  b
// , c' gives 'a b' and then 'c'; with a white-space separator the item ends at the first gap.
UnicodeString VxTokenizer::nextSeparatedValue(wchar_t separator) {
    pushedBack = false;
    quoted = false;
    const char16_t sep = static_cast<char16_t>(separator);
    const bool sepIsWhite = isWhite(sep);
    current = skipWhite(current, limit);
    UnicodeString item;
    if (atEnd()) {
        tokenType = TOKEN_END;
        return item;
    }
    tokenType = TOKEN_STRING;
    while (current < limit) {
        char16_t c = *current;
        if (c == sep) {
            current = skipWhite(current + 1, limit);
            break;
        }
        if (isWhite(c)) {
            current = skipWhite(current, limit);
            if (sepIsWhite) break;
            if (current < limit && *current != sep) item.append(u' ');
            continue;
        }
        if (c == '"' || c == '\'') {
            const char16_t* e = nullptr;
            UnicodeString piece = VxUtil::parseString(current, &e, 7);
            if (!piece.isBogus()) {
                item.append(piece);
                current = e;
            } else {
                // Unterminated: the rest of the text after the quotation mark.
                item.append(current + 1, static_cast<int32_t>(limit - current - 1));
                current = limit;
            }
            quoted = true;
            continue;
        }
        const char16_t* e = current;
        while (e < limit && *e != sep && !isWhite(*e)) ++e;
        item.append(current, static_cast<int32_t>(e - current));
        current = e;
    }
    return item;
}

// Skips white space, one separator and the white space after it. With a pushed-back token nothing
// moves and the result is false.
bool VxTokenizer::skipSeparator(wchar_t separator) {
    if (pushedBack) return false;
    current = skipWhite(current, limit);
    if (current < limit && *current == static_cast<char16_t>(separator)) {
        current = skipWhite(current + 1, limit);
        return true;
    }
    return false;
}

// A pushed-back token other than the end keeps the tokenizer from counting as at its end.
bool VxTokenizer::isAtEnd() const {
    return (!pushedBack || tokenType == TOKEN_END) && skipWhite(current, limit) >= limit;
}

// Looks at the next non-white character without moving.
bool VxTokenizer::scanSeparator(wchar_t separator) const {
    if (pushedBack) return false;
    const char16_t* p = skipWhite(current, limit);
    return p < limit && *p == static_cast<char16_t>(separator);
}

} // namespace VornCommon
