/*
 * Keeps the built-in name values in one function-local static, built once on first use. Its
 * initialiser list must follow the member order of VxKnownNames.
 */
#include "VxKnownNames.h"

#include <vorncommon/values/VxBuiltinNames.h>

namespace VornCommon {

const VxKnownNames& VxKnownNames::get() {
    static const VxKnownNames names = {
        VxN::true_,      VxN::false_,    VxN::yes,         VxN::no,          VxN::length,
        VxN::optimum,    VxN::_CMYK,     VxN::_GRAYSCALE,  VxN::_SEPARATION, VxN::_REGISTRATION,
        VxN::_SPOTCOLOR, VxN::icc_color, VxN::transparent, VxN::url,         VxN::rgb,
        VxN::cmyk,       VxN::rgb_icc,
    };
    return names;
}

} // namespace VornCommon
