// vxtool load: loads a document into a tree and saves it again.
#include "VxToolCommand.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>

namespace {

using namespace VornCommon;

int cmdLoad(const std::vector<std::string>& args) {
    std::string input, output, encoding;
    bool pull = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pull") {
            pull = true;
        } else if (a == "-o" || a == "--encoding") {
            if (i + 1 >= args.size()) return vxtool::usageError(a + " needs a value");
            (a == "-o" ? output : encoding) = args[++i];
        } else if (input.empty()) {
            input = a;
        } else {
            return vxtool::usageError("load takes one file or URI");
        }
    }
    if (input.empty())
        return vxtool::usageError("usage: load <file or URI> [-o out] [--encoding E] [--pull]");
    try {
        VxPtr<VxDocument> doc(new VxDocument());
        // In pull mode the tree is built while the saver walks it.
        doc->setPullMode(pull);
        doc->load(UnicodeString::fromUTF8(input));
        UnicodeString enc = UnicodeString::fromUTF8(encoding);
        if (output.empty()) {
            doc->save(std::cout, nullptr, enc);
            std::cout.flush();
        } else {
            doc->save(UnicodeString::fromUTF8(output), nullptr, enc);
        }
    } catch (const VxError& e) {
        std::string msg;
        e.getMessage().toUTF8String(msg);
        std::fprintf(stderr, "error 0x%04X: %s\n", e.getErrorCode(), msg.c_str());
        return 1;
    }
    return 0;
}

const vxtool::CommandRegistration reg("load", "load <file or URI> [-o out] [--encoding E] [--pull]",
                                      &cmdLoad);

} // namespace
