// vxtool link <text> [--pdf|--xlink|--dest|--fragment|--excel|--internal]: the components of
// a link target or destination property as the link parsers read it.
#include "VxToolCommand.h"

#include <cstdio>
#include <string>

#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxValue.h>
#include <vorncommon/values/VxValueArray.h>

namespace {

using namespace VornCommon;

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Four value types get their own label. Every other type, compound values included, prints as
// "other".
const char* kindName(const VxValue& v) {
    switch (v.getValueType()) {
    case VX_TYPE_INTEGER:
        return "integer";
    case VX_TYPE_REAL:
        return "real";
    case VX_TYPE_NAME:
        return "name";
    case VX_TYPE_STRING:
        return "string";
    default:
        return "other";
    }
}

void printComponent(const UnicodeString& key, const VxValue& v) {
    // Columns are padded to 10 and 8 characters, so longer keys or kinds shift the value column to
    // the right.
    std::printf("%-10s %-8s %s\n", utf8(key).c_str(), kindName(v), utf8(v.toString()).c_str());
}

// With no option given the text is parsed as an xlink href. When several options are given, the
// last one wins: `link x --pdf --dest` parses with `--dest`.
int cmdLink(const std::vector<std::string>& args) {
    std::string mode = "--xlink";
    const std::string* text = nullptr;
    for (const std::string& a : args) {
        // Only words longer than two characters that start with "--" are options, so "--" itself
        // and "-x" are taken as the text.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            mode = a;
        } else if (!text) {
            text = &a;
        } else {
            return vxtool::usageError("link takes one text");
        }
    }
    if (!text) return vxtool::usageError("link takes a text");
    UnicodeString t = UnicodeString::fromUTF8(*text);
    VxValue v;
    if (mode == "--pdf") {
        v = VxParser::parsePDFOpenParameters(t, true);
    } else if (mode == "--xlink") {
        v = VxParser::parseXlinkHref(t);
    } else if (mode == "--dest") {
        v = VxParser::parseDestinationType(t);
    } else if (mode == "--fragment") {
        v = VxParser::parseUriFragmentParameters(t, true);
    } else if (mode == "--excel") {
        v = VxParser::parseExcelOpenParameters(t);
    } else if (mode == "--internal") {
        v = VxParser::parseInternalDestination(t, 0);
    } else {
        return vxtool::usageError("unknown link option " + mode);
    }
    // A null result is not an error: it prints "(null)" and exits with status 0.
    if (v.isNull()) {
        std::printf("(null)\n");
        return 0;
    }
    // A plain value prints as one line keyed ".".
    if (!v.isCompound()) {
        printComponent(u".", v);
        return 0;
    }
    // Components print in the order the map iterator gives them. A component with an empty name is
    // keyed "." like a plain value.
    VxNamedValueMapIterator it(v.getNamedValueMap());
    while (it.hasNext()) {
        VxNamedValue c = it.next();
        VxName name = c.getName();
        printComponent(name.isEmpty() ? UnicodeString(u".") : name.toString(), c.getValue());
    }
    return 0;
}

const vxtool::CommandRegistration
    reg("link", "link <text> [--pdf|--xlink|--dest|--fragment|--excel|--internal]", &cmdLink);

} // namespace
