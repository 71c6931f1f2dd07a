// The xmltest conformance cases: standalone valid documents reproduce their canonical form,
// standalone not-well-formed documents raise an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <vorncommon/xml/VxXmlUtil.h>

#include "xml/XmlParserImpl.h"

using namespace VornCommon;

namespace {

const std::string kRoot = std::string(VX_TESTDATA_DIR) + "/xmlconf-xmltest";

// Cases where the parser deliberately differs from a full validating-capable XML 1.0 reader.
const std::map<std::string, const char*> kExcusedValid = {
    {"069.xml", "notation declarations are not reported (second canonical form)"},
    {"076.xml", "notation declarations are not reported (second canonical form)"},
    {"090.xml", "notation declarations are not reported (second canonical form)"},
    {"091.xml", "notation declarations are not reported (second canonical form)"},
    {"012.xml", "names are namespace-qualified names: ':' alone is no name"},
    {"044.xml", "attribute-list declarations carry no meaning: no default values"},
    {"045.xml", "attribute-list declarations carry no meaning: no default values"},
    {"046.xml", "attribute-list declarations carry no meaning: no default values"},
    {"058.xml", "attribute-list declarations carry no meaning: no token normalisation"},
    {"080.xml", "attribute-list declarations carry no meaning: no default values"},
    {"094.xml", "attribute-list declarations carry no meaning: no default values"},
    {"096.xml", "attribute-list declarations carry no meaning: no default values"},
    {"097.xml", "attribute-list declarations carry no meaning: no default values"},
    {"111.xml", "attribute-list declarations carry no meaning: no token normalisation"},
};

const std::map<std::string, const char*> kExcusedNotWf = {
    {"140.xml", "names follow the current (fifth edition) name character ranges"},
    {"141.xml", "names follow the current (fifth edition) name character ranges"},
};

std::vector<std::string> listXml(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0) out.push_back(n);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::u16string u16(const UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

void escapeInto(std::u16string& out, const std::u16string& s) {
    for (char16_t c : s) {
        switch (c) {
        case '&':
            out += u"&amp;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        case '"':
            out += u"&quot;";
            break;
        case 9:
            out += u"&#9;";
            break;
        case 10:
            out += u"&#10;";
            break;
        case 13:
            out += u"&#13;";
            break;
        default:
            out += c;
        }
    }
}

std::u16string qname(VxName prefix, VxName local) {
    std::u16string s;
    if (!prefix.isEmpty()) s = u16(prefix.toString()) + u":";
    return s + u16(local.toString());
}

// Writes the first canonical form from the event stream.
std::u16string canonical(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    XmlParserImpl* impl = new XmlParserImpl();
    VxPtr<VxXmlParser> p(impl);
    impl->setReportProcessingInstructions(true);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
    p->setInput(in, UnicodeString(), UnicodeString::fromUTF8(path));
    std::u16string out;
    for (;;) {
        VxXmlParser::EventType t = p->next();
        if (t == VxXmlParser::END_DOCUMENT) break;
        switch (t) {
        case VxXmlParser::START_TAG: {
            out += u"<" + qname(p->getPrefix(), p->getName());
            std::vector<std::pair<std::u16string, std::u16string>> attrs;
            for (int i = 0; i < p->getAttributeCount(); ++i)
                attrs.emplace_back(qname(p->getAttributePrefix(i), p->getAttributeName(i)),
                                   u16(p->getAttributeValue(i)));
            std::sort(attrs.begin(), attrs.end());
            for (auto& a : attrs) {
                out += u" " + a.first + u"=\"";
                escapeInto(out, a.second);
                out += u"\"";
            }
            out += u">";
            break;
        }
        case VxXmlParser::END_TAG:
            out += u"</" + qname(p->getPrefix(), p->getName()) + u">";
            break;
        case VxXmlParser::TEXT:
            escapeInto(out, u16(p->getText()));
            break;
        case VxXmlParser::PROCESSING_INSTRUCTION: {
            std::u16string s = u16(p->getText());
            size_t i = 0;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n') ++i;
            size_t j = i;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n')) ++j;
            out += u"<?" + s.substr(0, i) + u" " + s.substr(j) + u"?>";
            break;
        }
        default:
            break;
        }
    }
    return out;
}

std::string toUtf8(const std::u16string& s) {
    std::string out;
    UnicodeString(s.data(), static_cast<int32_t>(s.size())).toUTF8String(out);
    return out;
}

} // namespace

TEST(XmlConformance, ValidStandaloneReproducesCanonicalForm) {
    const std::string dir = kRoot + "/valid/sa";
    std::vector<std::string> files = listXml(dir);
    if (files.empty()) GTEST_SKIP() << "xmltest suite not found under " << kRoot;
    int passed = 0, excused = 0, failed = 0;
    for (const std::string& f : files) {
        std::string expected = readFile(dir + "/out/" + f);
        std::string got;
        std::string err;
        try {
            got = toUtf8(canonical(dir + "/" + f));
        } catch (const VxError& e) {
            e.getMessage().toUTF8String(err);
        }
        bool ok = err.empty() && got == expected;
        if (kExcusedValid.count(f) && !ok) {
            ++excused;
            continue;
        }
        if (ok) {
            ++passed;
        } else {
            ++failed;
            ADD_FAILURE() << "valid/sa/" << f << (err.empty() ? "" : " threw: " + err)
                          << "\n  expected: " << expected << "\n  got:      " << got;
        }
    }
    std::printf("[xmltest valid/sa] passed %d, excused %d, failed %d\n", passed, excused, failed);
}

TEST(XmlConformance, NotWellFormedStandaloneRaisesError) {
    const std::string dir = kRoot + "/not-wf/sa";
    std::vector<std::string> files = listXml(dir);
    if (files.empty()) GTEST_SKIP() << "xmltest suite not found under " << kRoot;
    int passed = 0, excused = 0, failed = 0;
    for (const std::string& f : files) {
        bool threw = false;
        try {
            std::ifstream in(dir + "/" + f, std::ios::binary);
            VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
            p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
            p->setInput(in, UnicodeString(), UnicodeString());
            while (p->next() != VxXmlParser::END_DOCUMENT) {
            }
        } catch (const VxError&) {
            threw = true;
        }
        if (kExcusedNotWf.count(f) && !threw) {
            ++excused;
            continue;
        }
        if (threw) {
            ++passed;
        } else {
            ++failed;
            ADD_FAILURE() << "not-wf/sa/" << f << " was accepted:\n" << readFile(dir + "/" + f);
        }
    }
    std::printf("[xmltest not-wf/sa] passed %d, excused %d, failed %d\n", passed, excused, failed);
}
