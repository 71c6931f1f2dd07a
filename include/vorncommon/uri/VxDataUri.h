// data: URIs: the media type, parameters and base64 flag of the header, typed access to the
// parameters, and the bytes of the data part.
#ifndef VORNCOMMON_URI_VXDATAURI_H
#define VORNCOMMON_URI_VXDATAURI_H

#include <map>
#include <ostream>

#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

/// A data: URI parsed once. The scheme and the base64 marker are read in any case; a parameter
/// without '=' (";utf8") is ignored. The header (media type and parameters) is read as
/// written, so an escaped ',' or ';' inside a parameter does not end it; then parameter values
/// and the data are unescaped, and the stored text holds the data unescaped (data without
/// escapes is not copied). Escaped bytes of a text (not base64) data part are decoded by the
/// charset parameter (UTF-8 when absent or unknown). Never throws for bad text: a malformed
/// header leaves getDataPos() at -1.
class VxDataUri : public VxUri {
public:
    VxDataUri(const UnicodeString& text, URISTRTYPE type = URISTR_AUTO);
    VxDataUri(const VxUri& base, const UnicodeString& reference, URISTRTYPE type = URISTR_AUTO);
    VxDataUri(const VxDataUri&) = default;
    VxDataUri& operator=(const VxDataUri&) = default;

    /// Index in the text of the first character of the data; -1 when not a well-formed
    /// data URI.
    int getDataPos() const { return dataPos; }
    /// True when the header ends with ";base64".
    bool isBase64() const { return base64; }
    /// type/subtype as written; empty when the URI gives none.
    const UnicodeString& getMediaType() const { return mediaType; }

    /// The parameter's value; empty when absent.
    UnicodeString getStringParam(VxNameEnum name) const;
    UnicodeString getStringParam(const UnicodeString& name) const;
    /// The value lower-cased and interned (the empty name when absent).
    VxName getLowerNameParam(VxNameEnum name) const;
    VxName getLowerNameParam(const UnicodeString& name) const;
    /// The value as a whole decimal number converted to int; `defaultValue` when absent, not
    /// wholly a number, or beyond int.
    int getIntegerParam(VxNameEnum name, int defaultValue) const;
    int getIntegerParam(const UnicodeString& name, int defaultValue) const;
    /// The same for a float.
    float getRealParam(VxNameEnum name, float defaultValue) const;
    float getRealParam(const UnicodeString& name, float defaultValue) const;
    /// The "page" parameter, 0 when absent.
    int getPageNumber() const;
    /// Every parameter (name as written, value unescaped), in name order; base64 is not one.
    const std::map<UnicodeString, UnicodeString>& getParameters() const { return parameters; }

    /// Writes the data's bytes: base64 data decoded; other data as the byte-order mark and the
    /// text's UTF-16 code units, little-endian. Base64 is read as browsers read it (ASCII white
    /// space ignored, '=' only as padding of the last group). False, with nothing written, for
    /// a malformed URI or invalid base64.
    bool writeData(std::ostream& out) const;

private:
    void parse();
    const UnicodeString* findParam(const UnicodeString& name) const;

    int dataPos = -1;
    bool base64 = false;
    UnicodeString mediaType;
    // Keyed by the name's text: parameter names from documents are not interned.
    std::map<UnicodeString, UnicodeString> parameters;
};

} // namespace VornCommon

#endif
