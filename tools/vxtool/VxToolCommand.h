// vxtool's command registry: each command file registers its commands at start-up.
#ifndef VORNCOMMON_TOOLS_VXTOOLCOMMAND_H
#define VORNCOMMON_TOOLS_VXTOOLCOMMAND_H

#include <string>
#include <vector>

namespace VornCommon {
class VxError;
class VxXmlParser;
} // namespace VornCommon

namespace vxtool {

/// A command gets its arguments after the command name and returns the exit code.
/// Usage errors: print a message to stderr and return 2.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandFn fn);
};

/// Prints "vxtool: <message>" to stderr and returns 2, for bad arguments.
int usageError(const std::string& message);

/// A parser error callback (user: the VxXmlParser): a warning is printed to stderr with its
/// position and parsing goes on; an error stops parsing as it would without a callback.
void printWarnings(const VornCommon::VxError& e, void* user);

/// The DTD and catalog switches that load and parse share.
struct DtdOptions {
    bool noDtd = false;                // --no-dtd
    bool ignoreDtdFailure = false;     // --ignore-dtd-failure
    bool noCatalog = false;            // --no-catalog
    bool dtdDefaults = false;          // --dtd-defaults
    std::vector<std::string> catalogs; // --catalog FILE, repeatable

    static const char* const USAGE;
    /// Takes args[i] (and its value) when it is one of the switches: 1 taken, 0 not one of
    /// them, 2 a usage error was printed.
    int take(const std::vector<std::string>& args, size_t& i);
    /// Sets the parser's features and the process's catalog list.
    void apply(VornCommon::VxXmlParser& parser) const;
};

/// Prints the catalog warnings and an error "error 0xCODE: message"; a DTD or external entity
/// (anything but `document`, the URI of the input) that could not be read gets the switches
/// that go on. Returns 1.
int reportXmlError(const VornCommon::VxError& e, const std::string& document);
/// Prints the warnings of the catalogs read so far.
void printCatalogWarnings();

} // namespace vxtool

#endif
