// vxtool's command registry: each command file registers its commands at start-up.
#ifndef VORNCOMMON_TOOLS_VXTOOLCOMMAND_H
#define VORNCOMMON_TOOLS_VXTOOLCOMMAND_H

#include <string>
#include <vector>

namespace vxtool {

/// A command gets its arguments after the command name and returns the exit code.
/// Usage errors: print a message to stderr and return 2.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandFn fn);
};

/// Prints "vxtool: <message>" to stderr and returns 2, for bad arguments.
int usageError(const std::string& message);

} // namespace vxtool

#endif
