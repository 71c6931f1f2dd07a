// vxtool parse: prints the event stream of an XML file.
#include "VxToolCommand.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/xml/VxMSXmlParser.h>
#include <vorncommon/xml/VxXmlCatalog.h>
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

const char* const vxtool::DtdOptions::USAGE =
    "[--no-dtd] [--ignore-dtd-failure] [--catalog FILE]... [--no-catalog] [--dtd-defaults]";

int vxtool::DtdOptions::take(const std::vector<std::string>& args, size_t& i) {
    const std::string& a = args[i];
    if (a == "--no-dtd")
        noDtd = true;
    else if (a == "--ignore-dtd-failure")
        ignoreDtdFailure = true;
    else if (a == "--no-catalog")
        noCatalog = true;
    else if (a == "--dtd-defaults")
        dtdDefaults = true;
    else if (a == "--catalog") {
        if (i + 1 >= args.size()) {
            usageError("--catalog needs a file");
            return 2;
        }
        catalogs.push_back(args[++i]);
    } else
        return 0;
    return 1;
}

void vxtool::DtdOptions::apply(VxXmlParser& parser) const {
    parser.setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, noDtd);
    parser.setFeature(VxXmlParser::FEATURE_IGNORE_DTD_FAILURE, ignoreDtdFailure);
    parser.setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, dtdDefaults);
    VxXmlCatalog::setEnabled(!noCatalog);
    if (!catalogs.empty()) {
        // The files given come first; the system's catalogs still answer what they do not.
        VxXmlCatalog::useDefaultCatalogFiles();
        std::vector<UnicodeString> files;
        for (const std::string& c : catalogs) files.push_back(UnicodeString::fromUTF8(c));
        for (const UnicodeString& f : VxXmlCatalog::getCatalogFiles()) files.push_back(f);
        VxXmlCatalog::setCatalogFiles(files);
    }
}

void vxtool::printCatalogWarnings() {
    if (!VxXmlCatalog::isEnabled()) return;
    if (std::shared_ptr<const VxXmlCatalog> c = VxXmlCatalog::getSystemCatalog())
        for (const UnicodeString& w : c->getWarnings())
            std::fprintf(stderr, "warning: %s\n", utf8(w).c_str());
}

int vxtool::reportXmlError(const VxError& e, const std::string& document) {
    printCatalogWarnings();
    const std::string message = utf8(e.getMessage());
    std::fprintf(stderr, "error 0x%04X: %s\n", e.getErrorCode(), message.c_str());
    // An external DTD or entity that cannot be read: the library's parser says "Cannot open
    // file", the tree-walking one "External resource cannot be loaded".
    const size_t at = message.find("External resource cannot be loaded: ");
    std::string what;
    if (e.getErrorCode() == 0x1003 && message.rfind("Cannot open file: ", 0) == 0)
        what = message.substr(18, message.find('\n') - 18);
    else if (at != std::string::npos)
        what = message.substr(at + 37, message.find_first_of(" \n", at + 37) - at - 37);
    if (!what.empty() && what != document &&
        what != utf8(VxUri(UnicodeString::fromUTF8(document)).toString()))
        std::fprintf(stderr,
                     "vxtool: cannot read the external DTD or entity %s. To go on: --catalog "
                     "FILE with an XML catalog that maps it, --ignore-dtd-failure to read the "
                     "document without its DTD, or --no-dtd to read no DTD at all.\n",
                     what.c_str());
    return 1;
}

namespace {

int cmdParse(const std::vector<std::string>& args) {
    bool tokens = false, warnings = false, treeWalk = false, html = false;
    vxtool::DtdOptions dtd;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (const int taken = dtd.take(args, i)) {
            if (taken == 2) return 2;
        } else if (a == "--tokens")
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
        return vxtool::usageError(std::string("usage: parse [--tokens] [--warnings] [--html] "
                                              "[--tree-walk] ") +
                                  vxtool::DtdOptions::USAGE + " <file>");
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
        dtd.apply(*p);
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
        return vxtool::reportXmlError(e, file);
    }
    vxtool::printCatalogWarnings();
    return 0;
}

const vxtool::CommandRegistration reg("parse",
                                      "parse [--tokens] [--warnings] [--html] [--tree-walk] "
                                      "[--no-dtd] [--ignore-dtd-failure] [--catalog FILE]... "
                                      "[--no-catalog] [--dtd-defaults] <file>",
                                      &cmdParse);

} // namespace
