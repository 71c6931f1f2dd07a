// vxtool zip: listing an archive and writing one entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "archive/ZipTestUtil.h"
#include "support/VxTestSupport.h"

using ziptest::fixture;

namespace {

TEST(VxZipTool, ListsEntriesAndTheOfficeDocument) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const auto r = vxtest::runVxtool("zip '" + fixture("min.docx") + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("word/media/image1.png\tmethod=0\tcompressed=8\tsize=8\ttype=image/"
                            "png\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("entries: 6\noffice document: 1 word/document.xml\n"),
              std::string::npos)
        << r.output;
}

TEST(VxZipTool, WritesAnEntry) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const std::string nested = fixture("nested.zip");
    struct Case {
        std::string args, output;
        int status;
    } cases[] = {
        {"zip '" + fixture("basic.zip") + "' a.txt", "stored bytes\n", 0},
        {"zip '" + fixture("basic.zip") + "' nope", "vxtool: zip: no entry nope\n", 1},
        {"zip '" + fixture("basic.zip.listing") + "'", "is not a zip archive", 1},
        {"fetch 'jar:file://" + nested + "!/my%20file.zip!/a.txt'", "stored bytes\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = vxtest::runVxtool(c.args, c.status != 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
    // A CRC-32 mismatch is a failure after the bytes.
    std::string bytes = ziptest::readFile(fixture("basic.zip"));
    bytes[14] ^= 1;
    bytes[bytes.find(std::string("PK\x01\x02", 4)) + 16] ^= 1; // the central record's too
    const std::string path = testing::TempDir() + "vxzip_badcrc.zip";
    std::ofstream(path, std::ios::binary) << bytes;
    const auto r = vxtest::runVxtool("zip '" + path + "' a.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("stored bytes\nvxtool: zip: a.txt: corrupt data or CRC-32 mismatch"),
              std::string::npos)
        << r.output;
    std::remove(path.c_str());
}

TEST(VxZipTool, ListingSaysWhatCouldNotBeRead) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const std::string basic = ziptest::readFile(fixture("basic.zip"));
    std::string twoSizes = basic;
    twoSizes[22] = 5; // uncompressed size of a.txt in its local header...
    twoSizes[twoSizes.find(std::string("PK\x01\x02", 4)) + 24] = 5; // ...and central record
    struct Case {
        std::string bytes, output;
        int status;
    } cases[] = {
        {ziptest::readFile(fixture("zip64.zip")),
         "b.txt\tmethod=8\tcompressed=10\tsize=250\ttype=\nc.txt", 0},
        {ziptest::withoutDirectory(basic),
         "entries: 5\noffice document: 0 -\nvxtool: zip: ARCHIVE: warning: the archive ends "
         "without a central directory\nvxtool: zip: ARCHIVE: cannot be read to its end",
         1},
        {twoSizes, "warning: a.txt: a stored entry with two different sizes", 2},
    };
    const std::string path = testing::TempDir() + "vxzip_listing.zip";
    for (Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.bytes;
        const auto r = vxtest::runVxtool("zip '" + path + "'");
        EXPECT_EQ(r.status, c.status) << r.output;
        const size_t at = c.output.find("ARCHIVE");
        if (at != std::string::npos) c.output.replace(at, 7, path);
        const size_t again = c.output.find("ARCHIVE");
        if (again != std::string::npos) c.output.replace(again, 7, path);
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
    std::remove(path.c_str());
}

} // namespace
