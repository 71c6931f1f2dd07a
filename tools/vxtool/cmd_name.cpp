// vxtool name: the value of a name's text, or the text of a name's value.
#include "VxToolCommand.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorncommon/values/VxName.h>

namespace {

// Accepts decimal digits with an optional leading '-' that must be followed by at least one digit.
// "", "-" and "+5" are not numbers. Length is not limited, so the caller must range-check the
// value.
bool isNumber(const std::string& s) {
    size_t i = (s.size() > 1 && s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Only the first `--text` is a flag. A second one is kept as the argument, so `name --text --text`
// looks up the text "--text".
int cmdName(const std::vector<std::string>& args) {
    using namespace VornCommon;
    bool forceText = false;
    std::vector<std::string> rest;
    for (const std::string& a : args) {
        if (a == "--text" && !forceText)
            forceText = true;
        else
            rest.push_back(a);
    }
    if (rest.size() != 1) return vxtool::usageError("name takes one text or number");
    const std::string& arg = rest[0];

    if (!forceText && isNumber(arg)) {
        const long long v = std::strtoll(arg.c_str(), nullptr, 10);
        // A value outside the 32-bit range is never looked up. For example, "99999999999999999999"
        // makes strtoll saturate, gets empty text and is reported as having no name.
        const UnicodeString& text = (v >= INT32_MIN && v <= INT32_MAX)
                                        ? VxNameTable::getSharedNameString(VxNameEnum(v))
                                        : UnicodeString();
        // Zero is tested after the lookup and prints an empty line, because the empty name's text
        // is empty and would otherwise fail below.
        if (v == 0) { // the empty name
            std::printf("\n");
            return 0;
        }
        if (text.isEmpty()) {
            std::fprintf(stderr, "vxtool: no built-in name has the value %s\n", arg.c_str());
            return 1;
        }
        std::string out;
        text.toUTF8String(out);
        std::printf("%s\n", out.c_str());
        return 0;
    }

    const UnicodeString text = UnicodeString::fromUTF8(arg);
    const VxNameEnum builtin = VxNameTable::getBuiltinNameEnum(text);
    // The empty text prints its value (0) directly, so a 0 from the built-in lookup means "not
    // built-in" only for non-empty text.
    if (builtin != 0 || text.isEmpty()) {
        std::printf("%d\n", builtin);
        return 0;
    }
    // Not built-in: the value it gets as the first run-time name of this process.
    std::printf("%d (run-time name, not built-in)\n", VxNameTable::getSharedNameEnum(text));
    return 0;
}

const vxtool::CommandRegistration reg("name", "name [--text] <text or number>", &cmdName);

} // namespace
