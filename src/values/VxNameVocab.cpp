// The MathML and SVG vocabularies: fixed texts with their own values, separate from VxName.
#include <vorncommon/values/VxName.h>

#include "common/VxCleanup.h"
#include "values/VxNameData.h"

namespace VornCommon {

namespace NameData {

StaticNameIndex& mathMLNames() {
    static StaticNameIndex index(kMathMLNameTexts, MATHML_NAME_COUNT);
    return index;
}

StaticNameIndex& svgNames() {
    static StaticNameIndex index(kSVGNameTexts, SVG_NAME_COUNT);
    return index;
}

} // namespace NameData

namespace {
[[maybe_unused]] const bool s_vocabulariesBuilt =
    (NameData::mathMLNames(), NameData::svgNames(), true);
} // namespace

MathMLName::MathMLName(const VxName& name) : value(NameData::mathMLNames().find(name.toString())) {}

VxName MathMLName::toVxName(MathMLNameEnum v) {
    return VxName(VxNameTable::getSharedNameEnum(NameData::mathMLNames().string(v)));
}

const UnicodeString& MathMLName::getString(MathMLNameEnum v) {
    return NameData::mathMLNames().string(v);
}

void MathMLName::cleanup() {
    NameData::mathMLNames().clearIndex();
}

SVGName::SVGName(const VxName& name) : value(NameData::svgNames().find(name.toString())) {}

VxName SVGName::toVxName(SVGNameEnum v) {
    return VxName(VxNameTable::getSharedNameEnum(NameData::svgNames().string(v)));
}

const UnicodeString& SVGName::getString(SVGNameEnum v) {
    return NameData::svgNames().string(v);
}

void SVGName::cleanup() {
    NameData::svgNames().clearIndex();
}

static CleanupRegistration s_mathMLCleanup(CleanupOrder::MathMLName, &MathMLName::cleanup);
static CleanupRegistration s_svgCleanup(CleanupOrder::SVGName, &SVGName::cleanup);

} // namespace VornCommon
