// vxtool parse: the event stream of a file, in event and token mode, and its error exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/VxTestSupport.h"

namespace {

std::string writeTemp(const std::string& name, const std::string& content) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(XmlTool, ParsePrintsEvents) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string path = writeTemp("vx_xml_tool_test.xml", "<a x='1'>t&amp;<!--c--><b/></a>");
    vxtest::ToolRun r = vxtest::runVxtool("parse '" + path + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.output,
        "START_TAG a x=\"1\"\nTEXT \"t&\"\nSTART_TAG b /\nEND_TAG b\nEND_TAG a\nEND_DOCUMENT\n");
    r = vxtest::runVxtool("parse --tokens '" + path + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("ENTITY_REF amp \"&\"\nCOMMENT \"c\"\n"), std::string::npos)
        << r.output;

    std::string bad = writeTemp("vx_xml_tool_bad.xml", "<a></b>");
    r = vxtest::runVxtool("parse '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("error 0x1806: End tag 'b' does not match the start tag 'a'."),
              std::string::npos)
        << r.output;
    std::remove(path.c_str());
    std::remove(bad.c_str());
}

// parse --warnings: warnings are printed with their positions and parsing goes on; an error
// still stops it.
TEST(XmlTool, ParseWarningsGoOn) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string path = writeTemp("vx_xml_tool_warn.xml", "<!DOCTYPE r>\n<r>&u;<s/></r>");
    vxtest::ToolRun r = vxtest::runVxtool("parse --warnings '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning 0x1E1E: Reference to undefined entity: &u;"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Line 2, Col"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("START_TAG s /"), std::string::npos) << r.output;
    EXPECT_EQ(vxtest::runVxtool("parse '" + path + "'").status, 1);

    std::string bad = writeTemp("vx_xml_tool_warn_bad.xml", "<a></b>");
    r = vxtest::runVxtool("parse --warnings '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("error 0x1806"), std::string::npos) << r.output;
    std::remove(path.c_str());
    std::remove(bad.c_str());
}

// --html reads any file as HTML; load writes the page as XHTML and prints what it mended.
TEST(XmlTool, HtmlPages) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string path = writeTemp("vx_xml_tool_page.txt", "<P>One<BR>two</b>");
    vxtest::ToolRun r = vxtest::runVxtool("parse --html '" + path + "'");
    EXPECT_EQ(r.status, 1); // without --warnings the mended end tag stops it
    r = vxtest::runVxtool("parse --html --warnings '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("START_TAG br {http://www.w3.org/1999/xhtml} /"), std::string::npos)
        << r.output;
    r = vxtest::runVxtool("load --html '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning 0x1E06: End tag 'b' does not match the start tag 'p'."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>One<br/>two"
                            "<b/></p></body></html>"),
              std::string::npos)
        << r.output;
    std::remove(path.c_str());
}
