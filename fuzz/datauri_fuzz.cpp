// data: URI parsing on arbitrary text (UTF-8, "data:" put in front unless the first byte is
// odd). Checks the data position, that the delivered bytes have the length the data part
// implies, that copies agree, and that fetching gives the same bytes as writeData (and no
// stream when writeData fails).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <vorncommon/uri/VxDataUri.h>

using VornCommon::UnicodeString;
using VornCommon::VxDataUri;
using VornCommon::VxUri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!(data[0] & 1)) text = "data:" + text;
    const VxDataUri uri{UnicodeString::fromUTF8(text)};

    const int pos = uri.getDataPos();
    const int length = uri.toString().length();
    if (pos < -1 || pos > length) std::abort();
    if (pos < 0 && (uri.isBase64() || !uri.getMediaType().isEmpty())) std::abort();

    (void)uri.getStringParam(UnicodeString(u"charset"));
    (void)uri.getIntegerParam(UnicodeString(u"page"), 7);
    (void)uri.getRealParam(UnicodeString(u"scale"), 1.5f);
    (void)uri.getPageNumber();
    if (data[0] & 2) (void)uri.getLowerNameParam(UnicodeString(u"charset"));

    std::ostringstream bytes;
    const bool written = uri.writeData(bytes);
    const std::string out = bytes.str();
    // Only invalid base64 fails after a good header, and a failure writes nothing.
    if (pos >= 0 && !uri.isBase64() && !written) std::abort();
    if (!written && !out.empty()) std::abort();
    if (pos >= 0 && !uri.isBase64() && out.size() != 2 + 2 * static_cast<size_t>(length - pos))
        std::abort();
    if (pos >= 0 && uri.isBase64() && out.size() > static_cast<size_t>(length - pos)) std::abort();

    VxDataUri copy(uri);
    if (copy.toString() != uri.toString() || copy.getDataPos() != pos ||
        copy.getMediaType() != uri.getMediaType())
        std::abort();

    // Only data: URIs are fetched: other texts would name local files or hosts.
    if ((data[0] & 4) && uri.isDataScheme()) {
        // A parsed URI's text carries its data unescaped, so the text given is fetched.
        VxUri original{UnicodeString::fromUTF8(text)};
        std::unique_ptr<std::istream> fetched(original.getStream());
        if (fetched) {
            std::string got((std::istreambuf_iterator<char>(*fetched)),
                            std::istreambuf_iterator<char>());
            if (pos < 0 || !written || got != out) std::abort();
        } else if (written) {
            std::abort();
        }
    }
    return 0;
}
