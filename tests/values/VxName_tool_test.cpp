// vxtool name: text to value and value to text.
#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Single quotes keep an argument with blanks, such as "alternate stylesheet", as one word on the
// command line.
vxtest::ToolRun runName(const std::string& arg) {
    return vxtest::runVxtool("name '" + arg + "'", false);
}

} // namespace

TEST(VxToolName, TextToValueAndBack) {
    // Skips rather than fails when the vxtool binary is missing or not executable.
    if (access(VXTOOL_PATH, X_OK) != 0) GTEST_SKIP() << "vxtool not built: " << VXTOOL_PATH;
    struct Case {
        const char* arg;
        int status;
        const char* out;
    } cases[] = {
        {"border-after-color", 0, "322\n"},
        {"322", 0, "border-after-color\n"},
        {"#CMYK", 0, "180\n"},
        {"alternate stylesheet", 0, "1693\n"},
        {"2151", 0, "xhtml\n"},
        {"not-a-built-in-name", 0, "2152 (run-time name, not built-in)\n"},
        {"2152", 1, ""},
        {"-3", 1, ""},
        {"99999999999999", 1, ""},
    };
    // The number 2152 is given to a new run-time name in one call, yet fails in the next call. It
    // fails like the negative and overlong numbers: status 1 and no output.
    for (const Case& c : cases) {
        vxtest::ToolRun r = runName(c.arg);
        EXPECT_EQ(r.status, c.status) << c.arg;
        EXPECT_EQ(r.output, c.out) << c.arg;
    }
}
