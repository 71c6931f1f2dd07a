// Text-level URI operations shared by VxUri's members: scheme detection, validity, escaping,
// normalising, resolving and local-path conversion. All work on any text without reading
// outside it.
#ifndef VORNCOMMON_SRC_URI_VXURITEXT_H
#define VORNCOMMON_SRC_URI_VXURITEXT_H

#include <vorncommon/uri/VxUri.h>

namespace VornCommon {
namespace UriText {

/// Position of the colon ending the scheme, or -1 (a single letter is a drive, not a scheme).
int schemeEnd(const UnicodeString& s);

/// True when s[pos] is an ASCII letter followed by ':'.
bool isDriveAt(const UnicodeString& s, int pos);

/// True when the first `n` characters of `s` equal the ASCII `prefix` ignoring case.
bool startsWithNoCase(const UnicodeString& s, const char* prefix);

/// True when `c` may stand unescaped in a URI reference (percent excluded).
bool isUriChar(char16_t c);

/// True when a text may be kept as it is: it has a scheme, or every '%' introduces two
/// hexadecimal digits and every other character is allowed.
bool isValidUri(const UnicodeString& s);

/// Percent-escapes every character below U+00A0 that is not allowed (including '%').
UnicodeString escape(const UnicodeString& s);

/// The normalised form of one input text.
UnicodeString normalize(const UnicodeString& text, VxUri::URISTRTYPE type);

/// `reference` resolved against the normalised text `base`.
UnicodeString resolve(const UnicodeString& base, const UnicodeString& reference,
                      VxUri::URISTRTYPE type);

/// The shortest reference leading from the normalised `base` to the normalised `target`, or
/// `target` itself when there is none.
UnicodeString relative(const UnicodeString& target, const UnicodeString& base);

/// Removes "." and ".." segments from a path (query and fragment untouched).
UnicodeString removeDotSegments(const UnicodeString& path);

/// The local path of a URI text (empty text gives empty).
UnicodeString localPath(const UnicodeString& s);

/// Decodes %XX escapes as UTF-8.
UnicodeString unescape(const UnicodeString& s);

/// A URI split for resolution: `prefix` (scheme and authority, or the archive part of a jar:
/// URI) and `path` (starting with '/' when there is a prefix with an authority).
struct Split {
    UnicodeString prefix;
    UnicodeString path;
};

/// Splits a base URI text (its fragment, and for http(s) its query, already removed).
Split split(const UnicodeString& base);

} // namespace UriText
} // namespace VornCommon

#endif
