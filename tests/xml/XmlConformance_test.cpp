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

#include <vorncommon/xml/VxMSXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "xml/XmlParserImpl.h"
#include "xml/XmlTestUtil.h"

using namespace VornCommon;
using xmltest::listXml;
using xmltest::readFile;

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

// Documents with external subsets whose expected output holds attribute defaults, which this
// parser does not apply (attribute-list declarations carry no meaning for it).
const char* const kNoDefaults = "attribute-list declarations carry no meaning: no default values";
const std::map<std::string, const char*> kExcusedValidExternal = {
    {"013.xml", kNoDefaults}, // ext-sa and not-sa
    {"003.xml", kNoDefaults}, {"004.xml", kNoDefaults}, {"005.xml", kNoDefaults},
    {"006.xml", kNoDefaults}, {"007.xml", kNoDefaults}, {"008.xml", kNoDefaults},
    {"009.xml", kNoDefaults}, {"010.xml", kNoDefaults}, {"011.xml", kNoDefaults},
    {"012.xml", kNoDefaults}, {"014.xml", kNoDefaults}, {"015.xml", kNoDefaults},
    {"016.xml", kNoDefaults}, {"017.xml", kNoDefaults}, {"018.xml", kNoDefaults},
    {"019.xml", kNoDefaults}, {"020.xml", kNoDefaults}, {"021.xml", kNoDefaults},
    {"023.xml", kNoDefaults}, {"024.xml", kNoDefaults}, {"025.xml", kNoDefaults},
    {"026.xml", kNoDefaults}, {"028.xml", kNoDefaults}, {"029.xml", kNoDefaults},
};

const std::map<std::string, const char*> kExcusedNotWf = {
    {"140.xml", "names follow the current (fifth edition) name character ranges"},
    {"141.xml", "names follow the current (fifth edition) name character ranges"},
};

// The first canonical form from the event stream (with feature 6 when `defaults`).
std::string canonical(const std::string& path, bool defaults = false) {
    // Binary mode hands the parser the file's bytes untranslated, so line-end handling is the
    // parser's own and stays comparable with the expected output.
    std::ifstream in(path, std::ios::binary);
    // The concrete type is kept as `impl` because the processing-instruction switch is called
    // through it rather than through `p`, and it has to be set before `setInput`.
    XmlParserImpl* impl = new XmlParserImpl();
    VxPtr<VxXmlParser> p(impl);
    impl->setReportProcessingInstructions(true);
    p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
    p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, defaults);
    // The file path is given as the third argument so that relative system identifiers in the
    // document resolve against the file's own folder.
    p->setInput(in, UnicodeString(), UnicodeString::fromUTF8(path));
    return xmltest::canonicalForm(*p, false, false);
}

// Elements with their namespaces and attributes (sorted, with their namespaces) and text, from
// the root on: what both parsers must agree on.
std::string namespacedForm(VxXmlParser& p) {
    std::string out;
    // Events are pulled until END_DOCUMENT. Only start tags, end tags and text add to the output;
    // every other event type is passed over.
    for (VxXmlParser::EventType t = p.next(); t != VxXmlParser::END_DOCUMENT; t = p.next()) {
        if (t == VxXmlParser::START_TAG) {
            out += "<" + xmltest::qname(p.getPrefix(), p.getName()) + "{" +
                   vxtest::utf8(p.getNamespace().toString()) + "}";
            // Attributes are sorted so the two parsers may report them in any order. For example,
            // attributes reported as b then a both become " a{}=1 b{}=2".
            std::vector<std::string> attrs;
            for (int i = 0; i < p.getAttributeCount(); ++i)
                attrs.push_back(xmltest::qname(p.getAttributePrefix(i), p.getAttributeName(i)) +
                                "{" + vxtest::utf8(p.getAttributeNamespace(i).toString()) +
                                "}=" + vxtest::utf8(p.getAttributeValue(i)));
            std::sort(attrs.begin(), attrs.end());
            for (const std::string& a : attrs) out += " " + a;
            out += ">";
        } else if (t == VxXmlParser::END_TAG) {
            // End tags carry no name, so only the nesting is compared, not the closing names.
            out += "</>";
        } else if (t == VxXmlParser::TEXT) {
            out += vxtest::utf8(p.getText());
        }
    }
    return out;
}

} // namespace

void checkValid(const std::string& category) {
    const std::string dir = kRoot + "/valid/" + category;
    std::vector<std::string> files = listXml(dir);
    // A category folder with no `.xml` files returns quietly, without printing a summary line.
    if (files.empty()) return;
    int passed = 0, excused = 0, failed = 0;
    for (const std::string& f : files) {
        // The expected canonical form is read from the `out` subfolder under the same file name.
        std::string expected = readFile(dir + "/out/" + f);
        std::string got;
        std::string err;
        try {
            // A VxError is caught here and its message kept in `err`. A non-empty `err` makes the
            // case fail even if `got` happened to match.
            got = canonical(dir + "/" + f);
        } catch (const VxError& e) {
            e.getMessage().toUTF8String(err);
        }
        bool ok = err.empty() && got == expected;
        // The "sa" folder uses kExcusedValid, and both "ext-sa" and "not-sa" use
        // kExcusedValidExternal, so one name there excuses that file in either folder. A case is
        // excused only while it fails; a listed case that passes counts as passed.
        if ((category == "sa" ? kExcusedValid : kExcusedValidExternal).count(f) && !ok) {
            ++excused;
            continue;
        }
        if (ok) {
            ++passed;
        } else {
            ++failed;
            // The message shows the thrown error, if any, followed by both canonical strings so
            // they can be compared directly.
            ADD_FAILURE() << "valid/" << category << "/" << f
                          << (err.empty() ? "" : " threw: " + err) << "\n  expected: " << expected
                          << "\n  got:      " << got;
        }
    }
    // The summary is printed whatever the outcome. Failures are already recorded through
    // ADD_FAILURE and do not stop the loop.
    std::printf("[xmltest valid/%s] passed %d, excused %d, failed %d\n", category.c_str(), passed,
                excused, failed);
}

TEST(XmlConformance, ValidDocumentsReproduceTheirCanonicalForm) {
    // Only the presence of valid/sa is checked; a missing ext-sa or not-sa folder is then skipped
    // by checkValid itself.
    if (listXml(kRoot + "/valid/sa").empty())
        GTEST_SKIP() << "xmltest suite not found under " << kRoot;
    // Standalone documents, and those with external entities and DTDs, read from their files so
    // that relative identifiers resolve.
    for (const char* category : {"sa", "ext-sa", "not-sa"}) checkValid(category);
}

TEST(XmlConformance, NotWellFormedDocumentsRaiseErrors) {
    if (listXml(kRoot + "/not-wf/sa").empty())
        GTEST_SKIP() << "xmltest suite not found under " << kRoot;
    // The loop mirrors checkValid, but kExcusedNotWf is consulted only for the "sa" folder, and
    // folders without files just print zero counts.
    for (const std::string category : {"sa", "ext-sa", "not-sa"}) {
        const std::string dir = kRoot + "/not-wf/" + category;
        std::vector<std::string> files = listXml(dir);
        int passed = 0, excused = 0, failed = 0;
        for (const std::string& f : files) {
            bool threw = false;
            try {
                std::ifstream in(dir + "/" + f, std::ios::binary);
                // This uses the library's factory rather than XmlParserImpl, and sets no
                // processing-instruction switch, since only the presence of an error matters here.
                VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
                p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
                p->setInput(in, UnicodeString(), UnicodeString::fromUTF8(dir + "/" + f));
                // Every event is drained. A document counts as rejected only if a VxError escapes
                // somewhere during `setInput` or `next`.
                while (p->next() != VxXmlParser::END_DOCUMENT) {
                }
            } catch (const VxError&) {
                threw = true;
            }
            // An excused document is counted as excused only when it is accepted; if it does
            // throw, it counts as passed.
            if (category == "sa" && kExcusedNotWf.count(f) && !threw) {
                ++excused;
                continue;
            }
            if (threw) {
                ++passed;
            } else {
                ++failed;
                // The whole offending document is printed so the accepted input can be read in the
                // failure report.
                ADD_FAILURE() << "not-wf/" << category << "/" << f << " was accepted:\n"
                              << readFile(dir + "/" + f);
            }
        }
        std::printf("[xmltest not-wf/%s] passed %d, excused %d, failed %d\n", category.c_str(),
                    passed, excused, failed);
    }
}

// Valid documents whose expected output feature 6 does not bring about.
const std::set<std::string> kStillDiffering = {
    "sa/012.xml",                                           // ':' alone is no name
    "sa/069.xml", "sa/076.xml", "sa/090.xml", "sa/091.xml", // notations (second canonical form)
};
// Where the tree walk reports otherwise than the own parser with feature 6.
const std::set<std::string> kWalkDiffers = {
    "sa/068.xml", // the component turns a CR held in an entity's replacement text into LF
};

// With feature 6 the declarations' defaults and normalisation apply: the documents whose
// expected output needs them reproduce it too, and the library's own parser and the tree walk
// report the same elements, namespaces and attributes.
TEST(XmlConformance, AttributeDefaultsOnRequest) {
    if (listXml(kRoot + "/valid/sa").empty())
        GTEST_SKIP() << "xmltest suite not found under " << kRoot;
    // `total` counts every file. `matchOff` and `matchOn` count canonical outputs equal to the
    // expected one with feature 6 off and on. `agree` counts files where both parsers produce the
    // same namespaced form.
    int total = 0, matchOff = 0, matchOn = 0, agree = 0;
    for (const char* category : {"sa", "ext-sa", "not-sa"}) {
        const std::string dir = kRoot + "/valid/" + category;
        for (const std::string& f : listXml(dir)) {
            const std::string path = dir + "/" + f;
            const std::string expected = readFile(dir + "/out/" + f);
            ++total;
            const std::string key = std::string(category) + "/" + f;
            std::string off, on, own, walked;
            // A throw from any of the four parses skips the rest of the file. It still counts in
            // `total`, but in none of the match counts.
            try {
                off = canonical(path, false);
                on = canonical(path, true);
                VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
                p->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
                p->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
                // Both parsers read from the same URI, so relative identifiers resolve the same
                // way for each.
                VxUri uri(UnicodeString::fromUTF8(path));
                p->setInput(uri, UnicodeString(), UnicodeString());
                own = namespacedForm(*p);
                // The second parser, the tree walk, gets feature 6 but not
                // FEATURE_IGNORE_UNDECLARED_PREFIX.
                VxPtr<VxXmlParser> w(new VxMSXmlParser());
                w->setFeature(VxXmlParser::FEATURE_DTD_ATTRIBUTE_DEFAULTS, true);
                w->setInput(uri, UnicodeString(), UnicodeString());
                walked = namespacedForm(*w);
            } catch (const VxError& e) {
                EXPECT_TRUE(kStillDiffering.count(key))
                    << key << " threw: " << vxtest::utf8(e.getMessage());
                continue;
            }
            // Each comparison adds 1 when equal and 0 otherwise.
            matchOff += off == expected;
            matchOn += on == expected;
            // Only the feature-6 output must match the expected form. A mismatch with the feature
            // off is only tallied, never reported as a failure.
            if (on != expected)
                EXPECT_TRUE(kStillDiffering.count(key))
                    << key << "\n  expected: " << expected << "\n  got:      " << on;
            // A disagreement is accepted only for keys in kWalkDiffers. A listed key whose outputs
            // agree still counts toward `agree`.
            if (own == walked)
                ++agree;
            else
                EXPECT_TRUE(kWalkDiffers.count(key))
                    << key << "\n  own:    " << own << "\n  walked: " << walked;
        }
    }
    // The totals show how many expected outputs need feature 6. For example, if `matchOff` is
    // lower than `matchOn`, the difference is the documents that only reproduce their expected
    // output once defaults are applied.
    std::printf("[xmltest valid, feature 6] canonical output matches: %d of %d off, %d on; "
                "own parser and tree walk agree on %d\n",
                matchOff, total, matchOn, agree);
}
