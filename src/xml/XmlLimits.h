// The expansion budget shared by both parsers: a fixed allowance plus a multiple of the input
// read so far, so that ordinary documents never meet it and expansion bombs (and endless or
// oversized external resources) stop early.
#ifndef VORNCOMMON_SRC_XML_XMLLIMITS_H
#define VORNCOMMON_SRC_XML_XMLLIMITS_H

#include <algorithm>
#include <cstdint>

namespace VornCommon {
namespace XmlLimits {

constexpr uint64_t kExpansionAllowance = 2u * 1024 * 1024;
constexpr uint64_t kExpansionFactor = 16;

/// The text a document that has read `inputBytes` may take from entities and external
/// resources, in code units (bytes for what is still undecoded).
inline uint64_t expansionLimit(uint64_t inputBytes) {
    return std::max<uint64_t>(kExpansionAllowance, kExpansionFactor * inputBytes);
}

} // namespace XmlLimits
} // namespace VornCommon

#endif
