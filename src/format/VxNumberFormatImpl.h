// Internals shared by the number-formatting sources.
#ifndef VORNCOMMON_SRC_FORMAT_VXNUMBERFORMATIMPL_H
#define VORNCOMMON_SRC_FORMAT_VXNUMBERFORMATIMPL_H

#include <cstdint>

#include <unicode/unistr.h>

#include <vorncommon/values/VxLang.h>

namespace VornCommon {
namespace NumberFormat {

using icu::UnicodeString;

/// Inserts the separator every |size| characters from the right; a leading minus sign stays in
/// front of the grouped digits.
UnicodeString group(const UnicodeString& digits, const UnicodeString& separator, int32_t size);

/// ASCII decimal, zero-padded on the left to width characters (a minus sign counts).
UnicodeString paddedDecimal(int64_t number, int32_t width);

/// a, b, ..., z, aa, ab, ... over an alphabet of k units; number >= 1, k >= 2.
void appendBijective(UnicodeString& out, uint64_t number, const char16_t* alphabet, int32_t k);

/// Result of a single-character numbering system.
enum class Outcome { Done, FallBack, NotHandled };

/// The numbering systems selected by one token character; appends to out when Done.
Outcome formatSingle(char16_t token, int64_t number, const VxLang& lang, UnicodeString& out);

/// The additive and positional numeral systems; each returns false when the number is out of
/// its range.
bool formatRoman(UnicodeString& out, int64_t n, char16_t token);
bool formatPrecomposedRoman(UnicodeString& out, int64_t n, bool capital);
void formatHebrew(UnicodeString& out, int64_t n);
bool formatArmenian(UnicodeString& out, int64_t n, bool capital);
bool formatGeorgian(UnicodeString& out, int64_t n);
bool formatSyriac(UnicodeString& out, int64_t n);
bool formatEthiopic(UnicodeString& out, int64_t n);
bool formatTamil(UnicodeString& out, int64_t n);

/// Which of the six language maps a lookup consults.
enum class AlphabetKind {
    LatinCapital,
    LatinSmall,
    GreekCapital,
    GreekSmall,
    CyrillicCapital,
    CyrillicSmall
};

/// The alphabet of lang in one map; false when the map has no entry for it. Builds the maps
/// on first use.
bool findLanguageAlphabet(AlphabetKind kind, const VxLang& lang, UnicodeString& alphabet);

/// Frees the language maps; a later lookup builds them again.
void releaseLanguageAlphabets();

} // namespace NumberFormat
} // namespace VornCommon

#endif
