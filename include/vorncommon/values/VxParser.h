// Static parsers of property texts: expressions, colours, link destinations, Unicode ranges.
#ifndef VORNCOMMON_VALUES_VXPARSER_H
#define VORNCOMMON_VALUES_VXPARSER_H

#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>
#include <vorncommon/values/VxTokenizer.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

using icu::UnicodeString;

class VxParser {
public:
    // ---- Expressions and colours ----

    /// One whole-text number, name, quoted string or hex colour (a sign is allowed); any other
    /// text comes back as itself in an unknown string (unit 0). Never throws.
    static VxValue parse(const UnicodeString& text,
                         VxTokenizer::TokenizerType type = VxTokenizer::TOKENIZER_PROPERTY);
    /// One whole-text name or quoted string; any other text as an unknown string.
    static VxValue
    parseNonNumeric(const UnicodeString& text,
                    VxTokenizer::TokenizerType type = VxTokenizer::TOKENIZER_PROPERTY);
    /// A colour text: hex, keyword (returned as a name), rgb(), cmyk(), rgb-icc(), and with
    /// `extended` a trailing icc-color(). A colour value (unit 24), a lone number, string or
    /// name as read, or the text as an unknown string when it is not a colour. Never throws.
    static VxValue parseColor(const UnicodeString& text, bool extended = false);

    // ---- end of expressions section ----


    // ---- Link destinations and open parameters ----



    // ---- end of link section ----


    // ---- Unicode ranges ----



    // ---- end of Unicode ranges section ----

private:
    VxParser() = delete;
};

} // namespace VornCommon

#endif
