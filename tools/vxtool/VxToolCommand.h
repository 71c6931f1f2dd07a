// vxtool's command registry: each command file registers its commands at start-up.
#ifndef VORNCOMMON_TOOLS_VXTOOLCOMMAND_H
#define VORNCOMMON_TOOLS_VXTOOLCOMMAND_H

#include <string>
#include <vector>

namespace VornCommon {
class VxError;
}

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

} // namespace vxtool

#endif
