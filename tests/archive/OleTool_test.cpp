// vxtool ole: the tree of a compound file with its summary, and one stream's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <zlib.h>

#include "archive/OleTestUtil.h"
#include "archive/ZipTestUtil.h"
#include "support/VxTestSupport.h"

namespace {

// Compound-file fixtures sit in the ole subdirectory of the shared fixture directory.
std::string oleFixture(const std::string& name) {
    return ziptest::fixture("ole/" + name);
}

TEST(OleTool, ListsTheTreeKindAndSummary) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const auto r = vxtest::runVxtool("ole '" + oleFixture("sheet.xls") + "'");
    EXPECT_EQ(r.status, 0);
    // Each listing line is a name, a tab and the size; a control character in a name is written as
    // a \x escape, while the summary text is printed as it is.
    for (const char* line :
         {"\\x05SummaryInformation\t368\n", "Workbook\t1665\n", "document kind: 2\n",
          "title: Título — 題名\nsubject: Sujet: ÄÖÜ ß\nauthor: Zoë Åström 山田\n"
          "keywords: Schlüssel, キーワード\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

    const std::string path = testing::TempDir() + "vx_ole_tool.cfb";
    // A single stream three levels down makes the Writer create the two storages above it.
    std::ofstream(path, std::ios::binary)
        << oletest::Writer(12).stream("Top/Mid/Leaf", "leaf bytes\n").build().bytes;
    const auto nested = vxtest::runVxtool("ole '" + path + "'");
    // Storages end in a slash and each level indents two more spaces; with no summary stream the
    // kind is 0 and every summary field prints empty rather than being left out.
    EXPECT_EQ(nested.output, "Top/\n  Mid/\n    Leaf\t11\ndocument kind: 0\ntitle: \nsubject: \n"
                             "author: \nkeywords: \n");
    // Only EXPECT checks come before this, so a failed check still reaches the removal of the
    // temporary file.
    std::remove(path.c_str());
}

TEST(OleTool, WritesAStream) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const auto r = vxtest::runVxtool("ole '" + oleFixture("text.doc") + "' WordDocument", false);
    EXPECT_EQ(r.status, 0);
    // The bytes are written unchanged, so their length and a zlib CRC-32 seeded with 0 pin the
    // whole content.
    EXPECT_EQ(r.output.size(), 3631u);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(r.output.data()),
                    static_cast<uInt>(r.output.size())),
              0xf51cffc0u); // as python3-olefile reads it
    oletest::Built b = oletest::Writer().stream("Cut", oletest::pattern(5000, 1)).build();
    // The first sector of the 5000-byte stream is chained to the sector just past the file's whole
    // 512-byte blocks, which the 12 bytes appended next only partly fill: 512 + 12 = 524 bytes are
    // reachable.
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
        {"ole '" + cut + "' Cut", "Cut: the stream is cut short: 524 of its 5000 bytes", 1},
        {"ole '" + cut + "'", "Cut\t524\tcut short: declares 5000\n", 0},
        {"ole", "vxtool: ole takes a compound file", 2},
    };
    // Only the status and a substring of the output are checked: 1 for a missing stream, an
    // unreadable file or extracting the cut stream, 2 without a file, and 0 when the cut stream is
    // merely listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = vxtest::runVxtool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    // What extraction delivers of a cut stream is what the listing says.
    const auto part = vxtest::runVxtool("ole '" + cut + "' Cut", false);
    // Despite status 1, extraction writes what it found: the full first sector, then the 12
    // appended bytes.
    EXPECT_EQ(part.output,
              b.bytes.substr(b.sectorPos(b.starts["Cut"]), 512) + std::string(12, 'z'));
    std::remove(cut.c_str());
}

TEST(OleTool, NamesThatPathsCouldNotReach) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    oletest::Writer w;
    w.stream("AxB", "nul inside\n").stream("Empty/Kid", "under an empty name\n");
    w.stream("S/l", "slash\n").stream("B\\x41", "backslash\n");
    oletest::Built b = w.build();
    // Offset 2 of the entry holds the name's second UTF-16 unit; zeroing it turns AxB into A, NUL,
    // B.
    oletest::set16(b.bytes, b.dirEntryPos(b.ids["AxB"]) + 2, 0);
    const size_t empty = b.dirEntryPos(b.ids["Empty"]);
    for (size_t k = 0; k < 10; ++k) b.bytes[empty + k] = '\0';
    // With the name zeroed and its byte length at offset 64 set to 2, the terminator alone, the
    // storage has an empty name, listed as \empty.
    oletest::set16(b.bytes, empty + 64, 2);
    // "S/l" is a storage S holding l: its name becomes "S/l" itself.
    oletest::set16(b.bytes, b.dirEntryPos(b.ids["S"]) + 2, '/');
    oletest::set16(b.bytes, b.dirEntryPos(b.ids["S"]) + 4, 'l');
    oletest::set16(b.bytes, b.dirEntryPos(b.ids["S"]) + 64, 8);
    const std::string path = testing::TempDir() + "vx_ole_names.cfb";
    std::ofstream(path, std::ios::binary) << b.bytes;
    const auto list = vxtest::runVxtool("ole '" + path + "'");
    EXPECT_EQ(list.status, 0);
    // Slash and backslash inside a name are escaped as \x2f and \x5c, so each printed path names
    // exactly one entry and, as the loop below checks, extracts it when passed back.
    for (const char* line : {"\nA\\x00B\t11\n", "\n\\empty/\n  Kid\t20\n", "\nS\\x2fl/\n  l\t6\n",
                             "\nB\\x5cx41\t10\n"})
        EXPECT_NE(("\n" + list.output).find(line), std::string::npos) << line << list.output;
    const struct {
        const char* path;
        const char* bytes;
    } cases[] = {{"A\\x00B", "nul inside\n"},
                 {"\\empty/Kid", "under an empty name\n"},
                 {"S\\x2fl/l", "slash\n"},
                 {"B\\x5cx41", "backslash\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = vxtest::runVxtool("ole '" + path + "' '" + c.path + "'", false);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, c.bytes);
    }
    std::remove(path.c_str());
}

TEST(OleTool, DeepNestingIsIndentedWithinALimit) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string deep;
    // 300 nested storages put the leaf at depth 301, well past the indentation limit.
    for (int i = 0; i < 300; ++i) deep += "D/";
    const std::string path = testing::TempDir() + "vx_ole_deep.cfb";
    std::ofstream(path, std::ios::binary)
        << oletest::Writer().stream(deep + "Leaf", "x").build().bytes;
    const auto r = vxtest::runVxtool("ole '" + path + "'");
    EXPECT_EQ(r.status, 0);
    size_t widest = 0, lines = 0;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line); ++lines)
        widest = std::max(widest, line.find_first_not_of(' '));
    // One line per storage and one for the leaf, then five for the kind and the summary fields.
    EXPECT_EQ(lines, 301u + 5u);
    EXPECT_LE(widest, 64u);
    // Below the limit the depth is written out.
    EXPECT_NE(r.output.find("[301] Leaf\t1\n"), std::string::npos) << r.output.substr(0, 2000);
    std::remove(path.c_str());
}

} // namespace
