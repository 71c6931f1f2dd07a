#include "VxKnownNames.h"

namespace VornCommon {

namespace {
VxNameEnum intern(const char16_t* text) {
    return VxNameTable::getSharedNameEnum(text);
}
} // namespace

const VxKnownNames& VxKnownNames::get() {
    static const VxKnownNames names = {
        intern(u"true"),        intern(u"false"),
        intern(u"yes"),         intern(u"no"),
        intern(u"length"),      intern(u"optimum"),
        intern(u"#CMYK"),       intern(u"#GRAYSCALE"),
        intern(u"#SEPARATION"), intern(u"#REGISTRATION"),
        intern(u"#SPOTCOLOR"),  intern(u"icc-color"),
        intern(u"transparent"), intern(u"url"),
        intern(u"rgb"),         intern(u"cmyk"),
        intern(u"rgb-icc"),
    };
    return names;
}

} // namespace VornCommon
