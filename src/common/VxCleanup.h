// Registration of the lazily built caches that cleanup() releases.
#ifndef VORNCOMMON_SRC_COMMON_VXCLEANUP_H
#define VORNCOMMON_SRC_COMMON_VXCLEANUP_H

namespace VornCommon {

/// Fixed release order of the library's caches.
enum class CleanupOrder : int {
    NameTable = 10,
    Util = 20,
    Lang = 30,
    Paper = 40,
    MathMLName = 50,
    SVGName = 60,
};

/// A static instance of this registers a cache's release function at load time, e.g.
/// `static CleanupRegistration reg(CleanupOrder::Paper, &VxPaper::cleanup);`
struct CleanupRegistration {
    CleanupRegistration(CleanupOrder order, void (*fn)());
};

/// Runs every registered release function in order (without ICU's own cleanup).
void runRegisteredCleanups();

} // namespace VornCommon

#endif
