// Compound files: files written by LibreOffice checked against python3-olefile's reading of
// them, files from the tests' own writer in both sector sizes, and damaged files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <zlib.h>

#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleStream.h>
#include <vorncommon/archive/OleSummaryInformation.h>
#include <vorncommon/uri/JZIOobj.h>

#include "archive/OleTestUtil.h"
#include "archive/ZipTestUtil.h"

using namespace VornCommon;

namespace {

// Fixture files for these tests sit in the "ole/" subfolder of the shared fixture directory that
// the zip tests use.
std::string oleFixture(const std::string& name) {
    return ziptest::fixture("ole/" + name);
}

// toUTF8String appends to its argument, so starting from an empty string gives exactly the UTF-8
// form of s.
std::string u8(const UnicodeString& s) {
    std::string r;
    s.toUTF8String(r);
    return r;
}

/// A compound file opened over bytes in memory.
struct MemOle {
    // Members are initialised in declaration order, so the string stream exists before io takes
    // its address, and io exists before file opens over it. Destruction runs in reverse, so file
    // goes first, while io and in are still alive. ok keeps whatever OLEopen returned, and tests
    // check it before touching the file.
    explicit MemOle(const std::string& bytes) : in(bytes), io(&in) { ok = file.OLEopen(&io); }
    std::istringstream in;
    JZStreamIOobj io;
    OleCompFile file;
    bool ok = false;
};

/// The whole stream at `path` read with OLEread in pieces of `chunk`; "<none>" when absent.
std::string readStream(OleCompFile& file, const std::string& path, long chunk = 100000) {
    // Names are separated by "/". The lookup ignores case, as "dir/SUB/deep" finding
    // "Dir/Sub/Deep" shows further down.
    OleDirPath p(path.c_str());
    std::unique_ptr<OleStream> s(file.OLEopenStream(&p));
    // A null stream covers both a missing name and a name that is a storage, as the "Dir/Sub"
    // check shows. The sentinel keeps those cases apart from an empty stream, which reads as "".
    if (!s) return "<none>";
    std::string out, buf(static_cast<size_t>(chunk), '\0');
    long got;
    while ((got = s->OLEread(&buf[0], chunk)) > 0) out.append(buf, 0, static_cast<size_t>(got));
    return out;
}

// Gives a name in the form the olefile listing prints. Code units below 32 become \xNN, so the
// leading 2 of "\x02OlePres000" comes out as the four characters \x02. Every other unit is
// converted to UTF-8 on its own.
std::string escapeName(const UnicodeString& name) {
    std::string out;
    for (int32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.charAt(i);
        if (c < 32) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += u8(UnicodeString(c));
        }
    }
    return out;
}

/// Lines in the form of make_answers.py: path, kind, size, CRC-32 of the bytes.
std::set<std::string> listing(OleCompFile& file) {
    // A set makes the comparison ignore the order of directory walks, which differ between this
    // reader and olefile.
    std::set<std::string> lines;
    const auto tree = file.getTree();
    // Index 0 is the root entry, which olefile's listdir does not report, so the loop starts at 1.
    for (size_t i = 1; i < tree.size(); ++i) {
        const OleDirPath path = file.getTreePath(tree, i);
        std::string name;
        for (int k = 0; k < path.getCount(); ++k)
            name += (k ? "/" : "") + escapeName(path.getName(k));
        const OleDirInfo* info = file.getDirInfo(tree[i].id);
        char line[64];
        if (info->isStream()) {
            OleStream s(&file, *info);
            // The buffer is sized to the size the stream reports, then cut back to what the read
            // delivered, so a short read shows up in the listed size and CRC.
            std::string bytes(static_cast<size_t>(s.GetStreamSize()), '\0');
            const long got = s.OLEread(&bytes[0], static_cast<long>(bytes.size()));
            bytes.resize(static_cast<size_t>(got));
            // zlib's crc32 seeded with 0 is the same CRC-32 as Python's zlib.crc32. With %08lx, a
            // 7096-byte stream lists as "\tstream\t7096\t" followed by eight lowercase hex digits.
            std::snprintf(line, sizeof line, "\tstream\t%zu\t%08lx", bytes.size(),
                          crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                static_cast<uInt>(bytes.size())));
        } else {
            // Storages carry size 0 and CRC 0, as the script prints them.
            std::snprintf(line, sizeof line, "\tstorage\t0\t0");
        }
        lines.insert(name + line);
    }
    return lines;
}

// Checks each LibreOffice file against olefile's listing, against detection from the open file and
// from a raw stream, and against its summary properties.
TEST(OleCompFile, OfficeFilesMatchOlefile) {
    const struct {
        const char* file;
        OleCompFile::OLEDOCUMENT_TYPE kind;
    } cases[] = {{"text.doc", OleCompFile::OLEDOC_WORDPROCESSING},
                 {"sheet.xls", OleCompFile::OLEDOC_SPREADSHEET},
                 {"slides.ppt", OleCompFile::OLEDOC_PRESENTATION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The answers file mixes listing lines with "key<TAB>value" metadata lines, for example
        // title or codepage.
        std::ifstream answers(oleFixture(std::string(c.file) + ".olefile"));
        std::set<std::string> expected;
        std::map<std::string, std::string> meta;
        for (std::string line; std::getline(answers, line);) {
            if (line.find("\tstream\t") != std::string::npos ||
                line.find("\tstorage\t") != std::string::npos)
                expected.insert(line);
            else
                meta[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
        }
        // An answers file that cannot be opened yields no lines at all. This stops the test before
        // it compares against nothing.
        ASSERT_FALSE(expected.empty());
        OleCompFile file;
        ASSERT_TRUE(file.OLEopen(oleFixture(c.file).c_str()));
        EXPECT_EQ(file.getVersion(), "03 3b"); // as LibreOffice writes it
        EXPECT_EQ(listing(file), expected);
        EXPECT_EQ(file.detectOLEDocument(), c.kind);
        std::ifstream raw(oleFixture(c.file), std::ios::binary);
        EXPECT_EQ(OleCompFile::detectOLEDocument(raw), c.kind);

        OlePropertySet props;
        EXPECT_GT(props.init(&file), 0);
        // A key missing from the answers file reads as an empty string through operator[], so a
        // blank property is expected to come back blank.
        EXPECT_EQ(u8(props.getTitle()), meta["title"]);
        EXPECT_EQ(u8(props.getSubject()), meta["subject"]);
        EXPECT_EQ(u8(props.getAuthor()), meta["author"]);
        EXPECT_EQ(u8(props.getKeywords()), meta["keywords"]);
        OleSummaryInformation info;
        ASSERT_GT(info.initSummaryInformation(&file), 0);
        VxValue cp;
        // Property 1 in a summary information set is the code page. It is compared as a number
        // with the answers file and, below, by name.
        ASSERT_GT(info.getProperty(1, cp), 0);
        EXPECT_EQ(cp.getIntegerValue(), std::stoi(meta["codepage"]));
        EXPECT_EQ(info.getCodePageName(), "UTF-8");
        OleSummaryInformation doc;
        EXPECT_GT(doc.initDocumentSummaryInformation(&file), 0);
    }
}

TEST(OleCompFile, StreamsOfBothSectorSizesRoundTrip) {
    // Sizes around the mini-stream cut-off and the sector and mini-sector edges.
    const size_t sizes[] = {0, 1, 63, 64, 100, 511, 512, 513, 4095, 4096, 4097, 5000, 9000};
    // A shift of 9 gives 512-byte sectors and a shift of 12 gives 4096-byte sectors, and
    // getBytesPerBlock must report 1 << shift.
    for (int shift : {9, 12}) {
        SCOPED_TRACE(shift);
        oletest::Writer w(shift);
        for (size_t i = 0; i < sizeof sizes / sizeof *sizes; ++i)
            w.stream("S" + std::to_string(sizes[i]), oletest::pattern(sizes[i], unsigned(i)));
        w.stream("Dir/Sub/Deep", oletest::pattern(777, 99));
        const oletest::Built b = w.build();
        MemOle ole(b.bytes);
        ASSERT_TRUE(ole.ok);
        EXPECT_EQ(ole.file.getBytesPerBlock(), 1 << shift);
        EXPECT_EQ(ole.file.getVersion(), shift == 12 ? "04 3e" : "03 3e");
        for (size_t i = 0; i < sizeof sizes / sizeof *sizes; ++i) {
            const std::string name = "S" + std::to_string(sizes[i]);
            SCOPED_TRACE(name);
            const std::string want = oletest::pattern(sizes[i], unsigned(i));
            // Chunks of 1 and 7 bytes cross every sector boundary inside a read, and 4099 is just
            // past a 4096-byte sector.
            for (long chunk : {1L, 7L, 64L, 4099L, 100000L})
                EXPECT_EQ(readStream(ole.file, name, chunk), want) << chunk;
            OleDirPath p(name.c_str());
            std::unique_ptr<OleStream> s(ole.file.OLEopenStream(&p));
            // The cut-off is strict. A 4095-byte stream lives in the mini stream, while a
            // 4096-byte one uses regular sectors.
            EXPECT_EQ(s->isMiniStream(), sizes[i] < 4096);
            EXPECT_EQ(s->GetStreamSize(), static_cast<long>(sizes[i]));
            // Seeking then reading through the standard stream.
            VxOleStream in(s.get(), 5);
            // For size 0 this seeks to 0, and the rest read is empty, matching want.substr(0).
            in.seekg(static_cast<std::streamoff>(sizes[i] / 2));
            std::string rest((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(rest, want.substr(sizes[i] / 2));
            in.clear();
            // For a non-empty stream the position is size-1, so 5000 gives 4999. For size 0 the
            // seek to -1 fails and tellg returns -1, which is also what the expected value works
            // out to.
            in.seekg(-1, std::ios::end);
            EXPECT_EQ(in.tellg(), std::streampos(static_cast<std::streamoff>(sizes[i]) - 1));
        }
        // Lookup ignores the case of each component.
        EXPECT_EQ(readStream(ole.file, "dir/SUB/deep"), oletest::pattern(777, 99));
        EXPECT_EQ(readStream(ole.file, "Dir/Sub"), "<none>");
        EXPECT_EQ(readStream(ole.file, "Dir/Nope"), "<none>");
    }
}

TEST(OleCompFile, ChainsAndCopies) {
    oletest::Writer w;
    // Big is 7096 bytes. At 512 bytes a sector that needs 14 sectors, the 14th holding 7096-13*512
    // = 440 bytes.
    w.stream("Big", oletest::pattern(3000 + 4096, 1)).stream("Small", oletest::pattern(200, 2));
    w.stream("Obj/\x02OlePres000", "presentation");
    const oletest::Built b = w.build();
    MemOle ole(b.bytes);
    ASSERT_TRUE(ole.ok);
    OleDirPath big("Big");
    std::unique_ptr<OleStream> s(ole.file.OLEopenStream(&big));
    ASSERT_EQ(s->GetStreamChain().size(), 14u);
    EXPECT_EQ(s->GetStreamChain()[0], b.starts.at("Big"));
    // Whence 0 counts from the start. Byte 1000 falls in bytes 512..1023, which is chain index 1.
    EXPECT_EQ(s->OLEseek(1000, 0), 1000);
    EXPECT_EQ(s->GetStreamChainIndex(), 1);
    // Whence 2 counts from the end: 7096-10 = 7086. Whence 1 then adds 100 to that, which would
    // give 7186, but the result is held at the end, 7096.
    EXPECT_EQ(s->OLEseek(-10, 2), 7086);
    EXPECT_EQ(s->OLEseek(100, 1), 7096); // clamped at the end
    EXPECT_EQ(s->OLEtell(), 7096);
    const std::string path = testing::TempDir() + "vx_ole_copy.bin";
    // The position is at the end here, yet the copy holds all 7096 bytes, so CopyToFile writes the
    // whole stream and not just the bytes after the current position.
    EXPECT_TRUE(s->CopyToFile(path.c_str()));
    EXPECT_EQ(ziptest::readFile(path), oletest::pattern(7096, 1));
    std::remove(path.c_str());
    // The writer lays Big out in consecutive sectors, so the FAT entry of its first sector names
    // the next one.
    EXPECT_EQ(ole.file.getNextBlock(b.starts.at("Big"), false),
              static_cast<int32_t>(b.starts.at("Big") + 1));
    // A sector number far beyond the FAT is answered with FREESECT.
    EXPECT_EQ(ole.file.getNextBlock(0xFFFFFF00u, false), OleCompFile::FREESECT);

    OleDirPath obj("Obj");
    // Opening the storage "Obj" as an object gives its "\x02OlePres000" stream. The read asks for
    // 100 bytes and gets the 12 the stream holds.
    std::unique_ptr<OleStream> pres(ole.file.OLEopenObject(&obj));
    ASSERT_TRUE(pres);
    std::string text(12, '\0');
    EXPECT_EQ(pres->OLEread(&text[0], 100), 12);
    EXPECT_EQ(text, "presentation");
    OleDirPath none;
    // An empty path opens no object.
    EXPECT_FALSE(ole.file.OLEopenObject(&none));
    // OLEcloseStream takes over the stream that OLEopenStream returns, so nothing is left to free
    // here.
    ole.file.OLEcloseStream(ole.file.OLEopenStream(&big));
}

TEST(OleCompFile, OlefileReadsTheTestWriterAlike) {
    // The writer is checked by the trusted reader when it is installed, including a file whose
    // FAT needs DIFAT sectors.
    if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-olefile not installed";
    oletest::Writer w;
    // 7,600,000 bytes is about 14,844 sectors of 512 bytes. At 128 FAT entries per sector that
    // needs about 116 FAT sectors, more than the header's 109 DIFAT slots, so the writer needs one
    // DIFAT sector.
    w.stream("Huge", oletest::pattern(7600000, 5)).stream("A/b", oletest::pattern(4095, 6));
    w.stream("A/c", oletest::pattern(4096, 7));
    const oletest::Built b = w.build();
    ASSERT_EQ(b.difatSectors.size(), 1u);
    ASSERT_GT(b.fatSectors.size(), 109u);
    const std::string path = testing::TempDir() + "vx_ole_writer.cfb";
    // The temporary ofstream is flushed and closed at the end of the statement, before python
    // reads the file.
    std::ofstream(path, std::ios::binary) << b.bytes;
    const std::string script = testing::TempDir() + "vx_ole_answers.py";
    // The script prints lines in the same form as listing(). With raise_defects at
    // DEFECT_INCORRECT, olefile raises on incorrect structures instead of only logging them.
    std::ofstream(script)
        << "import sys, zlib, olefile\n"
           "o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
           "for e in o.listdir(streams=True, storages=True):\n"
           "    n = '/'.join(e)\n"
           "    if o.get_type(n) == olefile.STGTY_STREAM:\n"
           "        d = o.openstream(n).read()\n"
           "        print('%s\\tstream\\t%d\\t%08x' % (n, len(d), zlib.crc32(d)))\n"
           "    else:\n"
           "        print('%s\\tstorage\\t0\\t0' % n)\n";
    FILE* p = popen(("/usr/bin/python3 '" + script + "' '" + path + "'").c_str(), "r");
    ASSERT_TRUE(p);
    std::set<std::string> expected;
    char line[512];
    // Each line, up to 511 bytes, has its newline stripped before it goes into the set.
    while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        expected.insert(l);
    }
    // pclose returns 0 only when the script ran and exited with status 0, so an olefile error
    // fails the test here.
    EXPECT_EQ(pclose(p), 0);
    OleCompFile file;
    ASSERT_TRUE(file.OLEopen(path.c_str()));
    EXPECT_EQ(listing(file), expected);
    // The four entries are Huge, the storage A, A/b and A/c.
    EXPECT_EQ(expected.size(), 4u);
    std::remove(path.c_str());
    std::remove(script.c_str());
}

/// Damage done to a written file, and what must come of it.
struct Hostile {
    const char* name;
    std::function<void(oletest::Built&)> damage;
    // Expected result of OLEopen. When it is false, no stream sizes are checked.
    bool opens;
    std::map<std::string, size_t> sizes; // stream path -> bytes readable (npos: absent)
};

TEST(OleCompFile, HostileFiles) {
    oletest::Writer w;
    w.stream("Reg", oletest::pattern(6000, 1)).stream("Mini", oletest::pattern(300, 2));
    w.stream("St/Inner", oletest::pattern(100, 3));
    // The undamaged file is built once. Each case damages its own copy.
    const oletest::Built good = w.build();
    const size_t npos = std::string::npos;
    const std::map<std::string, size_t> intact{{"Reg", 6000}, {"Mini", 300}, {"St/Inner", 100}};
    using B = oletest::Built;
    // Header offsets used below: 30 sector shift, 32 mini sector shift, 44 FAT sector count, 48
    // first directory sector, 56 mini-stream cut-off, 64 mini-FAT sector count, 68 first DIFAT
    // sector, 72 DIFAT sector count, 76 first header DIFAT entry. Directory entry offsets: 64 name
    // length, 68 left sibling, 72 right sibling, 76 child, 116 start sector, 120 size. In the
    // chain loop case, sector 5 links back to sector 1, so six sectors, 3072 bytes, are read. In
    // the leaving case, sectors 0 to 2 give 1536 bytes. Overstating Reg's size gives its 12 full
    // sectors, 6144 bytes.
    const Hostile cases[] = {
        {"intact", [](B&) {}, true, intact},
        {"short header", [](B& b) { b.bytes.resize(300); }, false, {}},
        {"wrong signature", [](B& b) { b.bytes[0] = 'X'; }, false, {}},
        {"sector shift 10", [](B& b) { oletest::set16(b.bytes, 30, 10); }, false, {}},
        {"sector shift 40", [](B& b) { oletest::set16(b.bytes, 30, 40); }, false, {}},
        {"mini shift 7", [](B& b) { oletest::set16(b.bytes, 32, 7); }, false, {}},
        {"mini cut-off 0xFFFFFFFF",
         [](B& b) { oletest::set32(b.bytes, 56, 0xFFFFFFFF); },
         false,
         {}},
        {"mini cut-off 2048", [](B& b) { oletest::set32(b.bytes, 56, 2048); }, false, {}},
        {"mini cut-off 0", [](B& b) { oletest::set32(b.bytes, 56, 0); }, false, {}},
        {"FAT count beyond the file",
         [](B& b) { oletest::set32(b.bytes, 44, 0x40000000); },
         false,
         {}},
        {"mini-FAT count beyond the file",
         [](B& b) { oletest::set32(b.bytes, 64, 0x7FFFFFFF); },
         false,
         {}},
        {"DIFAT count beyond the file",
         [](B& b) { oletest::set32(b.bytes, 72, 0xFFFFFFF0); },
         false,
         {}},
        {"FAT sector outside the file", [](B& b) { oletest::set32(b.bytes, 76, 5000); }, false, {}},
        {"directory start outside", [](B& b) { oletest::set32(b.bytes, 48, 4000); }, false, {}},
        {"loop in a stream's chain",
         [](B& b) { b.setFatEntry(b.nthSector(b.starts["Reg"], 5), b.starts["Reg"] + 1); },
         true,
         {{"Reg", 3072}, {"Mini", 300}}},
        {"stream chain leaves the file",
         [](B& b) { b.setFatEntry(b.starts["Reg"] + 2, 0x00FFFFFF); },
         true,
         {{"Reg", 1536}}},
        {"loop in the mini-FAT",
         [](B& b) {
             // Mini's second mini sector is pointed back at its first, so two 64-byte mini
             // sectors, 128 bytes, can be read.
             oletest::set32(b.bytes, b.miniFatEntryPos(b.starts["Mini"] + 1), b.starts["Mini"]);
         },
         true,
         {{"Mini", 128}, {"Reg", 6000}}},
        {"mini sector past the mini stream",
         [](B& b) { oletest::set32(b.bytes, b.miniFatEntryPos(b.starts["Mini"]), 9999); },
         true,
         {{"Mini", 64}}},
        {"loop in the mini-FAT's own chain",
         [](B& b) { b.setFatEntry(b.miniFatSectors[0], b.miniFatSectors[0]); }, true, intact},
        {"loop in the directory chain",
         [](B& b) { b.setFatEntry(b.dirSectors.back(), b.dirSectors.front()); }, true, intact},
        {"sibling cycle",
         [](B& b) { oletest::set32(b.bytes, b.dirEntryPos(b.ids["St"]) + 72, b.ids["Reg"]); }, true,
         intact},
        {"siblings out of name order",
         [](B& b) {
             // Reg gets Mini as its left sibling and St as its right sibling, breaking the name
             // order of the sibling tree. All streams must still be found.
             oletest::set32(b.bytes, b.dirEntryPos(b.ids["Reg"]) + 68, b.ids["Mini"]);
             oletest::set32(b.bytes, b.dirEntryPos(b.ids["Reg"]) + 72, b.ids["St"]);
         },
         true, intact},
        {"child link back to the root",
         [](B& b) { oletest::set32(b.bytes, b.dirEntryPos(b.ids["St/Inner"]) + 72, 0); }, true,
         intact},
        {"stream size lies (larger)",
         [](B& b) { oletest::set32(b.bytes, b.dirEntryPos(b.ids["Reg"]) + 120, 0x7FFFFFF0); },
         true,
         {{"Reg", 6144}}},
        {"root size lies",
         [](B& b) { oletest::set32(b.bytes, b.dirEntryPos(0) + 120, 0xFFFFFFF0); }, true, intact},
        {"stream starts outside",
         [](B& b) { oletest::set32(b.bytes, b.dirEntryPos(b.ids["Reg"]) + 116, 0xFFFFFF00); },
         true,
         {{"Reg", 0}, {"Mini", 300}}},
        {"name length above 64",
         [](B& b) { oletest::set16(b.bytes, b.dirEntryPos(b.ids["Mini"]) + 64, 66); },
         true,
         {{"Mini", npos}, {"Reg", 6000}}},
        {"truncated in stream data",
         [](B& b) {
             // The stream's second sector becomes a last sector that the file cuts short.
             b.setFatEntry(b.starts["Reg"], static_cast<uint32_t>(b.bytes.size() / 512 - 1));
             // The header takes the first 512 bytes, so sector number size/512-1 begins exactly at
             // the old end of the file. The 412 added bytes are all of that sector, so Reg reads
             // 512+412 = 924 bytes.
             b.bytes += std::string(412, 'z');
         },
         true,
         {{"Reg", 512 + 412}}},
        {"truncated before the tables", [](B& b) { b.bytes.resize(1024); }, false, {}},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy keeps one case's damage from reaching the next.
        oletest::Built b = good;
        c.damage(b);
        MemOle ole(b.bytes);
        EXPECT_EQ(ole.ok, c.opens);
        if (!ole.ok) continue;
        for (const auto& s : c.sizes) {
            SCOPED_TRACE(s.first);
            const std::string got = readStream(ole.file, s.first);
            // npos in the expected sizes means the stream must not be found at all.
            if (s.second == npos) {
                EXPECT_EQ(got, "<none>");
                continue;
            }
            EXPECT_EQ(got.size(), s.second);
        }
        // Whatever is reachable is listed once and every stream reads to its end.
        const auto tree = ole.file.getTree();
        std::set<int> ids;
        // Even with sibling or child cycles, no directory entry may show up twice in the tree.
        for (const auto& e : tree) EXPECT_TRUE(ids.insert(e.id).second);
        EXPECT_LE(tree.size(), static_cast<size_t>(ole.file.getDirCount()));
        // Reading every listed stream to its end must finish, whatever the damage.
        listing(ole.file);
    }
}

TEST(OleCompFile, ManyFatSectorsNeedTheDifatChain) {
    oletest::Writer w;
    w.stream("Huge", oletest::pattern(7600000, 5)).stream("Tail", oletest::pattern(9000, 6));
    oletest::Built b = w.build();
    // Fewer FAT sectors would fit in the header, and then no DIFAT sector would be read.
    ASSERT_GT(b.fatSectors.size(), 109u);
    {
        MemOle ole(b.bytes);
        ASSERT_TRUE(ole.ok);
        EXPECT_EQ(readStream(ole.file, "Huge"), oletest::pattern(7600000, 5));
        EXPECT_EQ(readStream(ole.file, "Tail"), oletest::pattern(9000, 6));
    }
    // A DIFAT sector pointing at itself ends the walk; the FAT sectors it lists still count.
    const size_t difat = b.sectorPos(b.difatSectors[0]);
    oletest::set32(b.bytes, difat + 508, b.difatSectors[0]);
    MemOle looped(b.bytes);
    ASSERT_TRUE(looped.ok);
    EXPECT_EQ(readStream(looped.file, "Tail").size(), 9000u);
    // A DIFAT chain that leaves the file.
    oletest::set32(b.bytes, 68, 0x00FFFFFF);
    MemOle broken(b.bytes);
    ASSERT_TRUE(broken.ok);
    // The FAT entries past the header's 109 sectors are gone, so the tail is unreadable.
    EXPECT_LT(readStream(broken.file, "Tail").size(), 9000u);
}

/// The same file with every multi-byte field stored the other way round.
std::string bigEndian(const oletest::Built& b) {
    // Swaps are done on a copy, in place, at the offsets of each field.
    std::string out = b.bytes;
    auto swap16 = [&out](size_t at) { std::swap(out[at], out[at + 1]); };
    auto swap32 = [&out](size_t at) {
        std::swap(out[at], out[at + 3]);
        std::swap(out[at + 1], out[at + 2]);
    };
    // Offsets 24 to 35 hold six 16-bit fields, including the byte-order mark at 28 and both
    // shifts. Offsets 36 to 39 are left as they are.
    for (size_t at = 24; at < 36; at += 2) swap16(at);
    // From offset 40 to the end of the header every field is 32 bits, including the 109 DIFAT
    // entries.
    for (size_t at = 40; at < 512; at += 4) swap32(at);
    const size_t ss = size_t{1} << b.shift;
    // FAT, mini-FAT and DIFAT sectors are plain arrays of 32-bit sector numbers.
    for (const auto* list : {&b.fatSectors, &b.miniFatSectors, &b.difatSectors})
        for (uint32_t s : *list)
            for (size_t k = 0; k < ss; k += 4) swap32(b.sectorPos(s) + k);
    for (uint32_t s : b.dirSectors) {
        for (size_t e = b.sectorPos(s); e < b.sectorPos(s) + ss; e += 128) {
            // The 64-byte name and the length at 64 are 16-bit units. Siblings, child, start
            // sector and size are 32-bit.
            for (size_t k = 0; k < 66; k += 2) swap16(e + k);
            for (size_t k : {68, 72, 76, 116, 120}) swap32(e + k);
        }
    }
    return out;
}

TEST(OleCompFile, BigEndianFiles) {
    oletest::Writer w;
    w.stream("Dir/Regular", oletest::pattern(5000, 1)).stream("Mini", oletest::pattern(100, 2));
    MemOle ole(bigEndian(w.build()));
    ASSERT_TRUE(ole.ok);
    // The reader learns the byte order from the swapped byte-order mark.
    EXPECT_FALSE(ole.file.isLittleEndian());
    EXPECT_EQ(readStream(ole.file, "Dir/Regular"), oletest::pattern(5000, 1));
    EXPECT_EQ(readStream(ole.file, "Mini"), oletest::pattern(100, 2));
}

TEST(OleCompFile, DetectionAndSignature) {
    // EncryptedPackage counts as encrypted OOXML only together with EncryptionInfo, and then it
    // outranks WordDocument. Without EncryptionInfo the other streams decide. A presentation needs
    // both of its streams in the same place, either at the root or under PP97_DUALSTORAGE.
    const struct {
        std::vector<std::string> streams;
        OleCompFile::OLEDOCUMENT_TYPE kind;
    } cases[] = {
        {{"EncryptedPackage", "EncryptionInfo", "WordDocument"},
         OleCompFile::OLEDOC_ENCRYPTED_OOXML},
        {{"EncryptedPackage", "Workbook"}, OleCompFile::OLEDOC_SPREADSHEET},
        {{"WordDocument", "Workbook"}, OleCompFile::OLEDOC_WORDPROCESSING},
        {{"PowerPoint Document", "Current User"}, OleCompFile::OLEDOC_PRESENTATION},
        {{"PP97_DUALSTORAGE/PowerPoint Document", "PP97_DUALSTORAGE/Current User"},
         OleCompFile::OLEDOC_PRESENTATION},
        {{"PP97_DUALSTORAGE/PowerPoint Document", "Current User"}, OleCompFile::OLEDOC_NONE},
        {{"DocumentViewStyles"}, OleCompFile::OLEDOC_VIEW_STYLES},
        {{"Other"}, OleCompFile::OLEDOC_NONE},
    };
    for (const auto& c : cases) {
        oletest::Writer w;
        // The content does not matter: detection goes only by stream names.
        for (const std::string& s : c.streams) w.stream(s, "x");
        const std::string bytes = w.build().bytes;
        SCOPED_TRACE(bytes.size());
        std::istringstream in(bytes);
        EXPECT_TRUE(OleCompFile::isOLEUri(in));
        // isOLEUri must put the position back where it was.
        EXPECT_EQ(in.tellg(), 0);
        EXPECT_EQ(OleCompFile::detectOLEDocument(in), c.kind);
        // The signature is looked for at the start, and both leave the position where it was.
        EXPECT_EQ(in.tellg(), 0);
        EXPECT_TRUE(OleCompFile::isOLEUri(in));
        // From position 100 the signature is still found at offset 0, and afterwards the position
        // is 100 again.
        in.seekg(100);
        EXPECT_TRUE(OleCompFile::isOLEUri(in));
        EXPECT_EQ(in.tellg(), 100);
        EXPECT_EQ(OleCompFile::detectOLEDocument(in), c.kind);
        EXPECT_EQ(in.tellg(), 100);
        EXPECT_TRUE(in.good());
    }
    // A zip signature is neither a compound file nor any kind of document.
    std::istringstream notOle("PK\x03\x04 not a compound file at all");
    EXPECT_FALSE(OleCompFile::isOLEUri(notOle));
    EXPECT_EQ(OleCompFile::detectOLEDocument(notOle), OleCompFile::OLEDOC_NONE);
    EXPECT_TRUE(
        OleCompFile::isOLEUri(VxUri(UnicodeString::fromUTF8("file://" + oleFixture("sheet.xls")))));
    EXPECT_EQ(OleCompFile::detectOLEDocument(
                  VxUri(UnicodeString::fromUTF8("file://" + oleFixture("sheet.xls")))),
              OleCompFile::OLEDOC_SPREADSHEET);
    // The answers file is text, so it must not pass as a compound file.
    EXPECT_FALSE(OleCompFile::isOLEUri(
        VxUri(UnicodeString::fromUTF8("file://" + oleFixture("text.doc.olefile")))));
    OleCompFile missing;
    EXPECT_FALSE(missing.OLEopen("/nonexistent/file.doc"));
    // A null source is refused rather than opened.
    EXPECT_FALSE(missing.OLEopen(static_cast<JZIOobj*>(nullptr)));
}

TEST(OleCompFile, OpensASourceOpenedForWriting) {
    const std::string path = testing::TempDir() + "vx_ole_rw.cfb";
    const std::string bytes =
        oletest::Writer().stream("Reg", oletest::pattern(5000, 1)).build().bytes;
    std::ofstream(path, std::ios::binary) << bytes;
    // Writable objects ("w" opens without truncating) never learn a size when they open.
    for (const char* mode : {"rb", "r+b", "wb", "w+b"}) {
        for (bool openedByCaller : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (openedByCaller ? " opened by the caller" : ""));
            JZFileIOobj io(path.c_str(), mode);
            if (openedByCaller) {
                ASSERT_TRUE(io.Open());
            }
            OleCompFile file;
            ASSERT_TRUE(file.OLEopen(&io));
            // In every mode the size reported is the length of the file on disk.
            EXPECT_EQ(file.getFileSize(), bytes.size());
            EXPECT_EQ(readStream(file, "Reg"), oletest::pattern(5000, 1));
        }
    }
    std::remove(path.c_str());
}

TEST(OleCompFile, StreamsCutShortReadWhatIsThereAndEndBad) {
    oletest::Writer w;
    w.stream("Reg", oletest::pattern(6000, 1)).stream("Mini", oletest::pattern(300, 2));
    const oletest::Built good = w.build();
    const struct {
        const char* name;
        std::function<void(oletest::Built&)> damage;
        const char* stream;
        long size;
        bool bad;
    } cases[] = {
        {"intact", [](oletest::Built&) {}, "Reg", 6000, false},
        {"intact mini", [](oletest::Built&) {}, "Mini", 300, false},
        {"file ends in the last sector",
         [](oletest::Built& b) {
             // With the header in the first 512 bytes, this sector starts at the old end, so Reg
             // reads 512+412 = 924 bytes.
             b.setFatEntry(b.starts["Reg"], static_cast<uint32_t>(b.bytes.size() / 512 - 1));
             b.bytes += std::string(412, 'z');
         },
         "Reg", 512 + 412, true},
        {"chain ends early",
         [](oletest::Built& b) { b.setFatEntry(b.starts["Reg"] + 2, oletest::ENDOFCHAIN); }, "Reg",
         1536, true},
        {"size larger than the chain",
         [](oletest::Built& b) {
             // Mini's 300 bytes fill five 64-byte mini sectors. With its size raised to 4000,
             // still below the cut-off, only the 320 bytes of the chain can be read.
             oletest::set32(b.bytes, b.dirEntryPos(b.ids["Mini"]) + 120, 4000);
         },
         "Mini", 320, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        oletest::Built b = good;
        c.damage(b);
        MemOle ole(b.bytes);
        ASSERT_TRUE(ole.ok);
        OleDirPath path(c.stream);
        std::unique_ptr<OleStream> s(ole.file.OLEopenStream(&path));
        ASSERT_TRUE(s);
        // The size told is what reading delivers.
        EXPECT_EQ(s->GetStreamSize(), c.size);
        EXPECT_EQ(s->isBad(), c.bad);
        EXPECT_EQ(readStream(ole.file, c.stream).size(), static_cast<size_t>(c.size));
        VxOleStream in(s.get(), 100);
        const std::string got((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(got.size(), static_cast<size_t>(c.size));
        // The standard stream sets badbit just when the stream is damaged, while still delivering
        // every readable byte.
        EXPECT_EQ(in.bad(), c.bad);
    }
}

TEST(OleCompFile, StreamsOutlivingTheFileAreDetached) {
    oletest::Writer w;
    w.stream("Reg", oletest::pattern(6000, 1)).stream("Mini", oletest::pattern(300, 2));
    const std::string bytes = w.build().bytes;
    const std::string other = oletest::Writer().stream("X", "x").build().bytes;
    enum Action { CLOSE, REOPEN, REOPEN_SUB, DESTROY };
    for (Action action : {CLOSE, REOPEN, REOPEN_SUB, DESTROY}) {
        SCOPED_TRACE(action);
        // The file is owned through a unique_ptr so that DESTROY can free it while the streams
        // live on.
        auto ole = std::make_unique<MemOle>(bytes);
        ASSERT_TRUE(ole->ok);
        // A second, valid source is needed for REOPEN, so that the reopen succeeds and replaces
        // the file's contents.
        std::istringstream otherIn(other);
        JZStreamIOobj otherIo(&otherIn);
        std::unique_ptr<OleStream> streams[2];
        const char* names[2] = {"Reg", "Mini"};
        char buf[100];
        for (int i = 0; i < 2; ++i) {
            OleDirPath p(names[i]);
            streams[i].reset(ole->file.OLEopenStream(&p));
            ASSERT_TRUE(streams[i]);
            EXPECT_FALSE(streams[i]->isBad());
            // Each stream has read some data before the file goes away, so it is detached mid-read
            // rather than unused.
            EXPECT_EQ(streams[i]->OLEread(buf, 10), 10);
        }
        switch (action) {
        case CLOSE:
            ole->file.OLEclose();
            break;
        case REOPEN:
            ASSERT_TRUE(ole->file.OLEopen(&otherIo));
            break;
        case REOPEN_SUB:
            ASSERT_TRUE(ole->file.OLEopenSub());
            break;
        case DESTROY:
            ole.reset();
            break;
        }
        // After any of the four actions every stream behaves alike: it is bad, has size 0, reads
        // nothing, ends at once as a standard stream and will not copy.
        for (auto& s : streams) {
            EXPECT_TRUE(s->isBad());
            EXPECT_EQ(s->GetStreamSize(), 0);
            EXPECT_EQ(s->OLEread(buf, sizeof buf), 0);
            VxOleStream in(s.get());
            EXPECT_EQ(in.get(), std::char_traits<char>::eof());
            EXPECT_TRUE(in.bad());
            EXPECT_FALSE(s->CopyToFile((testing::TempDir() + "vx_ole_detached").c_str()));
        }
        // The copy target is removed in case a failed copy still created it.
        std::remove((testing::TempDir() + "vx_ole_detached").c_str());
    }
}

TEST(OleCompFile, StreamsReadFromSeveralThreads) {
    // Regular and mini streams whose chains interleave, read over and over by four threads,
    // each with its own streams, over a file and over memory.
    oletest::Writer w;
    std::vector<std::string> names, wanted;
    for (unsigned i = 0; i < 24; ++i) {
        names.push_back("S" + std::to_string(i));
        // Odd indexes give 200+97i bytes, at most 2431, so they are mini streams. Even indexes
        // give 4200+613i bytes, at least 4200, so they use regular sectors. Written in turn, their
        // chains interleave.
        wanted.push_back(oletest::pattern(i % 2 ? 200 + 97 * i : 4200 + 613 * i, i));
        w.stream(names.back(), wanted.back());
    }
    const std::string bytes = w.build().bytes;
    const std::string path = testing::TempDir() + "vx_ole_threads.cfb";
    std::ofstream(path, std::ios::binary) << bytes;
    OleCompFile onDisk;
    ASSERT_TRUE(onDisk.OLEopen(path.c_str()));
    MemOle inMemory(bytes);
    ASSERT_TRUE(inMemory.ok);
    for (OleCompFile* file : {&onDisk, &inMemory.file}) {
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (size_t t = 0; t < 4; ++t) {
            // t is captured by value because the loop variable changes while threads still run.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 10; ++round) {
                    for (size_t i = 0; i < names.size(); ++i) {
                        // Each thread starts 7*t streams further along, so different threads read
                        // different streams at the same moment.
                        const size_t k = (i + 7 * t) % names.size();
                        // Chunk sizes differ per thread (300, 341, 382, 423), so reads end at
                        // different offsets.
                        if (readStream(*file, names[k], 300 + 41 * static_cast<long>(t)) !=
                            wanted[k])
                            ++wrong;
                    }
                    // The tree also holds the root, so 24 streams give 25 entries.
                    if (file->getTree().size() != names.size() + 1) ++wrong;
                }
            });
        }
        // All threads are joined before the count is read, so every increment is included.
        for (auto& th : threads) th.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    std::remove(path.c_str());
}

TEST(OleCompFile, NamesKeepInnerNulsAndMayBeEmpty) {
    oletest::Writer w;
    w.stream("AxB", "nul inside").stream("Empty/Kid", "under an empty name");
    w.stream("Pad", "trailing nul");
    oletest::Built b = w.build();
    // Bytes 2 and 3 of the name are its second UTF-16 unit, 'x'. Zeroing them leaves "A", NUL,
    // "B".
    oletest::set16(b.bytes, b.dirEntryPos(b.ids["AxB"]) + 2, 0);
    const size_t empty = b.dirEntryPos(b.ids["Empty"]);
    // The first five units of the name are zeroed, and a length of 2 bytes counts only the
    // terminator, which makes the name empty.
    for (size_t k = 0; k < 10; ++k) b.bytes[empty + k] = '\0';
    oletest::set16(b.bytes, empty + 64, 2);
    // A name length that counts a NUL before the terminator.
    oletest::set16(b.bytes, b.dirEntryPos(b.ids["Pad"]) + 64, 10);
    MemOle ole(b.bytes);
    ASSERT_TRUE(ole.ok);
    EXPECT_EQ(ole.file.getDirInfo(b.ids["AxB"])->getName(), UnicodeString(u"A\0B", 3));
    EXPECT_EQ(ole.file.getDirInfo(b.ids["Empty"])->getName(), UnicodeString());
    EXPECT_EQ(ole.file.getDirInfo(b.ids["Pad"])->getName(), UnicodeString(u"Pad"));
    OleDirPath nul;
    // A NUL inside a name is kept and compared, so "a\0b" matches "A\0B" without regard to case.
    nul.add(UnicodeString(u"a\0b", 3));
    std::unique_ptr<OleStream> s(ole.file.OLEopenStream(&nul));
    ASSERT_TRUE(s);
    // "nul inside" is 10 bytes.
    EXPECT_EQ(s->GetStreamSize(), 10);
    OleDirPath kid;
    // An empty component stands for the storage whose name is empty. Its child holds the 19 bytes
    // of "under an empty name".
    kid.add(UnicodeString());
    kid.add(UnicodeString(u"Kid"));
    s.reset(ole.file.OLEopenStream(&kid));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetStreamSize(), 19);
    // After the change, no entry is named "AxB" any more.
    EXPECT_EQ(readStream(ole.file, "AxB"), "<none>");
}

} // namespace
