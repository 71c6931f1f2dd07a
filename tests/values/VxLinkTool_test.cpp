// vxtool paper and vxtool link.
#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

using vxtest::runVxtool;

TEST(VxToolPaper, SizesInUnitAndPoints) {
    // Skipped when the vxtool binary is absent. Sizes print in the paper's own unit and in points:
    // 8.5 in * 72 = 612 pt, and 210 mm / 25.4 * 72 = 595.276 pt.
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built: " << VXTOOL_PATH;
    auto r = runVxtool("paper Letter");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "width:  8.5 in  612 pt\nheight: 11 in  792 pt\n");
    r = runVxtool("paper iso_a4_210x297mm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "width:  210 mm  595.276 pt\nheight: 297 mm  841.89 pt\n");
    // An unknown paper exits with status 1, and a missing argument exits with status 2.
    r = runVxtool("paper no-such-paper", false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(runVxtool("paper", false).status, 2);
}

TEST(VxToolLink, Components) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built: " << VXTOOL_PATH;
    // The flag picks the parser. Each output line is a padded key, a type and a value, and
    // "page=2-5" splits into page and last-page.
    auto r = runVxtool("link 'doc.pdf#page=2-5&zoom=150' --pdf");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("page       integer  2\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("last-page  integer  5\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zoom       real     150\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("uri        string   doc.pdf\n"), std::string::npos) << r.output;

    r = runVxtool("link 'fitr 10pt 20pt 30pt 40pt' --dest");
    EXPECT_NE(r.output.find(".          name     fitr\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("bottom     real     20pt\n"), std::string::npos) << r.output;

    r = runVxtool("link 'a.xls#sheet=3' --excel");
    EXPECT_EQ(r.output, "sheet      integer  3\n");
    r = runVxtool("link 'a.xls' --excel");
    // When the parser gives null, "(null)" is printed.
    EXPECT_EQ(r.output, "(null)\n");
    r = runVxtool("link 'doc.html#a=1' --fragment");
    EXPECT_EQ(r.output, ".          string   doc.html\na          string   1\n");
    r = runVxtool("link 'doc.pdf'");
    EXPECT_NE(r.output.find("page       integer  1\n"), std::string::npos) << r.output;
    // An unknown flag or a missing link text exits with status 2.
    EXPECT_EQ(runVxtool("link x --bogus", false).status, 2);
    EXPECT_EQ(runVxtool("link", false).status, 2);
}
