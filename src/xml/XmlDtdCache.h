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
        std::u16string publicId;
        bool external = false;
        bool unparsed = false;
    };
    std::vector<Entity> general;
    std::vector<Entity> parameter;
    std::vector<XmlAttrDecl> attributes; // attribute-list declarations, for feature 6
};

/// Process-wide cache of external DTDs, keyed by the DTD's resolved absolute URI and its public
/// identifier (two documents naming "local.dtd" from different folders get different entries).
/// Bounded by size (16 MB unless set otherwise): the least recently used DTDs leave first.
/// Emptied by cleanup(). Safe to use from several threads.
class XmlDtdCache {
public:
    static std::shared_ptr<const XmlDtdEntities> find(const std::u16string& key);
    /// Keeps the first entry stored under a key and returns the one kept (a DTD larger than the
    /// whole cache is returned, not kept).
    static std::shared_ptr<const XmlDtdEntities> store(const std::u16string& key,
                                                       std::shared_ptr<const XmlDtdEntities> dtd);
    static void clear();
    /// Number of DTDs held, and the memory they take in bytes (approximately).
    static size_t size();
    static size_t bytes();
    /// Sets the size bound in bytes, evicting at once what no longer fits; returns the previous
    /// bound.
    static size_t setCapacity(size_t bytes);
};

} // namespace VornCommon

#endif
