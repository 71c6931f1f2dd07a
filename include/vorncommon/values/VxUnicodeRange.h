// Sets of code points written as unicode-range lists ("U+0-7F, U+4??"), for font selection.
#ifndef VORNCOMMON_VALUES_VXUNICODERANGE_H
#define VORNCOMMON_VALUES_VXUNICODERANGE_H

#include <cstdint>
#include <vector>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// A set of code-point ranges, kept sorted by first code point with no two ranges overlapping
/// or touching. Copied by value. Nothing here throws for bad text.
class VxUnicodeRange {
public:
    /// An inclusive range of code points.
    struct URange {
        int32_t first;
        int32_t last;
        bool operator==(const URange& o) const { return first == o.first && last == o.last; }
        bool operator!=(const URange& o) const { return !(*this == o); }
    };

    /// The empty set.
    VxUnicodeRange() = default;
    VxUnicodeRange(const VxUnicodeRange&) = default;
    VxUnicodeRange& operator=(const VxUnicodeRange&) = default;
    ~VxUnicodeRange() = default;

    /// Reads one range of the zero-terminated text: white space, "U+" (upper-case U), hex
    /// digits, then "-" and hex digits, or one or more "?" wildcards standing for any digit.
    /// White space after it is skipped and `*end` (when not null) set after it. Returns true
    /// when a range with first <= last (both within 0..7FFFFFFF) was read. Without "U+" or
    /// digits, `*end` is set at the character that failed and false is returned.
    static bool parseUnicodeRange(URange& r, const char16_t* text, const char16_t** end);
    /// The same over a whole string; true only when a range was read and nothing follows it.
    static bool parseUnicodeRange(URange& r, const UnicodeString& text);

    /// Reads a comma-separated list of ranges, adding each that parses; stops at the first
    /// range that fails or at a character other than ",". `*end` (when not null) is set where
    /// reading stopped. True when the whole text was read as ranges.
    bool parseUnicodeRange(const char16_t* text, const char16_t** end);
    /// The same over a whole string.
    bool parseUnicodeRange(const UnicodeString& text);

    /// Inserts a range (ignored when first > last), merging it with every range it overlaps
    /// or touches.
    void addRange(const URange& r);
    /// True when c lies in one of the ranges (binary search).
    bool inRange(int c) const;

    /// The ranges, sorted by first code point.
    const std::vector<URange>& getRanges() const { return m_ranges; }
    bool isEmpty() const { return m_ranges.empty(); }
    void clear() { m_ranges.clear(); }

private:
    std::vector<URange> m_ranges;
};

} // namespace VornCommon

#endif
