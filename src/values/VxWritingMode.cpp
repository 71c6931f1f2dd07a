// Writing-mode codes and the directions derived from them; orientation rounding.
#include <vorncommon/values/VxWritingMode.h>

#include <vorncommon/values/VxBuiltinNames.h>

namespace VornCommon {

VxOrientation::VxOrientation(int degrees) {
    int64_t deg = degrees;
    int64_t quarters = (deg >= 0 ? deg + 45 : deg - 45) / 90; // C++ truncates towards zero
    int64_t q = quarters % 4;
    if (q < 0) q += 4;
    orientation = static_cast<int32_t>(q * 90);
}

VxOrientation::VxOrientation(const VxValue& degrees) : VxOrientation(degrees.getIntegerValue()) {}

int VxWritingMode::codeOf(VxNameEnum name) {
    switch (name) {
    case VxN::lr_tb:
    case VxN::lr:
        return 0;
    case VxN::rl_tb:
    case VxN::rl:
        return 1;
    case VxN::tb_rl:
    case VxN::tb:
        return 2;
    case VxN::bt_rl:
        return 3;
    case VxN::lr_bt:
        return 4;
    case VxN::rl_bt:
        return 5;
    case VxN::tb_lr:
        return 6;
    case VxN::bt_lr:
        return 7;
    default:
        return 0;
    }
}

VxWritingMode::VxWritingMode(int codeOrName)
    : code(codeOrName >= 0 && codeOrName <= 7 ? codeOrName : codeOf(codeOrName)) {}

VxWritingMode::VxWritingMode(VxName mode) : code(codeOf(mode.getValue())) {}

VxWritingMode::VxWritingMode(const VxValue& mode) : code(codeOf(mode.toVxName().getValue())) {}

VxWritingMode::VxWritingMode(VxName mode, VxName direction) {
    VxNameEnum dir = direction.getValue();
    bool r = dir == VxN::right_to_left || dir == VxN::rtl;
    bool b = dir == VxN::bottom_to_top || dir == VxN::rtl;
    switch (mode.getValue()) {
    case VxN::tb:
    case VxN::rl_tb:
    case VxN::lr_tb:
    case VxN::top_to_bottom:
        code = r ? 1 : 0;
        break;
    case VxN::rl_bt:
    case VxN::lr_bt:
    case VxN::bt:
    case VxN::bottom_to_top:
        code = r ? 5 : 4;
        break;
    case VxN::tb_lr:
    case VxN::bt_lr:
    case VxN::lr:
    case VxN::left_to_right:
        code = b ? 7 : 6;
        break;
    case VxN::tb_rl:
    case VxN::bt_rl:
    case VxN::rl:
    case VxN::right_to_left:
        code = b ? 3 : 2;
        break;
    default:
        code = 0;
        break;
    }
}

VxName VxWritingMode::getName() const {
    static const VxNameEnum names[8] = {VxN::lr_tb, VxN::rl_tb, VxN::tb_rl, VxN::bt_rl,
                                        VxN::lr_bt, VxN::rl_bt, VxN::tb_lr, VxN::bt_lr};
    return names[code & 7];
}

VxName VxWritingMode::getIPDirection() const {
    switch (code) {
    case 1:
    case 5:
        return VxN::right_to_left;
    case 2:
    case 6:
        return VxN::top_to_bottom;
    case 3:
    case 7:
        return VxN::bottom_to_top;
    default:
        return VxN::left_to_right;
    }
}

VxName VxWritingMode::getBPDirection() const {
    switch (code) {
    case 2:
    case 3:
        return VxN::right_to_left;
    case 4:
    case 5:
        return VxN::bottom_to_top;
    case 6:
    case 7:
        return VxN::left_to_right;
    default:
        return VxN::top_to_bottom;
    }
}

VxName VxWritingMode::getShiftDirection() const {
    switch (code) {
    case 2:
    case 3:
        return VxN::left_to_right;
    case 6:
    case 7:
        return VxN::right_to_left;
    default:
        return VxN::bottom_to_top;
    }
}

VxName VxWritingMode::getPagingDirection() const {
    return isPagedRightToLeft() ? VxN::right_to_left : VxN::left_to_right;
}

VxName VxWritingMode::getDirectionName() const {
    return isRtlOrBtt() ? VxN::rtl : VxN::ltr;
}

VxName VxWritingMode::getBlockProgressionName() const {
    static const VxNameEnum names[8] = {VxN::tb, VxN::tb, VxN::rl, VxN::rl,
                                        VxN::bt, VxN::bt, VxN::lr, VxN::lr};
    return names[code & 7];
}

VxName VxWritingMode::leftRight2oddEven(VxName name) const {
    bool rtl = isPagedRightToLeft();
    if (name == VxN::left) return rtl ? VxN::odd : VxN::even;
    if (name == VxN::right) return rtl ? VxN::even : VxN::odd;
    return name;
}

VxName VxWritingMode::oddEven2leftRight(VxName name) const {
    bool rtl = isPagedRightToLeft();
    if (name == VxN::odd) return rtl ? VxN::left : VxN::right;
    if (name == VxN::even) return rtl ? VxN::right : VxN::left;
    return name;
}

} // namespace VornCommon
