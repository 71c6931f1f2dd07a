// Parsing data: URIs and delivering their bytes.
#include <vorncommon/uri/VxDataUri.h>

#include <cmath>
#include <limits>
#include <string>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxTokenizer.h>

#include "uri/VxUriText.h"

namespace VornCommon {

namespace {

constexpr int PREFIX_LENGTH = 5; // "data:"

int hexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isEscapeAt(const UnicodeString& s, int32_t i) {
    return s[i] == '%' && i + 2 < s.length() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0;
}

/// Unescapes `text`, decoding each run of escaped bytes with the converter `charset`;
/// characters that were not escaped are kept as they are.
UnicodeString unescapeWithCharset(const UnicodeString& text, const UnicodeString& charset) {
    if (text.indexOf(u'%') < 0) return text;
    std::string name;
    charset.toUTF8String(name);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status) || !conv) return VxUri::unescape(text);
    UnicodeString out;
    std::string bytes;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        if (!isEscapeAt(text, i)) {
            out.append(text[i++]);
            continue;
        }
        bytes.clear();
        while (i < n && isEscapeAt(text, i)) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 3;
        }
        ucnv_reset(conv);
        status = U_ZERO_ERROR;
        out.append(UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), conv, status));
    }
    ucnv_close(conv);
    return out;
}

/// The number when the whole text is one, NaN otherwise.
double wholeNumber(const UnicodeString& value) {
    UnicodeString copy(value);
    const char16_t* p = copy.getTerminatedBuffer();
    if (!p) return std::numeric_limits<double>::quiet_NaN();
    const char16_t* end = p;
    const double v = VxUtil::parseNumber(p, &end, nullptr);
    if (end == p || end != p + copy.length()) return std::numeric_limits<double>::quiet_NaN();
    return v;
}

} // namespace

VxDataUri::VxDataUri(const UnicodeString& text, URISTRTYPE type) : VxUri(text, type) {
    parse();
}

VxDataUri::VxDataUri(const VxUri& base, const UnicodeString& reference, URISTRTYPE type)
    : VxUri(base, reference, type) {
    parse();
}

namespace {

struct Header {
    int32_t dataStart = -1; // in the URI's text
    bool base64 = false;
    UnicodeString mediaType;
    std::map<UnicodeString, UnicodeString> params;
};

bool equalsNoCase(const UnicodeString& s, const char16_t* ascii) {
    return s.caseCompare(UnicodeString(ascii), U_FOLD_CASE_DEFAULT) == 0;
}

// Reads the header in `part` (the text after "data:", up to and including the ',' that ends
// the header, or further), setting `h.dataStart` relative to `part`.
bool parseHeaderPart(const UnicodeString& part, Header& h) {
    VxTokenizer tok(part, VxTokenizer::TOKENIZER_MIME);
    int t = tok.nextToken();
    if (t == VxTokenizer::TOKEN_NAME) {
        h.mediaType = tok.getTokenText();
        if (tok.nextToken() != '/' || tok.nextToken() != VxTokenizer::TOKEN_NAME) return false;
        h.mediaType.append(u'/').append(tok.getTokenText());
        t = tok.nextToken();
    }
    while (t == ';') {
        if (tok.nextToken() != VxTokenizer::TOKEN_NAME) return false;
        const UnicodeString name = tok.getTokenText();
        t = tok.nextToken();
        if (equalsNoCase(name, u"base64")) {
            if (t != ',') return false; // nothing may follow the base64 marker
            h.base64 = true;
            break;
        }
        // A parameter without a value ("utf8") says nothing usable: browsers skip it.
        if (t == ';' || t == ',') continue;
        if (t != '=') return false;
        t = tok.nextToken();
        if (t != VxTokenizer::TOKEN_NAME && t != VxTokenizer::TOKEN_STRING) return false;
        h.params[name] = VxUri::unescape(tok.getTokenText());
        t = tok.nextToken();
    }
    if (t != ',') return false;
    h.dataStart = tok.getOffset(); // just after the ','
    return true;
}

// The header of the data: URI `text`. Only the header is handed to the tokenizer, never the
// data, which may be many megabytes: it usually ends at the first ','; a quoted parameter
// value may hold one, and then the header is read from the whole text.
bool parseHeader(const UnicodeString& text, Header& h) {
    const int32_t comma = text.indexOf(u',', PREFIX_LENGTH);
    if (comma < 0) return false;
    if (parseHeaderPart(UnicodeString(text, PREFIX_LENGTH, comma + 1 - PREFIX_LENGTH), h)) {
        h.dataStart += PREFIX_LENGTH;
        return true;
    }
    const bool quoted = text.indexOf(u'"', PREFIX_LENGTH, comma - PREFIX_LENGTH) >= 0 ||
                        text.indexOf(u'\'', PREFIX_LENGTH, comma - PREFIX_LENGTH) >= 0;
    h = Header();
    if (!quoted || !parseHeaderPart(UnicodeString(text, PREFIX_LENGTH), h)) return false;
    h.dataStart += PREFIX_LENGTH;
    return true;
}

bool isBase64Alphabet(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Base64 as browsers read data: URLs: ASCII white space is ignored; one or two '=' may pad the
// end to a whole group of four; a lone character in the last group, or anything else outside
// the alphabet, makes it invalid.
bool isValidBase64(const char16_t* p, int32_t n) {
    uint64_t count = 0;
    int pads = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
        if (c == '=') {
            if (++pads > 2) return false;
            continue;
        }
        if (pads > 0 || !isBase64Alphabet(c)) return false;
        ++count;
    }
    return pads > 0 ? (count + pads) % 4 == 0 : count % 4 != 1;
}

} // namespace

void VxDataUri::parse() {
    if (!UriText::startsWithNoCase(uriString, "data:")) return;
    Header h;
    if (!parseHeader(uriString, h)) return;

    // Without escapes the data stays as it is, in the text shared with the caller's copy.
    if (uriString.indexOf(u'%', h.dataStart, uriString.length() - h.dataStart) >= 0) {
        auto charset = h.params.find(UNICODE_STRING_SIMPLE("charset"));
        const UnicodeString cs = !h.base64 && charset != h.params.end()
                                     ? charset->second
                                     : UNICODE_STRING_SIMPLE("UTF-8");
        UnicodeString dataText = unescapeWithCharset(UnicodeString(uriString, h.dataStart), cs);
        uriString.truncate(h.dataStart);
        uriString.append(dataText);
    }
    dataPos = h.dataStart;
    base64 = h.base64;
    mediaType = h.mediaType;
    parameters.swap(h.params);
}

const UnicodeString* VxDataUri::findParam(const UnicodeString& name) const {
    auto it = parameters.find(name);
    return it == parameters.end() ? nullptr : &it->second;
}

UnicodeString VxDataUri::getStringParam(VxNameEnum name) const {
    return getStringParam(VxName(name).toString());
}

UnicodeString VxDataUri::getStringParam(const UnicodeString& name) const {
    const UnicodeString* v = findParam(name);
    return v ? *v : UnicodeString();
}

VxName VxDataUri::getLowerNameParam(VxNameEnum name) const {
    return getLowerNameParam(VxName(name).toString());
}

VxName VxDataUri::getLowerNameParam(const UnicodeString& name) const {
    UnicodeString v = getStringParam(name);
    v.toLower(icu::Locale::getRoot());
    return VxName(v);
}

int VxDataUri::getIntegerParam(VxNameEnum name, int defaultValue) const {
    return getIntegerParam(VxName(name).toString(), defaultValue);
}

int VxDataUri::getIntegerParam(const UnicodeString& name, int defaultValue) const {
    const UnicodeString* v = findParam(name);
    if (!v) return defaultValue;
    const double d = wholeNumber(*v);
    // Outside int the conversion has no value.
    if (std::isnan(d) || d <= -2147483649.0 || d >= 2147483648.0) return defaultValue;
    return static_cast<int>(d);
}

float VxDataUri::getRealParam(VxNameEnum name, float defaultValue) const {
    return getRealParam(VxName(name).toString(), defaultValue);
}

float VxDataUri::getRealParam(const UnicodeString& name, float defaultValue) const {
    const UnicodeString* v = findParam(name);
    if (!v) return defaultValue;
    const double d = wholeNumber(*v);
    if (std::isnan(d) || std::fabs(d) > std::numeric_limits<float>::max()) return defaultValue;
    return static_cast<float>(d);
}

int VxDataUri::getPageNumber() const {
    return getIntegerParam(UNICODE_STRING_SIMPLE("page"), 0);
}

bool VxDataUri::writeData(std::ostream& out) const {
    if (dataPos < 0) return false;
    const int32_t n = uriString.length() - dataPos;
    const char16_t* text = uriString.getBuffer() + dataPos;
    if (base64) {
        // Checked first, so that nothing is written for invalid data.
        if (!isValidBase64(text, n)) return false;
        VxUtil::decodeBase64(text, n, out);
        return true;
    }
    char buf[8192];
    size_t o = 0;
    buf[o++] = '\xFF';
    buf[o++] = '\xFE';
    for (int32_t i = 0; i < n; ++i) {
        if (o + 2 > sizeof buf) {
            out.write(buf, static_cast<std::streamsize>(o));
            o = 0;
        }
        buf[o++] = static_cast<char>(text[i] & 0xFF);
        buf[o++] = static_cast<char>(text[i] >> 8);
    }
    out.write(buf, static_cast<std::streamsize>(o));
    return true;
}

} // namespace VornCommon
