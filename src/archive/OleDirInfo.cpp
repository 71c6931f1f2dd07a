// Directory entries of a compound file and paths of names through the directory.
#include <vorncommon/archive/OleCompFile.h>

#include <unicode/uchar.h>

namespace VornCommon {

bool OleDirInfo::parse(const unsigned char* b, bool littleEndian) {
    auto get16 = [&](int at) {
        return littleEndian ? static_cast<unsigned>(b[at] | b[at + 1] << 8)
                            : static_cast<unsigned>(b[at + 1] | b[at] << 8);
    };
    auto get32 = [&](int at) {
        return littleEndian ? (get16(at) | static_cast<uint32_t>(get16(at + 2)) << 16)
                            : (get16(at + 2) | static_cast<uint32_t>(get16(at)) << 16);
    };
    *this = OleDirInfo();
    const unsigned nameBytes = get16(64);
    if (nameBytes > 64) return false;
    // NULs inside the name are kept (dropping them would make another name); the terminator
    // and any NULs before it are not part of it. A writer that left the terminator out of
    // the length still has its last unit read.
    for (unsigned i = 0; i + 1 < nameBytes; i += 2)
        name.append(static_cast<char16_t>(get16(static_cast<int>(i))));
    int32_t n = name.length();
    while (n > 0 && name.charAt(n - 1) == 0) --n;
    name.truncate(n);
    const unsigned t = b[66];
    type = t >= STORAGE && t <= ROOT ? static_cast<int>(t) : NONE;
    color = b[67];
    left = get32(68);
    right = get32(72);
    child = get32(76);
    startSect = get32(116);
    size = get32(120);
    return true;
}

int OleDirInfo::compareOrder(const UnicodeString& a, const UnicodeString& b) {
    if (a.length() != b.length()) return a.length() < b.length() ? -1 : 1;
    for (int32_t i = 0; i < a.length(); ++i) {
        const UChar32 x = u_toupper(a.charAt(i));
        const UChar32 y = u_toupper(b.charAt(i));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool OleDirInfo::compareName(const UnicodeString& other) const {
    return compareOrder(name, other) == 0;
}

bool OleDirInfo::compareName(const char* narrowName) const {
    return narrowName && compareName(UnicodeString::fromUTF8(narrowName));
}

OleDirPath::OleDirPath(const UnicodeString& text) {
    int32_t start = 0;
    while (start <= text.length()) {
        int32_t end = text.indexOf(u'/', start);
        if (end < 0) end = text.length();
        if (end > start) names.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

OleDirPath::OleDirPath(const char* text) : OleDirPath(UnicodeString::fromUTF8(text ? text : "")) {}

UnicodeString OleDirPath::toString() const {
    UnicodeString out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out.append(u'/');
        out.append(names[i]);
    }
    return out;
}

} // namespace VornCommon
