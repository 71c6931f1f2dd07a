// VxUri's members: construction, queries, local files, modules and the host's resolvers.
#include <vorncommon/uri/VxUri.h>

#include <cstdlib>
#include <string>

#include <vorncommon/common/VxLock.h>
#include <vorncommon/common/VxString.h>

#include "platform/VxPlatformPath.h"
#include "uri/VxUriText.h"

namespace VornCommon {

std::atomic<VxUriReferenceResolver*> VxUri::s_resolver{nullptr};
std::atomic<VxUriReferenceResolver2*> VxUri::s_resolver2{nullptr};

namespace {

std::string toUtf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

/// Where the last segment starts: after the last '/'.
int32_t lastSegmentStart(const UnicodeString& s) {
    return s.lastIndexOf(char16_t('/')) + 1;
}

} // namespace

VxUri::VxUri(const UnicodeString& text, URISTRTYPE type)
    : uriString(UriText::normalize(text, type)) {}

VxUri::VxUri(const VxUri& base, const UnicodeString& reference, URISTRTYPE type)
    : uriString(UriText::resolve(base.uriString, reference, type)) {}

bool VxUri::isAbsolute() const {
    return UriText::schemeEnd(uriString) >= 0;
}

UnicodeString VxUri::getScheme() const {
    int32_t end = UriText::schemeEnd(uriString);
    return end < 0 ? UnicodeString() : UnicodeString(uriString, 0, end);
}

bool VxUri::isFile() const {
    return UriText::startsWithNoCase(uriString, "file:") || !isAbsolute();
}

bool VxUri::isDataScheme() const {
    return UriText::startsWithNoCase(uriString, "data:");
}

bool VxUri::isJarScheme() const {
    return UriText::startsWithNoCase(uriString, "jar:");
}

bool VxUri::isHttpScheme() const {
    return uriString.startsWith(u"http:") || uriString.startsWith(u"https:");
}

bool VxUri::isDirectory() const {
    return uriString.endsWith(u"/");
}

UnicodeString VxUri::toDirectory() const {
    UnicodeString s(uriString);
    toDirectory(s, L'/');
    return s;
}

void VxUri::toDirectory(UnicodeString& text, wchar_t separator) {
    const UChar32 sep = static_cast<UChar32>(separator);
    if (text.isEmpty() || text.char32At(text.moveIndex32(text.length(), -1)) != sep)
        text.append(sep);
}

UnicodeString VxUri::getExtension() const {
    if (isDataScheme() || isDirectory()) return UnicodeString();
    int32_t dot = uriString.lastIndexOf(char16_t('.'));
    if (dot < lastSegmentStart(uriString)) return UnicodeString();
    return UnicodeString(uriString, dot);
}

UnicodeString VxUri::setExtension(const UnicodeString* extension) {
    if (isDirectory()) return VxBogusString::BOGUS_VALUE;
    UnicodeString old = getExtension();
    uriString.truncate(uriString.length() - old.length());
    if (extension) uriString.append(*extension);
    return old;
}

UnicodeString VxUri::removeFragment() {
    int32_t hash = uriString.indexOf(char16_t('#'));
    if (hash < 0) return UnicodeString();
    UnicodeString fragment(uriString, hash);
    uriString.truncate(hash);
    return fragment;
}

UnicodeString VxUri::getFileName() const {
    const UnicodeString text = isFile() ? getLocalPath() : uriString;
    return UnicodeString(text, lastSegmentStart(text));
}

UnicodeString VxUri::getBaseString() const {
    if (isDataScheme()) return UnicodeString();
    int32_t slash = uriString.lastIndexOf(char16_t('/'));
    return UriText::localPath(slash < 0 ? UnicodeString(u"./")
                                        : UnicodeString(uriString, 0, slash + 1));
}

UnicodeString VxUri::getLocalPath() const {
    return UriText::localPath(uriString);
}

UnicodeString VxUri::unescape(const UnicodeString& text) {
    return UriText::unescape(text);
}

bool VxUri::isFileExists() const {
    return isFile() && PlatformPath::exists(toUtf8(getLocalPath()));
}

bool VxUri::isFileExists(const char* path) {
    return path && PlatformPath::exists(path);
}

bool VxUri::isFileExists(const wchar_t* path) {
    if (!path) return false;
    std::u32string wide;
    for (const wchar_t* p = path; *p; ++p) wide.push_back(static_cast<char32_t>(*p));
    UnicodeString s = UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(wide.data()),
                                               static_cast<int32_t>(wide.size()));
    return PlatformPath::exists(toUtf8(s));
}

bool VxUri::isRemote() const {
    if (uriString.isEmpty() || !isFile()) return false;
    UnicodeString path = getLocalPath();
    // A UNC path names a share on a server.
    if (path.startsWith(u"//") && path.length() > 2 && path[2] != '/') return true;
    return PlatformPath::isOnNetworkFileSystem(toUtf8(path));
}

bool VxUri::isSameFile(const VxUri& other) const {
    if (!isFile() || !other.isFile() || isEmpty() || other.isEmpty()) return false;
    // File names are case-sensitive here: equal texts, or two names of one existing file.
    const UnicodeString a = getLocalPath();
    const UnicodeString b = other.getLocalPath();
    return a == b || PlatformPath::isSameExistingFile(toUtf8(a), toUtf8(b));
}

UnicodeString VxUri::getRelativeUri(const UnicodeString& base) const {
    return UriText::relative(uriString, UriText::normalize(base, URISTR_AUTO));
}

UnicodeString VxUri::getRelativeUri(const VxUri& base) const {
    return UriText::relative(uriString, base.uriString);
}

VxUri VxUri::getModuleUri(const char* moduleName, const char* relativePath,
                          const char* environmentVariable) {
    std::string dir;
    if (environmentVariable && *environmentVariable) {
        std::string value;
        {
            VxMutex guard;
            if (const char* v = std::getenv(environmentVariable)) value = v;
        }
        if (!value.empty() && PlatformPath::exists(value)) {
            if (PlatformPath::isDirectory(value)) {
                dir = value;
                if (dir.back() != '/') dir.push_back('/');
            } else {
                dir = value.substr(0, value.rfind('/') + 1);
            }
        }
    }
    if (dir.empty()) {
        std::string module = PlatformPath::modulePath(moduleName);
        if (module.empty()) return VxUri();
        dir = module.substr(0, module.rfind('/') + 1);
    }
    if (dir.empty()) dir = "./";
    VxUri base(UnicodeString::fromUTF8(dir), URISTR_PATH);
    if (!relativePath || !*relativePath) return base;
    return VxUri(base, UnicodeString::fromUTF8(relativePath), URISTR_PATH);
}

void* VxUri::loadLibrary() const {
    if (isEmpty() || !isFile()) return nullptr;
    return PlatformPath::loadLibrary(toUtf8(getLocalPath()));
}

void* VxUri::getProcAddress(void* module, const char* name) {
    return PlatformPath::getSymbol(module, name);
}

bool VxUri::freeLibrary(void* module) {
    return PlatformPath::freeLibrary(module);
}

VxUriReferenceResolver* VxUri::setUriReferenceResolver(VxUriReferenceResolver* resolver) {
    return s_resolver.exchange(resolver);
}

VxUriReferenceResolver* VxUri::getUriReferenceResolver() {
    return s_resolver.load();
}

VxUriReferenceResolver2* VxUri::setUriReferenceResolver2(VxUriReferenceResolver2* resolver) {
    return s_resolver2.exchange(resolver);
}

VxUriReferenceResolver2* VxUri::getUriReferenceResolver2() {
    return s_resolver2.load();
}

} // namespace VornCommon
