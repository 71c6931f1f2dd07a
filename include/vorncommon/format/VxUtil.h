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
