/*
 * Resolves encoding names in two ways. getCanonicalEncoding reduces a name to a key and looks it
 * up in a table built once from kAliasGroups. The key keeps ASCII letters upper-cased and digit
 * runs without leading zeros, and drops everything else. The table maps each listed spelling to
 * its group's canonical name, and unknown names come back unchanged. getStandardEncoding instead
 * trims and upper-cases the name, rewrites a few fixed spellings, and asks ICU's converter alias
 * data for the IANA name, reporting unmarked UTF-16 and UTF-32 as their little-endian forms.
 */
#include <vorncommon/format/VxUtil.h>

#include <string>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/ucnv.h>

namespace VornCommon {

namespace {

// One canonical name with its spellings; slots past the listed spellings are null and are skipped
// when the table is built.
struct AliasGroup {
    const char* canonical;
    const char* aliases[9]; // ends at the first null
};

// Several spellings may share one group, as UNICODE, UTF-16 and UCS-2 all resolve to
// ISO-10646-UCS-2. The canonical name need not be one of its own aliases: KoreanKSC is reached
// through the separate alias KOREANKSC.
const AliasGroup kAliasGroups[] = {
    {"UTF-8", {"UTF-8"}},
    {"ISO-10646-UCS-2", {"UNICODE", "UTF-16", "ISO-10646-UCS-2", "UCS-2"}},
    {"UTF-16BE", {"UTF-16BE"}},
    {"UTF-16LE", {"UTF-16LE"}},
    {"ISO-10646-UCS-4", {"UTF-32", "ISO-10646-UCS-4", "UCS-4"}},
    {"US-ASCII",
     {"US-ASCII", "ASCII", "ISO646-US", "ISO_646.IRV", "ISO_646.IRV:1991", "ANSI_X3.4",
      "ANSI_X3.4:1968", "ANSI_X3.4:1986"}},
    {"ISO-8859-1", {"ISO-8859-1", "ISO-8859-1:1987", "LATIN1"}},
    {"ISO-8859-2", {"ISO-8859-2", "ISO_8859-2", "ISO_8859-2:1987", "LATIN2"}},
    {"ISO-8859-3", {"ISO-8859-3", "ISO_8859-3", "ISO_8859-3:1988", "LATIN3"}},
    {"ISO-8859-4", {"ISO-8859-4", "ISO_8859-4", "ISO_8859-4:1988", "LATIN4"}},
    {"ISO-8859-5", {"ISO-8859-5", "ISO_8859-5", "ISO_8859-5:1988", "CYRILLIC"}},
    {"ISO-8859-6", {"ISO-8859-6", "ISO_8859-6", "ISO_8859-6:1987", "ARABIC"}},
    {"ISO-8859-7", {"ISO-8859-7", "ISO_8859-7", "ISO_8859-7:1987", "GREEK"}},
    {"ISO-8859-8", {"ISO-8859-8", "ISO_8859-8", "ISO_8859-8:1988", "HEBREW"}},
    {"ISO-8859-9", {"ISO-8859-9", "ISO_8859-9", "ISO_8859-9:1989", "LATIN5"}},
    {"ISO-8859-10", {"ISO-8859-10", "ISO_8859-10:1992", "LATIN6"}},
    {"ISO-8859-13", {"ISO-8859-13"}},
    {"ISO-8859-14", {"ISO-8859-14", "ISO_8859-14", "ISO_8859-14:1998", "LATIN8"}},
    {"ISO-8859-15", {"ISO-8859-15", "ISO_8859-15", "LATIN-9"}},
    {"ISO-8859-16", {"ISO-8859-16", "ISO_8859-16", "ISO_8859-16:2001", "LATIN10"}},
    {"WINDOWS31J", {"SHIFT_JIS", "WINDOWS31J"}},
    {"EUC-JP", {"EUC-JP"}},
    {"ISO-2022-JP", {"ISO-2022-JP"}},
    {"KoreanKSC", {"KS_C_5601-1987", "KOREAN", "KOREANKSC", "ISO-IR-149"}},
    {"ChineseGBK", {"GBK", "CHINESEGBK", "GB2312"}},
    {"ChineseBIG5", {"BIG5", "CHINESEBIG5"}},
};

// Letters upper-cased, digit runs without leading zeros (a run of zeros stays "0"), all else
// dropped: so iso_8859-01, ISO-8859-1 and ISO88591 compare alike.
template <class CharAt> std::string normalizeEncodingName(int32_t length, CharAt charAt) {
    // The output is never longer than the input, so reserving the input length avoids regrowth.
    std::string out;
    out.reserve(static_cast<size_t>(length));
    int32_t i = 0;
    while (i < length) {
        const char16_t c = charAt(i);
        if (c >= '0' && c <= '9') {
            // Tracing "iso_8859-01": ISO is kept, 8859 is copied, the hyphen is dropped, then the
            // zero is skipped and 1 is copied, giving ISO88591.
            int32_t j = i;
            while (j < length && charAt(j) == '0') ++j;
            // The run holds only zeros, so a single 0 stands for it; "00" and "0" give the same
            // key.
            if (j == length || charAt(j) < '0' || charAt(j) > '9') {
                out += '0';
                i = j;
                continue;
            }
            for (; j < length && charAt(j) >= '0' && charAt(j) <= '9'; ++j)
                out += static_cast<char>(charAt(j));
            i = j;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c);
        // Characters other than ASCII letters and digits, non-ASCII ones included, add nothing to
        // the key.
        ++i;
    }
    return out;
}

// Widens each byte of a table alias to a code unit so the aliases share normalizeEncodingName with
// UTF-16 input; every alias in the table is plain ASCII.
std::string normalizeNarrow(const char* name) {
    const std::string s(name);
    return normalizeEncodingName(static_cast<int32_t>(s.size()), [&s](int32_t i) {
        return static_cast<char16_t>(s[static_cast<size_t>(i)]);
    });
}

const std::unordered_map<std::string, const char*>& aliasTable() {
    // Built once on first use; thread-safe by the language's rules for local statics.
    static const std::unordered_map<std::string, const char*> table = [] {
        std::unordered_map<std::string, const char*> t;
        // The inner loop visits all nine slots, so nulls are filtered here. If two aliases ever
        // normalize to the same key, emplace keeps the first canonical name.
        for (const AliasGroup& g : kAliasGroups)
            for (const char* alias : g.aliases)
                if (alias) t.emplace(normalizeNarrow(alias), g.canonical);
        return t;
    }();
    return table;
}

} // namespace

UnicodeString VxUtil::getCanonicalEncoding(const UnicodeString& name) {
    // An empty name is returned as it is, without building or touching the table.
    if (name.isEmpty()) return name;
    const std::string key =
        normalizeEncodingName(name.length(), [&name](int32_t i) { return name.charAt(i); });
    const auto& table = aliasTable();
    const auto it = table.find(key);
    // An unknown name comes back exactly as given, not in its normalized form.
    if (it == table.end()) return name;
    return UnicodeString(it->second, -1, US_INV);
}

UnicodeString VxUtil::getStandardEncoding(const UnicodeString& name) {
    UnicodeString upper(name);
    // Root-locale upper-casing keeps the result independent of the default locale.
    upper.trim().toUpper(icu::Locale::getRoot());
    if (upper.isEmpty()) return UNICODE_STRING_SIMPLE("UTF-8");

    static const struct {
        const char* from;
        const char* to;
    } kSpecial[] = {
        {"ANSI_X3.4", "ANSI_X3.4-1968"},     {"CHINESEBIG5", "BIG5"},         {"CHINESEGBK", "GBK"},
        {"ISO_646.IRV", "ISO_646.IRV:1991"}, {"KOREANKSC", "KS_C_5601-1987"},
    };
    // Only exact matches count, after trimming and upper-casing; for example "chinesegbk " becomes
    // GBK before the lookup.
    for (const auto& s : kSpecial)
        if (upper == UnicodeString(s.from, -1, US_INV)) {
            upper = UnicodeString(s.to, -1, US_INV);
            break;
        }

    // Only invariant ASCII can name a converter.
    std::string narrow;
    for (int32_t i = 0; i < upper.length(); ++i) {
        const char16_t c = upper.charAt(i);
        // A NUL or any unit above 0x7E makes the result empty, and the name is not passed to ICU.
        if (c == 0 || c > 0x7E) return UnicodeString();
        narrow += static_cast<char>(c);
    }
    UErrorCode err = U_ZERO_ERROR;
    const char* standard = ucnv_getStandardName(narrow.c_str(), "IANA", &err);
    // An ICU failure or an unknown alias also yields an empty string; only a name that is blank
    // after trimming gets UTF-8.
    if (U_FAILURE(err) || !standard) return UnicodeString();
    UnicodeString result(standard, -1, US_INV);
    // Byte-order-neutral UTF-16 and UTF-32 are reported as their little-endian variants.
    if (result == UNICODE_STRING_SIMPLE("UTF-16")) return UNICODE_STRING_SIMPLE("UTF-16LE");
    if (result == UNICODE_STRING_SIMPLE("UTF-32")) return UNICODE_STRING_SIMPLE("UTF-32LE");
    return result;
}

} // namespace VornCommon
