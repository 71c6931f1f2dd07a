// The colour keyword table.
#ifndef VORNCOMMON_SRC_VALUES_VXCOLORNAMES_H
#define VORNCOMMON_SRC_VALUES_VXCOLORNAMES_H

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

struct VxColorKeyword {
    const char* name;
    unsigned int rgb;
};

/// The 147 keywords in name order.
const VxColorKeyword* colorKeywords(int& count);
/// The rgb of a colour keyword (exact spelling).
bool lookupColorKeyword(const UnicodeString& text, unsigned int& rgb);
/// The preferred keyword for an rgb value, or null.
const char* colorKeywordForRGB(unsigned int rgb);

} // namespace VornCommon

#endif
