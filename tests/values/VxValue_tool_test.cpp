// vxtool value and color.
#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the vxtool binary through the support helper with the whole argument string and hands back
// its captured output, writing the exit status into status for the caller.
std::string run(const std::string& args, int& status) {
    vxtest::ToolRun r = vxtest::runVxtool(args, false);
    status = r.status;
    return r.output;
}

} // namespace

TEST(VxToolValue, ValueAndColor) {
    // Skips rather than fails when no executable exists at VXTOOL_PATH, so the test passes in
    // builds without the tool.
    if (access(VXTOOL_PATH, X_OK) != 0) GTEST_SKIP() << "vxtool not built: " << VXTOOL_PATH;
    // Each case pairs a command line with its exit status and exact output: no argument gives
    // status 2 and nothing, and a string that is not a color gives status 1 with a one-line
    // message.
    struct Case {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        {"value 12PT", 0, "kind: real (2)\nunit: pt (9)\ntext: 12pt\n"},
        {"value '\"a b\"'", 0, "kind: string (4)\nunit: literal (21)\ntext: \"a b\"\n"},
        {"value '-vn-x' --css", 0, "kind: name (3)\nunit: keyword (23)\ntext: -vn-x\n"},
        {"value '-vn-x'", 0, "kind: string (4)\nunit: none (0)\ntext: -vn-x\n"},
        {"value 'text/html' --mime", 0, "kind: string (4)\nunit: none (0)\ntext: text/html\n"},
        {"value", 2, ""},
        {"color '#abc'", 0,
         "rgb: #AABBCC (170, 187, 204)\nprofile: none\nstring: #AABBCC\nkeyword string: #AABBCC\n"},
        {"color 'cmyk(0,1,1,0)'", 0,
         "rgb: #FF0000 (255, 0, 0)\nprofile: #CMYK 0 1 1 0\n"
         "string: rgb-icc(255,0,0,#CMYK,0,1,1,0)\nkeyword string: red icc-color(#CMYK,0,1,1,0)\n"},
        {"color 'cmyk(0%,0,0,1)'", 1, "not a color: cmyk(0%,0,0,1)\n"},
        {"color nosuch", 1, "invalid color: nosuch\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status;
        std::string out = run(c.args, status);
        EXPECT_EQ(status, c.status);
        // Output is compared byte for byte, so "#abc" must come out expanded as #AABBCC (170, 187,
        // 204).
        EXPECT_EQ(out, c.out);
    }
}
