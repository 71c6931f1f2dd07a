// The serializer's character writer: escaping by option set and the three output forms.
#include <vorncommon/xml/VxXmlSerializer.h>

#include <cstdio>

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace VornCommon {

void XmlSerializerImpl::writeReference(UChar32 c) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "&#%u;", static_cast<unsigned>(c));
    pending.append(buf, static_cast<size_t>(n));
}

void XmlSerializerImpl::writeCodePoint(UChar32 c) {
    switch (form) {
    case FORM_UTF8: {
        char buf[4];
        int32_t n = 0;
        UBool err = false;
        U8_APPEND(buf, n, 4, c, err);
        (void)err;
        pending.append(buf, static_cast<size_t>(n));
        return;
    }
    case FORM_ASCII:
        writeReference(c);
        return;
    case FORM_SHIFT_JIS:
        break;
    }
    // Shift_JIS: the cp932 bytes when they convert back to the same character.
    uint32_t entry = 0;
    if (c <= 0xFFFF && !sjisCache.empty()) entry = sjisCache[c];
    if (entry == 0) {
        entry = 1;
        UErrorCode status = U_ZERO_ERROR;
        if (!sjis) sjis = ucnv_open("cp932", &status);
        if (sjis && U_SUCCESS(status)) {
            UChar in[2];
            int32_t inLen = 0;
            U16_APPEND_UNSAFE(in, inLen, c);
            char bytes[8];
            int32_t n = ucnv_fromUChars(sjis, bytes, sizeof bytes, in, inLen, &status);
            UChar back[4];
            int32_t backLen = U_SUCCESS(status) && n > 0 && n <= 3
                                  ? ucnv_toUChars(sjis, back, 4, bytes, n, &status)
                                  : 0;
            if (U_SUCCESS(status) && backLen == inLen && back[0] == in[0] &&
                (inLen == 1 || back[1] == in[1])) {
                entry = static_cast<uint32_t>(n) << 24;
                for (int i = 0; i < n; ++i)
                    entry |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]))
                             << (8 * (2 - i));
            }
        }
        if (c <= 0xFFFF) {
            if (sjisCache.empty()) sjisCache.assign(0x10000, 0);
            sjisCache[c] = entry;
        }
    }
    if (entry == 1) {
        writeReference(c);
        return;
    }
    int n = static_cast<int>(entry >> 24);
    for (int i = 0; i < n; ++i)
        pending.push_back(static_cast<char>((entry >> (8 * (2 - i))) & 0xFF));
}

std::string XmlSerializerImpl::encodeText(const UnicodeString& s, unsigned options) {
    std::string saved;
    saved.swap(pending);
    writeChars(s, options);
    saved.swap(pending);
    return saved;
}

void XmlSerializerImpl::writeChars(const UChar* s, int length, unsigned options) {
    for (int i = 0; i < length; ++i) {
        UChar c = s[i];
        if (c < 0x80) {
            if (options != 0) {
                switch (c) {
                case u'&':
                    pending.append("&amp;");
                    continue;
                case u'<':
                    pending.append("&lt;");
                    continue;
                case u'>':
                    pending.append("&gt;");
                    continue;
                case u'"':
                    if (options & ESCAPE_QUOT) {
                        pending.append("&quot;");
                        continue;
                    }
                    break;
                case u'\'':
                    if (options & ESCAPE_APOS) {
                        writeReference(c);
                        continue;
                    }
                    break;
                default:
                    break;
                }
                if (c < 0x20 || c == 0x7F) {
                    const bool ws = c == 0x09 || c == 0x0A || c == 0x0D;
                    if ((options & ESCAPE_CONTROL) || (ws && (options & ESCAPE_WHITESPACE))) {
                        writeReference(c);
                        continue;
                    }
                }
            }
            // Other controls cannot appear in XML 1.0 at all, not even as references.
            if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
            pending.push_back(static_cast<char>(c));
            continue;
        }
        UChar32 cp = c;
        if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(s[i + 1])) {
            cp = U16_GET_SUPPLEMENTARY(c, s[i + 1]);
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            // A lone surrogate is no character: neither its UTF-8 form nor a reference to it is
            // well-formed, so it becomes the replacement character.
            cp = 0xFFFD;
        }
        writeCodePoint(cp);
    }
}

} // namespace VornCommon
