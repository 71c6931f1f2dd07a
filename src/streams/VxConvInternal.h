// Helpers shared by the converting streams.
#ifndef VORNCOMMON_SRC_STREAMS_VXCONVINTERNAL_H
#define VORNCOMMON_SRC_STREAMS_VXCONVINTERNAL_H

#include <string>

namespace VornCommon {

/// VxUtil::getCanonicalEncoding of a narrow (UTF-8) name, as UTF-8.
std::string canonicalNarrowEncoding(const char* encoding);

} // namespace VornCommon

#endif
