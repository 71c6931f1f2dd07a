// Quoting, number scanning and Base64 on arbitrary text: no crash, no out-of-bounds read, and
// lossless quoting modes round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <vorncommon/format/VxUtil.h>

using namespace VornCommon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The low four bits pick the quoting mode; the high four go to parseHexNum below.
    const int mode = data[0] & 15;
    std::u16string units;
    // The remaining bytes as UTF-16LE units; a trailing odd byte is dropped.
    for (size_t i = 1; i + 1 < size; i += 2) units += char16_t(data[i] | (data[i + 1] << 8));
    const char16_t* p = units.c_str();
    const char16_t* end = nullptr;

    UnicodeString parsed = VxUtil::parseString(p, &end, mode);
    // The end pointer set by the parser must lie within the text.
    if (end < p || end > p + units.size()) std::abort();
    UnicodeString text(p, static_cast<int32_t>(units.size()));
    VxUtil::unquoteString(text, mode);
    VxUtil::unquoteUri(text);
    // Round-trips are checked only when mode has a bit set in both bits 0-1 and bits 2-3 and the
    // text holds no NUL.
    if ((mode & 3) && (mode & 12) && units.find(u'\0') == std::u16string::npos) {
        UnicodeString back = VxUtil::unquoteString(VxUtil::quoteString(text, mode), mode);
        if (back != text) std::abort();
    }
    bool fraction = false;
    VxUtil::parseNumber(p, &end, &fraction);
    if (end < p || end > p + units.size()) std::abort();
    VxUtil::parseHexNum(p, &end, data[0] >> 4);
    if (end < p || end > p + units.size()) std::abort();

    std::ostringstream out;
    VxUtil::decodeBase64(units.data(), static_cast<int32_t>(units.size()), out);
    // Encoding the whole input, byte 0 included, and decoding it again must give back exactly the
    // same bytes.
    std::string raw(reinterpret_cast<const char*>(data), size);
    std::istringstream in(raw);
    UnicodeString b64 = VxUtil::encodeBase64(in, 0);
    std::ostringstream again;
    VxUtil::decodeBase64(b64.getBuffer(), b64.length(), again);
    if (again.str() != raw) std::abort();
    return 0;
}
