// vxtool uri <text> [base]: how a text reads as a URI, and resolved against a base.
#include "VxToolCommand.h"

#include <cstdio>
#include <string>

#include <vorncommon/uri/VxUri.h>

namespace {

using VornCommon::UnicodeString;
using VornCommon::VxUri;

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

void printField(const char* label, const UnicodeString& value) {
    std::printf("%-11s %s\n", label, utf8(value).c_str());
}

int cmdUri(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        return vxtool::usageError("uri takes a text and an optional base");
    VxUri uri(UnicodeString::fromUTF8(args[0]));
    printField("normalised:", uri.toString());
    if (args.size() == 2) {
        VxUri base(UnicodeString::fromUTF8(args[1]));
        uri = VxUri(base, UnicodeString::fromUTF8(args[0]));
        printField("base:", base.toString());
        printField("resolved:", uri.toString());
    }
    printField("scheme:", uri.getScheme());
    printField("local path:", uri.getLocalPath());
    printField("extension:", uri.getExtension());
    printField("file name:", uri.getFileName());
    return 0;
}

const vxtool::CommandRegistration reg("uri", "uri <text> [base]", &cmdUri);

} // namespace
