// Opening external DTDs and entities: the host's resolver, then the process's XML catalog,
// then the identifier as written.
#ifndef VORNCOMMON_XML_XMLCATALOG_H
#define VORNCOMMON_XML_XMLCATALOG_H

#include <istream>

#include <unicode/unistr.h>

#include <vorncommon/uri/VxUri.h>

namespace VornCommon {
namespace XmlCatalog {

/// Opens the external resource with public identifier `publicId` and system identifier
/// `systemId` as written; `uri` is the system identifier resolved against its base. On a
/// catalog hit `uri` becomes the URI the catalog named (relative references inside the
/// resource resolve against it). Null when nothing opens; `errorMessage` as VxUri::getStream.
std::istream* openExternal(const UnicodeString& publicId, const UnicodeString& systemId, VxUri& uri,
                           UnicodeString* errorMessage = nullptr);

} // namespace XmlCatalog
} // namespace VornCommon

#endif
