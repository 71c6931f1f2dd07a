// The central directory as the archive's index, ZIP64 records, and archives whose headers do
// not agree with each other or with their data. python3 zipfile's answers on the committed
// fixtures are checked in VxZipFile_test (EntryTableAndDataMatchPython).
#include <vorncommon/archive/VxZipFile.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/ZipTestUtil.h"
#include "support/VxTestSupport.h"

using namespace VornCommon;
using namespace ziptest;
using vxtest::utf8;

namespace {

struct Read {
    std::string data;
    bool bad;
};

Read readEntry(VxZipFileEntry& e) {
    std::unique_ptr<std::istream> s(e.getUncompressedStream(true));
    if (!s) return {"", true};
    Read r;
    r.data = readAll(*s);
    r.bad = s->bad();
    return r;
}

std::vector<std::string> names(const VxZipFile& zip) {
    std::vector<std::string> out;
    for (int i = 0; i < zip.getFileEntryCount(); ++i)
        out.push_back(utf8(zip.getFileEntry(i)->getFileName()));
    return out;
}

std::string allWarnings(const VxZipFile& zip) {
    std::string out;
    for (const auto& w : zip.getWarnings()) out += utf8(w) + "\n";
    return out;
}

// Offset of the n-th (from 0) occurrence of a 4-byte signature.
size_t nth(const std::string& bytes, const char* sig, int n) {
    size_t pos = std::string::npos;
    for (int i = 0; i <= n; ++i) pos = bytes.find(std::string(sig, 4), pos + 1);
    return pos;
}

const char LOCAL[] = "PK\x03\x04";
const char CENTRAL[] = "PK\x01\x02";

void put(std::string& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

const std::vector<std::string> ABC = {"a.txt", "b.txt", "c.txt"};

TEST(VxZipDirectory, Zip64RecordsAndDescriptors) {
    for (const char* name : {"zip64.zip", "zip64-streamed.zip"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(fixture(name));
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        EXPECT_TRUE(zip.isComplete()) << allWarnings(zip);
        EXPECT_TRUE(zip.hasCentralDirectory());
        EXPECT_EQ(names(zip), ABC);
        EXPECT_EQ(readEntry(*zip.getFileEntry(1)).data.size(), 250u);

        // The walk alone reads the ZIP64 fields of the local headers and the 64-bit data
        // descriptors, but cannot tell that nothing is missing.
        std::istringstream cut(withoutDirectory(bytes));
        VxZipFile walked(&cut, false);
        EXPECT_FALSE(walked.isComplete());
        EXPECT_FALSE(walked.hasCentralDirectory());
        ASSERT_EQ(names(walked), ABC);
        EXPECT_TRUE(walked.getFileEntry(0)->isZip64());
        for (int i = 0; i < 3; ++i) {
            VxPtr<VxZipFileEntry> w = walked.getFileEntry(i), c = zip.getFileEntry(i);
            EXPECT_EQ(w->getCompressedSize(), c->getCompressedSize());
            EXPECT_EQ(w->getUncompressedSize(), c->getUncompressedSize());
            EXPECT_EQ(w->getCrc32(), c->getCrc32());
            const Read r = readEntry(*w);
            EXPECT_FALSE(r.bad);
            EXPECT_EQ(r.data, readEntry(*c).data);
        }
    }
}

TEST(VxZipDirectory, Zip64EndRecordThatCannotBeFoundIsSaid) {
    // The end record asks for ZIP64 records that are not there: the walk reads what it can.
    std::string bytes = readFile(fixture("zip64.zip"));
    const size_t locator = bytes.rfind(std::string("PK\x06\x07", 4));
    put(bytes, locator + 8, 0x7FFFFFF0u, 4);
    const size_t record = bytes.rfind(std::string("PK\x06\x06", 4));
    bytes[record] = 'X';
    std::istringstream in(bytes);
    VxZipFile zip(&in, false);
    EXPECT_FALSE(zip.isComplete());
    EXPECT_EQ(names(zip), ABC);
    EXPECT_NE(allWarnings(zip).find("ZIP64 end of central directory record"), std::string::npos)
        << allWarnings(zip);
}

TEST(VxZipDirectory, DeclaredSizeBoundsTheDecodedData) {
    // 100 bytes declared, 1 GiB of zeros in the deflate data.
    const std::string bomb = zeroBomb(uint64_t(1) << 30);
    const std::string hundred(100, '\0');
    for (bool directory : {true, false}) {
        SCOPED_TRACE(directory);
        std::istringstream in(
            zipOf({{"bomb.bin", bomb, 8, crcOf(hundred), 100}}, false, directory));
        VxZipFile zip(&in, false);
        ASSERT_EQ(zip.getFileEntryCount(), 1);
        for (bool own : {true, false}) {
            std::istream* s = zip.getFileEntry(0)->getUncompressedStream(own);
            EXPECT_EQ(readAll(*s), hundred);
            EXPECT_TRUE(s->bad());
            if (own) delete s;
        }
    }
    // Less than declared, and exactly what is declared.
    std::string data = zeroBomb(1 << 20);
    const std::string mib(1 << 20, '\0');
    for (uint32_t declared : {(1u << 20) + 1, 1u << 20}) {
        std::istringstream in(zipOf({{"z.bin", data, 8, crcOf(mib), declared}}));
        VxZipFile zip(&in, false);
        const Read r = readEntry(*zip.getFileEntry(0));
        EXPECT_EQ(r.data.size(), mib.size());
        EXPECT_EQ(r.bad, declared != mib.size());
    }
}

TEST(VxZipDirectory, HeaderPastTheEndOfTheSource) {
    // The last local header's name length runs past the end.
    std::string bytes = readFile(fixture("basic.zip"));
    put(bytes, nth(bytes, LOCAL, 4) + 26, 0xFFFF, 2);
    {
        // The central directory still names the entry: listed, but it reads bad.
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        ASSERT_EQ(zip.getFileEntryCount(), 5);
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(4);
        EXPECT_TRUE(e->isDamaged());
        EXPECT_TRUE(readEntry(*e).bad);
        EXPECT_TRUE(zip.isComplete());
        EXPECT_NE(allWarnings(zip).find("empty.bin: "), std::string::npos);
    }
    {
        // Without the directory no entry is made of it, and the walk says it stopped.
        std::istringstream in(withoutDirectory(bytes));
        VxZipFile zip(&in, false);
        EXPECT_EQ(zip.getFileEntryCount(), 4);
        EXPECT_FALSE(zip.isComplete());
        EXPECT_NE(allWarnings(zip).find("runs past the end"), std::string::npos);
    }
}

TEST(VxZipDirectory, TheDirectoryIndexesPastWhatTheWalkCannotRead) {
    // gaps.zip: a stub before the archive and stray bytes after every entry; forged.zip: a
    // streamed stored entry whose data holds a data descriptor right in every field.
    struct Case {
        const char* file;
        std::vector<std::string> walked;
    } cases[] = {{"gaps.zip", {}}, {"forged.zip", {"forged.bin"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readFile(fixture(c.file));
        EXPECT_TRUE(VxZipFile::isZipFile(fixture(c.file).c_str()));
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        EXPECT_TRUE(zip.isComplete()) << allWarnings(zip);
        EXPECT_TRUE(zip.getWarnings().empty()) << allWarnings(zip);
        for (int i = 0; i < zip.getFileEntryCount(); ++i)
            EXPECT_FALSE(readEntry(*zip.getFileEntry(i)).bad);
        std::istringstream cut(withoutDirectory(bytes));
        VxZipFile walked(&cut, false);
        EXPECT_FALSE(walked.isComplete());
        EXPECT_FALSE(walked.getWarnings().empty());
    }
    VxZipFile forged(fixture("forged.zip").c_str());
    EXPECT_EQ(names(forged), (std::vector<std::string>{"forged.bin", "after.txt"}));
    EXPECT_EQ(readEntry(*forged.getFileEntry(1)).data, "after\n");
}

TEST(VxZipDirectory, WalkSkipsADescriptorWhoseCrcDoesNotMatch) {
    const std::string head = "fake ahead:";
    std::string fake = head + std::string("PK\x07\x08", 4);
    put32(fake, crcOf(head) ^ 1);
    put32(fake, static_cast<uint32_t>(head.size()));
    put32(fake, static_cast<uint32_t>(head.size()));
    const std::string data = fake + "tail";
    std::istringstream in(storedZip({{"a.bin", data}, {"b.txt", "b"}}, true, false));
    VxZipFile zip(&in, false);
    ASSERT_EQ(names(zip), (std::vector<std::string>{"a.bin", "b.txt"}));
    const Read r = readEntry(*zip.getFileEntry(0));
    EXPECT_EQ(r.data, data);
    EXPECT_FALSE(r.bad);
}

TEST(VxZipDirectory, DamagedCentralRecords) {
    const std::string basic = readFile(fixture("basic.zip"));
    const std::vector<std::string> all = {"a.txt", "dir/b.txt", "dir/",
                                          "\u00fcnic\u00f6de/\u65e5\u672c.txt", "empty.bin"};
    // A record turned into something else (a local header signature among them): the
    // records before it index, the local headers after them give the rest, and nothing is
    // made up from the directory's bytes.
    for (int record : {0, 2}) {
        for (const char* sig : {"PK\x03\x04", "XXXX"}) {
            SCOPED_TRACE(std::to_string(record) + sig);
            std::string bytes = basic;
            bytes.replace(nth(bytes, CENTRAL, record), 4, sig);
            std::istringstream in(bytes);
            VxZipFile zip(&in, false);
            EXPECT_EQ(names(zip), all);
            EXPECT_FALSE(zip.isComplete());
            EXPECT_NE(allWarnings(zip).find("central directory"), std::string::npos)
                << allWarnings(zip);
            for (int i = 0; i < zip.getFileEntryCount(); ++i)
                EXPECT_FALSE(readEntry(*zip.getFileEntry(i)).bad) << i;
        }
    }
}

TEST(VxZipDirectory, LocalHeaderContradictingItsCentralRecord) {
    const std::string basic = readFile(fixture("basic.zip"));
    struct Case {
        int entry, offset, width;
        uint32_t value;
        const char* warning;
        bool bad; // the data does not fit what the directory says
    } cases[] = {
        {0, 30, 1, 'A', "local header names it \"A.txt\"", false},
        {1, 8, 2, 0, "method 0, the central directory 8", false},
        {1, 14, 4, 0x1234, "sizes or CRC-32 differ", false},
        {0, 18, 4, 12, "sizes or CRC-32 differ", false},
        {0, 0, 1, 'X', "no local header", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        std::string bytes = basic;
        put(bytes, nth(bytes, LOCAL, c.entry) + c.offset, c.value, c.width);
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        ASSERT_EQ(zip.getFileEntryCount(), 5);
        EXPECT_TRUE(zip.isComplete());
        EXPECT_NE(allWarnings(zip).find(c.warning), std::string::npos) << allWarnings(zip);
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(c.entry);
        EXPECT_EQ(utf8(e->getFileName()), c.entry == 0 ? "a.txt" : "dir/b.txt");
        EXPECT_EQ(readEntry(*e).bad, c.bad);
    }
}

TEST(VxZipDirectory, StoredEntryWithTwoSizes) {
    // Both headers agree on 13 compressed and 5 uncompressed bytes.
    std::string bytes = readFile(fixture("basic.zip"));
    put(bytes, nth(bytes, LOCAL, 0) + 22, 5, 4);
    put(bytes, nth(bytes, CENTRAL, 0) + 24, 5, 4);
    for (bool directory : {true, false}) {
        std::istringstream in(directory ? bytes : withoutDirectory(bytes));
        VxZipFile zip(&in, false);
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(0);
        EXPECT_TRUE(e->isDamaged());
        EXPECT_NE(allWarnings(zip).find("a.txt: a stored entry with two different sizes"),
                  std::string::npos);
        const Read r = readEntry(*e);
        EXPECT_EQ(r.data, "store");
        EXPECT_TRUE(r.bad);
        EXPECT_EQ(zip.getFileEntryCount(), 5);
    }
}

TEST(VxZipDirectory, CountOfTheEndRecord) {
    std::string bytes = readFile(fixture("basic.zip"));
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    put(bytes, end + 8, 9, 2);
    put(bytes, end + 10, 9, 2);
    std::istringstream in(bytes);
    VxZipFile zip(&in, false);
    EXPECT_EQ(zip.getFileEntryCount(), 5);
    EXPECT_TRUE(zip.isComplete());
    EXPECT_NE(allWarnings(zip).find("counts 9 entries, the directory holds 5"), std::string::npos);
}

TEST(VxZipDirectory, SourceThatCannotSeek) {
    // A buffer over the bytes without seeking: nothing can be read, and the archive says so.
    struct NoSeek : std::streambuf {
        explicit NoSeek(std::string& s) { setg(&s[0], &s[0], &s[0] + s.size()); }
    };
    std::string bytes = readFile(fixture("basic.zip"));
    NoSeek buf(bytes);
    std::istream in(&buf);
    VxZipFile zip(&in, false);
    EXPECT_EQ(zip.getFileEntryCount(), 0);
    EXPECT_FALSE(zip.isComplete());
    EXPECT_NE(allWarnings(zip).find("cannot seek"), std::string::npos);
}

} // namespace
