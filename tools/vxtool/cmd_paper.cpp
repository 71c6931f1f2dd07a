// vxtool paper <name>: a paper size in its table unit and in points.
#include "VxToolCommand.h"

#include <cstdio>
#include <string>

#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxPaper.h>
#include <vorncommon/values/VxValue.h>

namespace {

using namespace VornCommon;

// Looks the paper up twice: once for its size in the table's own unit, and once as lengths that
// are printed in points. If either lookup fails, the paper is reported as unknown with exit status
// 1.
int cmdPaper(const std::vector<std::string>& args) {
    if (args.size() != 1) return vxtool::usageError("paper takes one paper name");
    UnicodeString name = UnicodeString::fromUTF8(args[0]);
    float w = 0, h = 0;
    VxValueUnitType unit = VX_UNIT_NONE;
    VxLength wl, hl;
    if (!VxPaper::searchPaper(name, w, h, unit) || !VxPaper::searchPaper(name, wl, hl)) {
        std::fprintf(stderr, "vxtool: unknown paper: %s\n", args[0].c_str());
        return 1;
    }
    std::string u;
    // The unit text comes from the unit the first lookup returned, so both lines use the same
    // unit.
    VxValue::getUnitString(unit).toUTF8String(u);
    std::printf("width:  %g %s  %g pt\n", w, u.c_str(), static_cast<float>(wl));
    std::printf("height: %g %s  %g pt\n", h, u.c_str(), static_cast<float>(hl));
    return 0;
}

const vxtool::CommandRegistration reg("paper", "paper <name>", &cmdPaper);

} // namespace
