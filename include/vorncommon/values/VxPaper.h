// Named paper sizes (ISO, JIS, North-American, Chinese, envelopes, printer-driver names) and
// self-describing media size names such as "iso_a4_210x297mm".
#ifndef VORNCOMMON_VALUES_VXPAPER_H
#define VORNCOMMON_VALUES_VXPAPER_H

#include <unicode/unistr.h>

#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

using icu::UnicodeString;

/// Paper-size lookup. The table is built on first use (thread-safe) and released by cleanup().
class VxPaper {
public:
    /// The name lower-cased (the key of the table).
    static UnicodeString normalize(const UnicodeString& name);

    /// Looks a paper name up in any case. A name not in the table may describe itself: the
    /// part after its last "_" (the whole name without "_") must be a number, "x", a number
    /// and the unit "in" or "mm" ending the name, e.g. "na_letter_8.5x11in"; both numbers must
    /// be positive. On success sets width and height in the table's unit (7 = mm, 8 = in) and
    /// returns true; otherwise leaves them alone and returns false. Never throws.
    static bool searchPaper(const UnicodeString& name, float& width, float& height,
                            VxValueUnitType& unit);
    /// The same, as lengths in points.
    static bool searchPaper(const UnicodeString& name, VxLength& width, VxLength& height);

    /// Releases the table (rebuilt on a later lookup). Part of the library's shutdown.
    static void cleanup();

private:
    VxPaper() = delete;
};

} // namespace VornCommon

#endif
