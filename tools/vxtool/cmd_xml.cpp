// vxtool parse: prints the event stream of an XML file.
#include "VxToolCommand.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/xml/VxMSXmlParser.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

namespace {

using namespace VornCommon;

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string escaped(const UnicodeString& s) {
    std::string in = utf8(s), out;
    for (char c : in) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string qname(const VxName& prefix, const VxName& local) {
    std::string s = prefix.isEmpty() ? "" : utf8(prefix.toString()) + ":";
    return s + utf8(local.toString());
}

} // namespace

void vxtool::printWarnings(const VxError& e, void* user) {
    auto* p = static_cast<VxXmlParser*>(user);
    UnicodeString message = e.getMessage();
    message += u'\n';
    message += p->getPositionDescription();
    if (e.getErrorCode() & VX_ERROR_WARNING_BIT) {
        std::fprintf(stderr, "warning 0x%04X: %s\n", e.getErrorCode(), utf8(message).c_str());
        return;
    }
    VxError stop(e);
    stop.setRawMessage(message);
    throw stop;
}

namespace {

int cmdParse(const std::vector<std::string>& args) {
    bool tokens = false, warnings = false, treeWalk = false, html = false;
    std::string file;
    for (const std::string& a : args) {
        if (a == "--tokens")
            tokens = true;
        else if (a == "--warnings")
            warnings = true;
        else if (a == "--tree-walk")
            treeWalk = true;
        else if (a == "--html")
            html = true;
        else if (file.empty())
            file = a;
        else
            return vxtool::usageError("parse takes one file");
    }
    if (file.empty())
        return vxtool::usageError(
            "usage: parse [--tokens] [--warnings] [--html] [--tree-walk] <file>");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxtool: cannot open %s\n", file.c_str());
        return 1;
    }
    try {
        // --tree-walk: the second parser, which walks a tree the XML component built.
        VxPtr<VxXmlParser> p =
            treeWalk ? VxPtr<VxXmlParser>(new VxMSXmlParser()) : VxXmlUtil::createXmlParser();
        if (warnings) p->setCallbackError(&vxtool::printWarnings, p.get());
        // The file's extension takes part in the HTML decision; --html makes it HTML.
        const size_t dot = file.find_last_of("./");
        if (dot != std::string::npos && file[dot] == '.')
            p->setStreamType(nullptr, UnicodeString::fromUTF8(file.substr(dot)).toLower());
        if (html) p->setParserType(VxName(u"html"), VxName(u"html"));
        p->setInput(in, UnicodeString(), UnicodeString::fromUTF8(file));
        for (;;) {
            VxXmlParser::EventType t = tokens ? p->nextToken() : p->next();
            std::string line = utf8(VxXmlParser::getEventTypeName(t));
            switch (t) {
            case VxXmlParser::START_TAG: {
                line += " " + qname(p->getPrefix(), p->getName());
                if (!p->getNamespace().isEmpty())
                    line += " {" + utf8(p->getNamespace().toString()) + "}";
                for (int i = 0; i < p->getAttributeCount(); ++i) {
                    line += " " + qname(p->getAttributePrefix(i), p->getAttributeName(i)) + "=\"" +
                            escaped(p->getAttributeValue(i)) + "\"";
                }
                if (p->isEmptyElementTag()) line += " /";
                break;
            }
            case VxXmlParser::END_TAG:
                line += " " + qname(p->getPrefix(), p->getName());
                break;
            case VxXmlParser::ENTITY_REF:
                line += " " + utf8(p->getName().toString()) + " \"" + escaped(p->getText()) + "\"";
                break;
            case VxXmlParser::START_DOCUMENT:
            case VxXmlParser::END_DOCUMENT:
                break;
            default:
                line += " \"" + escaped(p->getText()) + "\"";
            }
            std::printf("%s\n", line.c_str());
            if (t == VxXmlParser::END_DOCUMENT) break;
        }
    } catch (const VxError& e) {
        std::fprintf(stderr, "error 0x%04X: %s\n", e.getErrorCode(), utf8(e.getMessage()).c_str());
        return 1;
    }
    return 0;
}

const vxtool::CommandRegistration
    reg("parse", "parse [--tokens] [--warnings] [--html] [--tree-walk] <file>", &cmdParse);

} // namespace
