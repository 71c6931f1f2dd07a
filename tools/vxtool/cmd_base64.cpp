// vxtool base64 encode|decode: standard input to standard output.
#include "VxToolCommand.h"

#include <cstdint>
#include <iostream>
#include <iterator>
#include <string>

#include <vorncommon/format/VxUtil.h>

namespace {

int cmdBase64(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "encode" && args[0] != "decode"))
        return vxtool::usageError("base64 takes one argument: encode or decode");
    std::ios::sync_with_stdio(false);
    if (args[0] == "encode") {
        icu::UnicodeString text = VornCommon::VxUtil::encodeBase64(std::cin, 0);
        std::string out;
        text.toUTF8String(out);
        out += '\n';
        std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    } else {
        std::string in((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
        if (in.size() > static_cast<size_t>(INT32_MAX)) {
            std::cerr << "vxtool: input too large\n";
            return 1;
        }
        // Base64 is ASCII; other bytes map to units the decoder skips.
        std::u16string units(in.begin(), in.end());
        VornCommon::VxUtil::decodeBase64(units.data(), static_cast<int32_t>(units.size()),
                                         std::cout);
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "vxtool: cannot write to standard output\n";
        return 1;
    }
    return 0;
}

const vxtool::CommandRegistration reg("base64", "base64 encode|decode  (stdin to stdout)",
                                      &cmdBase64);

} // namespace
