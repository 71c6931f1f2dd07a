#include "VxValueText.h"

namespace VornCommon {
namespace vxtext {

bool equalsIgnoreCaseAscii(const char16_t* p, int len, const char* ascii) {
    int i = 0;
    for (; i < len; ++i) {
        char a = ascii[i];
        if (!a) return false;
        char16_t c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (c != static_cast<char16_t>(a)) return false;
    }
    return ascii[i] == 0;
}

} // namespace vxtext
} // namespace VornCommon
