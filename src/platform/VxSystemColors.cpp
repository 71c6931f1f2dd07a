// There is no desktop colour scheme to ask on this platform: the system colour keywords
// resolve through a fixed palette modelled on the classic light desktop theme.
#include "VxSystemColors.h"

namespace VornCommon {

namespace {
// Indexed by system colour index, written as 0xRRGGBB for readability.
const unsigned int kPaletteRGB[25] = {
    0xC8C8C8, // 0 scrollbar
    0x000000, // 1 background (desktop)
    0x99B4D1, // 2 activecaption
    0xBFCDDB, // 3 inactivecaption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 windowframe
    0x000000, // 7 menutext
    0x000000, // 8 windowtext
    0x000000, // 9 captiontext
    0xB4B4B4, // 10 activeborder
    0xF4F7FC, // 11 inactiveborder
    0xABABAB, // 12 appworkspace
    0x3399FF, // 13 highlight
    0xFFFFFF, // 14 highlighttext
    0xF0F0F0, // 15 buttonface / threedface
    0xA0A0A0, // 16 buttonshadow / threedshadow
    0x6D6D6D, // 17 graytext
    0x000000, // 18 buttontext
    0x434E54, // 19 inactivecaptiontext
    0xFFFFFF, // 20 buttonhighlight / threedhighlight
    0x696969, // 21 threeddarkshadow
    0xE3E3E3, // 22 threedlightshadow
    0x000000, // 23 infotext
    0xFFFFE1, // 24 infobackground
};
} // namespace

unsigned int getSystemColorBGR(int index) {
    if (index < 0 || index >= 25) return 0;
    unsigned int v = kPaletteRGB[index];
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

} // namespace VornCommon
