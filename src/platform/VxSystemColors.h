// System colours for the CSS2 system colour keywords.
#ifndef VORNCOMMON_SRC_PLATFORM_VXSYSTEMCOLORS_H
#define VORNCOMMON_SRC_PLATFORM_VXSYSTEMCOLORS_H

namespace VornCommon {

/// The colour of a system colour index 0-24 as 0x00BBGGRR (the byte order of the classic
/// system-colour call); black for an unknown index.
unsigned int getSystemColorBGR(int index);

} // namespace VornCommon

#endif
