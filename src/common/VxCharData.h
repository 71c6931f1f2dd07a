// Generated character tables behind VxChar (see VxCharData.cpp).
#ifndef VORNCOMMON_SRC_COMMON_VXCHARDATA_H
#define VORNCOMMON_SRC_COMMON_VXCHARDATA_H

namespace VornCommon {
namespace CharData {

/// Sorted code points that may not start a line in Japanese text.
extern const unsigned short kNonStarterJIS[];
extern const int kNonStarterJISCount;
/// Sorted code points of the JIS symbol set.
extern const unsigned short kSymbolJIS[];
extern const int kSymbolJISCount;
/// Full-width forms of the half-width katakana block FF61-FF9F, indexed from FF61.
constexpr int kZenkakuKanaFirst = 0xFF61;
constexpr int kZenkakuKanaCount = 0xFF9F - 0xFF61 + 1;
extern const unsigned short kZenkakuKana[kZenkakuKanaCount];

} // namespace CharData
} // namespace VornCommon

#endif
