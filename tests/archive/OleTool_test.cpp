// vxtool ole: the tree of a compound file with its summary, and one stream's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <zlib.h>

#include "archive/OleTestUtil.h"
#include "archive/ZipTestUtil.h"
#include "support/VxTestSupport.h"

namespace {

std::string oleFixture(const std::string& name) {
    return ziptest::fixture("ole/" + name);
}

TEST(OleTool, ListsTheTreeKindAndSummary) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const auto r = vxtest::runVxtool("ole '" + oleFixture("sheet.xls") + "'");
    EXPECT_EQ(r.status, 0);
    for (const char* line :
         {"\\x05SummaryInformation\t368\n", "Workbook\t1665\n", "document kind: 2\n",
          "title: Título — 題名\nsubject: Sujet: ÄÖÜ ß\nauthor: Zoë Åström 山田\n"
          "keywords: Schlüssel, キーワード\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

    const std::string path = testing::TempDir() + "vx_ole_tool.cfb";
    std::ofstream(path, std::ios::binary)
        << oletest::Writer(12).stream("Top/Mid/Leaf", "leaf bytes\n").build().bytes;
    const auto nested = vxtest::runVxtool("ole '" + path + "'");
    EXPECT_EQ(nested.output, "Top/\n  Mid/\n    Leaf\t11\ndocument kind: 0\ntitle: \nsubject: \n"
                             "author: \nkeywords: \n");
    std::remove(path.c_str());
}

TEST(OleTool, WritesAStream) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const auto r = vxtest::runVxtool("ole '" + oleFixture("text.doc") + "' WordDocument", false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.size(), 3631u);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(r.output.data()),
                    static_cast<uInt>(r.output.size())),
              0xf51cffc0u); // as python3-olefile reads it
    oletest::Built b = oletest::Writer().stream("Cut", oletest::pattern(5000, 1)).build();
    b.setFatEntry(b.starts["Cut"], static_cast<uint32_t>(b.bytes.size() / 512 - 1));
    b.bytes += std::string(12, 'z');
    const std::string cut = testing::TempDir() + "vx_ole_cut.cfb";
    std::ofstream(cut, std::ios::binary) << b.bytes;
    const struct {
        std::string args, output;
        int status;
    } cases[] = {
        {"ole '" + oleFixture("text.doc") + "' '\\x01Ole'", std::string("\x01\0\0\x02", 4), 0},
        {"ole '" + oleFixture("text.doc") + "' Nope", "vxtool: ole: no stream Nope\n", 1},
        {"ole '" + oleFixture("text.doc.olefile") + "'", "is not a readable compound file", 1},
        {"ole '" + cut + "' Cut", "the file ends inside the stream", 1},
        {"ole", "vxtool: ole takes a compound file", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = vxtest::runVxtool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    std::remove(cut.c_str());
}

} // namespace
