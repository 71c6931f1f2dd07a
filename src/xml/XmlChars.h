// Character classes of the XML scanner: name characters and the stop sets of its fast loops.
#ifndef VORNCOMMON_SRC_XML_XMLCHARS_H
#define VORNCOMMON_SRC_XML_XMLCHARS_H

#include <cstdint>

namespace VornCommon {
namespace XmlChars {

enum : uint8_t {
    NAME_START = 0x01,
    NAME_CHAR = 0x02,
    TEXT_STOP = 0x04, // ends a run of character data: < & ] and forbidden controls
    ATTR_STOP = 0x08, // ends a run in an attribute value: quotes < & TAB LF CR, controls
    SPACE = 0x10,     // TAB LF CR SPACE
    DATA_STOP = 0x20, // forbidden controls (comments, PIs, CDATA sections)
};

/// Classes of the ASCII characters.
extern const uint8_t kAscii[128];

/// Name start characters beyond ASCII (the NameStartChar ranges, without ':').
inline bool isNameStart(uint32_t c) {
    if (c < 0x80) return (kAscii[c] & NAME_START) != 0;
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool isNameChar(uint32_t c) {
    if (c < 0x80) return (kAscii[c] & NAME_CHAR) != 0;
    return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

/// A character allowed in a document (surrogates are always paired in the decoded text).
inline bool isXmlChar(uint32_t c) {
    return c >= 0x20 ? c < 0xFFFE : (c == 0x09 || c == 0x0A || c == 0x0D);
}

inline bool isSpace(int32_t c) {
    return c == 0x20 || c == 0x0A || c == 0x09 || c == 0x0D;
}

} // namespace XmlChars
} // namespace VornCommon

#endif
