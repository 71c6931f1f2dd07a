// Spreadsheet number-format strings: compiling «#,##0.00;[Red]-#,##0.00», choosing a section
// by value and condition, and rendering numbers, dates, times and text the way a spreadsheet
// cell shows them.
#ifndef VORNCOMMON_FORMAT_XLSFORMATSTRING_H
#define VORNCOMMON_FORMAT_XLSFORMATSTRING_H

#include <cstdint>

#include <unicode/unistr.h>

#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

using icu::UnicodeString;

/// One compiled section of a format string.
struct FMT {
    /// What a section renders.
    enum Kind : uint8_t { KIND_NUMBER = 0, KIND_DATE = 1, KIND_TEXT = 2 };
    /// Condition operators: >=, <=, <>, <, >, = (0: no condition).
    enum Op : uint8_t { OP_NONE = 0, OP_GE, OP_LE, OP_NE, OP_LT, OP_GT, OP_EQ };

    int16_t index = 0; ///< position in the format (0 to 3)
    uint8_t kind = KIND_NUMBER;
    int16_t intDigits = 0;  ///< integer placeholders (0 # ?) of the number or mantissa
    int16_t zeroDigits = 0; ///< integer placeholders that always show a digit (0)
    int16_t decDigits = 0;  ///< placeholders after the decimal point
    int16_t thousands = 0;  ///< scaling commas (each divides by 1000)
    bool grouping = false;  ///< a comma between integer placeholders
    int16_t percent = 0;    ///< percent signs (each multiplies by 100)
    int16_t numDigits = 0;  ///< fraction numerator placeholders
    int16_t denDigits = 0;  ///< fraction denominator placeholders
    int32_t fixedDen = 0;   ///< a fixed fraction denominator, 0 for none
    bool fraction = false;  ///< a fraction bar between placeholders
    bool exponent = false;  ///< scientific notation
    int16_t expDigits = 0;  ///< exponent placeholders
    bool hour12 = false;    ///< an AM/PM marker makes hours 12-hour
    bool general = false;   ///< the section holds the General token
    int8_t dbnum = 0;       ///< Japanese numeral style 1 to 3, 0 for none
    int16_t color = -1;     ///< 0-7 named colours, Color n gives n; -1 for none
    uint8_t op = OP_NONE;
    double operand = 0;
    /// Literal text between double quotes, every recognised token as one code of U+E000-U+E0FF.
    UnicodeString text;
};

/// A compiled format string: up to four sections.
struct FMT2 {
    int16_t count = 0; ///< 1 to 4; 0 for a format fmtget refused
    FMT sect[4];
};

/// The value of one cell: a number (serial day number for dates) or a text.
struct CELLV {
    bool isText = false;
    double number = 0;
    UnicodeString text;
};

/// Asks the caller whether `candidate` fits the cell: (context, candidate, width, a, b) where
/// width, a and b are passed through from fmtnum.
using XlsFitCallback = bool (*)(void* context, const UnicodeString& candidate,
                                const VxLength& width, int a, int b);

/// A calendar date split from a serial day number.
struct XlsDate {
    int year = 0;
    int month = 0;   ///< 1 to 12
    int day = 0;     ///< 0 to 31 (serial 0 of the 1900 system is day 0 of January)
    int weekday = 0; ///< 0 Sunday to 6 Saturday
    int era = 0;     ///< Japanese era: 0 明治, 1 大正, 2 昭和, 3 平成, 4 令和
};

/// Renders cell values through spreadsheet number-format strings. Not shared between threads
/// while its state is being changed; rendering itself keeps no state.
class XlsFormatString {
public:
    /// Results of fmtnum, fmtnumN, fmtnumD and fmtstr besides a section index (>= 0).
    enum Result : int16_t {
        NO_SECTION = -1, ///< no section applies to the value: nothing is shown
        INVALID = -2,    ///< the value cannot be shown (a date out of range): the text is '#'s
    };
    /// Bits of the flag byte that fmtnum and fmtstr write.
    enum Flags : uint8_t {
        FLAG_COLOR = 0x80,      ///< the section names a colour; bits 0-6 hold its index
        FLAG_COLOR_MASK = 0x7F, ///< colour index (0-7 named, otherwise the Color number)
    };

    XlsFormatString();

    void setDate1904(bool on) { m_dateSystem = on ? 1 : 0; }
    bool isDate1904() const { return m_dateSystem == 1; }
    /// 1904 in the 1904 date system, else 1900.
    int GetYearBase() const { return isDate1904() ? 1904 : 1900; }
    void setBookVersion(uint16_t version) { m_version = version; }
    /// Bits 8-11 of the version word; 0x0800 after construction. The Japanese era and weekday
    /// tokens are recognised only while it is 0x0800.
    uint16_t GetBookVersion() const { return m_version & 0x0F00; }
    /// Whether a «*» fill may repeat its character to the width of the cell.
    void setFill(bool on) { m_fill = on; }
    bool isFill() const { return m_fill; }

    /// Compiles `format`, chooses a section and renders `value` (General when `format` is
    /// empty). Nothing chosen gives the empty string; a date out of range gives '#'s, NaN and
    /// infinities "#NUM!".
    UnicodeString FormatString(const UnicodeString& format, double value) const;
    /// The same for a text value.
    UnicodeString FormatText(const UnicodeString& format, const UnicodeString& text) const;

    /// Compiles a format string into `out`; returns the section count (1 to 4), or INVALID
    /// (and a count of 0) for a format one of whose counters (placeholders, commas, percent
    /// signs of a section) would pass 32767. Throws the system error 0x0803 when `out` is null.
    int16_t fmtget(const UnicodeString& format, FMT2* out) const;
    /// The index of the section that shows `cell`, or NO_SECTION. A text with no text section
    /// gives NO_SECTION too (the caller shows the text itself).
    int16_t fmtsel(const FMT2& fmt, const CELLV& cell) const;

    /// Renders a numeric cell: the number comes from `cell` when it is not null, else from
    /// `value` (an integer or real). `flags` (when not null) receives the Flags. `fit` (may be
    /// null) is asked whether a General rendering fits `width`, and, when fill is on, how far a
    /// «*» fill may repeat; `a`, `b` and `context` are passed to it. Returns the section index,
    /// NO_SECTION or INVALID. A format of text sections only shows a number as General; a
    /// refused format shows '#'s.
    int16_t fmtnum(CELLV* cell, const VxValue& value, const UnicodeString& format,
                   UnicodeString& out, uint8_t* flags, XlsFitCallback fit, VxLength width, int a,
                   int b, void* context) const;
    /// fmtnum over a format compiled once by fmtget.
    int16_t fmtnum(const FMT2& fmt, double value, UnicodeString& out, uint8_t* flags = nullptr,
                   XlsFitCallback fit = nullptr, VxLength width = VxLength(), int a = 0, int b = 0,
                   void* context = nullptr) const;
    /// fmtstr over a format compiled once by fmtget.
    int16_t fmtstr(const FMT2& fmt, const UnicodeString& text, UnicodeString& out,
                   uint8_t* flags = nullptr) const;
    /// Renders a text cell through the format's text section; without one the text itself
    /// (with INVALID for a refused format).
    int16_t fmtstr(CELLV* cell, const UnicodeString& format, UnicodeString& out,
                   uint8_t* flags) const;

    /// Renders `value` through one numeric section; `sign` writes a minus for a negative value.
    /// `fillAt` (when not null) receives the position of the «*» fill character written once,
    /// or -1. Returns the section's index, or INVALID for NaN, infinity or a scaled overflow.
    int16_t fmtnumN(const FMT& sect, double value, bool sign, UnicodeString& out,
                    XlsFitCallback fit = nullptr, VxLength width = VxLength(), int a = 0, int b = 0,
                    void* context = nullptr, int32_t* fillAt = nullptr) const;
    /// Renders the serial day number `value` through one date/time section; INVALID (the
    /// text '#'s) for a negative serial or one past 31 December 9999.
    int16_t fmtnumD(const FMT& sect, double value, UnicodeString& out,
                    int32_t* fillAt = nullptr) const;

    /// The General rendering of `value` in at most `width` characters (11 is a normal cell);
    /// with `fit`, narrower renderings are tried until the callback accepts one.
    static UnicodeString ConvGeneral(double value, int width, XlsFitCallback fit = nullptr,
                                     VxLength cellWidth = VxLength(), int a = 0, int b = 0,
                                     void* context = nullptr);

    // ---- date and time arithmetic ----
    /// Days in `year`: divisible by 4 up to 2079 (1900 counts as a leap year), Gregorian later.
    static int DateOfYear(int year);
    /// Days in `month` (1-12) of `year`, under the same leap rule.
    static int DateOfMonth(int year, int month);
    /// Splits a serial day number (its integer part) in this object's date system; false for
    /// a negative serial, one beyond 31 December 9999, or NaN.
    bool fmtdate(double serial, XlsDate* out) const;
    /// Time parts of a serial rounded to `decimals` (0-3) places of seconds: 0 hour of the day,
    /// 1 minute, 2 second, 3 elapsed hours, 4 elapsed minutes, 5 seconds of the day, 6
    /// milliseconds. Elapsed parts include the whole days.
    static double fmttime(double serial, int part, int decimals);
    /// The day of the week as (serial + 0 or 6) mod 7 for base 1900 or 1904: 1 Sunday to 6
    /// Friday, 0 Saturday, the same number for the same day in both date systems.
    static int WeekOfNum(long serial, int base);
    /// Japanese era (0 明治 ... 4 令和) of a serial in this object's date system.
    int RekiOfNum(long serial) const;

private:
    uint16_t m_dateSystem = 0;
    uint16_t m_version = 0x0800;
    bool m_fill = true;
};

} // namespace VornCommon

#endif
