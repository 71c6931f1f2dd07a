// Static text utilities: quoting, URI quoting, number parsing, Base64, rounding, encoding names,
// number formatting and kansuji.
#ifndef VORNCOMMON_FORMAT_VXUTIL_H
#define VORNCOMMON_FORMAT_VXUTIL_H

#include <cstdint>
#include <istream>
#include <ostream>

#include <unicode/unistr.h>

#include <vorncommon/values/VxLang.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

class VxUtil {
public:
    // ---- Quoting, URI quoting, number parsing, Base64, rounding, NaN, toString ----



    // ---- end of quoting section ----


    // ---- Encoding names ----

    /// The library's canonical name of an encoding alias ("latin-1" gives "ISO-8859-1",
    /// "Shift_JIS" "WINDOWS31J"); names are compared ignoring case, punctuation and leading
    /// zeros of numbers. An unknown or empty name is returned unchanged. Never throws.
    static UnicodeString getCanonicalEncoding(const UnicodeString& name);
    /// The IANA name ICU gives for an encoding ("UTF-8" for the empty name; "UTF-16" and
    /// "UTF-32" come back as their little-endian forms); empty when ICU knows no such name.
    static UnicodeString getStandardEncoding(const UnicodeString& name);

    // ---- end of encoding section ----


    // ---- Number formatting and kansuji ----

    /// Formats a list or page number through one format token (1, 01, a, A, i, I, א, あ, ①,
    /// *†‡, ...) with an optional prefix and suffix. A number the chosen system cannot
    /// express, or a format without a recognised token, gives grouped decimal digits. The
    /// separator is inserted every |size| digits from the right (none when empty or 0); the
    /// language selects the alphabet of the A, a, Α, α, А and а tokens. letterValue is
    /// accepted and ignored. Never throws.
    static UnicodeString formatNumber(int64_t number, const UnicodeString& format,
                                      const UnicodeString& groupingSeparator, int32_t groupingSize,
                                      VxLang lang, VxNameEnum letterValue);
    /// The same without grouping.
    static UnicodeString formatNumber(int64_t number, const UnicodeString& format, VxLang lang);
    /// Plain ASCII decimal with a leading minus sign for negative values.
    static UnicodeString toString(int64_t value);

    /// Rewrites the ASCII digit runs of text as kansuji. mode: "grouping" (digits with 万, 億, ...
    /// between groups of four), "readable" (一万二千三百四十五), anything else digit by digit.
    /// style: "kanji" (〇一二...), "latin" (fullwidth digits), or any name whose first ten code
    /// points are the digits. units: up to fifteen code points replacing 十 百 千 and then
    /// 万 億 兆 ... 極; empty keeps them. reserved is ignored.
    static UnicodeString convertKansuji(const UnicodeString& text, VxName mode, VxName style,
                                        const UnicodeString& units,
                                        const UnicodeString& reserved);
    /// The decimal text of number, converted as above (a minus sign is kept).
    static UnicodeString convertKansuji(int64_t number, VxName mode, VxName style,
                                        const UnicodeString& units,
                                        const UnicodeString& reserved);

    // ---- end of number formatting section ----


    /// Releases the lazily built formatting caches (rebuilt on a later call).
    static void cleanup();

private:
    VxUtil() = delete;
};

} // namespace VornCommon

#endif
