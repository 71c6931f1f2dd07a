// Library-wide entry points.
#ifndef VORNCOMMON_COMMON_VXLIBRARY_H
#define VORNCOMMON_COMMON_VXLIBRARY_H

namespace VornCommon {

/// The library's interface version: 503.
int getLibVersion();

/// Releases every cache the library built lazily (name table, formatting and paper caches,
/// MathML and SVG maps), then ICU's data. Call once, alone, at the host's shutdown: no ICU
/// service may be used afterwards.
void cleanup();

} // namespace VornCommon

#endif
