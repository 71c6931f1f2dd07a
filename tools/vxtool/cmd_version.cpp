// vxtool version
#include "VxToolCommand.h"

#include <cstdio>

#include <vorncommon/common/VxLibrary.h>

namespace {
int cmdVersion(const std::vector<std::string>& args) {
    if (!args.empty()) return vxtool::usageError("version takes no arguments");
    std::printf("VornCommon interface version %d\n", VornCommon::getLibVersion());
    return 0;
}
const vxtool::CommandRegistration reg("version", "version", &cmdVersion);
} // namespace
