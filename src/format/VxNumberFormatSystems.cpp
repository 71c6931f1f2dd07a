// Positional and additive numeral systems: Roman, Hebrew, Armenian, Georgian, Syriac, Ethiopic
// and Tamil.
#include "format/VxNumberFormatImpl.h"

namespace VornCommon {
namespace NumberFormat {

namespace {

// One and five characters of the positions 10000, 1000, 100, 10, 1; the ten character of a
// position is the one character of the position above. 0 marks a missing character.
struct RomanTable {
    char16_t one[5];
    char16_t five[5];
};

const int64_t kPositionValues[5] = {10000, 1000, 100, 10, 1};

// Capital tables fill the 10000 one and the 5000 five, which lets capital tokens in formatRoman
// reach 39999. Small tables stop at thousands, so they reach 3999.
const RomanTable kRomanCapital = {{0x2182, u'M', u'C', u'X', u'I'}, {0, 0x2181, u'D', u'L', u'V'}};
const RomanTable kRomanSmall = {{0, u'm', u'c', u'x', u'i'}, {0, 0, u'd', u'l', u'v'}};
const RomanTable kRomanFullCapital = {{0x2182, 0xFF2D, 0xFF23, 0xFF38, 0xFF29},
                                      {0, 0x2181, 0xFF24, 0xFF2C, 0xFF36}};
const RomanTable kRomanFullSmall = {{0, 0xFF4D, 0xFF43, 0xFF58, 0xFF49},
                                    {0, 0, 0xFF44, 0xFF4C, 0xFF56}};
const RomanTable kRomanPrecomposedCapital = {{0x2182, 0x216F, 0x216D, 0x2169, 0x2160},
                                             {0, 0x2181, 0x216E, 0x216C, 0x2164}};
const RomanTable kRomanPrecomposedSmall = {{0, 0x217F, 0x217D, 0x2179, 0x2170},
                                           {0, 0, 0x217E, 0x217C, 0x2174}};

// Subtractive pairs are used only when the five or ten character exists; otherwise one is
// repeated. Position 0 never has a ten. Example: d = 8 at tens appends the fifty character, then
// the ten character three times.
void appendRomanPosition(UnicodeString& out, const RomanTable& t, int pos, int64_t d) {
    char16_t one = t.one[pos], five = t.five[pos], ten = pos > 0 ? t.one[pos - 1] : 0;
    if (d == 4 && five) {
        out.append(one).append(five);
    } else if (d == 9 && ten) {
        out.append(one).append(ten);
    } else {
        if (five && d >= 5) {
            out.append(five);
            d -= 5;
        }
        for (; d > 0; --d) out.append(one);
    }
}

// Writes one letter per nonzero decimal digit, from rows[0] at 10^(rowCount - 1) down, with mark
// after each letter when mark is nonzero. Georgian 1994: the 10000 digit 0 is skipped, then
// rows[1][0], rows[2][8], rows[3][8], rows[4][3].
void appendDigitLetters(UnicodeString& out, int64_t v, const char16_t* const* rows, int rowCount,
                        char16_t mark) {
    // rows[0] holds the letters of the highest position.
    int64_t scale = 1;
    for (int i = 1; i < rowCount; ++i) scale *= 10;
    for (int i = 0; i < rowCount; ++i, scale /= 10) {
        int d = static_cast<int>((v / scale) % 10);
        if (d == 0) continue;
        out.append(rows[i][d - 1]);
        if (mark) out.append(mark);
    }
}

} // namespace

// Every position is visited and zero digits write nothing. 1994 with 'I' gives nothing, 'M', 'CM',
// 'XC', 'IV'.
bool formatRoman(UnicodeString& out, int64_t n, char16_t token) {
    const RomanTable* t = nullptr;
    int64_t max = 3999;
    switch (token) {
    case u'I':
        t = &kRomanCapital, max = 39999;
        break;
    case u'i':
        t = &kRomanSmall;
        break;
    case 0xFF29:
        t = &kRomanFullCapital, max = 39999;
        break;
    case 0xFF49:
        t = &kRomanFullSmall;
        break;
    default:
        return false;
    }
    if (n < 1 || n > max) return false;
    int64_t rest = n;
    for (int pos = 0; pos < 5; ++pos) {
        appendRomanPosition(out, *t, pos, rest / kPositionValues[pos]);
        rest %= kPositionValues[pos];
    }
    return true;
}

// Once the remainder is at most 12 it is written as the single character first + rest - 1. 2012
// gives the thousands character twice, then one character for 12.
bool formatPrecomposedRoman(UnicodeString& out, int64_t n, bool capital) {
    if (n < 1 || n > (capital ? 39999 : 3999)) return false;
    const RomanTable& t = capital ? kRomanPrecomposedCapital : kRomanPrecomposedSmall;
    char16_t first = capital ? 0x2160 : 0x2170;
    int64_t rest = n;
    for (int pos = 0; pos < 5 && rest > 0; ++pos) {
        // Ⅰ..Ⅻ exist as single characters.
        if (rest <= 12) {
            out.append(static_cast<char16_t>(first + rest - 1));
            break;
        }
        appendRomanPosition(out, t, pos, rest / kPositionValues[pos]);
        rest %= kPositionValues[pos];
    }
    return true;
}

// Hebrew letters are written without geresh or gershayim.
namespace {
// Index is g / 100 - 1. Rows past the fourth combine letters, at most three units plus a
// terminator.
const char16_t kHebrewHundreds[9][4] = {u"\u05E7",       u"\u05E8",       u"\u05E9",
                                        u"\u05EA",       u"\u05EA\u05E7", u"\u05EA\u05E8",
                                        u"\u05EA\u05E9", u"\u05EA\u05EA", u"\u05EA\u05EA\u05E7"};
const char16_t kHebrewTens[] = u"\u05D9\u05DB\u05DC\u05DE\u05E0\u05E1\u05E2\u05E4\u05E6";
const char16_t kHebrewUnits[] = u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8";
const char16_t kHebrewThousand[] = u"\u05D0\u05DC\u05E3";                      // אלף
const char16_t kHebrewTwoThousand[] = u"\u05D0\u05DC\u05E4\u05D9\u05D9\u05DD"; // אלפיים
const char16_t kHebrewThousandsWord[] = u" \u05D0\u05DC\u05E4\u05D9";          // " אלפי"
const char16_t kHebrewZero[] = u"\u05D0\u05E4\u05E1";                          // אפס

// v must be positive; formatHebrew writes zero before calling. Trailing zero groups of three
// digits are counted into k, higher groups are written first by recursion, and offset adds the
// levels the caller stripped. Example: 5000 becomes v = 5, k = 1: the fifth unit letter, one
// thousands word, then the closing character. For 1000 the group equals 1, so only kHebrewThousand
// is written and k drops to 0.
void appendHebrew(UnicodeString& out, int64_t v, int offset) {
    int k = 0;
    while (v % 1000 == 0) {
        v /= 1000;
        ++k;
    }
    if (v > 999) {
        appendHebrew(out, v / 1000, k + 1 + offset);
        out.append(u' ');
    }
    bool units = true;
    if (k > 0) {
        k += offset;
        if (v % 1000 == 1) {
            out.append(kHebrewThousand);
            --k;
            units = false;
        }
    }
    int g = static_cast<int>(v % 1000);
    if (units && g != 0) {
        if (g / 100) out.append(kHebrewHundreds[g / 100 - 1]);
        int r = g % 100;
        if (r == 15 || r == 16) {
            // 15 and 16 avoid spelling the divine name: 9 + 6, 9 + 7.
            out.append(kHebrewUnits[8]).append(kHebrewUnits[r - 10]);
        } else {
            if (r / 10) out.append(kHebrewTens[r / 10 - 1]);
            if (r % 10) out.append(kHebrewUnits[r % 10 - 1]);
        }
    }
    if (k > 0) {
        for (int i = 0; i < k; ++i) out.append(kHebrewThousandsWord);
        out.append(char16_t(0x05DD));
    }
}
} // namespace

// A value whose last six digits are exactly 2000 uses its own word. Higher millions are written
// through appendHebrew with offset 2: 3002000 gives the part for 3, a space, then
// kHebrewTwoThousand.
void formatHebrew(UnicodeString& out, int64_t n) {
    if (n == 0) {
        out.append(kHebrewZero);
        return;
    }
    if (n % 1000000 == 2000) {
        if (n > 999999) {
            appendHebrew(out, n / 1000000, 2);
            out.append(u' ');
        }
        out.append(kHebrewTwoThousand);
        return;
    }
    appendHebrew(out, n, 0);
}

// letter(position, d) is base + 9 * position + d - 1, so 30 (position 1, d = 3) is base + 11. From
// 10000 up, the part n / 10000 is written with the same letters, each followed by U+0302; the
// upper limit keeps that part under 10000.
bool formatArmenian(UnicodeString& out, int64_t n, bool capital) {
    if (n < 1 || n > 99999999) return false;
    // Units, tens, hundreds and thousands are four consecutive runs of nine letters.
    const char16_t base = capital ? 0x0531 : 0x0561;
    auto letter = [base](int position, int d) {
        return static_cast<char16_t>(base + 9 * position + d - 1);
    };
    if (n >= 10000) {
        int m = static_cast<int>(n / 10000);
        for (int position = 3, scale = 1000; position >= 0; --position, scale /= 10) {
            int d = m / scale % 10;
            if (d) out.append(letter(position, d)).append(char16_t(0x0302));
        }
    }
    int r = static_cast<int>(n % 10000);
    for (int position = 3, scale = 1000; position >= 0 && r; --position, scale /= 10) {
        int d = r / scale % 10;
        if (!d) continue;
        // 7000 is written with a leading vo.
        if (position == 3 && d == 7) out.append(static_cast<char16_t>(capital ? 0x0548 : 0x0578));
        out.append(letter(position, d));
    }
    return true;
}

bool formatGeorgian(UnicodeString& out, int64_t n) {
    if (n < 1 || n > 19999) return false;
    static const char16_t* const rows[] = {
        u"\u10F5",
        u"\u10E9\u10EA\u10EB\u10EC\u10ED\u10EE\u10F4\u10EF\u10F0",
        u"\u10E0\u10E1\u10E2\u10F3\u10E4\u10E5\u10E6\u10E7\u10E8",
        u"\u10D8\u10D9\u10DA\u10DB\u10DC\u10F2\u10DD\u10DE\u10DF",
        u"\u10D0\u10D1\u10D2\u10D3\u10D4\u10D5\u10D6\u10F1\u10D7",
    };
    appendDigitLetters(out, n, rows, 5, 0);
    return true;
}

// Four groups: n / 10^7, the next three digits, the thousands digit and the last three digits.
// Each letter of a group, including each letter of a combined hundreds string, gets that group's
// mark; the last group gets none. Example: 12345 gives groups 0, 1, 2 and 345.
bool formatSyriac(UnicodeString& out, int64_t n) {
    if (n < 1 || n / 10000 >= 1000000) return false;
    static const char16_t* const hundreds[9] = {
        u"\u0729",       u"\u072A",       u"\u072B",
        u"\u072C",       u"\u072C\u0729", u"\u072C\u072A",
        u"\u072C\u072B", u"\u072C\u072C", u"\u072C\u072C\u0729"};
    // Yodh .. sadhe: 70 is e (U+0725) and 80 is pe (U+0726).
    static const char16_t tens[] = u"\u071D\u071F\u0720\u0721\u0722\u0723\u0725\u0726\u0728";
    static const char16_t units[] = u"\u0710\u0712\u0713\u0715\u0717\u0718\u0719\u071A\u071B";
    const int64_t groups[4] = {n / 10000000, n % 10000000 / 10000, n % 10000 / 1000, n % 1000};
    const char16_t marks[4] = {0x032D, 0x0331, 0x0301, 0};
    for (int i = 0; i < 4; ++i) {
        int g = static_cast<int>(groups[i]);
        auto put = [&](char16_t c) {
            out.append(c);
            if (marks[i]) out.append(marks[i]);
        };
        if (g > 99) {
            for (const char16_t* p = hundreds[g / 100 - 1]; *p; ++p) put(*p);
            g %= 100;
        }
        if (g > 9) {
            put(tens[g / 10 - 1]);
            g %= 10;
        }
        if (g) put(units[g - 1]);
    }
    return true;
}

namespace {
// Tens are 0x1372 + t - 1 and units 0x1369 + u - 1; a zero digit writes nothing.
void appendEthiopicPair(UnicodeString& out, int v) {
    if (v / 10) out.append(static_cast<char16_t>(0x1372 + v / 10 - 1));
    if (v % 10) out.append(static_cast<char16_t>(0x1369 + v % 10 - 1));
}

// Groups of four digits joined by ፼; ፻ separates the two pairs of a group, and is left out
// when the hundreds pair is zero. A leading one is dropped before ፻ and ፼.
void appendEthiopic(UnicodeString& out, int64_t v, bool outermost) {
    // The value on entry is kept, because the lone-one test needs it after v is reduced.
    const int64_t value = v;
    if (v >= 10000) {
        appendEthiopic(out, v / 10000, false);
        v %= 10000;
    }
    int hi = static_cast<int>(v / 100), lo = static_cast<int>(v % 100);
    if (hi) {
        if (hi > 1) appendEthiopicPair(out, hi);
        out.append(char16_t(0x137B));
    }
    // An inner group equal to 1 writes only its separator, so 10000 is the separator alone. 12345:
    // inner group 1 gives the separator, then pair 23, the hundreds sign, and pair 45.
    if (lo && (outermost || value != 1)) appendEthiopicPair(out, lo);
    if (!outermost) out.append(char16_t(0x137C));
}
} // namespace

bool formatEthiopic(UnicodeString& out, int64_t n) {
    if (n < 1) return false;
    appendEthiopic(out, n, true);
    return true;
}

// Thousands, hundreds and tens each write digit 0x0BE7 + d - 1 and then the sign of their
// position; units write the digit alone; zero digits write nothing. 1205: 1 and its sign, 2 and
// its sign, then 5.
bool formatTamil(UnicodeString& out, int64_t n) {
    if (n < 1 || n > 9999) return false;
    static const char16_t units[3] = {0x0BF2, 0x0BF1, 0x0BF0}; // ௲ ௱ ௰
    int v = static_cast<int>(n);
    for (int i = 0, scale = 1000; i < 3; ++i, scale /= 10) {
        int d = v / scale % 10;
        if (d) out.append(static_cast<char16_t>(0x0BE7 + d - 1)).append(units[i]);
    }
    if (v % 10) out.append(static_cast<char16_t>(0x0BE7 + v % 10 - 1));
    return true;
}

} // namespace NumberFormat
} // namespace VornCommon
