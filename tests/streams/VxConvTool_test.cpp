/*
 * Runs the vxtool binary on temporary input files and checks its iconv and detect commands against
 * ICU's own encoders. runTool writes the input bytes to a file, feeds that file to the tool on
 * standard input, returns the tool's standard output and reports its exit status through the
 * pointer. The failure cases expect empty output and a nonzero status.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "VxConvTestUtil.h"
#include "support/VxTestSupport.h"

namespace {

// Runs vxtool with the given input file on standard input; returns standard output.
std::string runTool(const std::string& args, const std::string& input, int* status) {
    // The process id plus a per-process counter gives each call its own file name, so parallel
    // test processes and repeated calls never share a file.
    static int counter = 0;
    // Tests run in parallel processes: one file per process and call.
    const std::string inPath = ::testing::TempDir() + "vxconv_tool_" + std::to_string(getpid()) +
                               "_" + std::to_string(++counter) + ".bin";
    // The unnamed ofstream is destroyed at the end of this statement, so the file is flushed and
    // closed before the tool reads it.
    std::ofstream(inPath, std::ios::binary) << input;
    vxtest::ToolRun r = vxtest::runVxtool(args + " < '" + inPath + "'", false);
    *status = r.status;
    std::remove(inPath.c_str());
    return r.output;
}

TEST(VxConvTool, IconvBothWays) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8("日本語のテキスト\nカタカナ\n");
    const std::string sjis = convtest::icuEncode(text, "windows-31j");
    int status = -1;
    EXPECT_EQ(runTool("iconv Shift_JIS", sjis, &status), convtest::utf8(text));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runTool("iconv sjis --icu", sjis, &status), convtest::utf8(text));
    EXPECT_EQ(runTool("iconv utf-8 --to EUC-JP", convtest::utf8(text), &status),
              convtest::icuEncode(text, "EUC-JP"));
    EXPECT_EQ(status, 0);
}

TEST(VxConvTool, UnknownEncodingFails) {
    int status = 0;
    EXPECT_EQ(runTool("iconv x-no-such", "abc", &status), "");
    EXPECT_NE(status, 0);
    runTool("iconv", "abc", &status);
    EXPECT_NE(status, 0);
}

TEST(VxConvTool, Detect) {
    icu::UnicodeString text;
    for (int i = 0; i < 50; ++i)
        text += icu::UnicodeString::fromUTF8("日本語のテキストです。カタカナとひらがな。");
    int status = -1;
    EXPECT_EQ(runTool("detect", convtest::icuEncode(text, "EUC-JP"), &status), "EUC-JP\n");
    EXPECT_EQ(status, 0);
}

} // namespace
