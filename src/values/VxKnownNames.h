// The keyword values that the value classes test against, looked up once.
#ifndef VORNCOMMON_SRC_VALUES_VXKNOWNNAMES_H
#define VORNCOMMON_SRC_VALUES_VXKNOWNNAMES_H

#include <vorncommon/values/VxName.h>

namespace VornCommon {

struct VxKnownNames {
    VxNameEnum trueName, falseName, yes, no;
    VxNameEnum length, optimum;
    VxNameEnum cmykProfile, grayProfile, separationProfile, registrationProfile, spotProfile;
    VxNameEnum iccColor, transparent, url, rgb, cmyk, rgbIcc;

    /// The built-in values, fixed at compile time.
    static const VxKnownNames& get();
};

} // namespace VornCommon

#endif
