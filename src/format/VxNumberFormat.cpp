// List and page number formatting: token splitting, decimal families, digit names, alphabets,
// symbol sequences and circled forms.
#include <vorncommon/format/VxUtil.h>

#include <vector>

#include <unicode/uchar.h>

#include "format/VxNumberFormatImpl.h"

namespace VornCommon {

namespace NumberFormat {

namespace {

// Negates in unsigned arithmetic, so INT64_MIN yields 2^63 instead of overflowing as -v would.
uint64_t magnitude(int64_t v) {
    return v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
}

// Fills buf from its end, least significant digit first, so no reversal is needed; 24 units hold
// the at most 20 digits of a uint64_t. The do-while writes a single '0' for m == 0. Example: 305
// puts '5', '0', '3' at buf[23], buf[22], buf[21] and appends the three units from buf + 21.
void appendMagnitude(UnicodeString& out, uint64_t m) {
    char16_t buf[24];
    int i = 24;
    do {
        buf[--i] = static_cast<char16_t>(u'0' + m % 10);
        m /= 10;
    } while (m);
    out.append(buf + i, 24 - i);
}

// Characters that can form the token of the first split: everything u_isalnum accepts, plus the
// listed runs. These take in the 0x2160 run, whose members include the precomposed Roman tokens
// and table entries, the superscript digits of kDigitNameSets, the 0x2080 run whose one is in
// kDecimalOnes, and the 0x1369 to 0x137C characters that appendEthiopic writes.
bool isTokenChar(char16_t c) {
    return (c >= 0x2160 && c <= 0x2183) || c == 0xB2 || c == 0xB3 || c == 0xB9 || c == 0x2070 ||
           (c >= 0x2074 && c <= 0x2079) || (c >= 0x2080 && c <= 0x2089) ||
           (c >= 0x1369 && c <= 0x137C) ||
           // The ideographic zero is the digit zero of the kanji digit names («〇一»).
           c == 0x3007 || u_isalnum(c);
}

// Digit one of every decimal family whose digits are consecutive code units.
const char16_t kDecimalOnes[] = {0x0031, 0x0661, 0x06F1, 0x0967, 0x09E7, 0x0A67, 0x0AE7,
                                 0x0B67, 0x0C67, 0x0CE7, 0x0D67, 0x0E51, 0x0ED1, 0x0F21,
                                 0x1041, 0x17E1, 0x1811, 0x2081, 0xFF11};

// Linear search. A match on a token's last character makes formatNumber derive that family's
// digits 0 to 9 as one - 1 through one + 8.
bool isDecimalOne(char16_t c) {
    for (char16_t one : kDecimalOnes)
        if (one == c) return true;
    return false;
}

// Digit-name sets, digits 0 to 9.
const char16_t* const kDigitNameSets[] = {
    u"\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D", // 〇一二三...
    u"\uC601\uC77C\uC774\uC0BC\uC0AC\uC624\uC721\uCE60\uD314\uAD6C", // 영일이삼...
    u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079", // ⁰¹²³...
};

// Zero-padded ASCII decimal with each digit replaced through digits[0..9]; the minus sign
// stays ASCII, since the digit sets have no sign of their own.
UnicodeString mappedDecimal(int64_t number, int32_t width, const char16_t* digits) {
    // Padding happens before mapping, so pad zeros are mapped too: width 3 and number 7 give
    // "007", and then three mapped units.
    UnicodeString s = paddedDecimal(number, width);
    const int32_t len = s.length();
    // The buffer stays open for in-place edits until releaseBuffer(len) closes it at the same
    // length; s must not be used in between.
    char16_t* p = s.getBuffer(-1);
    for (int32_t i = 0; i < len; ++i)
        if (p[i] >= u'0' && p[i] <= u'9') p[i] = digits[p[i] - u'0'];
    s.releaseBuffer(len);
    return s;
}

// Ten stems and twelve branches. They are indexed by r % 10 and r % 12 for the cycle in
// formatNumber, and kFixedAlphabets also uses them as alphabets of their own.
const char16_t kStems[] = u"\u7532\u4E59\u4E19\u4E01\u620A\u5DF1\u5E9A\u8F9B\u58EC\u7678";
const char16_t kBranches[] = u"\u5B50\u4E11\u5BC5\u536F\u8FB0\u5DF3\u5348\u672A\u7533\u9149"
                             u"\u620D\u4EA5";

// Delimiter of the second split: ICU white space or a horizontal blank.
bool isSpaceOrBlank(char16_t c) {
    return u_isUWhiteSpace(c) || u_isblank(c);
}

// Circled and bracketed numbers; false when the character is not one or n is out of range.
bool formatEnclosed(char16_t c, int64_t n, UnicodeString& out) {
    // One enclosed series. In every row token equals base + lo, so the token is itself the form of
    // the lowest number. Example: token 0x24EB with n = 15 gives 0x24E0 + 15 = 0x24EF.
    struct Enclosed {
        char16_t token;
        int lo, hi;
        char16_t base; // character of 0
    };
    static const Enclosed kForms[] = {
        {0x2460, 1, 20, 0x245F},  {0x2474, 1, 20, 0x2473}, {0x2488, 1, 20, 0x2487},
        {0x249C, 1, 26, 0x249B},  {0x24B6, 1, 26, 0x24B5}, {0x24D0, 1, 26, 0x24CF},
        {0x24EB, 11, 20, 0x24E0}, {0x24F5, 1, 10, 0x24F4},
    };
    // Zero lies outside the arithmetic run of the first series, so it is handled before the table
    // and only for that token.
    if (c == 0x2460 && n == 0) {
        out.append(char16_t(0x24EA));
        return true;
    }
    for (const Enclosed& e : kForms) {
        if (e.token != c) continue;
        // Tokens are distinct, so the first matching row decides. An out-of-range n returns false
        // at once, and formatNumber then falls back to decimal.
        if (n < e.lo || n > e.hi) return false;
        out.append(static_cast<char16_t>(e.base + n));
        return true;
    }
    return false;
}

// Symbol sequences, repeats, enclosed forms and token alphabets of the second split. Symbols
// are taken as code points so that one outside the BMP is never split.
bool formatSymbols(const UnicodeString& token, int64_t n, UnicodeString& out) {
    std::vector<UChar32> chars;
    for (int32_t i = 0; i < token.length();) {
        UChar32 c = token.char32At(i);
        chars.push_back(c);
        i += U16_LENGTH(c);
    }
    // len counts code points, not UTF-16 units.
    const int64_t len = static_cast<int64_t>(chars.size());
    if (len == 0) return false;
    // A lone symbol formats only as an enclosed form; a supplementary one can never match a table
    // token.
    if (len == 1)
        return chars[0] <= 0xFFFF && formatEnclosed(static_cast<char16_t>(chars[0]), n, out);
    // From here zero has no form.
    if (n == 0) return false;
    // One pass records three things: whether every symbol equals the first, whether any symbol
    // occurs twice, and whether all symbols are token characters (u_isalnum above the BMP,
    // isTokenChar below).
    bool allEqual = true, repeated = false, allTokenChars = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != chars[0]) allEqual = false;
        if (chars[i] > 0xFFFF ? !u_isalnum(chars[i])
                              : !isTokenChar(static_cast<char16_t>(chars[i])))
            allTokenChars = false;
        for (size_t j = 0; j < i && !repeated; ++j)
            if (chars[j] == chars[i]) repeated = true;
    }
    // A run of one symbol repeats it n times, whatever the token's length: "**" with n = 3 gives
    // "***". The 999 cap limits the output to 999 code points.
    if (allEqual) {
        if (n > 999) return false;
        for (int64_t i = 0; i < n; ++i) out.append(chars[0]);
        return true;
    }
    // Mixed symbols with any duplicate give no form.
    if (repeated) return false;
    // Symbols that are not all alphanumeric cycle: symbol (n - 1) % len, written (n - 1) / len + 1
    // times. With three symbols and n = 5, index 1 is written 2 times.
    if (!allTokenChars) {
        if (n > 999) return false;
        const UChar32 c = chars[static_cast<size_t>((n - 1) % len)];
        for (int64_t i = 0, reps = (n - 1) / len + 1; i < reps; ++i) out.append(c);
        return true;
    }
    // Letters of the token as the alphabet, most significant first.
    std::vector<UChar32> digits;
    // Same bijective scheme as appendBijective, but over code points and collected in reverse.
    // Token "xyz" with n = 5: v = 5 gives 'y', v = 4 / 3 = 1 gives 'x', reversed "xy".
    for (uint64_t v = static_cast<uint64_t>(n); v > 0; v = (v - 1) / len)
        digits.push_back(chars[(v - 1) % len]);
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.append(*it);
    return true;
}

// The 26 letters from first, or the language's alphabet from the maps in order.
bool formatLanguageAlphabet(int64_t n, const VxLang& lang, const AlphabetKind* kinds, int kindCount,
                            const char16_t* fallback, UnicodeString& out) {
    // Bijective numbering has no zero or negatives; false makes formatSingle report FallBack.
    if (n < 1) return false;
    UnicodeString alphabet;
    bool found = false;
    // A null language skips the maps. The kinds are tried in order and the first map holding the
    // language wins, so for 'A' a language with a Latin capital alphabet never reaches its Greek
    // or Cyrillic one.
    if (!lang.isNullLang())
        for (int i = 0; i < kindCount && !found; ++i)
            found = findLanguageAlphabet(kinds[i], lang, alphabet);
    if (!found) alphabet = fallback;
    // A map alphabet is used at its own length, which need not be 26.
    appendBijective(out, static_cast<uint64_t>(n), alphabet.getTerminatedBuffer(),
                    alphabet.length());
    return true;
}

// count consecutive code units starting at first; formatSingle takes 26 starting from the token
// itself.
UnicodeString letterRun(char16_t first, int count) {
    UnicodeString s;
    for (int i = 0; i < count; ++i) s.append(static_cast<char16_t>(first + i));
    return s;
}

// A fixed alphabet selected by exact token match in formatSingle; zeroMode decides what n <= 0
// does.
struct FixedAlphabet {
    char16_t token;
    // Null-terminated; formatSingle counts its length on each use.
    const char16_t* letters;
    int zeroMode; // 0: n >= 1; 1: n >= 0 with a zero text; 2: n <= 0 gives the zero text
    // Null in mode 0, where it is never read.
    const char16_t* zeroText;
};

// Each token is the first letter of its alphabet, except in the first two rows, whose token is the
// last letter.
const FixedAlphabet kFixedAlphabets[] = {
    {0x00C5, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C6\u00D8\u00C5", 0, nullptr},
    {0x00E5, u"abcdefghijklmnopqrstuvwxyz\u00E6\u00F8\u00E5", 0, nullptr},
    {0x0623,
     u"\u0623\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631\u0632\u0633\u0634\u0635"
     u"\u0636\u0637\u0638\u0639\u063A\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064A",
     1, u"\u0660"},
    // Gojuon and iroha orders in hiragana, katakana and half-width katakana.
    {0x3042,
     u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F\u3051\u3053\u3055\u3057\u3059\u305B"
     u"\u305D\u305F\u3061\u3064\u3066\u3068\u306A\u306B\u306C\u306D\u306E\u306F\u3072\u3075"
     u"\u3078\u307B\u307E\u307F\u3080\u3081\u3082\u3084\u3086\u3088\u3089\u308A\u308B\u308C"
     u"\u308D\u308F\u3092\u3093",
     0, nullptr},
    {0x3044,
     u"\u3044\u308D\u306F\u306B\u307B\u3078\u3068\u3061\u308A\u306C\u308B\u3092\u308F\u304B"
     u"\u3088\u305F\u308C\u305D\u3064\u306D\u306A\u3089\u3080\u3046\u3090\u306E\u304A\u304F"
     u"\u3084\u307E\u3051\u3075\u3053\u3048\u3066\u3042\u3055\u304D\u3086\u3081\u307F\u3057"
     u"\u3091\u3072\u3082\u305B\u3059",
     0, nullptr},
    {0x30A2,
     u"\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF\u30B1\u30B3\u30B5\u30B7\u30B9\u30BB"
     u"\u30BD\u30BF\u30C1\u30C4\u30C6\u30C8\u30CA\u30CB\u30CC\u30CD\u30CE\u30CF\u30D2\u30D5"
     u"\u30D8\u30DB\u30DE\u30DF\u30E0\u30E1\u30E2\u30E4\u30E6\u30E8\u30E9\u30EA\u30EB\u30EC"
     u"\u30ED\u30EF\u30F2\u30F3",
     0, nullptr},
    {0x30A4,
     u"\u30A4\u30ED\u30CF\u30CB\u30DB\u30D8\u30C8\u30C1\u30EA\u30CC\u30EB\u30F2\u30EF\u30AB"
     u"\u30E8\u30BF\u30EC\u30BD\u30C4\u30CD\u30CA\u30E9\u30E0\u30A6\u30F0\u30CE\u30AA\u30AF"
     u"\u30E4\u30DE\u30B1\u30D5\u30B3\u30A8\u30C6\u30A2\u30B5\u30AD\u30E6\u30E1\u30DF\u30B7"
     u"\u30F1\u30D2\u30E2\u30BB\u30B9",
     0, nullptr},
    {0xFF71,
     u"\uFF71\uFF72\uFF73\uFF74\uFF75\uFF76\uFF77\uFF78\uFF79\uFF7A\uFF7B\uFF7C\uFF7D\uFF7E"
     u"\uFF7F\uFF80\uFF81\uFF82\uFF83\uFF84\uFF85\uFF86\uFF87\uFF88\uFF89\uFF8A\uFF8B\uFF8C"
     u"\uFF8D\uFF8E\uFF8F\uFF90\uFF91\uFF92\uFF93\uFF94\uFF95\uFF96\uFF97\uFF98\uFF99\uFF9A"
     u"\uFF9B\uFF9C\uFF66\uFF9D",
     0, nullptr},
    {0xFF72,
     u"\uFF72\uFF9B\uFF8A\uFF86\uFF8E\uFF8D\uFF84\uFF81\uFF98\uFF87\uFF99\uFF66\uFF9C\uFF76"
     u"\uFF96\uFF80\uFF9A\uFF7F\uFF82\uFF88\uFF85\uFF97\uFF91\uFF73\uFF89\uFF75\uFF78\uFF94"
     u"\uFF8F\uFF79\uFF8C\uFF7A\uFF74\uFF83\uFF71\uFF7B\uFF77\uFF95\uFF92\uFF90\uFF7C\uFF8B"
     u"\uFF93\uFF7E\uFF7D",
     0, nullptr},
    // Korean jamo and syllables; zero and below read 영.
    {0x3131,
     u"\u3131\u3134\u3137\u3139\u3141\u3142\u3145\u3147\u3148\u314A\u314B\u314C\u314D\u314E", 2,
     u"\uC601"},
    {0xAC00,
     u"\uAC00\uB098\uB2E4\uB77C\uB9C8\uBC14\uC0AC\uC544\uC790\uCC28\uCE74\uD0C0\uD30C\uD558", 2,
     u"\uC601"},
    {0x5B50, kBranches, 0, nullptr},
    {0x7532, kStems, 0, nullptr},
};

} // namespace

// Counts from the right end: a separator follows a digit when the digits after it number a
// positive multiple of step. "-1234567" with "," and 3: start is 1, the sign is copied, then
// separators follow '1' (6 to its right) and '4' (3 to its right), giving "-1,234,567".
UnicodeString group(const UnicodeString& digits, const UnicodeString& separator, int32_t size) {
    if (separator.isEmpty() || size == 0) return digits;
    // A negative size groups like its absolute value; widening to 64 bits lets INT32_MIN be
    // negated without overflow.
    int64_t step = size < 0 ? -static_cast<int64_t>(size) : size;
    // The minus sign is copied before the loop, so no separator lands right after it.
    int32_t start = (!digits.isEmpty() && digits[0] == u'-') ? 1 : 0;
    UnicodeString out(digits, 0, start);
    int32_t len = digits.length();
    for (int32_t i = start; i < len; ++i) {
        out.append(digits[i]);
        int64_t fromRight = len - 1 - i;
        if (fromRight > 0 && fromRight % step == 0) out.append(separator);
    }
    return out;
}

// Zeros go between the sign and the digits, and the sign counts toward width: -5 at width 4 gives
// "-005". A width at or below the natural length adds nothing.
UnicodeString paddedDecimal(int64_t number, int32_t width) {
    UnicodeString digits;
    appendMagnitude(digits, magnitude(number));
    UnicodeString out;
    if (number < 0) out.append(u'-');
    for (int32_t n = out.length() + digits.length(); n < width; ++n) out.append(u'0');
    return out.append(digits);
}

// Bijective base k: each step takes (number - 1) % k, so no digit means zero. With k = 26 and 28:
// 27 % 26 = 1 gives the second letter, number becomes 27 / 26 = 1, then index 0 gives the first,
// so "ab". Zero appends nothing.
void appendBijective(UnicodeString& out, uint64_t number, const char16_t* alphabet, int32_t k) {
    char16_t buf[66];
    int i = 66;
    uint64_t base = static_cast<uint64_t>(k);
    while (number > 0) {
        buf[--i] = alphabet[(number - 1) % base];
        number = (number - 1) / base;
    }
    out.append(buf + i, 66 - i);
}

// Tries the switch tokens, then the two letterRun tokens, then kFixedAlphabets. Done means out
// holds the text, FallBack asks for plain decimal, and NotHandled lets formatNumber go on to the
// digit-name sets and symbols.
Outcome formatSingle(char16_t token, int64_t n, const VxLang& lang, UnicodeString& out) {
    static const AlphabetKind capitalKinds[] = {
        AlphabetKind::LatinCapital, AlphabetKind::GreekCapital, AlphabetKind::CyrillicCapital};
    static const AlphabetKind smallKinds[] = {AlphabetKind::LatinSmall, AlphabetKind::GreekSmall,
                                              AlphabetKind::CyrillicSmall};
    auto done = [](bool ok) { return ok ? Outcome::Done : Outcome::FallBack; };
    switch (token) {
    case u'A':
        return done(
            formatLanguageAlphabet(n, lang, capitalKinds, 3, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", out));
    case u'a':
        return done(
            formatLanguageAlphabet(n, lang, smallKinds, 3, u"abcdefghijklmnopqrstuvwxyz", out));
    // Greek and Cyrillic tokens consult only their own map, then fall back to the listed letters.
    case 0x0391: {
        const AlphabetKind k = AlphabetKind::GreekCapital;
        return done(formatLanguageAlphabet(n, lang, &k, 1,
                                           u"\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398"
                                           u"\u0399\u039A\u039B\u039C\u039D\u039E\u039F\u03A0"
                                           u"\u03A1\u03A3\u03A4\u03A5\u03A6\u03A7\u03A8\u03A9",
                                           out));
    }
    case 0x03B1: {
        const AlphabetKind k = AlphabetKind::GreekSmall;
        return done(formatLanguageAlphabet(n, lang, &k, 1,
                                           u"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8"
                                           u"\u03B9\u03BA\u03BB\u03BC\u03BD\u03BE\u03BF\u03C0"
                                           u"\u03C1\u03C3\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9",
                                           out));
    }
    case 0x0410: {
        const AlphabetKind k = AlphabetKind::CyrillicCapital;
        return done(formatLanguageAlphabet(
            n, lang, &k, 1,
            u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D"
            u"\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042B"
            u"\u042D\u042E\u042F",
            out));
    }
    case 0x0430: {
        const AlphabetKind k = AlphabetKind::CyrillicSmall;
        return done(formatLanguageAlphabet(
            n, lang, &k, 1,
            u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D"
            u"\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044B"
            u"\u044D\u044E\u044F",
            out));
    }
    case u'I':
    case u'i':
    case 0xFF29:
    case 0xFF49:
        // The numeral systems return false out of range, which done turns into FallBack.
        return done(formatRoman(out, n, token));
    case 0x2160:
    case 0x2170:
        return done(formatPrecomposedRoman(out, n, token == 0x2160));
    case 0x0531:
    case 0x0561:
        return done(formatArmenian(out, n, token == 0x0531));
    // formatHebrew takes any non-negative value and has its own text for zero, so only negatives
    // fall back.
    case 0x05D0:
        if (n < 0) return Outcome::FallBack;
        formatHebrew(out, n);
        return Outcome::Done;
    case 0x0710:
        return done(formatSyriac(out, n));
    case 0x0BE7:
        return done(formatTamil(out, n));
    case 0x10D0:
        return done(formatGeorgian(out, n));
    case 0x1369:
        return done(formatEthiopic(out, n));
    default:
        break;
    }
    // Two tokens whose alphabet is the 26 units starting at the token.
    if (token == 0xFF21 || token == 0xFF41) {
        if (n < 1) return Outcome::FallBack;
        UnicodeString letters = letterRun(token, 26);
        appendBijective(out, static_cast<uint64_t>(n), letters.getTerminatedBuffer(), 26);
        return Outcome::Done;
    }
    for (const FixedAlphabet& a : kFixedAlphabets) {
        if (a.token != token) continue;
        // Mode 2 writes zeroText for zero and every negative.
        if (a.zeroMode == 2 && n <= 0) {
            out.append(a.zeroText);
            return Outcome::Done;
        }
        // Mode 1 writes zeroText only for zero; negatives fall through to FallBack.
        if (a.zeroMode == 1 && n == 0) {
            out.append(a.zeroText);
            return Outcome::Done;
        }
        if (n < 1) return Outcome::FallBack;
        // Length is counted up to the terminator on each call.
        int32_t k = 0;
        while (a.letters[k]) ++k;
        appendBijective(out, static_cast<uint64_t>(n), a.letters, k);
        return Outcome::Done;
    }
    return Outcome::NotHandled;
}

} // namespace NumberFormat

using namespace NumberFormat;

// Sign and magnitude are written separately, so INT64_MIN prints without overflow.
UnicodeString VxUtil::toString(int64_t value) {
    UnicodeString s;
    if (value < 0) s.append(u'-');
    appendMagnitude(s, magnitude(value));
    return s;
}

// No grouping; the name looked up as "auto" is passed to the long form, which ignores that
// argument.
UnicodeString VxUtil::formatNumber(int64_t number, const UnicodeString& format, VxLang lang) {
    return formatNumber(number, format, UnicodeString(), 0, lang,
                        VxNameTable::getBuiltinNameEnum(u"auto"));
}

UnicodeString VxUtil::formatNumber(int64_t number, const UnicodeString& format,
                                   const UnicodeString& separator, int32_t size, VxLang lang,
                                   VxNameEnum /*letterValue: alphabetic vs traditional is implied
                                                by the token*/) {
    // Skips token parsing: grouped ASCII decimal with no prefix or suffix.
    if (format.isEmpty() || format == u"1") return group(toString(number), separator, size);

    // First split: prefix, one run of token characters, literal suffix.
    const int32_t flen = format.length();
    // ts is the first token character and te ends that run. Everything after the first run, token
    // characters included, is suffix: "(a)" splits into "(", "a" and ")".
    int32_t ts = 0;
    while (ts < flen && !isTokenChar(format[ts])) ++ts;
    int32_t te = ts;
    while (te < flen && isTokenChar(format[te])) ++te;
    UnicodeString prefix(format, 0, ts), suffix(format, te);
    const int32_t len = te - ts;
    // With no token, first and last are 0; every later use of them is guarded by len.
    const char16_t first = len ? format[ts] : 0, last = len ? format[te - 1] : 0;

    auto wrap = [&](const UnicodeString& text) {
        return UnicodeString(prefix).append(text).append(suffix);
    };
    // Grouped ASCII decimal between the current prefix and suffix; the lambda reads them by
    // reference at call time.
    auto fallBack = [&] { return wrap(group(toString(number), separator, size)); };

    // A token ending in a family's one selects that family. A longer token must also start with
    // the family's zero, and its length is the pad width: "001" writes 42 as "042".
    if (len > 0 && isDecimalOne(last) && (len == 1 || first == last - 1)) {
        char16_t digits[10];
        // The families listed have consecutive digits, so zero is last - 1.
        for (int d = 0; d < 10; ++d) digits[d] = static_cast<char16_t>(last - 1 + d);
        return wrap(group(mappedDecimal(number, len, digits), separator, size));
    }

    if (len == 1) {
        UnicodeString text;
        switch (formatSingle(last, number, lang, text)) {
        case Outcome::Done:
            return wrap(text);
        case Outcome::FallBack:
            return fallBack();
        case Outcome::NotHandled:
            break;
        }
    } else if (len == 2 && first == 0x7532 && last == 0x5B50) {
        // 甲子: the sexagenary cycle.
        if (number < 1 || number > 60) return fallBack();
        // With r = number - 1, the stem is r % 10 and the branch r % 12; since the least common
        // multiple of 10 and 12 is 60, 1 to 60 give distinct pairs. Example: 11 gives r = 10, stem
        // 0 and branch 10.
        int r = static_cast<int>(number - 1);
        return wrap(UnicodeString(kStems[r % 10]).append(kBranches[r % 12]));
    }

    // A set matches when last is its one (set[1]); a longer token must also start with its zero
    // (set[0]).
    for (const char16_t* set : kDigitNameSets) {
        if (len == 0 || last != set[1]) continue;
        if (len == 1 || first == set[0])
            return wrap(group(mappedDecimal(number, len, set), separator, size));
        // A mismatched first character ends the search, so no later set is tried.
        break;
    }

    // Symbol forms need n >= 0; the decimal fallback keeps the first split's affixes.
    if (number < 0) return fallBack();

    // Second split: blanks around one run of symbols.
    ts = 0;
    while (ts < flen && isSpaceOrBlank(format[ts])) ++ts;
    te = ts;
    while (te < flen && !isSpaceOrBlank(format[te])) ++te;
    // wrap and fallBack capture prefix and suffix by reference, so from here they use the
    // blank-delimited affixes, and a symbol run that fails is replaced by decimal.
    prefix = UnicodeString(format, 0, ts);
    suffix = UnicodeString(format, te);
    UnicodeString text;
    // The symbol token is the first run of non-blank characters after leading blanks.
    if (formatSymbols(UnicodeString(format, ts, te - ts), number, text)) return wrap(text);
    return fallBack();
}

} // namespace VornCommon
