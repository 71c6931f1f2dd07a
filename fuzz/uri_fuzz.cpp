// URI parsing and resolution on arbitrary text. The first byte chooses the input types; the
// rest is UTF-8 text and an optional base after a NUL byte. Checks that the normal form is
// stable and that relative references resolve back to their target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorncommon/uri/VxUri.h>

using VornCommon::UnicodeString;
using VornCommon::VxUri;

namespace {

void exercise(const VxUri& u) {
    (void)u.isAbsolute();
    (void)u.getScheme();
    (void)u.isFile();
    (void)u.isDataScheme();
    (void)u.isJarScheme();
    (void)u.isHttpScheme();
    (void)u.toDirectory();
    (void)u.getExtension();
    (void)u.getFileName();
    (void)u.getBaseString();
    (void)u.getLocalPath();
    (void)VxUri::unescape(u.toString());
    VxUri copy(u);
    (void)copy.removeFragment();
    (void)copy.setExtension(UnicodeString(u".x"));
    (void)copy.setExtension(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto textType = static_cast<VxUri::URISTRTYPE>(data[0] & 3);
    const auto baseType = static_cast<VxUri::URISTRTYPE>((data[0] >> 2) & 3);
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string textBytes = bytes, baseBytes;
    size_t nul = bytes.find('\0');
    if (nul != std::string::npos) {
        textBytes = bytes.substr(0, nul);
        baseBytes = bytes.substr(nul + 1);
    }
    const UnicodeString text = UnicodeString::fromUTF8(textBytes);
    const UnicodeString baseText = UnicodeString::fromUTF8(baseBytes);

    VxUri uri(text, textType);
    exercise(uri);
    // Normalising the normal form again as the same type changes nothing (CSS text may unwrap
    // to a text that reads otherwise on its own, so only the plain types are checked).
    if (textType <= VxUri::URISTR_PATH &&
        VxUri(uri.toString(), textType).toString() != uri.toString())
        std::abort();

    VxUri base(baseText, baseType);
    VxUri resolved(base, text, textType);
    exercise(resolved);

    // A relative form, when one is offered, leads back to the URI.
    UnicodeString rel = resolved.getRelativeUri(base);
    if (rel != resolved.toString() && VxUri(base, rel) != resolved) std::abort();
    rel = uri.getRelativeUri(baseText);
    if (rel != uri.toString() && VxUri(VxUri(baseText), rel) != uri) std::abort();
    return 0;
}
