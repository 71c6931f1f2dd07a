// XlsFormatString: compiling format strings into sections, choosing a section, entry points.
#include <vorncommon/format/XlsFormatString.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/VxSystemError.h"
#include "format/XlsFormatStringImpl.h"

namespace VornCommon {

using namespace XlsFormat;

namespace {

// Lower-cases ASCII only; other letters pass unchanged.
char16_t lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool isPlaceholder(char16_t c) {
    return c == u'0' || c == u'#' || c == u'?';
}

/// Case-insensitive match of an ASCII word at position i.
bool matchWord(const UnicodeString& s, int32_t i, const char16_t* word) {
    // Matches a prefix only, so matchWord(s, i, u"general") also succeeds on Generally. Callers
    // that need an exact word compare lengths themselves.
    for (int32_t k = 0; word[k]; ++k) {
        if (i + k >= s.length() || lower(s[i + k]) != lower(word[k])) return false;
    }
    return true;
}

// letter must already be lower-case, since it is compared with lowered characters; "hhH" at 0 with
// 'h' gives 3.
int32_t runLength(const UnicodeString& s, int32_t i, char16_t letter) {
    int32_t n = 0;
    while (i + n < s.length() && lower(s[i + n]) == letter) ++n;
    return n;
}

// The index of a name here is the color number stored for it in the section.
const char16_t* const kColorNames[] = {u"black", u"white",  u"red",     u"green",
                                       u"blue",  u"yellow", u"magenta", u"cyan"};

/// Reads a number (sign, digits, '.') from a bracket keyword; false when there is none.
bool parseOperand(const UnicodeString& body, int32_t i, double& out) {
    // Spaces are dropped anywhere, so "> 1 000" gives 1000, and any other character refuses the
    // operand. strtod must use every collected character: "1e" leaves the e unread and fails.
    std::string digits;
    while (i < body.length() && body[i] == u' ') ++i;
    for (; i < body.length(); ++i) {
        char16_t c = body[i];
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' ||
            c == u'E')
            digits.push_back(static_cast<char>(c));
        else if (c != u' ')
            return false;
    }
    if (digits.empty()) return false;
    char* end = nullptr;
    out = std::strtod(digits.c_str(), &end);
    return end && *end == '\0';
}

/// Compiles one section; the scanner state lives here so that a section's token counters and
/// the minute/month decision stay local.
class SectionCompiler {
public:
    // Each compiler writes into one section held by reference; fmtget makes a new compiler per
    // section.
    SectionCompiler(FMT& sect, bool japanese) : s(sect), japanese(japanese) {}

    /// Compiles from position i up to the next unquoted ';' (returned) or the end.
    int32_t compile(const UnicodeString& f, int32_t i) {
        const int32_t n = f.length();
        while (i < n) {
            char16_t c = f[i];
            // The ';' position is returned so fmtget can step past it and start the next section
            // there.
            if (c == u';') return i;
            if (c == u'"') {
                int32_t j = i + 1;
                while (j < n && f[j] != u'"') ++j;
                // An unclosed quote takes the rest of the format as literal text.
                literal(f, i + 1, j - i - 1);
                i = j < n ? j + 1 : n;
                continue;
            }
            if (c == u'\\') {
                // A backslash as the last character adds nothing.
                if (i + 1 < n) literal(f, i + 1, 1);
                i += 2;
                continue;
            }
            if (c == u'_' || c == u'*') {
                if (i + 1 < n) {
                    // The skip or fill token is followed in s.text by its character as one
                    // argument unit. At the end of the format the pair is dropped.
                    token(c == u'_' ? T_SKIP : T_FILL);
                    s.text.append(f[i + 1]);
                }
                i += 2;
                continue;
            }
            if (c == u'[') {
                i = bracket(f, i);
                continue;
            }
            i = plain(f, i);
        }
        return n;
    }

    /// A counter would have passed INT16_MAX: the format is refused.
    bool overflowed() const { return overflow; }

    /// Settles the section's kind and the date-only forms once the section is complete.
    void finish() {
        // An @ makes the section text even if it also holds date tokens; with neither, the kind
        // stays as it was.
        if (hasText)
            s.kind = FMT::KIND_TEXT;
        else if (hasDate)
            s.kind = FMT::KIND_DATE;
        if (s.kind == FMT::KIND_DATE) rewriteForDate();
        // Closing a literal run left open keeps quotes paired in s.text, which rewriteForDate and
        // fmtstr rely on when they toggle at each quote.
        if (inQuote) s.text.append(u'"');
    }

private:
    FMT& s;
    bool japanese;
    // True while s.text ends inside a quoted literal run, so consecutive literal characters share
    // one pair of quotes.
    bool inQuote = false;
    bool hasText = false;
    bool hasDate = false;
    // Numeric scanning: 0 integer, 1 decimals, 2 exponent, 3 denominator.
    int phase = 0;
    bool sawPlaceholder = false;
    int32_t run = 0; // placeholders in the current unbroken run of the integer part
    bool runBroken = false;
    // Position in s.text of the last date token and its code, for the month/minute choice.
    int32_t lastDatePos = -1;
    char16_t lastDate = 0;
    bool overflow = false;

    /// Adds to a 16-bit counter of the section; past its range the format is refused rather
    /// than the count wrapped.
    void count(int16_t& counter, int32_t by = 1) {
        // Saturates at INT16_MAX and latches the flag: a counter at 32767 plus one stays 32767,
        // and fmtget then refuses the whole format.
        const int32_t v = counter + by;
        if (v > INT16_MAX) overflow = true;
        counter = static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v);
    }

    void openQuote() {
        if (!inQuote) s.text.append(u'"');
        inQuote = true;
    }
    // Every token first closes an open literal run, so 0" kg" compiles to the zero token followed
    // by a quoted run.
    void token(char16_t code) {
        if (inQuote) s.text.append(u'"');
        inQuote = false;
        s.text.append(code);
    }
    void literal(const UnicodeString& f, int32_t start, int32_t len) {
        for (int32_t k = 0; k < len; ++k) literalChar(f[start + k]);
    }
    void literalChar(char16_t c) {
        // A double quote inside literal text becomes T_QUOTE, since a real quote in s.text would
        // open or close a run.
        if (c == u'"') {
            token(T_QUOTE);
            return;
        }
        openQuote();
        s.text.append(c);
        if (sawPlaceholder && phase == 0 && run > 0) runBroken = true;
    }

    void dateToken(char16_t code) {
        hasDate = true;
        token(code);
        // Recorded so that a later seconds token can turn a month token at this position into
        // minutes.
        lastDatePos = s.text.length() - 1;
        lastDate = code;
    }

    void placeholder(char16_t c) {
        char16_t code = c == u'0' ? T_ZERO : (c == u'#' ? T_HASH : T_QMARK);
        token(code);
        sawPlaceholder = true;
        // The phase decides which digit counter grows: integer, decimals, exponent or denominator.
        switch (phase) {
        case 0:
            if (runBroken) {
                run = 0;
                runBroken = false;
            }
            // run counts only the current run, while intDigits keeps the total for the integer
            // part.
            ++run;
            count(s.intDigits);
            if (c == u'0') count(s.zeroDigits);
            break;
        case 1:
            count(s.decDigits);
            break;
        case 2:
            count(s.expDigits);
            break;
        default:
            count(s.denDigits);
            break;
        }
    }

    int32_t bracket(const UnicodeString& f, int32_t i) {
        const int32_t n = f.length();
        int32_t j = i + 1;
        while (j < n && f[j] != u']') ++j;
        // An unclosed bracket is written as literal text, the [ included.
        if (j >= n) { // no closing bracket: the rest is literal
            literal(f, i, n - i);
            return n;
        }
        UnicodeString body(f, i + 1, j - i - 1);
        // Every bracketed keyword is consumed, whether or not it is understood.
        keyword(body);
        return j + 1;
    }

    // Checks run in this order: locale text, color names (whole word, any case), Color N,
    // comparison, elapsed-time letters, then dbnum. The first that applies wins.
    void keyword(const UnicodeString& body) {
        if (body.isEmpty()) return;
        if (body[0] == u'$') { // [$text-locale]: the text is literal
            int32_t dash = body.indexOf(u'-');
            // The text runs from after $ to the first hyphen: [$USD-409] shows USD, and [$-409]
            // shows nothing.
            literal(body, 1, (dash < 0 ? body.length() : dash) - 1);
            return;
        }
        for (int k = 0; k < 8; ++k) {
            if (body.length() ==
                    static_cast<int32_t>(std::char_traits<char16_t>::length(kColorNames[k])) &&
                matchWord(body, 0, kColorNames[k])) {
                s.color = static_cast<int16_t>(k);
                return;
            }
        }
        if (matchWord(body, 0, u"color")) {
            double n;
            // Only whole numbers 0 to 127 are taken: "[Color 10]" sets color 10, and "[Color 200]"
            // is ignored.
            if (parseOperand(body, 5, n) && n >= 0 && n <= 127 && n == std::floor(n))
                s.color = static_cast<int16_t>(n);
            return;
        }
        static const struct {
            const char16_t* text;
            uint8_t op;
        } ops[] = {{u">=", FMT::OP_GE}, {u"<=", FMT::OP_LE}, {u"<>", FMT::OP_NE},
                   {u"<", FMT::OP_LT},  {u">", FMT::OP_GT},  {u"=", FMT::OP_EQ}};
        // Two-character operators come first so that >= is not read as > followed by =. A keyword
        // with a comparison but no valid operand sets nothing.
        for (const auto& o : ops) {
            int32_t len = static_cast<int32_t>(std::char_traits<char16_t>::length(o.text));
            if (body.startsWith(UnicodeString(o.text))) {
                double v;
                if (parseOperand(body, len, v)) {
                    s.op = o.op;
                    s.operand = v;
                }
                return;
            }
        }
        char16_t first = lower(body[0]);
        if ((first == u'h' || first == u'm' || first == u's') &&
            runLength(body, 0, first) == body.length()) {
            // The letter goes in the low byte of the argument and the width, capped at 8, in the
            // high byte: [mm] gives 'm' | 2 << 8.
            int width = body.length() > 8 ? 8 : body.length();
            // A bracketed seconds count can also turn a preceding month token into minutes.
            if (first == u's') minuteBeforeSeconds();
            dateToken(T_ELAPSED);
            s.text.append(static_cast<char16_t>(first | (width << 8)));
            return;
        }
        // The length test limits this to dbnum1, dbnum2 or dbnum3, in any case.
        if (matchWord(body, 0, u"dbnum") && body.length() == 6 && body[5] >= u'1' &&
            body[5] <= u'3') {
            s.dbnum = static_cast<int8_t>(body[5] - u'0');
            return;
        }
        // Locale codes and unknown keywords show nothing.
    }

    /// A month token right before a seconds token is minutes; called before the seconds
    /// token is written.
    void minuteBeforeSeconds() {
        // Only the last date token is looked at, and literals in between do not matter. In mm:ss,
        // the mm is first compiled as a month and becomes minutes here.
        if (lastDate == T_MON) s.text.setCharAt(lastDatePos, T_MIN);
        if (lastDate == T_MON2) s.text.setCharAt(lastDatePos, T_MIN2);
    }

    bool previousIsHour() const {
        if (lastDate == T_HOUR || lastDate == T_HOUR2) return true;
        // An elapsed token counts as an hour when the low byte of its argument is h, as for [h].
        return lastDate == T_ELAPSED && lastDatePos + 1 < s.text.length() &&
               (s.text[lastDatePos + 1] & 0xFF) == u'h';
    }

    int32_t plain(const UnicodeString& f, int32_t i) {
        const int32_t n = f.length();
        char16_t c = f[i];
        char16_t lc = lower(c);
        if (isPlaceholder(c)) {
            // Once a fixed denominator is set, further placeholders are plain characters.
            if (phase == 3 && s.fixedDen > 0) {
                literalChar(c);
            } else {
                placeholder(c);
            }
            return i + 1;
        }
        switch (c) {
        case u'.':
            // The first point in the integer part is the decimal point. A later point counts only
            // in a date section when a 0 follows it, for a further sub-second group.
            if (phase == 0 && !s.fraction) {
                token(T_POINT);
                phase = 1;
            } else if (hasDate && i + 1 < n && f[i + 1] == u'0') {
                token(T_POINT); // a further fraction-of-a-second group, as in «ss.00 .000»
            } else {
                literalChar(c);
            }
            return i + 1;
        case u',': {
            int32_t j = i;
            while (j < n && f[j] == u',') ++j;
            // Commas before any placeholder, or in a fraction format, are literal. After a
            // placeholder in the integer part and followed by a placeholder, they turn on grouping
            // (#,##0). In the integer or decimal part and followed by anything else, they scale by
            // thousands (0,, counts 2). Commas elsewhere are consumed without output.
            if (!sawPlaceholder || s.fraction) {
                literal(f, i, j - i);
            } else if (phase == 0 && j < n && isPlaceholder(f[j])) {
                s.grouping = true;
            } else if (phase <= 1 && (j >= n || !isPlaceholder(f[j]))) {
                count(s.thousands, j - i);
            }
            return j;
        }
        case u'%':
            token(T_PERCENT);
            count(s.percent);
            return i + 1;
        case u'@':
            token(T_AT);
            hasText = true;
            return i + 1;
        case u'/':
            // Only the first slash after integer placeholders, with no exponent or date, starts a
            // fraction. The current run becomes the numerator's digits and is taken out of the
            // integer count.
            if (sawPlaceholder && !s.fraction && !s.exponent && phase == 0 && !hasDate) {
                s.fraction = true;
                count(s.numDigits, run);
                s.intDigits = static_cast<int16_t>(s.intDigits - s.numDigits);
                token(T_SLASH);
                phase = 3;
                // A denominator written as digits starting with 1–9 becomes fixed: ?/16 stores 16.
                // Values of 100000000 or more are stored as 99999999, while all the digits are
                // still consumed.
                if (i + 1 < n && f[i + 1] >= u'1' && f[i + 1] <= u'9') {
                    int32_t j = i + 1;
                    long v = 0;
                    while (j < n && f[j] >= u'0' && f[j] <= u'9') {
                        if (v < 100000000) v = v * 10 + (f[j] - u'0');
                        ++j;
                    }
                    s.fixedDen = static_cast<int32_t>(v > 99999999 ? 99999999 : v);
                    token(T_FIXDEN);
                    return j;
                }
            } else {
                literalChar(c);
            }
            return i + 1;
        default:
            break;
        }
        // E or e needs a sign right after it and placeholders before it; the sign and the letter
        // are stored as two argument units after T_EXP.
        if ((c == u'E' || c == u'e') && i + 1 < n && (f[i + 1] == u'+' || f[i + 1] == u'-') &&
            sawPlaceholder && !s.exponent && !s.fraction) {
            s.exponent = true;
            token(T_EXP);
            s.text.append(f[i + 1]);
            // The letter's case is kept for the output.
            s.text.append(c);
            phase = 2;
            return i + 2;
        }
        // Matched as a prefix in any case, and consumed as seven characters.
        if (lc == u'g' && matchWord(f, i, u"general")) {
            token(T_GENERAL);
            s.general = true;
            return i + 7;
        }
        if (lc == u'a') {
            if (matchWord(f, i, u"am/pm")) {
                // The case of the first letter chooses the variant: am/pm gives 1, AM/PM 0, a/p 3
                // and A/P 2; all of them set 12-hour time.
                ampm(f[i] == u'a' ? 1 : 0);
                return i + 5;
            }
            if (matchWord(f, i, u"a/p")) {
                ampm(f[i] == u'a' ? 3 : 2);
                return i + 3;
            }
            int32_t len = runLength(f, i, u'a');
            // Only in Japanese mode do runs of three or more a's name the weekday; otherwise the
            // run is literal.
            if (japanese && len >= 3) {
                dateToken(len == 3 ? T_WEEK_AAA : T_WEEK_AAAA);
                return i + len;
            }
            literal(f, i, len);
            return i + len;
        }
        if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's') {
            int32_t len = runLength(f, i, lc);
            dateLetters(lc, len);
            return i + len;
        }
        // Era letters count only in Japanese mode; elsewhere g, e and r fall through to literal
        // text. An e already taken as an exponent never gets here.
        if (japanese && (lc == u'g' || lc == u'e' || lc == u'r')) {
            int32_t len = runLength(f, i, lc);
            if (lc == u'g')
                dateToken(len == 1 ? T_ERA_G : (len == 2 ? T_ERA_GG : T_ERA_GGG));
            else if (lc == u'e')
                dateToken(len == 1 ? T_ERA_E : T_ERA_EE);
            else
                dateToken(len == 1 ? T_ERA_R : T_ERA_RR);
            return i + len;
        }
        literalChar(c);
        return i + 1;
    }

    void ampm(int variant) {
        dateToken(T_AMPM);
        s.text.append(static_cast<char16_t>(u'0' + variant));
        s.hour12 = true;
    }

    void dateLetters(char16_t lc, int32_t len) {
        switch (lc) {
        case u'y':
            // A single y is literal; yy is a two-digit year, and three or more letters give a
            // four-digit year.
            if (len == 1) {
                literalChar(u'y');
                return;
            }
            dateToken(len == 2 ? T_YY : T_YYYY);
            return;
        case u'm':
            // m or mm right after an hour token means minutes. Three or more m's are always
            // months: exactly five gives T_MON5, and four or six and up give T_MON4.
            if (len <= 2 && previousIsHour()) {
                dateToken(len == 1 ? T_MIN : T_MIN2);
                return;
            }
            dateToken(len == 1   ? T_MON
                      : len == 2 ? T_MON2
                      : len == 3 ? T_MON3
                      : len == 5 ? T_MON5
                                 : T_MON4);
            return;
        case u'd':
            // Four or more d's give T_DAY4.
            dateToken(len == 1 ? T_DAY : len == 2 ? T_DAY2 : len == 3 ? T_DAY3 : T_DAY4);
            return;
        case u'h':
            dateToken(len == 1 ? T_HOUR : T_HOUR2);
            return;
        default:
            // Must run before the seconds token is written, since it reads lastDate, which
            // dateToken then replaces.
            minuteBeforeSeconds();
            dateToken(len == 1 ? T_SEC : T_SEC2);
            return;
        }
    }

    /// In a date section '.' followed by zeros is a fraction of a second, and the number
    /// placeholders are plain characters.
    void rewriteForDate() {
        // Rebuilds s.text with quoted runs copied as they are. A point followed by zeros becomes
        // T_SUBSEC with the zero count, capped at 3, so ss.0000 gives 3. The number tokens from
        // T_ZERO to T_PERCENT become quoted literals of 0 # ? . %, in that order. Afterwards the
        // digit, percent and thousands counters and grouping are cleared.
        UnicodeString out;
        const UnicodeString& t = s.text;
        bool quoted = false;
        for (int32_t k = 0; k < t.length(); ++k) {
            char16_t c = t[k];
            if (c == u'"') {
                quoted = !quoted;
                out.append(c);
                continue;
            }
            if (quoted || !isToken(c)) {
                out.append(c);
                continue;
            }
            if (hasArgument(c)) {
                out.append(c);
                // Argument units are copied without being read as tokens; T_EXP has two of them.
                out.append(t[++k]);
                if (c == T_EXP) out.append(t[++k]);
                continue;
            }
            if (c == T_POINT && k + 1 < t.length() && t[k + 1] == T_ZERO) {
                int32_t z = 0;
                while (k + 1 < t.length() && t[k + 1] == T_ZERO) {
                    ++z;
                    ++k;
                }
                out.append(T_SUBSEC);
                // The count is stored as the raw unit value 1 to 3, not as a digit character.
                out.append(static_cast<char16_t>(z > 3 ? 3 : z));
                continue;
            }
            static const char16_t plainChars[] = u"0#?.%";
            if (c >= T_ZERO && c <= T_PERCENT) {
                out.append(u'"');
                out.append(plainChars[c - T_ZERO]);
                out.append(u'"');
                continue;
            }
            out.append(c);
        }
        s.text = out;
        s.intDigits = s.zeroDigits = s.decDigits = s.percent = s.thousands = 0;
        s.grouping = false;
    }
};

// OP_NONE and any other value give false; with a NaN value, only OP_NE holds.
bool iscond(double v, uint8_t op, double operand) {
    switch (op) {
    case FMT::OP_GE:
        return v >= operand;
    case FMT::OP_LE:
        return v <= operand;
    case FMT::OP_NE:
        return v != operand;
    case FMT::OP_LT:
        return v < operand;
    case FMT::OP_GT:
        return v > operand;
    case FMT::OP_EQ:
        return v == operand;
    default:
        return false;
    }
}

/// Bound on the repeats of a fill character, whatever the callback answers.
constexpr int kMaxFill = 1024;

uint8_t colorFlags(const FMT& s) {
    // A negative color means none; otherwise the result is the flag bit plus the 7-bit color
    // number.
    if (s.color < 0) return 0;
    return static_cast<uint8_t>(XlsFormatString::FLAG_COLOR | (s.color & 0x7F));
}

/// Section choice for a number: by the count of numeric sections and their conditions.
/// `bySign` (when not null) is set when the value went to the negative section because it is
/// negative, no condition deciding.
int16_t selectNumber(const FMT2& fmt, double v, bool* bySign = nullptr);

} // namespace

XlsFormatString::XlsFormatString() = default;

// Compiles up to four sections separated by unquoted semicolons into *out and returns their count.
// If any counter overflowed, *out is reset and INVALID is returned; fmtnum and fmtstr read the
// reset count as a refused format. A null out raises a system error.
int16_t XlsFormatString::fmtget(const UnicodeString& format, FMT2* out) const {
    if (!out) raiseSystemError(SYSERR_NULL_ARGUMENT, -1, u"fmtget");
    *out = FMT2();
    // Japanese keywords (weekday runs and era letters) are enabled only for one fixed book
    // version.
    const bool japanese = GetBookVersion() == 0x0800;
    int32_t i = 0;
    int16_t count = 0;
    const int32_t n = format.length();
    bool overflow = false;
    while (count < 4) {
        FMT& sect = out->sect[count];
        sect.index = count;
        // A fresh compiler per section keeps counters and the month/minute state from crossing
        // sections.
        SectionCompiler c(sect, japanese);
        i = c.compile(format, i);
        c.finish();
        overflow |= c.overflowed();
        // The fourth section is always text, whatever it holds.
        if (count == 3) sect.kind = FMT::KIND_TEXT;
        ++count;
        // A trailing ';' yields one more, empty section, so "0;" has two. After the fourth
        // section, the rest of the format is ignored.
        if (i >= n) break;
        ++i; // past ';'
    }
    if (overflow) {
        *out = FMT2();
        return INVALID;
    }
    out->count = count;
    return count;
}

// A text cell goes to the first text section, or to NO_SECTION if there is none; a number goes
// through selectNumber.
int16_t XlsFormatString::fmtsel(const FMT2& fmt, const CELLV& cell) const {
    if (cell.isText) {
        for (int16_t k = 0; k < fmt.count; ++k)
            if (fmt.sect[k].kind == FMT::KIND_TEXT) return k;
        return NO_SECTION;
    }
    return selectNumber(fmt, cell.number);
}

namespace {

// Looks only at non-text sections among the first three. With one, it is taken unless its
// condition fails. With two, the first takes its condition or, lacking one, v >= 0. The second
// then takes its condition, any negative v when neither section has a condition, or the fallback
// when the first has one. With three, the first takes its condition or v > 0, the second its
// condition or v < 0, and the third the rest when any condition exists or v is 0. Thus
// "[>100]0;[<0]0;0" sends 50 to the third.
int16_t selectNumber(const FMT2& fmt, double v, bool* bySign) {
    bool ignored;
    bool& negative = bySign ? *bySign : ignored;
    negative = false;
    int16_t idx[3];
    int k = 0;
    for (int16_t j = 0; j < fmt.count && j < 3 && k < 3; ++j)
        if (fmt.sect[j].kind != FMT::KIND_TEXT) idx[k++] = j;
    if (k == 0) return XlsFormatString::NO_SECTION;
    const FMT& s1 = fmt.sect[idx[0]];
    if (k == 1) {
        if (s1.op == FMT::OP_NONE) return idx[0];
        return iscond(v, s1.op, s1.operand) ? idx[0]
                                            : static_cast<int16_t>(XlsFormatString::NO_SECTION);
    }
    const FMT& s2 = fmt.sect[idx[1]];
    const bool c1 = s1.op != FMT::OP_NONE, c2 = s2.op != FMT::OP_NONE;
    if (k == 2) {
        if (c1 ? iscond(v, s1.op, s1.operand) : v >= 0) return idx[0];
        if (c2 && iscond(v, s2.op, s2.operand)) return idx[1];
        if (!c1 && !c2 && v < 0) {
            negative = true;
            return idx[1];
        }
        if (c1) return idx[1];
        return XlsFormatString::NO_SECTION;
    }
    if (c1 ? iscond(v, s1.op, s1.operand) : v > 0) return idx[0];
    if (c2 ? iscond(v, s2.op, s2.operand) : v < 0) {
        // The sign flag is set only when v < 0, not a condition, chose the section.
        negative = !c2;
        return idx[1];
    }
    if (c1 || c2 || v == 0) return idx[2];
    return XlsFormatString::NO_SECTION;
}

} // namespace

// Formats a number with a compiled format. A refused format gives a row of # and INVALID. With no
// matching section, the result is NO_SECTION with empty output, unless the first three sections
// are all text; then the number shows as General. The section's color goes to *flags before the
// date or number formatter runs.
int16_t XlsFormatString::fmtnum(const FMT2& fmt, double value, UnicodeString& out, uint8_t* flags,
                                XlsFitCallback fit, VxLength width, int a, int b,
                                void* context) const {
    out.remove();
    if (flags) *flags = 0;
    if (fmt.count < 1) { // refused by fmtget
        out = UnicodeString(u"###########");
        return INVALID;
    }
    bool bySign = false;
    int16_t k = selectNumber(fmt, value, &bySign);
    if (k == NO_SECTION) {
        // A format of text sections only shows numbers as General.
        bool anyNumeric = false;
        for (int16_t j = 0; j < fmt.count && j < 3; ++j)
            anyNumeric |= fmt.sect[j].kind != FMT::KIND_TEXT;
        if (anyNumeric) return NO_SECTION;
        out = ConvGeneral(value, 11, fit, width, a, b, context);
        return 0;
    }
    const FMT& s = fmt.sect[k];
    if (flags) *flags = colorFlags(s);
    int32_t fillAt = -1;
    int16_t r;
    if (s.kind == FMT::KIND_DATE) {
        r = fmtnumD(s, value, out, &fillAt);
    } else {
        // Only a format's one numeric section writes the sign itself; the others show the
        // magnitude and carry their own signs as literals. General is the exception: unless
        // it is the negative section chosen for the sign, its value keeps the sign.
        int numeric = 0;
        for (int16_t j = 0; j < fmt.count && j < 3; ++j)
            numeric += fmt.sect[j].kind != FMT::KIND_TEXT;
        // With "0;0", the value -5 shows 5, because two numeric sections leave the sign to
        // literals; with "0" alone it shows -5. A General section keeps the sign unless it was
        // chosen as the negative section by sign alone.
        const bool sign = numeric == 1 || (s.general && !bySign);
        r = fmtnumN(s, value, sign, out, fit, width, a, b, context, &fillAt);
    }
    // A negative result from the formatter is returned at once, without fill.
    if (r < 0) return r;
    // The formatter sets fillAt when the section has a fill; repetition also needs a fit callback
    // and isFill().
    if (fillAt >= 0 && fit && isFill()) {
        // The fill character repeats for as long as the cell still has room.
        const char16_t f = out[fillAt];
        UnicodeString candidate(out);
        // Each pass inserts one more copy, and out takes only candidates the callback accepted. It
        // therefore ends as the longest fitting string, with at most 1024 extra copies.
        for (int k2 = 0; k2 < kMaxFill; ++k2) {
            candidate.insert(fillAt, f);
            if (!fit(context, candidate, width, a, b)) break;
            out = candidate;
        }
    }
    return k;
}

int16_t XlsFormatString::fmtnum(CELLV* cell, const VxValue& value, const UnicodeString& format,
                                UnicodeString& out, uint8_t* flags, XlsFitCallback fit,
                                VxLength width, int a, int b, void* context) const {
    FMT2 fmt;
    // An empty format means General. fmtget's result is not checked here, since a refused format
    // reaches the other overload with a count below 1.
    fmtget(format.isEmpty() ? UnicodeString(u"General") : format, &fmt);
    // When a cell is given, it supplies the number and value is not read.
    const double v = cell                ? cell->number
                     : value.isInteger() ? static_cast<double>(value.getIntegerValue())
                                         : static_cast<double>(value.getRealValue());
    return fmtnum(fmt, v, out, flags, fit, width, a, b, context);
}

// Applies the format's text section to text. Quoted runs are copied, @ and General insert the
// text, and layout tokens go to appendLayoutToken. Argument units are skipped so they are not read
// as tokens, and other tokens add nothing. A refused format returns the text unchanged with
// INVALID, and a format without a text section returns it with NO_SECTION.
int16_t XlsFormatString::fmtstr(const FMT2& fmt, const UnicodeString& text, UnicodeString& out,
                                uint8_t* flags) const {
    out.remove();
    if (flags) *flags = 0;
    if (fmt.count < 1) { // refused by fmtget: the text as it is
        out = text;
        return INVALID;
    }
    CELLV cell;
    cell.isText = true;
    int16_t k = fmtsel(fmt, cell);
    if (k < 0) {
        out = text;
        return NO_SECTION;
    }
    const FMT& s = fmt.sect[k];
    if (flags) *flags = colorFlags(s);
    const UnicodeString& t = s.text;
    for (int32_t i = 0; i < t.length(); ++i) {
        char16_t c = t[i];
        if (c == u'"') {
            int32_t j = t.indexOf(u'"', i + 1);
            // A quote left open runs to the end; finish() closes every run it leaves open.
            if (j < 0) j = t.length();
            out.append(t, i + 1, j - i - 1);
            i = j;
        } else if (c == T_AT || c == T_GENERAL) { // General shows a text as it is
            out.append(text);
        } else if (appendLayoutToken(c, t.getBuffer(), t.length(), i, out, nullptr)) {
        } else if (c == T_EXP) {
            // T_EXP is followed by two argument units, the sign and the letter.
            i += 2;
        } else if (hasArgument(c)) {
            ++i;
        }
    }
    return k;
}

int16_t XlsFormatString::fmtstr(CELLV* cell, const UnicodeString& format, UnicodeString& out,
                                uint8_t* flags) const {
    // Unlike the number overload, an empty format is passed on as it is, not replaced by General.
    if (!cell) raiseSystemError(SYSERR_NULL_ARGUMENT, -1, u"fmtstr");
    FMT2 fmt;
    fmtget(format, &fmt);
    return fmtstr(fmt, cell->text, out, flags);
}

UnicodeString XlsFormatString::FormatString(const UnicodeString& format, double value) const {
    UnicodeString out;
    CELLV cell;
    cell.number = value;
    // No flags or fit callback are passed, so there is no fill repetition; the section index
    // returned is discarded.
    fmtnum(&cell, VxValue(), format, out, nullptr, nullptr, VxLength(), 0, 0, nullptr);
    return out;
}

UnicodeString XlsFormatString::FormatText(const UnicodeString& format,
                                          const UnicodeString& text) const {
    UnicodeString out;
    CELLV cell;
    // A text cell makes fmtsel choose the text section.
    cell.isText = true;
    cell.text = text;
    fmtstr(&cell, format, out, nullptr);
    return out;
}

} // namespace VornCommon
