// vxtool number and vxtool kansuji.
#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The returned ToolRun holds the exit status and the captured standard output that each case below
// compares.
vxtest::ToolRun run(const std::string& args) {
    return vxtest::runVxtool(args, false);
}

} // namespace

TEST(VxNumberFormatTool, NumberAndKansuji) {
    // The test is skipped rather than failed when the binary at VXTOOL_PATH is missing or not
    // executable.
    if (access(VXTOOL_PATH, X_OK) != 0) GTEST_SKIP() << "vxtool not built: " << VXTOOL_PATH;
    // A status of 2 with empty output is expected for every rejected command line. A successful
    // run prints one line ending in a newline.
    struct Case {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        {"number 1994 I", 0, "MCMXCIV\n"},
        {"number 27 a --lang de", 0, "ß\n"},
        {"number -- -1234567 1 --sep , --size 3", 2, ""},
        {"number -1234567 1 --sep ', ' --size 3", 0, "-1, 234, 567\n"},
        {"number 12 '(一)'", 0, "(一二)\n"},
        {"number 12", 2, ""},
        {"number x I", 2, ""},
        {"number 99999999999999999999 1", 2, ""},
        {"number 5 1 --size", 2, ""},
        {"number 5 1 --sep ,", 2, ""},
        {"kansuji 12345 --mode readable", 0, "一万二千三百四十五\n"},
        {"kansuji 第12章 --mode readable", 0, "第十二章\n"},
        {"kansuji 2011 --style latin", 0, "２０１１\n"},
        {"kansuji 123450000 --mode grouping", 0, "一億二三四五万\n"},
        {"kansuji -5 --mode readable", 0, "-五\n"},
        {"kansuji 1 --mode sideways", 2, ""},
        {"kansuji", 2, ""},
    };
    for (const Case& c : cases) {
        vxtest::ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.output, c.out) << c.args;
    }
}
