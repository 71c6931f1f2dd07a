// The entry table and entry data, checked against python3 zipfile's reading of the same
// archives (the listings beside the fixtures come from their central directories).
#include <vorncommon/archive/VxZipFile.h>

#include <gtest/gtest.h>

#include <cstdio>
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

// One entry as python3 zipfile listed it: the name, then method, compressed size, uncompressed
// size and CRC-32, in the order of the listing's fields.
struct Listed {
    std::string name;
    unsigned method, csize, usize, crc;
};

std::vector<Listed> readListing(const std::string& path) {
    std::vector<Listed> out;
    std::istringstream in(readFile(path + ".listing"));
    std::string line;
    while (std::getline(in, line)) {
        Listed l;
        std::istringstream f(line);
        // The name is read up to the tab, so it may hold spaces; the remaining fields are
        // whitespace-separated, with the CRC-32 in hexadecimal.
        std::getline(f, l.name, '\t');
        std::string crc;
        f >> l.method >> l.csize >> l.usize >> crc;
        l.crc = static_cast<unsigned>(std::stoul(crc, nullptr, 16));
        out.push_back(l);
    }
    return out;
}

// Bytes of the archive with a 16/32-bit field of the local header of the entry at
// `entryIndex` replaced, and the same field of its central record unless `localOnly`.
std::string patched(const std::string& file, int entryIndex, int offset, uint32_t value, int width,
                    bool localOnly = false) {
    std::string bytes = readFile(fixture(file));
    std::istringstream in(bytes);
    VxZipFile zip(&in, false);
    // The local header offset plus `offset` gives the field to patch; for example offset 14
    // reaches the CRC-32, as the test below uses it.
    std::vector<size_t> at = {static_cast<size_t>(zip.getFileEntry(entryIndex)->getPosition()) +
                              offset};
    if (!localOnly) {
        // Entry i's central record is taken to be the i-th central signature found when scanning
        // from the start of the bytes.
        size_t central = bytes.find(std::string("PK\x01\x02", 4));
        for (int i = 0; i < entryIndex; ++i)
            central = bytes.find(std::string("PK\x01\x02", 4), central + 1);
        at.push_back(central + offset + 2); // the central record has "version made by" first
    }
    for (size_t pos : at)
        for (int i = 0; i < width; ++i) bytes[pos + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

TEST(VxZipFile, EntryTableAndDataMatchPython) {
    for (const char* name :
         {"basic.zip", "streamed.zip", "names.zip", "empty.zip", "nested.zip", "min.docx",
          "min.xlsx", "min.pptm", "zip64.zip", "zip64-streamed.zip", "gaps.zip", "forged.zip",
          // written by LibreOffice, data descriptors on every entry
          "lo/doc.docx", "lo/doc.dotx", "lo/sheet.xlsx", "lo/sheet.xltx", "lo/slides.pptx",
          "lo/slides.potx"}) {
        SCOPED_TRACE(name);
        const std::vector<Listed> expected = readListing(fixture(name));
        VxZipFile zip(fixture(name).c_str());
        EXPECT_TRUE(zip.isComplete());
        EXPECT_TRUE(zip.getWarnings().empty());
        ASSERT_EQ(zip.getFileEntryCount(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const Listed& l = expected[i];
            SCOPED_TRACE(l.name);
            VxPtr<VxZipFileEntry> e = zip.getFileEntry(static_cast<int>(i));
            ASSERT_TRUE(e);
            // python ignores the Unicode Path field; names.zip is checked on its own below.
            if (std::string(name) != "names.zip") {
                EXPECT_EQ(utf8(e->getFileName()), l.name);
                // Lookup by name must return the very object the index gave, not an equal copy.
                EXPECT_EQ(zip.getFileEntry(e->getFileName()).get(), e.get());
            }
            EXPECT_EQ(static_cast<unsigned>(e->getCompressionMethod()), l.method);
            EXPECT_EQ(e->getCompressedSize(), l.csize);
            EXPECT_EQ(e->getUncompressedSize(), l.usize);
            EXPECT_EQ(e->getCrc32(), l.crc);
            std::unique_ptr<std::istream> own(e->getUncompressedStream(true));
            ASSERT_TRUE(own);
            const std::string data = readAll(*own);
            EXPECT_FALSE(own->bad());
            EXPECT_EQ(data.size(), l.usize);
            // Size and CRC-32 of the decoded bytes are compared with the listing rather than with
            // the entry's own fields, so a decoding error cannot hide behind matching metadata.
            EXPECT_EQ(crcOf(data), l.crc);
            // With false the entry keeps the stream, so it is not deleted here; later tests show
            // the same pointer coming back rewound.
            std::istream* cached = e->getUncompressedStream(false);
            EXPECT_EQ(readAll(*cached), data);
            EXPECT_FALSE(cached->bad());
            std::unique_ptr<std::istream> raw(e->getCompressedStream(true));
            // The raw stream covers exactly the compressed size, neither more nor less.
            EXPECT_EQ(readAll(*raw).size(), l.csize);
        }
    }
}

TEST(VxZipFile, StoredAndStreamedContent) {
    VxZipFile zip(fixture("basic.zip").c_str());
    std::unique_ptr<std::istream> a(
        zip.getFileEntry(UnicodeString(u"a.txt"))->getUncompressedStream(true));
    EXPECT_EQ(readAll(*a), "stored bytes\n");
    // Names match case-sensitively, and indices outside 0 to 4 in this five-entry archive give a
    // null entry rather than failing.
    EXPECT_FALSE(zip.getFileEntry(UnicodeString(u"A.txt")));
    EXPECT_FALSE(zip.getFileEntry(-1));
    EXPECT_FALSE(zip.getFileEntry(5));

    // The fake descriptors inside the data (signature, then sizes that do not fit) must not
    // end the entries early.
    VxZipFile streamed(fixture("streamed.zip").c_str());
    // The trap is a 16-byte block opening with the data descriptor signature, followed by a line
    // of text; stored.txt holds it three times after its first line and level0.bin five times.
    const std::string trap =
        std::string("PK\x07\x08\x01\0\0\0\x02\0\0\0\x03\0\0\0", 16) + "after the trap\n";
    std::unique_ptr<std::istream> s(
        streamed.getFileEntry(UnicodeString(u"stored.txt"))->getUncompressedStream(true));
    EXPECT_EQ(readAll(*s), "plain\n" + trap + trap + trap);
    std::unique_ptr<std::istream> z(
        streamed.getFileEntry(UnicodeString(u"level0.bin"))->getUncompressedStream(true));
    EXPECT_EQ(readAll(*z), trap + trap + trap + trap + trap);
}

TEST(VxZipFile, LargeStreamedStoredEntryIsFoundPastAnyWindow) {
    // A signature at a distance that does not match its size field, far into a big entry.
    std::string big(200000, 'x');
    big.replace(150000, 16, std::string("PK\x07\x08\0\0\0\0\x10\0\0\0\x10\0\0\0", 16));
    const std::string bytes = storedZip({{"big.bin", big}, {"next.txt", "next"}}, true);
    std::istringstream in(bytes);
    VxZipFile zip(&in, false);
    ASSERT_EQ(zip.getFileEntryCount(), 2);
    // The compressed size equals all 200000 bytes, so the reader went past the descriptor-shaped
    // block at 150000 and ended the entry at its real descriptor.
    EXPECT_EQ(zip.getFileEntry(0)->getCompressedSize(), big.size());
    std::unique_ptr<std::istream> s(zip.getFileEntry(0)->getUncompressedStream(true));
    EXPECT_EQ(readAll(*s), big);
    EXPECT_FALSE(s->bad());
    std::unique_ptr<std::istream> n(zip.getFileEntry(1)->getUncompressedStream(true));
    EXPECT_EQ(readAll(*n), "next");
}

TEST(VxZipFile, NamesWithoutUtf8Flag) {
    VxZipFile zip(fixture("names.zip").c_str());
    ASSERT_EQ(zip.getFileEntryCount(), 3);
    // Code page 437 bytes; a matching Unicode Path field wins; a stale one is ignored.
    EXPECT_EQ(zip.getFileEntry(0)->getFileName(), UnicodeString(u"\u00c7\u00e9\u2591\u03b1.txt"));
    EXPECT_EQ(zip.getFileEntry(1)->getFileName(), UnicodeString(u"\u0161\u010d\u0159.txt"));
    EXPECT_EQ(zip.getFileEntry(2)->getFileName(), UnicodeString(u"\u00e5\u00e5\u00e5\u00e5.txt"));
    // Valid UTF-8 without the flag (as some tools write it) stays UTF-8.
    std::istringstream in(storedZip({{"\xc3\xa9t\xc3\xa9.txt", "x"}}));
    VxZipFile utf(&in, false);
    EXPECT_EQ(utf.getFileEntry(0)->getFileName(), UnicodeString(u"\u00e9t\u00e9.txt"));
}

TEST(VxZipFile, IsZipFile) {
    EXPECT_TRUE(VxZipFile::isZipFile(fixture("basic.zip").c_str()));
    EXPECT_TRUE(VxZipFile::isZipFile(UnicodeString::fromUTF8(fixture("empty.zip"))));
    EXPECT_FALSE(VxZipFile::isZipFile(fixture("basic.zip.listing").c_str()));
    EXPECT_FALSE(VxZipFile::isZipFile(fixture("missing.zip").c_str()));
    EXPECT_FALSE(VxZipFile::isZipFile(static_cast<std::istream*>(nullptr)));
    // Only the local header, central record and end record signatures count; the data descriptor
    // signature and anything shorter than four bytes do not.
    struct Case {
        std::string bytes;
        bool zip;
    } cases[] = {{std::string("PK\x03\x04rest", 8), true},
                 {std::string("PK\x01\x02rest", 8), true},
                 {std::string("PK\x05\x06", 4), true},
                 {std::string("PK\x07\x08rest", 8), false},
                 {"PK", false},
                 {"", false}};
    for (const Case& c : cases) {
        // The two leading bytes and the seek to 2 check that the test reads from the stream's
        // current position, not its start, and restores that position afterwards.
        std::istringstream in("xy" + c.bytes);
        in.seekg(2);
        EXPECT_EQ(VxZipFile::isZipFile(&in), c.zip) << c.bytes.size();
        EXPECT_EQ(in.tellg(), 2); // the position is restored
    }
    VxZipFile empty(fixture("empty.zip").c_str());
    // empty.zip counts as a zip file yet holds no entries.
    EXPECT_EQ(empty.getFileEntryCount(), 0);
}

TEST(VxZipFile, CrcMismatchSetsBadAfterTheBytes) {
    // Entry 0 is stored, entry 1 deflated; offset 14 is the CRC-32.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        // The CRC-32 is patched in both headers, so the two agree and only the data contradicts
        // them.
        const std::string bytes = patched("basic.zip", index, 14, 0x12345678, 4);
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(index);
        for (bool own : {true, false}) {
            std::istream* s = e->getUncompressedStream(own);
            // Every byte is delivered before the mismatch shows, so bad() only means something
            // once the stream has been read to its end, for owned and cached streams alike.
            EXPECT_EQ(readAll(*s).size(), e->getUncompressedSize());
            EXPECT_TRUE(s->bad());
            if (own) delete s;
        }
    }
}

TEST(VxZipFile, LyingSizesAreCappedBySource) {
    const std::string file = readFile(fixture("basic.zip"));
    // Entry 0 claims nearly 4 GiB of data: it gets what the file holds and nothing more. The
    // directory still lists every entry; a walk cannot go past it.
    for (bool directory : {true, false}) {
        const std::string full = patched("basic.zip", 0, 18, 0xFFFFFFF0u, 4);
        const std::string bytes = directory ? full : withoutDirectory(full);
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        // With the directory all five entries are listed; without it the walk finds only entry 0,
        // since that entry's claimed size reaches beyond the file.
        ASSERT_EQ(zip.getFileEntryCount(), directory ? 5 : 1);
        EXPECT_EQ(zip.isComplete(), directory);
        EXPECT_TRUE(zip.getFileEntry(0)->isDamaged());
        std::unique_ptr<std::istream> raw(zip.getFileEntry(0)->getCompressedStream(true));
        // The raw stream is capped by what the source holds, so it is shorter than the whole file
        // even though nearly 4 GiB are claimed.
        EXPECT_LT(readAll(*raw).size(), file.size());
        std::unique_ptr<std::istream> s(zip.getFileEntry(0)->getUncompressedStream(true));
        readAll(*s);
        EXPECT_TRUE(s->bad());
    }
    // The last entry too, and a name length past the end (local header only).
    for (auto field : {std::make_pair(18, 0x7FFFFFFFu), std::make_pair(26, 0xFFFFu)}) {
        // The name length at offset 26 is 16 bits wide and is patched in the local header only,
        // because localOnly is set for it.
        const std::string bytes = patched("basic.zip", 4, field.first, field.second,
                                          field.first == 26 ? 2 : 4, field.first == 26);
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        ASSERT_EQ(zip.getFileEntryCount(), 5);
        std::unique_ptr<std::istream> raw(zip.getFileEntry(4)->getCompressedStream(true));
        EXPECT_LT(readAll(*raw).size(), file.size());
    }
}

TEST(VxZipFile, EncryptedAndUnknownMethodsAreNotDecoded) {
    // Offset 6 is the general purpose flag, whose bit 0 marks encryption in the ZIP format; offset
    // 8 is the method, set to two values the reader does not decode.
    struct Case {
        int offset;
        uint32_t value;
    } cases[] = {{6, 1}, {8, 12}, {8, 99}};
    for (const Case& c : cases) {
        const std::string bytes = patched("basic.zip", 1, c.offset, c.value, 2);
        std::istringstream in(bytes);
        VxZipFile zip(&in, false);
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(1);
        EXPECT_FALSE(e->isSupported());
        // Neither ownership form yields decoded bytes, but the compressed stream still gives all
        // of the stored data, and the entry count is unchanged.
        EXPECT_EQ(e->getUncompressedStream(true), nullptr);
        EXPECT_EQ(e->getUncompressedStream(false), nullptr);
        std::unique_ptr<std::istream> raw(e->getCompressedStream(true));
        EXPECT_EQ(readAll(*raw).size(), e->getCompressedSize());
        EXPECT_EQ(zip.getFileEntryCount(), 5);
    }
}

TEST(VxZipFile, CachedStreamsAreRewound) {
    VxZipFile zip(fixture("basic.zip").c_str());
    for (int index : {0, 1}) {
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(index);
        std::istream* first = e->getUncompressedStream(false);
        char c[5];
        first->read(c, 5);
        std::istream* second = e->getUncompressedStream(false);
        EXPECT_EQ(first, second);
        // The second request returns the same stream rewound: all bytes come back despite the five
        // already read.
        EXPECT_EQ(readAll(*second).size(), e->getUncompressedSize());
        readAll(*second);
        EXPECT_TRUE(second->eof());
        std::istream* third = e->getUncompressedStream(false);
        // After end of file, a fresh request also clears the stream's state, not just its
        // position.
        EXPECT_TRUE(third->good());
        std::istream* raw = e->getCompressedStream(false);
        raw->get();
        EXPECT_EQ(e->getCompressedStream(false), raw);
        EXPECT_EQ(raw->tellg(), 0);
    }
}

TEST(VxZipFile, DeflatedStreamSeeks) {
    VxZipFile zip(fixture("basic.zip").c_str());
    std::unique_ptr<std::istream> s(zip.getFileEntry(1)->getUncompressedStream(true));
    const std::string all = readAll(*s);
    s->clear();
    s->seekg(1000);
    EXPECT_EQ(s->tellg(), 1000);
    EXPECT_EQ(readAll(*s), all.substr(1000));
    s->clear();
    // Seeking back from 1000 to 4 in deflated data must still give the right bytes.
    s->seekg(4);
    EXPECT_EQ(readAll(*s), all.substr(4));
    EXPECT_FALSE(s->bad());
}

TEST(VxZipFile, EntriesOutliveTheArchive) {
    VxPtr<VxZipFileEntry> read, unread;
    {
        VxZipFile zip(fixture("basic.zip").c_str());
        read = zip.getFileEntry(1);
        unread = zip.getFileEntry(0);
        // Reading the cached stream before the archive is destroyed stores the decoded bytes in
        // the entry.
        read->getUncompressedStream(false); // the entry keeps the bytes it read for itself
    }
    std::unique_ptr<std::istream> s(read->getUncompressedStream(true));
    EXPECT_EQ(readAll(*s).size(), 1800u);
    // The source is gone before the bytes were read: the stream is empty and marked bad.
    std::unique_ptr<std::istream> u(unread->getUncompressedStream(true));
    // The unread entry has lost its source: it yields no bytes and marks the stream bad rather
    // than failing.
    EXPECT_EQ(readAll(*u), "");
    EXPECT_TRUE(u->bad());
}

TEST(VxZipFile, OpenFormsAndOwnership) {
    VxZipFile zip;
    EXPECT_EQ(zip.getFileEntryCount(), 0);
    // Each open replaces what the previous one loaded: five entries, then four from a stream the
    // archive owns, then none for a missing file.
    zip.open(UnicodeString::fromUTF8(fixture("basic.zip")));
    EXPECT_EQ(zip.getFileEntryCount(), 5);
    zip.open(new std::istringstream(readFile(fixture("streamed.zip"))), true);
    EXPECT_EQ(zip.getFileEntryCount(), 4);
    zip.open(fixture("missing.zip").c_str());
    EXPECT_EQ(zip.getFileEntryCount(), 0);
    // Passing true hands the new stream to the archive, so the test never deletes it.
    VxZipFile owning(new std::istringstream(readFile(fixture("min.docx"))), true);
    EXPECT_EQ(owning.getFileEntryCount(), 6);
}

} // namespace
