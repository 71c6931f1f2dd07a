// XlsFormatString: serial day numbers as dates and times, Japanese eras and weekday names,
// and the Japanese numeral styles.
#include <vorncommon/format/XlsFormatString.h>

#include <cmath>
#include <string>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxName.h>

#include "format/XlsFormatStringImpl.h"

namespace VornCommon {

using namespace XlsFormat;

namespace {

const char16_t* const kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                         u"May",       u"June",     u"July",     u"August",
                                         u"September", u"October",  u"November", u"December"};
const char16_t* const kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                      u"Thursday", u"Friday", u"Saturday"};
// 日 月 火 水 木 金 土, each followed by 曜日 in the long form.
const char16_t kJapaneseDays[7] = {0x65E5, 0x6708, 0x706B, 0x6C34, 0x6728, 0x91D1, 0x571F};
const char16_t kJapaneseDaySuffix[] = {0x66DC, 0x65E5, 0};

struct Era {
    char16_t initial;
    char16_t name[3];
    int yearOffset;
    long last1900; // last serial of the era in each date system
    long last1904;
};
// 明治, 大正, 昭和, 平成 and 令和 (from 1 May 2019).
const Era kEras[5] = {
    {u'M', {0x660E, 0x6CBB, 0}, 1867, 4594, 3132},
    {u'T', {0x5927, 0x6B63, 0}, 1911, 9855, 8393},
    {u'S', {0x662D, 0x548C, 0}, 1925, 32515, 31053},
    {u'H', {0x5E73, 0x6210, 0}, 1988, 43585, 42123},
    {u'R', {0x4EE4, 0x548C, 0}, 2018, 0x7FFFFFFF, 0x7FFFFFFF},
};

constexpr long kLast1900 = 2958465; // 31 December 9999
constexpr long kLast1904 = 2957003;

template <class Out> void appendNumber(Out& out, long v, int width) {
    char buf[32];
    int n = 0;
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) out.append(u'-');
    for (int k = n; k < width; ++k) out.append(u'0');
    while (n > 0) out.append(static_cast<char16_t>(buf[--n]));
}

/// A numeric date field, through the Japanese numeral style when the section has one.
void appendField(TextBuf& out, long v, int width, int dbnum, bool digitwise = false) {
    if (!dbnum) {
        appendNumber(out, v, width);
        return;
    }
    UnicodeString digits;
    appendNumber(digits, v, width);
    out.append(dbnumField(digits, dbnum, digitwise));
}

} // namespace

int XlsFormatString::DateOfYear(int year) {
    if (year <= 2079) return year % 4 == 0 ? 366 : 365;
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 366 : 365;
}

int XlsFormatString::DateOfMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2) return DateOfYear(year) == 366 ? 29 : 28;
    return days[month - 1];
}

int XlsFormatString::WeekOfNum(long serial, int base) {
    // Serial s of the 1904 system is serial s + 1462 of the 1900 system, and 1462 mod 7 is 6:
    // the same day gets the same number in both systems.
    long w = (serial + (base == 1900 ? 0 : 6)) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int XlsFormatString::RekiOfNum(long serial) const {
    for (int k = 0; k < 4; ++k)
        if (serial <= (isDate1904() ? kEras[k].last1904 : kEras[k].last1900)) return k;
    return 4;
}

bool XlsFormatString::fmtdate(double serial, XlsDate* out) const {
    if (!out || !(serial >= 0)) return false;
    const long limit = isDate1904() ? kLast1904 : kLast1900;
    if (std::floor(serial) > static_cast<double>(limit)) return false;
    long n = static_cast<long>(std::floor(serial));
    XlsDate d;
    d.weekday = static_cast<int>((n + (isDate1904() ? 5 : 6)) % 7);
    d.era = RekiOfNum(n);
    int year = GetYearBase();
    if (!isDate1904()) {
        if (n == 0) { // the day before 1 January 1900
            out->year = 1900;
            out->month = 1;
            out->day = 0;
            out->weekday = d.weekday;
            out->era = d.era;
            return true;
        }
        --n;
    }
    // Four-year blocks are exact while every fourth year is a leap year (up to 2079), and
    // 400-year cycles of the Gregorian rule after that.
    if (year < 2080) {
        long blocks = n / 1461;
        if (blocks > (2080 - year) / 4) blocks = (2080 - year) / 4;
        n -= blocks * 1461;
        year += static_cast<int>(blocks) * 4;
    }
    while (n >= DateOfYear(year)) {
        if (year >= 2080 && year % 400 == 0 && n >= 146097) {
            const long cycles = n / 146097;
            n -= cycles * 146097;
            year += static_cast<int>(cycles) * 400;
            continue;
        }
        n -= DateOfYear(year);
        ++year;
    }
    if (year > 9999) return false;
    int month = 1;
    while (month < 12 && n >= DateOfMonth(year, month)) n -= DateOfMonth(year, month++);
    d.year = year;
    d.month = month;
    d.day = static_cast<int>(n) + 1;
    *out = d;
    return true;
}

double XlsFormatString::fmttime(double serial, int part, int decimals) {
    const double scale = decimals == 1 ? 10 : decimals == 2 ? 100 : decimals == 3 ? 1000 : 1;
    const double t = std::floor(serial * 86400.0 * scale + 0.5) / scale;
    switch (part) {
    case 0:
        return std::fmod(std::floor(t / 3600), 24);
    case 1:
        return std::fmod(std::floor(t / 60), 60);
    case 2:
        return std::fmod(std::floor(t), 60);
    case 3:
        return std::floor(t / 3600);
    case 4:
        return std::floor(t / 60);
    case 5:
        return t - std::floor(t / 86400) * 86400;
    case 6: {
        const double frac = serial - std::floor(serial);
        return std::fmod(std::floor(frac * 86400000.0 + 0.5), 1000);
    }
    default:
        return 0;
    }
}

int16_t XlsFormatString::fmtnumD(const FMT& s, double value, UnicodeString& result,
                                 int32_t* fillAt) const {
    result.remove();
    if (fillAt) *fillAt = -1;
    const char16_t* t = s.text.getBuffer();
    const int32_t n = s.text.length();
    int decimals = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (t[i] == u'"') {
            i = closingQuote(t, i + 1, n);
        } else if (t[i] == T_SUBSEC && i + 1 < n) {
            if (t[i + 1] > decimals) decimals = t[i + 1];
            ++i;
        } else if (hasArgument(t[i])) {
            i += t[i] == T_EXP ? 2 : 1;
        }
    }
    const double scale = decimals == 1 ? 10 : decimals == 2 ? 100 : decimals == 3 ? 1000 : 1;
    // The time is rounded to the shown precision first, so 23:59:59.6 shown to the second is
    // the next day at 0:00:00.
    const double total =
        std::isfinite(value) ? std::floor(value * 86400.0 * scale + 0.5) / scale : value;
    const double days = std::floor(total / 86400);
    XlsDate d;
    if (!(value >= 0) || !fmtdate(days, &d)) {
        result = UnicodeString(u"###########");
        return INVALID;
    }
    const double secOfDay = total - days * 86400;
    const long sec = static_cast<long>(std::floor(secOfDay));
    const int hour = static_cast<int>(sec / 3600), minute = static_cast<int>(sec / 60 % 60),
              second = static_cast<int>(sec % 60);
    const int dbn = s.dbnum;
    const Era& era = kEras[d.era];
    const int eraYear = d.year - era.yearOffset;
    TextBuf out;

    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (c == u'"') {
            const int32_t j = closingQuote(t, i + 1, n);
            out.append(t + i + 1, j - i - 1);
            i = j;
            continue;
        }
        switch (c) {
        case T_YY:
            appendField(out, d.year % 100, 2, dbn, true);
            break;
        case T_YYYY:
            appendField(out, d.year, 4, dbn, true);
            break;
        case T_MON:
            appendField(out, d.month, 1, dbn);
            break;
        case T_MON2:
            appendField(out, d.month, 2, dbn);
            break;
        case T_MON3:
            out.append(UnicodeString(kMonthNames[d.month - 1], 3));
            break;
        case T_MON4:
            out.append(kMonthNames[d.month - 1]);
            break;
        case T_MON5:
            out.append(kMonthNames[d.month - 1][0]);
            break;
        case T_DAY:
            appendField(out, d.day, 1, dbn);
            break;
        case T_DAY2:
            appendField(out, d.day, 2, dbn);
            break;
        case T_DAY3:
            out.append(UnicodeString(kDayNames[d.weekday], 3));
            break;
        case T_DAY4:
            out.append(kDayNames[d.weekday]);
            break;
        case T_HOUR:
        case T_HOUR2: {
            int h = hour;
            if (s.hour12) {
                h %= 12;
                if (h == 0) h = 12;
            }
            appendField(out, h, c == T_HOUR ? 1 : 2, dbn);
            break;
        }
        case T_MIN:
            appendField(out, minute, 1, dbn);
            break;
        case T_MIN2:
            appendField(out, minute, 2, dbn);
            break;
        case T_SEC:
            appendField(out, second, 1, dbn);
            break;
        case T_SEC2:
            appendField(out, second, 2, dbn);
            break;
        case T_SUBSEC: {
            const int k = i + 1 < n ? t[++i] : 0;
            const double frac = secOfDay - std::floor(secOfDay);
            long digits = static_cast<long>(std::floor(frac * scale + 0.5));
            // A group of fewer places rounds the time as the longest group shows it; the
            // seconds are already written, so a carry stops at .9...
            long unit = 1;
            for (int z = k; z < decimals; ++z) unit *= 10;
            long top = 1;
            for (int z = 0; z < k; ++z) top *= 10;
            digits = (digits + unit / 2) / unit;
            if (digits >= top) digits = top - 1;
            out.append(u'.');
            appendNumber(out, digits, k);
            break;
        }
        case T_AMPM: {
            const int variant = i + 1 < n ? t[++i] - u'0' : 0;
            const bool pm = hour >= 12;
            static const char16_t* const marks[4][2] = {
                {u"AM", u"PM"}, {u"am", u"pm"}, {u"A", u"P"}, {u"a", u"p"}};
            out.append(marks[variant & 3][pm ? 1 : 0]);
            break;
        }
        case T_ELAPSED: {
            const char16_t arg = i + 1 < n ? t[++i] : u'h';
            const int width = arg >> 8;
            const double whole = std::floor(total);
            double v = (arg & 0xFF) == u'h'   ? std::floor(whole / 3600)
                       : (arg & 0xFF) == u'm' ? std::floor(whole / 60)
                                              : whole;
            appendField(out, static_cast<long>(v), width, dbn);
            break;
        }
        case T_ERA_G:
            out.append(era.initial);
            break;
        case T_ERA_GG:
            out.append(era.name[0]);
            break;
        case T_ERA_GGG:
            out.append(era.name, 2);
            break;
        case T_ERA_E:
            appendField(out, eraYear, 1, dbn);
            break;
        case T_ERA_EE:
        case T_ERA_R:
            appendField(out, eraYear, 2, dbn);
            break;
        case T_ERA_RR:
            out.append(era.name, 2);
            appendField(out, eraYear, 2, dbn);
            break;
        case T_WEEK_AAA:
            out.append(kJapaneseDays[d.weekday]);
            break;
        case T_WEEK_AAAA:
            out.append(kJapaneseDays[d.weekday]);
            out.append(kJapaneseDaySuffix, 2);
            break;
        case T_QUOTE:
        case T_SKIP:
        case T_FILL:
            appendLayoutToken(c, t, n, i, out, fillAt);
            break;
        case T_GENERAL:
            out.append(ConvGeneral(value, 11));
            break;
        case T_EXP:
            i += 2;
            break;
        default:
            if (hasArgument(c)) ++i;
            break;
        }
    }
    out.moveTo(result);
    return s.index;
}

namespace XlsFormat {

namespace {

struct DbnumStyle {
    VxName style;
    UnicodeString units;
};

const DbnumStyle& dbnumStyle(int style) {
    // 〇壱弐参四伍六七八九 with 拾百阡萬 for the formal style.
    static const DbnumStyle styles[3] = {
        {VxName(u"kanji"), UnicodeString()},
        {VxName(u"\u3007\u58F1\u5F10\u53C2\u56DB\u4F0D\u516D\u4E03\u516B\u4E5D"),
         UnicodeString(u"\u62FE\u767E\u9621\u842C")},
        {VxName(u"latin"), UnicodeString()},
    };
    return styles[(style < 1 || style > 3 ? 1 : style) - 1];
}

bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

UnicodeString dbnumField(const UnicodeString& digits, int style, bool digitwise) {
    static const VxName readable(u"readable"), none(u"none");
    const DbnumStyle& st = dbnumStyle(style);
    return VxUtil::convertKansuji(digits, digitwise ? none : readable, st.style, st.units,
                                  UnicodeString());
}

UnicodeString dbnumNumber(const UnicodeString& text, int style) {
    UnicodeString out;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        if (!isAsciiDigit(text[i])) {
            out.append(text[i++]);
            continue;
        }
        // Decimals are read digit by digit; an integer is read with its units, its grouping
        // commas dropped.
        const bool decimals = i > 0 && text[i - 1] == u'.';
        UnicodeString run;
        while (i < n && (isAsciiDigit(text[i]) || (!decimals && text[i] == u',' && i + 1 < n &&
                                                   isAsciiDigit(text[i + 1])))) {
            if (text[i] != u',') run.append(text[i]);
            ++i;
        }
        out.append(dbnumField(run, style, decimals));
    }
    return out;
}

} // namespace XlsFormat

} // namespace VornCommon
