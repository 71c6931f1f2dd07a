// vxtool number, vxtool kansuji
#include "VxToolCommand.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/values/VxLang.h>

namespace {

using VornCommon::VxLang;
using VornCommon::VxName;
using VornCommon::VxUtil;

// Accepts an optional sign followed by decimal digits only, with no spaces. "+" alone fails, and
// "9223372036854775808" fails through the ERANGE check.
bool parseInt64(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    // errno is cleared first because strtoll only sets it on overflow; a stale ERANGE would
    // otherwise reject a valid number.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// Narrows after the 64-bit parse, so "2147483648" parses but is rejected here.
bool parseInt32(const std::string& s, int32_t& out) {
    int64_t v;
    if (!parseInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

icu::UnicodeString fromUtf8(const std::string& s) {
    return icu::UnicodeString::fromUTF8(s);
}

void printUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    std::printf("%s\n", out.c_str());
}

// Options may appear anywhere, and exactly two positional words are required: the number and the
// format. A value such as "-5" is positional, not an option.
int cmdNumber(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string lang, sep;
    int32_t size = 0;
    bool haveSize = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--lang" || a == "--sep" || a == "--size") {
            if (i + 1 >= args.size()) return vxtool::usageError(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--lang") {
                lang = v;
            } else if (a == "--sep") {
                sep = v;
            } else {
                if (!parseInt32(v, size)) return vxtool::usageError("bad --size: " + v);
                haveSize = true;
            }
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return vxtool::usageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return vxtool::usageError("number needs <n> and <format>");
    int64_t n;
    if (!parseInt64(positional[0], n))
        return vxtool::usageError("not a 64-bit integer: " + positional[0]);
    // A separator needs a group size. A size without a separator is allowed and passed on, and the
    // size is 0 when not given.
    if (!sep.empty() && !haveSize) return vxtool::usageError("--sep needs --size");
    // An empty `--lang` is passed as a language built from empty text. The last argument is the
    // built-in name value for "auto".
    printUtf8(VxUtil::formatNumber(n, fromUtf8(positional[1]), fromUtf8(sep), size,
                                   VxLang(fromUtf8(lang)),
                                   VornCommon::VxNameTable::getBuiltinNameEnum(u"auto")));
    return 0;
}

// The style defaults to "kanji". The mode stays empty unless `--mode` is given, in which case it
// must be grouping, readable or none.
int cmdKansuji(const std::vector<std::string>& args) {
    std::string input, mode, style = "kanji";
    bool haveInput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--mode" || a == "--style") {
            if (i + 1 >= args.size()) return vxtool::usageError(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--mode") {
                if (v != "grouping" && v != "readable" && v != "none")
                    return vxtool::usageError("--mode is grouping, readable or none");
                mode = v;
            } else {
                if (v != "kanji" && v != "latin")
                    return vxtool::usageError("--style is kanji or latin");
                style = v;
            }
        } else if (!haveInput) {
            input = a;
            haveInput = true;
        } else {
            return vxtool::usageError("kansuji takes one text or number");
        }
    }
    if (!haveInput) return vxtool::usageError("kansuji needs a text or number");
    VxName modeName(fromUtf8(mode)), styleName(fromUtf8(style));
    int64_t n;
    // Text that parses as a 64-bit integer uses the numeric overload. Anything else, including
    // "12a" or a number past the 64-bit range, goes through the text overload.
    if (parseInt64(input, n))
        printUtf8(VxUtil::convertKansuji(n, modeName, styleName, {}, {}));
    else
        printUtf8(VxUtil::convertKansuji(fromUtf8(input), modeName, styleName, {}, {}));
    return 0;
}

const vxtool::CommandRegistration
    regNumber("number", "number <n> <format> [--lang L] [--sep S --size N]", &cmdNumber);
const vxtool::CommandRegistration
    regKansuji("kansuji", "kansuji <text or n> [--mode grouping|readable] [--style kanji|latin]",
               &cmdKansuji);

} // namespace
