// The platform's DOM-building XML component, as the second parser uses it: libxml2 loading a
// whole document into its tree, with every external resource fetched through the library's URI
// layer instead of libxml2's own file and network access.
#ifndef VORNCOMMON_PLATFORM_VXXMLCOMPONENT_H
#define VORNCOMMON_PLATFORM_VXXMLCOMPONENT_H

#include <string>

struct _xmlDoc;

namespace VornCommon {
namespace VxXmlComponent {

/// Why a load failed: the component's reason and position, and whether an external resource
/// could not be fetched.
struct LoadError {
    std::string reason; // UTF-8, without a trailing line end
    int line = -1;
    int column = -1;
    bool externalFailed = false;
};

/// True when a parser context can be created.
bool available();

/// Parses `bytes` (URL `url`, against which relative references resolve) into a tree. With
/// `externals`, the external DTD and external entities are loaded (through VxUri::getStream)
/// and substituted; without, nothing outside `bytes` is read. The component's own limits stay on,
/// and external resources together bring no more than the library's expansion limit for a
/// document of this size (a resource beyond it fails the load, error.externalFailed).
/// With `attributeDefaults`, the document type's attribute defaults are supplied (declared
/// namespace defaults and token normalisation the component applies in any case).
/// Returns null with `error` filled when the document does not load; a load that needed an
/// external resource that could not be fetched also fails (error.externalFailed).
_xmlDoc* load(const std::string& bytes, const std::string& url, bool externals, LoadError& error,
              bool attributeDefaults = true);

/// Frees a tree made by load().
void freeDocument(_xmlDoc* document);

} // namespace VxXmlComponent
} // namespace VornCommon

#endif
