// XlsFormatString: decimal digits, the General rendering and numeric sections (placeholders,
// grouping and scaling, percent, scientific notation, fractions).
#include <vorncommon/format/XlsFormatString.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "format/XlsFormatStringImpl.h"

namespace VornCommon {

using namespace XlsFormat;

namespace XlsFormat {

namespace {

constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The 15 significant digits without printf for the usual magnitudes: v * 10^k is one
/// rounding away from the exact product (at most 1/16 of a unit below 10^15), so rounding it
/// to an integer is exact unless the product lies near a half, which is left to printf.
bool digits15Fast(double v, Digits15& out) {
    if (!(v >= 1e-8 && v < 1e15)) return false;
    // floor(log10 v) is this estimate from the binary exponent or one more.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int binaryExp = static_cast<int>((bits >> 52) & 0x7FF) - 1023; // v is normal here
    int e = static_cast<int>(std::floor(binaryExp * 0.30102999566398120));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 14 - e;
        if (k < 0 || k > 22) return false;
        const double m = v * kPow10[k];
        if (m >= 1e15) {
            ++e;
            continue;
        }
        if (m < 1e14) {
            --e;
            continue;
        }
        const double whole = std::floor(m);
        const double frac = m - whole;
        if (frac > 0.43 && frac < 0.57) return false;
        uint64_t digits = static_cast<uint64_t>(whole) + (frac >= 0.5 ? 1 : 0);
        if (digits >= 1000000000000000ULL) { // rounded up to 10^15
            digits /= 10;
            ++e;
        }
        char buf[16];
        // Two 32-bit halves: eight low digits and seven high ones.
        uint32_t lo = static_cast<uint32_t>(digits % 100000000u);
        uint32_t hi = static_cast<uint32_t>(digits / 100000000u);
        for (int i = 14; i >= 7; --i) {
            buf[i] = static_cast<char>('0' + lo % 10);
            lo /= 10;
        }
        for (int i = 6; i >= 0; --i) {
            buf[i] = static_cast<char>('0' + hi % 10);
            hi /= 10;
        }
        int n = 15;
        while (n > 0 && buf[n - 1] == '0') --n;
        std::memcpy(out.d, buf, static_cast<size_t>(n));
        out.d[n] = '\0';
        out.n = n;
        out.exp10 = e + 1;
        return true;
    }
    return false;
}

} // namespace

void digits15(double v, Digits15& out) {
    out.n = 0;
    out.exp10 = 0;
    if (!(v > 0) || std::isinf(v)) return;
    if (digits15Fast(v, out)) return;
    // Spreadsheets keep 15 significant digits; everything after is noise of the binary form.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    int n = 0;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.d[n++] = *p;
    while (n > 0 && out.d[n - 1] == '0') --n;
    out.n = n;
    out.d[n] = '\0';
    const char* e = std::strchr(buf, 'e');
    out.exp10 = (e ? std::atoi(e + 1) : 0) + 1;
}

namespace {

/// Rounds the digit string half up so that `decimals` digits follow a point placed after
/// `point` digits (point may be negative or beyond the digits).
void roundDigits(const Digits15& d, int point, int decimals, std::string& intPart,
                 std::string& fracPart) {
    intPart.clear();
    fracPart.clear();
    // Work on "0" + digits so that a carry out of the first digit has room.
    std::string buf(1, '0');
    buf.append(d.d, static_cast<size_t>(d.n));
    int pt = point + 1;
    const int keep = pt + decimals;
    if (keep < 0) {
        buf = "0";
        pt = 1;
    } else if (keep < static_cast<int>(buf.size())) {
        const bool up = buf[static_cast<size_t>(keep)] >= '5';
        buf.resize(static_cast<size_t>(keep));
        if (up) {
            int k = keep - 1;
            while (k >= 0 && buf[static_cast<size_t>(k)] == '9')
                buf[static_cast<size_t>(k--)] = '0';
            if (k >= 0) ++buf[static_cast<size_t>(k)];
        }
    }
    // Integer digits: buf[0 .. pt), zeros beyond the buffer.
    for (int k = 0; k < pt; ++k)
        intPart.push_back(k < static_cast<int>(buf.size()) ? buf[static_cast<size_t>(k)] : '0');
    size_t nz = intPart.find_first_not_of('0');
    intPart.erase(0, nz == std::string::npos ? intPart.size() : nz);
    for (int k = pt; k < pt + decimals; ++k)
        fracPart.push_back(k >= 0 && k < static_cast<int>(buf.size()) ? buf[static_cast<size_t>(k)]
                                                                      : '0');
}

template <class Out> void appendAscii(Out& out, const std::string& s) {
    for (char c : s) out.append(static_cast<char16_t>(c));
}

void stripZeros(std::string& frac) {
    size_t e = frac.find_last_not_of('0');
    frac.resize(e == std::string::npos ? 0 : e + 1);
}

/// Scientific form with at most `sig` significant digits, trailing zeros dropped, exponent
/// of at least two digits: 1.23457E+11.
std::string generalScientific(const Digits15& d, int sig) {
    if (sig < 1) sig = 1;
    std::string ip, fp;
    int e10 = d.exp10 - 1;
    roundDigits(d, 1, sig - 1, ip, fp);
    if (ip.size() > 1) { // 9.99999 rounded up to 10
        ++e10;
        fp.insert(0, ip.substr(1));
        ip.resize(1);
        fp.resize(static_cast<size_t>(sig - 1));
    }
    stripZeros(fp);
    std::string out = ip.empty() ? "0" : ip;
    if (!fp.empty()) out += "." + fp;
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", e10 < 0 ? '-' : '+', e10 < 0 ? -e10 : e10);
    return out + buf;
}

/// `v` with `decimals` places (none below 0), trailing zeros and a bare point dropped; a value
/// that rounds to zero is "0" without a sign.
std::string generalFixed(double v, int decimals) {
    std::string ip, fp;
    fixedDigits(v, decimals < 0 ? 0 : decimals, ip, fp);
    stripZeros(fp);
    if (ip.empty() && fp.empty()) return "0";
    std::string out = v < 0 ? "-" : "";
    out += ip.empty() ? "0" : ip;
    if (!fp.empty()) out += "." + fp;
    return out;
}

/// `v` in scientific notation in at most `width` characters, the sign included (one mantissa
/// digit when even that is too wide).
std::string generalExponent(double v, int width) {
    Digits15 d;
    digits15(std::fabs(v), d);
    const int e10 = d.exp10 - 1;
    const int a = e10 < 0 ? -e10 : e10;
    const int expLen = 2 + (a >= 100 ? 3 : 2); // E+dd or E+ddd
    const int room = width - (v < 0 ? 1 : 0) - expLen;
    int sig = room >= 3 ? room - 1 : 1; // the point takes one column
    if (sig > 17) sig = 17;             // digits past the 15th are zeros, dropped anyway
    return (v < 0 ? "-" : "") + generalScientific(d, sig);
}

/// General for `v` in a cell `w` characters wide, the sign taking one of them.
std::string generalText(double v, int w) {
    if (v == 0) return "0";
    if (std::isnan(v) || std::isinf(v)) return "#NUM!";
    const int s = v < 0 ? 1 : 0;
    const double a = std::fabs(v);
    const double whole = std::floor(a);
    if (whole >= 99999999999.0) return generalExponent(v, w < 11 ? w : 11);
    if (whole == 0) {
        std::string r;
        if (a < 1e-9) {
            r = generalExponent(v, w - s);
        } else if (a < 0.001) {
            r = generalFixed(v, 9 - s);
            if (static_cast<int>(r.size()) > w) r = generalExponent(v, w - s);
        } else {
            r = generalFixed(v, w - 2 <= 9 ? w - s - 2 : 9 - s);
            if (static_cast<int>(r.size()) > w) r.assign(static_cast<size_t>(w), '#');
        }
        return r[0] == '#' ? "0" : r;
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", whole);
    const int L = s + static_cast<int>(std::strlen(digits));
    if (L == w) {
        // The integer part is rounded, not cut; a carry into a new digit is too wide.
        std::string r = generalFixed(v, 0);
        if (static_cast<int>(r.size()) <= w) return r;
    }
    if (L >= w) return L < 6 ? std::string(static_cast<size_t>(w), '#') : generalExponent(v, w);
    int decimals = w < 7 ? s - L + w - 1 : L < 9 ? 8 - L : L - s - 8;
    // No more decimals than the cell has room for after the integer part and the point.
    if (decimals > w - L - 1) decimals = w - L - 1;
    return generalFixed(v, decimals);
}

/// The fraction p/q for x >= 0 with q <= maxDen: the last convergent of the continued
/// fraction of x whose denominator fits, as spreadsheets choose it (the closest fraction is
/// not searched for).
void bestFraction(double x, double maxDen, double& p, double& q) {
    double p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double r = x;
    for (int it = 0; it < 64; ++it) {
        const double a = std::floor(r);
        const double p2 = a * p1 + p0, q2 = a * q1 + q0;
        if (q2 > maxDen) break;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        const double f = r - a;
        if (f < 5e-8) break;
        r = 1 / f;
    }
    if (q1 == 0) { // x beyond every denominator: no convergent was taken
        p1 = std::floor(x + 0.5);
        q1 = 1;
    }
    p = p1;
    q = q1;
}

char16_t firstPlaceholder(const UnicodeString& t) {
    bool quoted = false;
    for (int32_t i = 0; i < t.length(); ++i) {
        char16_t c = t[i];
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == T_ZERO || c == T_HASH || c == T_QMARK) return c;
        if (hasArgument(c)) i += c == T_EXP ? 2 : 1;
    }
    return 0;
}

std::string integerText(double v) {
    Digits15 d;
    digits15(v, d);
    std::string ip, fp;
    roundDigits(d, d.exp10, 0, ip, fp);
    return ip;
}

/// The state of one numeric rendering while the section's text is walked.
struct NumberWalk {
    const FMT& s;
    TextBuf& out;
    std::string ip, fp; // integer digits (no leading zeros) and decimal digits
    int intCount = 0;   // integer placeholders of the section
    int intSeen = 0, decSeen = 0, expSeen = 0, numSeen = 0, denSeen = 0;
    int lastSig = -1;    // last significant decimal digit
    std::string expText; // exponent digits
    int exponent = 0;
    std::string numText, denText;
    bool fractionBlank = false; // a whole number under a fraction format
    bool afterSlash = false;

    NumberWalk(const FMT& sect, TextBuf& o) : s(sect), out(o) {}

    void groupComma(int posFromRight, char16_t pad) {
        if (s.grouping && posFromRight > 0 && posFromRight % 3 == 0) out.append(pad);
    }

    /// Integer placeholder k (0 = leftmost) of `count`, filled from `digits` right-aligned.
    void integerPlaceholder(char16_t ph, int k, int count, const std::string& digits, bool group) {
        const int len = static_cast<int>(digits.size());
        const int r = count - 1 - k;
        if (k == 0 && len > count) {
            for (int j = 0; j < len - count; ++j) {
                out.append(static_cast<char16_t>(digits[static_cast<size_t>(j)]));
                if (group) groupComma(len - 1 - j, u',');
            }
        }
        if (r < len) {
            out.append(static_cast<char16_t>(digits[static_cast<size_t>(len - 1 - r)]));
            if (group) groupComma(r, u',');
        } else if (ph == T_ZERO) {
            out.append(u'0');
            if (group) groupComma(r, u',');
        } else if (ph == T_QMARK) {
            out.append(u' ');
            if (group) groupComma(r, u' ');
        }
    }

    void placeholder(char16_t ph) {
        if (s.fraction) {
            if (afterSlash) {
                denominatorPlaceholder(ph);
            } else if (intSeen < s.intDigits) {
                integerPlaceholder(ph, intSeen++, s.intDigits, ip, true);
            } else {
                if (fractionBlank)
                    out.append(u' ');
                else
                    integerPlaceholder(ph, numSeen, s.numDigits, numText, false);
                ++numSeen;
            }
            return;
        }
        if (exponentStarted) {
            integerPlaceholder(ph, expSeen++, s.expDigits, expText, false);
            return;
        }
        if (pointSeen) {
            const int k = decSeen++;
            if (k < static_cast<int>(fp.size()) && k <= lastSig)
                out.append(static_cast<char16_t>(fp[static_cast<size_t>(k)]));
            else if (ph == T_ZERO)
                out.append(u'0');
            else if (ph == T_QMARK)
                out.append(u' ');
            return;
        }
        integerPlaceholder(ph, intSeen++, intCount, ip, true);
    }

    void denominatorPlaceholder(char16_t ph) {
        const int k = denSeen++;
        const int len = static_cast<int>(denText.size());
        if (fractionBlank) {
            out.append(u' ');
            return;
        }
        if (k < len) {
            out.append(static_cast<char16_t>(denText[static_cast<size_t>(k)]));
            if (k == s.denDigits - 1)
                for (int j = k + 1; j < len; ++j)
                    out.append(static_cast<char16_t>(denText[static_cast<size_t>(j)]));
        } else if (ph != T_HASH) {
            out.append(u' ');
        }
    }

    bool pointSeen = false;
    bool exponentStarted = false;
};

} // namespace
} // namespace XlsFormat

UnicodeString XlsFormatString::ConvGeneral(double value, int width, XlsFitCallback fit,
                                           VxLength cellWidth, int a, int b, void* context) {
    if (width < 1) width = 1;
    UnicodeString out;
    for (int w = width; w >= 1; --w) {
        out.remove();
        appendAscii(out, generalText(value, w));
        if (!fit || fit(context, out, cellWidth, a, b)) return out;
    }
    // Nothing fits: the cell shows a mark of overflow.
    return UnicodeString(u"#");
}

void XlsFormat::fixedDigits(double v, int decimals, std::string& intPart, std::string& fracPart) {
    Digits15 d;
    digits15(std::fabs(v), d);
    roundDigits(d, d.exp10, decimals, intPart, fracPart);
}

int16_t XlsFormatString::fmtnumN(const FMT& s, double value, bool sign, UnicodeString& result,
                                 XlsFitCallback fit, VxLength width, int a, int b, void* context,
                                 int32_t* fillAt) const {
    result.remove();
    if (fillAt) *fillAt = -1;
    if (std::isnan(value) || std::isinf(value)) {
        result = u"#NUM!";
        return INVALID;
    }
    const bool neg = value < 0;
    double v = std::fabs(value);
    for (int k = 0; k < s.percent && k < 8; ++k) v *= 100;
    for (int k = 0; k < s.thousands && k < 8; ++k) v /= 1000;
    if (std::isinf(v)) { // scaled past the largest double
        result = u"#NUM!";
        return INVALID;
    }
    bool minus = sign && neg;
    UnicodeString general;
    if (s.general) {
        // The sign takes a column of the General width; it goes in front of the whole text
        // below. A value General rounds to 0 shows no sign unless other digits follow.
        general = ConvGeneral(minus ? -v : v, 11, fit, width, a, b, context);
        if (general.startsWith(u"-"))
            general.remove(0, 1);
        else if (s.intDigits == 0 && s.decDigits == 0 && !s.fraction && !s.exponent)
            minus = false;
    }
    TextBuf out;
    if (minus) out.append(u'-');

    NumberWalk w(s, out);

    if (s.exponent) {
        int decimals = s.decDigits;
        int p = s.intDigits;
        Digits15 d;
        digits15(v, d);
        if (d.n == 0) {
            w.exponent = 0;
            roundDigits(d, 0, decimals, w.ip, w.fp);
        } else {
            int e10 = d.exp10 - 1;
            // A leading '#' with several integer places: engineering steps of that many places.
            const bool engineering = p > 1 && firstPlaceholder(s.text) == T_HASH;
            auto chooseExp = [&](int e) {
                if (p == 0) return e + 1;
                if (engineering)
                    return static_cast<int>(std::floor(static_cast<double>(e) / p)) * p;
                return e - (p - 1);
            };
            int ex = chooseExp(e10);
            roundDigits(d, e10 - ex + 1, decimals, w.ip, w.fp);
            if (static_cast<int>(w.ip.size()) > p) { // rounding carried into a new digit
                ex = chooseExp(e10 + 1);
                roundDigits(d, e10 - ex + 1, decimals, w.ip, w.fp);
            }
            w.exponent = ex;
        }
        w.expText = std::to_string(w.exponent < 0 ? -w.exponent : w.exponent);
        if (w.expText == "0" && s.expDigits > 0) w.expText.clear();
        w.intCount = s.intDigits;
    } else if (s.fraction) {
        double ip = 0, f = v;
        if (s.intDigits > 0) {
            ip = std::floor(v);
            f = v - ip;
        }
        double num = 0, den = 1;
        if (s.fixedDen > 0) {
            den = s.fixedDen;
            num = std::floor(f * den + 0.5);
        } else {
            int digits = s.denDigits < 1 ? 1 : (s.denDigits > 7 ? 7 : s.denDigits);
            bestFraction(f, std::pow(10.0, digits) - 1, num, den);
        }
        if (s.intDigits > 0 && num >= den) {
            ip += 1;
            num -= den;
        }
        w.ip = ip > 0 ? integerText(ip) : std::string();
        if (s.intDigits > 0 && num == 0) {
            w.fractionBlank = true;
            if (w.ip.empty()) w.ip = "0";
        }
        w.numText = integerText(num);
        if (w.numText.empty()) w.numText = "0";
        w.denText = integerText(den);
        w.intCount = s.intDigits;
    } else {
        fixedDigits(v, s.decDigits, w.ip, w.fp);
        w.intCount = s.intDigits;
    }
    {
        size_t e = w.fp.find_last_not_of('0');
        w.lastSig = e == std::string::npos ? -1 : static_cast<int>(e);
    }

    const char16_t* t = s.text.getBuffer();
    const int32_t n = s.text.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (c == u'"') {
            const int32_t j = closingQuote(t, i + 1, n);
            out.append(t + i + 1, j - i - 1);
            i = j;
            continue;
        }
        switch (c) {
        case T_ZERO:
        case T_HASH:
        case T_QMARK:
            w.placeholder(c);
            break;
        case T_POINT:
            if (!s.exponent && !s.fraction && s.intDigits == 0) appendAscii(out, w.ip);
            w.pointSeen = true;
            out.append(u'.');
            break;
        case T_PERCENT:
            out.append(u'%');
            break;
        case T_EXP:
            if (i + 2 < n) {
                out.append(t[i + 2]);
                if (w.exponent < 0)
                    out.append(u'-');
                else if (t[i + 1] == u'+')
                    out.append(u'+');
            }
            w.exponentStarted = true;
            i += 2;
            break;
        case T_SLASH:
            out.append(w.fractionBlank ? u' ' : u'/');
            w.afterSlash = true;
            break;
        case T_FIXDEN:
            for (size_t k = 0; k < w.denText.size(); ++k)
                out.append(w.fractionBlank ? u' ' : static_cast<char16_t>(w.denText[k]));
            break;
        case T_GENERAL:
            out.append(general);
            break;
        case T_QUOTE:
        case T_SKIP:
        case T_FILL:
            appendLayoutToken(c, t, n, i, out, fillAt);
            break;
        default:
            if (hasArgument(c)) ++i;
            break;
        }
    }
    out.moveTo(result);
    if (s.dbnum) {
        result = dbnumNumber(result, s.dbnum);
        if (fillAt) *fillAt = -1; // the rewritten text no longer has the fill where it was
    }
    return s.index;
}

} // namespace VornCommon
