// Spreadsheet format strings of any shape: compiled once, then numbers, dates, times and a
// text rendered through them. Byte 0: bit 0 the 1904 date system, bit 1 a version other than
// the Japanese one, bit 2 fill off, bit 3 format as UTF-16LE instead of UTF-8, bits 4-7 the
// General width asked through the fit callback. When more than 8 bytes follow, the last 8
// are one more value.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <vorncommon/format/XlsFormatString.h>

using namespace VornCommon;

namespace {

bool fitsWidth(void* context, const UnicodeString& candidate, const VxLength&, int, int) {
    return candidate.length() <= *static_cast<int*>(context);
}

// No rendering of one value may grow past the format's own size by more than a fixed amount
// per character (a number's digits appear once per placeholder run at most).
void check(const UnicodeString& format, const UnicodeString& out) {
    if (out.length() > 2048 + 16 * format.length()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Large enough for sections of more placeholders than a 16-bit counter holds.
    if (size < 1 || size > 102400) return 0;
    const uint8_t control = data[0];
    ++data;
    --size;
    double extra = 0;
    bool haveExtra = false;
    if (size > 8) {
        std::memcpy(&extra, data + size - 8, 8);
        haveExtra = true;
        size -= 8;
    }
    UnicodeString format;
    if (control & 8)
        format =
            UnicodeString(reinterpret_cast<const char16_t*>(data), static_cast<int32_t>(size / 2));
    else
        format = UnicodeString::fromUTF8(
            icu::StringPiece(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)));

    XlsFormatString x;
    x.setDate1904(control & 1);
    if (control & 2) x.setBookVersion(0x0500);
    x.setFill(!(control & 4));
    FMT2 fmt;
    const int16_t count = x.fmtget(format, &fmt);
    if (count == XlsFormatString::INVALID) {
        if (fmt.count != 0) __builtin_trap();
    } else if (count < 1 || count > 4) {
        __builtin_trap();
    }

    static const double values[] = {0,
                                    1,
                                    -1,
                                    0.5,
                                    -0.5,
                                    1234.5678,
                                    -9.995,
                                    1e-10,
                                    1e15,
                                    -1e300,
                                    43586.5,
                                    60,
                                    2958465.99,
                                    2958466,
                                    0.999999,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -0.0};
    int width = 1 + (control >> 4);
    UnicodeString out;
    uint8_t flags = 0;
    for (double v : values) {
        x.fmtnum(fmt, v, out, &flags, nullptr);
        check(format, out);
        x.fmtnum(fmt, v, out, &flags, &fitsWidth, VxLength(72.0f), 0, 0, &width);
        check(format, out);
    }
    if (haveExtra) {
        x.fmtnum(fmt, extra, out, &flags);
        check(format, out);
        XlsDate d;
        x.fmtdate(extra, &d);
        for (int part = 0; part <= 6; ++part) XlsFormatString::fmttime(extra, part, part % 4);
    }
    x.fmtstr(fmt, UnicodeString(u"text \"@\" ;"), out, &flags);
    check(format, out);
    return 0;
}
