// XML catalogs: maps public identifiers, system identifiers and URIs to the local copies a
// system keeps of them (OASIS XML Catalogs 1.1), so that documents naming a remote or absent
// DTD read the copy the system installed instead.
#ifndef VORNCOMMON_XML_VXXMLCATALOG_H
#define VORNCOMMON_XML_VXXMLCATALOG_H

#include <memory>
#include <vector>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// A set of catalog files and everything they chain to (nextCatalog and the delegate entries),
/// read once when the object is made and then only looked up: one object may serve any number
/// of threads.
///
/// Entry kinds: public, system, rewriteSystem, systemSuffix, delegatePublic, delegateSystem,
/// uri, rewriteURI, uriSuffix, delegateURI, nextCatalog, group; prefer and xml:base are
/// honoured, and "urn:publicid:" identifiers are unwrapped. A catalog file that cannot be read
/// or is not a catalog is skipped and reported in getWarnings(); chains that lead back to a
/// catalog already being consulted are cut.
///
/// Both parsers consult the process-wide catalog (getSystemCatalog) for every external DTD
/// and external entity they fetch, after the host's VxUriReferenceResolver2 and before the
/// identifier as written. A parser with FEATURE_SKIP_DOCTYPE fetches nothing and consults
/// nothing.
class VxXmlCatalog {
public:
    /// Reads `files` (local paths or URIs), in order.
    explicit VxXmlCatalog(const std::vector<UnicodeString>& files);
    ~VxXmlCatalog();
    VxXmlCatalog(const VxXmlCatalog&) = delete;
    VxXmlCatalog& operator=(const VxXmlCatalog&) = delete;

    /// The URI the catalogs give for an external identifier (either part may be empty); an
    /// empty text when no entry matches.
    UnicodeString resolveExternal(const UnicodeString& publicId,
                                  const UnicodeString& systemId) const;
    /// The URI the catalogs give for a URI reference (uri, rewriteURI, uriSuffix, delegateURI);
    /// an empty text when no entry matches.
    UnicodeString resolveUri(const UnicodeString& uri) const;
    /// One line for each catalog file that was skipped, naming it and saying why.
    const std::vector<UnicodeString>& getWarnings() const;

    // ---- The process-wide catalog ----

    /// The catalog files in force: the host's list when one was set, else those of the
    /// environment variable XML_CATALOG_FILES (separated by blanks; set but empty means none),
    /// else the system catalog /etc/xml/catalog.
    static std::vector<UnicodeString> getCatalogFiles();
    /// Makes `files` the process's catalog list (an empty list: no catalogs).
    static void setCatalogFiles(const std::vector<UnicodeString>& files);
    /// Drops the host's list: the environment or the system catalog decide again, and the
    /// environment is read anew.
    static void useDefaultCatalogFiles();
    /// Turns the process-wide catalog on (the default) or off.
    static void setEnabled(bool enabled);
    static bool isEnabled();
    /// The process-wide catalog, read on first use and read again after the list changed;
    /// null when catalogs are off. Thread-safe.
    static std::shared_ptr<const VxXmlCatalog> getSystemCatalog();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace VornCommon

#endif
