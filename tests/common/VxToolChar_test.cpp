#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

namespace {

using vxtest::runVxtool;
using vxtest::ToolRun;

bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(VxtoolChar, ListsClassesOfHiraganaA) {
    ToolRun hex = runVxtool("char 0x3042");
    ASSERT_EQ(hex.status, 0) << hex.output;
    for (const char* line :
         {"U+3042 \xE3\x81\x82", "category: Lo", "east-asian-width: W", "line-break: ID",
          "isValidChar", "isNCNameStartChar", "isLetter", "isZenkaku"})
        EXPECT_TRUE(hasLine(hex.output, line)) << line << "\n" << hex.output;
    EXPECT_FALSE(hasLine(hex.output, "isHankaku"));
    EXPECT_FALSE(hasLine(hex.output, "isNonStarterJIS"));
    // Every accepted spelling names the same character.
    for (const char* spelling : {"U+3042", "u+3042", "12354", "\xE3\x81\x82"}) {
        ToolRun other = runVxtool(std::string("char '") + spelling + "'");
        EXPECT_EQ(other.status, 0);
        EXPECT_EQ(other.output, hex.output) << spelling;
    }
}

TEST(VxtoolChar, SmallKanaIsNonStarter) {
    ToolRun r = runVxtool("char U+3041");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(hasLine(r.output, "isNonStarterJIS"));
    EXPECT_TRUE(hasLine(r.output, "line-break: CJ"));
}

TEST(VxtoolChar, BadArgumentsFail) {
    for (const char* args : {"char", "char 0x110000", "char U+", "char 0xZZ", "char ab", "char -1",
                             "char 99999999999999999999", "char 0x0x41", "char a b"}) {
        ToolRun r = runVxtool(args);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_NE(r.output.find("vxtool: "), std::string::npos) << args << ": " << r.output;
    }
}

} // namespace
