// The tokenizer of property texts: numbers with units, names, quoted strings, hex colours,
// single characters and function calls, read as tokens or as VxValues.
#ifndef VORNCOMMON_VALUES_VXTOKENIZER_H
#define VORNCOMMON_VALUES_VXTOKENIZER_H

#include <unicode/unistr.h>

#include <vorncommon/values/VxValue.h>

namespace VornCommon {

using icu::UnicodeString;

/// Splits one property text into tokens. Never throws for bad text: what cannot be read as
/// a number, name, string or colour comes back as single characters.
class VxTokenizer {
public:
    /// The syntax of names and units.
    enum TokenizerType {
        /// Property syntax: names are NCNames.
        TOKENIZER_PROPERTY = 0,
        /// CSS: NCNames, or names starting with the vendor prefix "-vn-".
        TOKENIZER_CSS = 1,
        /// CSS expressions: as CSS, and units stop at "-".
        TOKENIZER_CSS_EXP = 2,
        /// MIME: a run of MIME token characters is a name.
        TOKENIZER_MIME = 3,
    };

    /// Token kinds returned by nextToken(); a value >= 0 is a single character's code.
    enum TokenKind {
        TOKEN_END = -1,
        TOKEN_NONE = -2,
        TOKEN_NUMBER = -3,
        TOKEN_NAME = -4,
        TOKEN_STRING = -5,
        TOKEN_HEXCOLOR = -6,
    };

    /// Copies the text (a bogus text reads as empty).
    explicit VxTokenizer(const UnicodeString& text, TokenizerType type = TOKENIZER_PROPERTY);
    /// The copy scans its own copy of the text at the same offset.
    VxTokenizer(const VxTokenizer& other);
    VxTokenizer& operator=(const VxTokenizer& other);

    TokenizerType getTokenizerType() const { return tokenizerType; }
    void setTokenizerType(TokenizerType type) { tokenizerType = type; }
    int getTokenType() const { return tokenType; }
    /// The scan position in UTF-16 units from the start.
    int getOffset() const { return static_cast<int>(current - start); }
    /// The scan position in the tokenizer's zero-terminated copy of the text.
    const char16_t* getPtr() const { return current; }
    /// The number of the last number or hex colour token (rgb for colours).
    double getNumber() const { return number; }
    /// The text of the last name or string token, or the unit text of the last number.
    const UnicodeString& getTokenText() const { return tokenText; }
    /// True when the last string token came from quotation marks.
    bool isQuoted() const { return quoted; }
    /// True when the last number had a decimal point.
    bool hasFractionPart() const { return hasFraction; }

    /// Scans the next token and returns its kind.
    int nextToken();
    /// Makes the next nextToken() or value read return the current token again.
    void pushBack() { pushedBack = true; }

    /// The next token as a value: colour, literal string, name, number with unit (an unknown
    /// unit is left as the next token), character (unit 20), or null at the end.
    VxValue nextTokenValue();
    /// As nextTokenValue, taking a "+" or "-" right before a number as its sign.
    VxValue nextTokenValueSigned();
    /// A signed value with an optional exponent ("1.5e3pt" is 1500pt).
    VxValue nextTokenValueExp();
    /// The number of nextTokenValueExp(); NaN when the token is not numeric.
    double nextTokenDoubleExp();
    /// A value, or a function call: url(...) gives a URI string, rgb(...) a colour, any other
    /// call or parenthesised group its text as an unknown string.
    VxValue nextTokenValueFunc();

    /// One list item up to `separator`, quoted parts unquoted and inner white space collapsed
    /// to one blank; the separator is consumed. Empty (and kind -1) at the end.
    UnicodeString nextSeparatedValue(wchar_t separator);
    /// Skips white space and, when it comes next, the separator and the white space after it.
    bool skipSeparator(wchar_t separator);
    /// The test of skipSeparator without moving.
    bool scanSeparator(wchar_t separator) const;
    /// True when only white space remains and no token is pushed back.
    bool isAtEnd() const;

private:
    void bind(int offset);
    bool atEnd() const { return current >= limit; }
    bool isNameStartAt(const char16_t* p) const;
    const char16_t* scanName(const char16_t* p, bool unit) const;

    UnicodeString text;
    const char16_t* start = nullptr;
    const char16_t* current = nullptr;
    const char16_t* limit = nullptr;
    TokenizerType tokenizerType;
    int tokenType = TOKEN_NONE;
    double number = 0;
    UnicodeString tokenText;
    bool pushedBack = false;
    bool quoted = false;
    bool hasFraction = false;
};

} // namespace VornCommon

#endif
