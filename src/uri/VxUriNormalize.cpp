// Reading input texts into URI form: scheme detection, validity, escaping, path conversion,
// CSS url() unwrapping, local paths and unescaping.
#include "uri/VxUriText.h"

#include <string>

namespace VornCommon {
namespace UriText {

namespace {

bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool isHex(char16_t c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isCssType(VxUri::URISTRTYPE type) {
    return type == VxUri::URISTR_CSS_AUTO || type == VxUri::URISTR_CSS_PATH;
}
bool isPathType(VxUri::URISTRTYPE type) {
    return type == VxUri::URISTR_PATH || type == VxUri::URISTR_CSS_PATH;
}

} // namespace

int schemeEnd(const UnicodeString& s) {
    const int32_t n = s.length();
    if (n == 0 || !isAsciiLetter(s[0])) return -1;
    for (int32_t i = 1; i < n; ++i) {
        char16_t c = s[i];
        if (c == ':') return i >= 2 ? i : -1;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return -1;
    }
    return -1;
}

bool isDriveAt(const UnicodeString& s, int pos) {
    return pos >= 0 && pos + 1 < s.length() && isAsciiLetter(s[pos]) && s[pos + 1] == ':';
}

// Only ASCII letters are folded. An empty prefix matches anything, and a text shorter than the
// prefix never matches.
bool startsWithNoCase(const UnicodeString& s, const char* prefix) {
    int32_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.length()) return false;
        char16_t c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + ('a' - 'A'));
        char16_t p = static_cast<char16_t>(prefix[i]);
        if (p >= 'A' && p <= 'Z') p = static_cast<char16_t>(p + ('a' - 'A'));
        if (c != p) return false;
    }
    return true;
}

// Every code unit from 0xA0 up counts as allowed, so non-ASCII text passes unescaped. '%' is left
// to the callers, which check or escape it themselves.
bool isUriChar(char16_t c) {
    if (c >= 0xA0) return true;
    if (isAsciiLetter(c) || isAsciiDigit(c)) return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
    case '[':
    case ']':
    case '_':
    case '~':
        return true;
    default:
        return false;
    }
}

// Text with a scheme counts as valid without looking further. Otherwise each '%' must be followed
// by two hex digits, so "a%2" and "a%zz" fail.
bool isValidUri(const UnicodeString& s) {
    if (schemeEnd(s) >= 0) return true;
    const int32_t n = s.length();
    for (int32_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c == '%') {
            if (i + 2 >= n || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!isUriChar(c)) {
            return false;
        }
    }
    return true;
}

// Only code units below 0xA0 reach the else branch, so two hex digits always hold them. '%' itself
// becomes "%25", so "a b%" gives "a%20b%25".
UnicodeString escape(const UnicodeString& s) {
    static const char digits[] = "0123456789ABCDEF";
    UnicodeString out;
    const int32_t n = s.length();
    for (int32_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c != '%' && isUriChar(c)) {
            out.append(c);
        } else {
            out.append(char16_t('%'));
            out.append(char16_t(digits[(c >> 4) & 0xF]));
            out.append(char16_t(digits[c & 0xF]));
        }
    }
    return out;
}

UnicodeString normalize(const UnicodeString& text, VxUri::URISTRTYPE type) {
    // Surrounding white space never belongs to a reference, so it goes before classifying.
    UnicodeString s(text);
    s.trim();
    bool forcedUri = false;
    if (isCssType(type)) {
        // "url( 'a b' )" is stripped to "'a b'" and then unquoted below. forcedUri keeps it from
        // being read as a path, so it leaves as "a%20b".
        if (s.length() >= 5 && s.startsWith(u"url(") && s.endsWith(u")")) {
            s = UnicodeString(s, 4, s.length() - 5);
            s.trim();
            forcedUri = true;
        }
        if (s.length() >= 2 && (s[0] == '"' || s[0] == '\'') && s[s.length() - 1] == s[0]) {
            s = UnicodeString(s, 1, s.length() - 2);
            s.trim();
        }
    }
    if (s.isEmpty()) return s;

    // In a jar: URI the entry path after the first "!/" is an entry's name, where a backslash
    // is an ordinary character: only the archive part may be a Windows path.
    const int32_t entry = startsWithNoCase(s, "jar:") ? s.indexOf(u"!/") : -1;
    const int32_t pathEnd = entry < 0 ? s.length() : entry;
    bool isPath;
    // A path type takes anything without a scheme as a path. Auto mode needs a leading drive or a
    // backslash before any jar entry part.
    if (forcedUri)
        isPath = false;
    else if (isPathType(type))
        isPath = schemeEnd(s) < 0;
    else
        isPath = isDriveAt(s, 0) || s.indexOf(char16_t('\\'), 0, pathEnd) >= 0;

    if (!isPath) return isValidUri(s) ? s : escape(s);

    // Only the archive part's backslashes turn into slashes. Nothing is escaped, because a jar:
    // text is returned as a URI already.
    if (entry >= 0) {
        UnicodeString head(s, 0, entry);
        head.findAndReplace(UnicodeString(char16_t('\\')), UnicodeString(char16_t('/')));
        return head + UnicodeString(s, entry); // a scheme: valid as it stands
    }
    s.findAndReplace(UnicodeString(char16_t('\\')), UnicodeString(char16_t('/')));
    if (isDriveAt(s, 0)) return UnicodeString(u"file:///") + escape(s);
    if (s.startsWith(u"//")) return UnicodeString(u"file:") + escape(s);
    if (s.startsWith(u"/")) return UnicodeString(u"file://") + escape(s);
    return isValidUri(s) ? s : escape(s);
}

// Decoding works on UTF-8 bytes, so "%C3%A9" comes back as one character. A '%' without two hex
// digits after it is copied as it stands.
UnicodeString unescape(const UnicodeString& s) {
    if (s.indexOf(char16_t('%')) < 0) return s;
    std::string in;
    s.toUTF8String(in);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hexValue(in[i + 1]);
            int lo = hexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return UnicodeString::fromUTF8(out);
}

namespace {

UnicodeString fileUriPath(const UnicodeString& s, bool allowLocalhost) {
    int32_t i = 5; // after "file:"
    const int32_t n = s.length();
    while (i < n && s[i] == '/') ++i;
    const int32_t slashes = i - 5;
    UnicodeString rest(s, i);
    if (isDriveAt(s, i)) return rest;
    if (slashes == 2 || slashes >= 4) {
        // file://localhost/x names a local file; any other authority is a UNC server.
        int32_t end = rest.indexOf(char16_t('/'));
        UnicodeString host(rest, 0, end < 0 ? rest.length() : end);
        if (allowLocalhost && slashes == 2 && startsWithNoCase(host, "localhost") &&
            host.length() == 9) {
            return fileUriPath(UnicodeString(u"file:") +
                                   (end < 0 ? UnicodeString(u"/") : UnicodeString(rest, end)),
                               false);
        }
        return UnicodeString(u"//") + rest;
    }
    if (slashes == 0) return rest;
    return UnicodeString(u"/") + rest;
}

} // namespace

// Text without a scheme is already a path and is only unescaped. URIs of other schemes come back
// unchanged, with their escapes kept.
UnicodeString localPath(const UnicodeString& s) {
    if (s.isEmpty()) return s;
    if (schemeEnd(s) < 0) return unescape(s);
    if (!startsWithNoCase(s, "file:")) return s;
    return unescape(fileUriPath(s, true));
}

} // namespace UriText
} // namespace VornCommon
