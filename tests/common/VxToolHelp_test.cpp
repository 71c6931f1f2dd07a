// vxtool help: the command list ends with a line end, and every command answers --help with
// its own usage line and success.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/VxTestSupport.h"

TEST(VxToolHelp, EveryCommandAnswersHelp) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const vxtest::ToolRun help = vxtest::runVxtool("help", false);
    ASSERT_EQ(help.status, 0);
    ASSERT_FALSE(help.output.empty());
    EXPECT_EQ(help.output.back(), '\n');
    std::istringstream lines(help.output);
    std::string line;
    int commands = 0;
    while (std::getline(lines, line)) {
        if (line.empty() && commands > 0) break; // the command list ends at a blank line
        if (line.rfind("  ", 0) != 0) continue;  // command lines are indented
        const std::string usage = line.substr(2);
        const std::string name = usage.substr(0, usage.find(' '));
        SCOPED_TRACE(name);
        for (const char* flag : {"--help", "-h"}) {
            const vxtest::ToolRun r = vxtest::runVxtool(name + " " + flag, false);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.output, "usage: vxtool " + usage + "\n");
        }
        ++commands;
    }
    EXPECT_GT(commands, 10);
}
