// Writing modes (which way lines and blocks progress) and orientations (quarter-turn rotations).
#ifndef VORNCOMMON_VALUES_VXWRITINGMODE_H
#define VORNCOMMON_VALUES_VXWRITINGMODE_H

#include <cstdint>

#include <vorncommon/values/VxName.h>
#include <vorncommon/values/VxValue.h>

namespace VornCommon {

/// A rotation normalised to 0, 90, 180 or 270 degrees.
class VxOrientation {
public:
    /// Rounds to the nearest multiple of 90 (halves away from zero), then reduces it into
    /// 0..270 (-90 gives 270, 450 gives 90).
    explicit VxOrientation(int degrees = 0);
    /// The same from the value's integer value.
    explicit VxOrientation(const VxValue& degrees);

    /// 0, 90, 180 or 270.
    int getAngle() const { return orientation; }
    /// The angle as an integer value (unit 1).
    operator VxValue() const { return VxValue(static_cast<int>(orientation)); }
    /// 90 or 270.
    bool isPerpendicular() const { return orientation == 90 || orientation == 270; }

    bool operator==(const VxOrientation& o) const { return orientation == o.orientation; }
    bool operator!=(const VxOrientation& o) const { return orientation != o.orientation; }

private:
    int32_t orientation;
};

/// A writing mode as a three-bit code: bit 0 the inline progression is reversed (right to left
/// or bottom to top), bit 1 the text is vertical, bit 2 the block progression is reversed.
/// Codes 0..7 are lr-tb, rl-tb, tb-rl, bt-rl, lr-bt, rl-bt, tb-lr, bt-lr.
class VxWritingMode {
public:
    /// lr-tb.
    VxWritingMode() : code(0) {}
    /// A code 0..7 is stored as it is. Any other number is taken as a VxNameEnum and read as
    /// a keyword (see the VxName constructor): no built-in name has a value below 8, so a name
    /// constant such as VxN::tb_rl can be passed directly.
    explicit VxWritingMode(int codeOrName);
    /// From a writing-mode or block-progression keyword: lr-tb/lr 0, rl-tb/rl 1, tb-rl/tb 2,
    /// bt-rl 3, lr-bt 4, rl-bt 5, tb-lr 6, bt-lr 7; anything else 0.
    explicit VxWritingMode(VxName mode);
    /// Combines a mode or block-progression keyword (tb, lr-tb, rl-tb, top-to-bottom; bt, lr-bt,
    /// rl-bt, bottom-to-top; lr, tb-lr, bt-lr, left-to-right; rl, tb-rl, bt-rl, right-to-left)
    /// with a direction (right-to-left or rtl reverses horizontal lines; bottom-to-top or rtl
    /// reverses vertical ones). Anything else gives lr-tb.
    VxWritingMode(VxName mode, VxName direction);
    /// The value's name (toVxName) read as a keyword.
    explicit VxWritingMode(const VxValue& mode);

    int getCode() const { return code; }

    /// lr-tb, rl-tb, tb-rl, bt-rl, lr-bt, rl-bt, tb-lr or bt-lr.
    VxName getName() const;
    operator VxNameEnum() const { return getName().getValue(); }
    /// The name as a name value. (Write `VxValue v = mode;`: VxValue(mode) is ambiguous.)
    operator VxValue() const { return VxValue(getName()); }

    /// left-to-right, right-to-left, top-to-bottom or bottom-to-top.
    VxName getIPDirection() const;
    VxName getBPDirection() const;
    /// The direction in which text shifts (superscripts, baseline-shift).
    VxName getShiftDirection() const;
    /// right-to-left for rl-tb, tb-rl, bt-rl, rl-bt; left-to-right otherwise.
    VxName getPagingDirection() const;
    /// rtl when the inline progression is reversed, else ltr.
    VxName getDirectionName() const;
    /// tb, rl, bt or lr.
    VxName getBlockProgressionName() const;

    /// left/right to odd/even as the pages of this mode face (right-to-left paging: left is
    /// odd). Other names are returned unchanged.
    VxName leftRight2oddEven(VxName name) const;
    /// The inverse of leftRight2oddEven.
    VxName oddEven2leftRight(VxName name) const;

    bool isLTR() const { return code == 0 || code == 4; }
    bool isRTL() const { return code == 1 || code == 5; }
    bool isTTB() const { return code == 2 || code == 6; }
    bool isBTT() const { return code == 3 || code == 7; }
    bool isRtlOrBtt() const { return (code & 1) != 0; }
    bool isVerticalText() const { return (code & 2) != 0; }
    bool isBPDirLtrOrBtt() const { return (code & 4) != 0; }
    bool isBPDirRtlOrBtt() const { return ((code >> 2) & 1) != ((code >> 1) & 1); }
    /// True when lines of `other`, turned by `o`, run across the lines of this mode.
    bool isPerpendicularTo(VxWritingMode other, VxOrientation o) const {
        return isVerticalText() == other.isVerticalText() ? o.isPerpendicular()
                                                          : !o.isPerpendicular();
    }

    bool operator==(const VxWritingMode& o) const { return code == o.code; }
    bool operator!=(const VxWritingMode& o) const { return code != o.code; }

private:
    bool isPagedRightToLeft() const { return code == 1 || code == 2 || code == 3 || code == 5; }
    static int codeOf(VxNameEnum name);

    int32_t code;
};

} // namespace VornCommon

#endif
