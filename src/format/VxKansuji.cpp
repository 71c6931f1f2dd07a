// Kansuji: ASCII digit runs rewritten as Japanese numerals.
#include <vorncommon/format/VxUtil.h>

namespace VornCommon {

namespace {

// The number of large units, one per power of 10^4.
constexpr int kLargeUnitCount = 12;

struct KansujiTables {
    UChar32 digits[10] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                          0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
    UChar32 small[3] = {0x5341, 0x767E, 0x5343}; // 十 百 千
    // 万 億 兆 京 垓 𥝱 穣 溝 澗 正 載 極: 10^4 .. 10^48.
    UChar32 large[kLargeUnitCount] = {0x4E07, 0x5104, 0x5146, 0x4EAC, 0x5793, 0x25771,
                                      0x7A63, 0x6E9D, 0x6F97, 0x6B63, 0x8F09, 0x6975};
};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

KansujiTables makeTables(VxName style, const UnicodeString& units) {
    KansujiTables t;
    const UnicodeString& styleText = style.toString();
    // "kanji" keeps the default digits, and "latin" uses the ten code points from 0xFF10 upward.
    // Any other style text gives digits 0 to 9 in order, one per code point. A shorter text leaves
    // the rest at their defaults, and an empty one changes nothing.
    if (styleText == u"latin") {
        for (int d = 0; d < 10; ++d) t.digits[d] = 0xFF10 + d;
    } else if (styleText != u"kanji") {
        int d = 0;
        for (int32_t i = 0; i < styleText.length() && d < 10; ++d) {
            t.digits[d] = styleText.char32At(i);
            i += U16_LENGTH(t.digits[d]);
        }
    }
    int u = 0;
    // units overrides the three small units first and then the large ones, up to fifteen code
    // points in all.
    for (int32_t i = 0; i < units.length() && u < 3 + kLargeUnitCount; ++u) {
        UChar32 c = units.char32At(i);
        i += U16_LENGTH(c);
        if (u < 3)
            t.small[u] = c;
        else
            t.large[u - 3] = c;
    }
    return t;
}

void appendGrouping(UnicodeString& out, const char16_t* run, int32_t len, const KansujiTables& t) {
    int32_t lastNonZero = -1;
    for (int32_t i = 0; i < len; ++i)
        if (run[i] != u'0') lastNonZero = i;
    // g counts the groups of four below the current digit, and p is the digit's place within its
    // group. Example "120000": length 6 gives g=1 and p=1. After the digit 1 and then 2, p reaches
    // 0 and the first large unit is written. The last nonzero digit lies at index 1, so the run
    // ends there and gives 1, 2, unit.
    int32_t g = (len - 1) / 4, p = (len - 1) % 4;
    for (int32_t i = 0; i < len; ++i) {
        out.append(t.digits[run[i] - u'0']);
        if (p == 0 && g > 0) {
            // Groups above the twelfth unit get no unit, and their digits are all written.
            if (g <= kLargeUnitCount) {
                out.append(t.large[g - 1]);
                // Trailing zero groups are implied by the unit.
                if (lastNonZero >= 0 && lastNonZero <= i) return;
            }
            --g;
            p = 3;
        } else {
            --p;
        }
    }
}

void appendReadableGroup(UnicodeString& out, const char16_t* digits, int32_t count, int32_t index,
                         const KansujiTables& t) {
    bool nonZero = false;
    for (int32_t i = 0; i < count; ++i) {
        int d = digits[i] - u'0';
        // Zeros are dropped, and a 1 before 十, 百 or 千 is left out: "1203" gives 千, 二百, 三 from the
        // tables. An all-zero group writes nothing, not even its unit.
        int place = count - 1 - i; // 3 thousands .. 0 ones
        if (d == 0) continue;
        nonZero = true;
        if (place == 0) {
            out.append(t.digits[d]);
        } else {
            if (d != 1) out.append(t.digits[d]);
            out.append(t.small[place - 1]);
        }
    }
    if (index > 0 && nonZero) out.append(t.large[index - 1]);
}

void appendReadable(UnicodeString& out, const char16_t* run, int32_t len, const KansujiTables& t) {
    int32_t start = 0;
    while (start < len && run[start] == u'0') ++start;
    if (start == len) {
        out.append(t.digits[0]);
        return;
    }
    run += start;
    len -= start;
    int32_t g = (len - 1) / 4;
    // Example: nine digits give g=2 and head=1, so the groups are 1, 4 and 4 digits.
    int32_t head = (len - 1) % 4 + 1; // digits of the highest group
    // This happens for more than 52 digits. The first length−48 digits are written plainly,
    // followed by 極, and the remaining 48 form groups 11 down to 0.
    if (g > kLargeUnitCount) {
        // No unit above 極: the digits from the 極 group up are written one by one.
        int32_t upper = len - 4 * kLargeUnitCount;
        for (int32_t i = 0; i < upper; ++i) out.append(t.digits[run[i] - u'0']);
        out.append(t.large[kLargeUnitCount - 1]);
        run += upper;
        len -= upper;
        g = kLargeUnitCount - 1;
        head = 4;
    }
    // g falls by one per group and reaches 0 at the ones group.
    for (int32_t pos = 0; pos < len; g--) {
        appendReadableGroup(out, run + pos, head, g, t);
        pos += head;
        head = 4;
    }
}

} // namespace

UnicodeString VxUtil::convertKansuji(const UnicodeString& text, VxName mode, VxName style,
                                     const UnicodeString& units,
                                     const UnicodeString& /*reserved*/) {
    const KansujiTables t = makeTables(style, units);
    const UnicodeString& modeText = mode.toString();
    const bool grouping = modeText == u"grouping";
    const bool readable = modeText == u"readable";
    UnicodeString out;
    const char16_t* s = text.getBuffer();
    const int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        // Only ASCII digit runs are converted. Every other UTF-16 unit is copied as is.
        if (!isDigit(s[i])) {
            out.append(s[i++]);
            continue;
        }
        int32_t end = i;
        while (end < n && isDigit(s[end])) ++end;
        if (grouping) {
            appendGrouping(out, s + i, end - i, t);
        } else if (readable) {
            appendReadable(out, s + i, end - i, t);
        } else {
            // Any mode other than grouping or readable maps each digit alone, keeping zeros and
            // adding no units.
            for (int32_t j = i; j < end; ++j) out.append(t.digits[s[j] - u'0']);
        }
        i = end;
    }
    return out;
}

UnicodeString VxUtil::convertKansuji(int64_t number, VxName mode, VxName style,
                                     const UnicodeString& units, const UnicodeString& reserved) {
    // The number is formatted to text and then goes through the same conversion, so any non-digit
    // characters in the formatted text are copied unchanged.
    return convertKansuji(formatNumber(number, u"1", VxLang()), mode, style, units, reserved);
}

} // namespace VornCommon
