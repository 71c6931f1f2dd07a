#include <vorncommon/format/VxUtil.h>

#include "common/VxCleanup.h"
#include "format/VxNumberFormatImpl.h"

namespace VornCommon {

namespace {
// Each cache of VxUtil registers its own release function here as it lands.
void releaseUtilCaches() {
    NumberFormat::releaseLanguageAlphabets();
}
} // namespace

void VxUtil::cleanup() {
    releaseUtilCaches();
}

static const CleanupRegistration s_utilCleanup(CleanupOrder::Util, &VxUtil::cleanup);

} // namespace VornCommon
