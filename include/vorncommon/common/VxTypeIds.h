// The fixed run-time type identities of the library's polymorphic classes.
// These numbers are part of the binary interface: never change or reuse one.
#ifndef VORNCOMMON_COMMON_VXTYPEIDS_H
#define VORNCOMMON_COMMON_VXTYPEIDS_H

namespace VornCommon {
namespace TypeId {
constexpr unsigned int VxObjectBase = 0xA4EBD8C4u;
constexpr unsigned int VxRCObject = 0x90AF0240u;
constexpr unsigned int VxNameTable = 0x31FB5B85u;
constexpr unsigned int VxNamedValueMap = 0xE7D947B0u;
constexpr unsigned int VxValueArray = 0x899E8492u;
constexpr unsigned int VxXmlParser = 0x07416767u;
constexpr unsigned int VxMSXmlParser = 0xE6D5767Du;
constexpr unsigned int XmlParserImpl = 0x5C58F35Au;
constexpr unsigned int VxXmlSerializer = 0xB2E73DE2u;
constexpr unsigned int XmlSerializerImpl = 0x5695E1FBu;
constexpr unsigned int VxNode = 0x74DC3393u;
constexpr unsigned int VxDocument = 0xF6B431AFu;
constexpr unsigned int VxElement = 0xD31942AAu;
constexpr unsigned int Element = 0xD27D366Cu;
constexpr unsigned int ElementNS = 0xC08077FCu;
constexpr unsigned int VxAttr = 0xC5B6A2E2u;
constexpr unsigned int AttrNS = 0x8EEE55FDu;
constexpr unsigned int VxTextNode = 0x92151179u;
constexpr unsigned int VxPINode = 0x1A6FA3CFu;
constexpr unsigned int VxDocumentFragment = 0x319C59B1u;
constexpr unsigned int VxNodeIterable = 0x548EE986u;
constexpr unsigned int VxNodeList = 0x316E063Eu;
constexpr unsigned int ChildNodeList = 0xA76795D5u;
constexpr unsigned int TreeNodeList = 0x9814666Du;
constexpr unsigned int VxNamedNodeMap = 0x953D7483u;
constexpr unsigned int AttrNodeMap = 0xF49D3AEAu;
constexpr unsigned int NamespaceManager = 0x6066CC3Au;
constexpr unsigned int NamespaceMap = 0xFD41C124u;
constexpr unsigned int VxZipEntry = 0xB84B5A40u;
constexpr unsigned int VxZipFileEntry = 0x1E3480DFu;
} // namespace TypeId
} // namespace VornCommon

#endif
