// The entities of external DTDs already read in this process, shared by every parser.
#ifndef VORNCOMMON_XML_XMLDTDCACHE_H
#define VORNCOMMON_XML_XMLDTDCACHE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xml/XmlAttrDefaults.h"

namespace VornCommon {

/// What an external DTD declares that the parser uses: its general and parameter entities, by
/// name (as text, so that entries outlive any name table). An external entity's system
/// identifier is kept resolved against the DTD's own URI.
struct XmlDtdEntities {
    struct Entity {
        std::u16string name;
        std::u16string text;
        std::u16string systemId;
        bool external = false;
        bool unparsed = false;
    };
    std::vector<Entity> general;
    std::vector<Entity> parameter;
    std::vector<XmlAttrDecl> attributes; // attribute-list declarations, for feature 6
};

/// Process-wide cache of external DTDs, keyed by the DTD's resolved absolute URI and its public
/// identifier (two documents naming "local.dtd" from different folders get different entries).
/// Safe to use from several threads.
class XmlDtdCache {
public:
    static std::shared_ptr<const XmlDtdEntities> find(const std::u16string& key);
    /// Keeps the first entry stored under a key and returns the one kept.
    static std::shared_ptr<const XmlDtdEntities> store(const std::u16string& key,
                                                       std::shared_ptr<const XmlDtdEntities> dtd);
    static void clear();
};

} // namespace VornCommon

#endif
