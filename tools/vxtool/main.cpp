// vxtool: command-line front end of the library.
#include "VxToolCommand.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <vorncommon/common/VxError.h>

namespace vxtool {

namespace {
struct Command {
    const char* name;
    const char* usage;
    CommandFn fn;
};
std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: vxtool <command> [arguments]\n\ncommands:\n");
    std::vector<Command> commands = registry();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return std::string(a.name) < b.name; });
    for (const Command& c : commands) std::fprintf(out, "  %s\n", c.usage);
    std::fprintf(out,
                 "\nDTD switches of load and parse:\n"
                 "  --no-dtd              read no external DTD (feature 0)\n"
                 "  --ignore-dtd-failure  go on without a DTD that cannot be read (feature 3)\n"
                 "  --catalog FILE        consult this XML catalog first (repeatable)\n"
                 "  --no-catalog          consult no XML catalog\n"
                 "  --dtd-defaults        apply the DTD's attribute defaults (feature 6)\n"
                 "XML catalogs: /etc/xml/catalog, or the files in XML_CATALOG_FILES.\n");
}
} // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFn fn) {
    registry().push_back({name, usage, fn});
}

int usageError(const std::string& message) {
    std::cerr << "vxtool: " << message << "\n";
    return 2;
}

} // namespace vxtool

int main(int argc, char** argv) {
    using namespace vxtool;
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        printUsage(stdout);
        return 0;
    }
    for (const auto& c : registry()) {
        if (name == c.name) {
            std::vector<std::string> args(argv + 2, argv + argc);
            if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
                std::printf("usage: vxtool %s\n", c.usage);
                return 0;
            }
            try {
                return c.fn(args);
            } catch (const VornCommon::VxError& e) {
                std::string msg;
                e.getMessage().toUTF8String(msg);
                std::cerr << "vxtool: error 0x" << std::hex << e.getErrorCode() << ": " << msg
                          << "\n";
                return 1;
            } catch (const std::exception& e) {
                std::cerr << "vxtool: " << e.what() << "\n";
                return 1;
            }
        }
    }
    std::cerr << "vxtool: unknown command '" << name << "'\n";
    printUsage(stderr);
    return 2;
}
