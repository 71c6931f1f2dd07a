// Static parsers of property texts: expressions, colours, link destinations, Unicode ranges.
#ifndef VORNCOMMON_VALUES_VXPARSER_H
#define VORNCOMMON_VALUES_VXPARSER_H

#include <unicode/unistr.h>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

class VxParser {
public:
    // ---- Expressions and colours ----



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
