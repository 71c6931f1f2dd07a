// Static text utilities: quoting, URI quoting, number parsing, Base64, rounding, encoding names,
// number formatting and kansuji.
#ifndef VORNCOMMON_FORMAT_VXUTIL_H
#define VORNCOMMON_FORMAT_VXUTIL_H

#include <cstdint>
#include <istream>
#include <ostream>

#include <unicode/unistr.h>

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



    // ---- end of number formatting section ----


    /// Releases the lazily built formatting caches (rebuilt on a later call).
    static void cleanup();

private:
    VxUtil() = delete;
};

} // namespace VornCommon

#endif
