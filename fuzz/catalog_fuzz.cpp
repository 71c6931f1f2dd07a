// Fuzz target: XML catalogs. The input is a catalog file, a NUL byte, then up to three lines: a
// public identifier, a system identifier and a URI to look up. Every catalog the file chains to
// (nextCatalog, delegates) is served the same text, so chains loop back and nothing is read
// from disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxXmlCatalog.h>

using namespace VornCommon;

namespace {

std::string g_catalog;

struct SameCatalog : VxUriReferenceResolver2 {
    bool resolve(const char16_t*, WriteFunction write, void* context) override {
        write(g_catalog.size(), g_catalog.data(), context);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SameCatalog resolver;
    VxUri::setUriReferenceResolver2(&resolver);
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t nul = in.find('\0');
    g_catalog = in.substr(0, nul);
    std::vector<UnicodeString> ids;
    if (nul != std::string::npos) {
        size_t from = nul + 1;
        while (ids.size() < 3 && from <= in.size()) {
            size_t nl = in.find('\n', from);
            if (nl == std::string::npos) nl = in.size();
            ids.push_back(UnicodeString::fromUTF8(in.substr(from, nl - from)));
            from = nl + 1;
        }
    }
    ids.resize(3);
    VxXmlCatalog catalog({UnicodeString(u"file:///fuzz/catalog.xml")});
    (void)catalog.resolveExternal(ids[0], ids[1]);
    (void)catalog.resolveExternal(UnicodeString(), ids[1]);
    (void)catalog.resolveUri(ids[2]);
    (void)catalog.getWarnings();
    VxUri::setUriReferenceResolver2(nullptr);
    return 0;
}
