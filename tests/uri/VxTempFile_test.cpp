// Temporary files: unique exclusive creation, permissions, ownership shared by copies,
// release and removal; random UUIDs.
#include <vorncommon/uri/VxTempFile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <vorncommon/common/VxError.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;
using vxtest::utf8;

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

unsigned modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A private directory for one test, removed with what is left in it.
struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/vx_tempfile_test_XXXXXX";
        dir = mkdtemp(tmpl);
        dir += '/';
    }
    ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

} // namespace

TEST(VxUUID, RandomVersionFourInMemoryOrder) {
    const VxUUID a, b;
    const std::string dashed = utf8(a.toString(true)), plain = utf8(a.toString(false));
    ASSERT_EQ(dashed.size(), 36u);
    ASSERT_EQ(plain.size(), 32u);
    for (size_t i : {8, 13, 18, 23}) EXPECT_EQ(dashed[i], '-');
    EXPECT_EQ(plain.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(plain[12], '4');                                         // version nibble of byte 6
    EXPECT_NE(std::string("89AB").find(plain[16]), std::string::npos); // variant of byte 8
    char expect[3];
    std::snprintf(expect, sizeof expect, "%02X", a.getBytes()[0]);
    EXPECT_EQ(plain.substr(0, 2), expect);
    EXPECT_NE(a.toString(false), b.toString(false));
    VxUUID c(a);
    EXPECT_EQ(c.toString(true), a.toString(true));
}

TEST(VxTempFile, TempDirectoryFollowsTMPDIR) {
    const char* t = std::getenv("TMPDIR");
    std::string expected = t && *t ? t : "/tmp";
    if (expected.back() != '/') expected += '/';
    EXPECT_EQ(std::string(VxTempFile::getTempDirectory().c_str()), expected);
}

TEST(VxTempFile, NamesAreUniqueAcrossThreadsAndPrivate) {
    Scratch s;
    std::vector<std::vector<std::string>> names(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                names[t].push_back(VxTempFile::getTempFile(s.dir.c_str(), "mt_", ".tmp").c_str());
        });
    for (auto& th : threads) th.join();
    std::set<std::string> all;
    for (const auto& v : names)
        for (const auto& n : v) {
            EXPECT_TRUE(all.insert(n).second) << n;
            EXPECT_EQ(n.compare(0, s.dir.size() + 3, s.dir + "mt_"), 0);
            EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
        }
    EXPECT_EQ(all.size(), 1000u);
    EXPECT_EQ(modeOf(*all.begin()), 0600u);
    for (const auto& n : all) EXPECT_TRUE(VxTempFile::removeTempFile(n.c_str()));
}

TEST(VxTempFile, TakenNamesAreSkippedAndLeftAlone) {
    Scratch s;
    const std::string first = VxTempFile::getTempFile(s.dir.c_str(), "p", nullptr).c_str();
    // The name ends with the counter in hexadecimal; plant the next three names.
    const size_t us = first.rfind('_');
    const unsigned counter = std::stoul(first.substr(us + 1), nullptr, 16);
    const std::string stem = first.substr(0, us + 1);
    auto nameAt = [&](unsigned k) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04x", counter + k);
        return stem + hex;
    };
    std::ofstream(nameAt(1)) << "mine";
    ASSERT_EQ(symlink((s.dir + "target").c_str(), nameAt(2).c_str()), 0); // dangling link
    ASSERT_EQ(mkdir(nameAt(3).c_str(), 0755), 0);
    const std::string next = VxTempFile::getTempFile(s.dir.c_str(), "p", nullptr).c_str();
    EXPECT_EQ(next, nameAt(4));
    EXPECT_EQ(readFile(nameAt(1)), "mine");
    EXPECT_FALSE(exists(s.dir + "target")); // nothing written through the link
    struct stat st;
    EXPECT_EQ(lstat(nameAt(2).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(VxTempFile, CreationFailureRaises0x100E) {
    try {
        VxTempFile::getTempFile("/nonexistent-dir/", "x", nullptr);
        FAIL() << "no error";
    } catch (const VxError& e) {
        EXPECT_EQ(e.getErrorCode(), 0x100E);
        EXPECT_EQ(utf8(e.getSource()), "VornCommon::VxTempFile");
        EXPECT_NE(utf8(e.getRawMessage()).find("/nonexistent-dir/x"), std::string::npos);
    }
}

TEST(VxTempFile, OwnerDeletesFileAndUUIDDirectory) {
    std::string path, dir;
    {
        VxTempFile f;
        path = utf8(f.setFileNameInUUIDDirectory(UnicodeString(u"part.xml")));
        dir = utf8(f.getUUIDDirectory());
        EXPECT_TRUE(f.isTempFile());
        EXPECT_EQ(path, dir + "part.xml");
        EXPECT_EQ(modeOf(dir), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(dir.size(), utf8(VxTempFile::getTempDirectory()).size() + 33);
    }
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(dir));
}

TEST(VxTempFile, ReleasedFileStays) {
    std::string path;
    {
        VxTempFile f(nullptr, "vx_rel_", ".txt");
        VxTempFile copy(f);
        path = utf8(f.releaseFileName());
        EXPECT_FALSE(f.isTempFile());
        EXPECT_FALSE(copy.isTempFile()); // released for every copy
    }
    EXPECT_TRUE(exists(path));
    EXPECT_TRUE(VxTempFile::removeTempFile(UnicodeString::fromUTF8(path)));
    EXPECT_FALSE(exists(path));
}

TEST(VxTempFile, CopiesShareTheFileUntilTheLastGoes) {
    std::string path;
    auto* original = new VxTempFile(nullptr, "vx_copy_", nullptr);
    path = utf8(original->getFileName());
    {
        VxTempFile copy(*original);
        VxTempFile assigned;
        assigned = copy;
        delete original;
        EXPECT_TRUE(exists(path));
        copy.remove(); // only lets go: `assigned` still uses it
        EXPECT_FALSE(copy.isTempFile());
        EXPECT_TRUE(exists(path));
        EXPECT_EQ(utf8(assigned.getFileName()), path);
    }
    EXPECT_FALSE(exists(path));
}

TEST(VxTempFile, SetFileNameDeletesThePreviousFile) {
    VxTempFile f(nullptr, "vx_set_", nullptr);
    const std::string first = utf8(f.getFileName());
    const std::string second = utf8(f.setFileName(nullptr, "vx_set_", nullptr));
    EXPECT_NE(first, second);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));
    f.setFileName("/nonexistent-dir/never-created"); // owning a missing file is harmless
    EXPECT_FALSE(exists(second));
    EXPECT_NO_THROW(f.remove());
    EXPECT_FALSE(f.isTempFile());
    EXPECT_TRUE(VxTempFile::removeTempFile("/nonexistent-dir/never-created"));
}

TEST(VxTempFile, FailedRemovalRaises0x100DButNotInTheDestructor) {
    Scratch s;
    // A directory cannot be unlinked, whoever runs the test.
    const std::string path = s.dir + "a-directory";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    {
        VxTempFile f;
        f.setFileName(path.c_str());
        try {
            f.remove();
            FAIL() << "no error";
        } catch (const VxError& e) {
            EXPECT_EQ(e.getErrorCode(), 0x100D);
            EXPECT_EQ(utf8(e.getSource()), "VornCommon::VxTempFile");
            EXPECT_NE(utf8(e.getRawMessage()).find(path), std::string::npos);
        }
        EXPECT_FALSE(VxTempFile::removeTempFile(path.c_str()));
        EXPECT_TRUE(f.isTempFile()); // still owned after the failure
    }                                // the destructor meets the same failure and swallows it
    EXPECT_TRUE(exists(path));
}

TEST(VxTempFile, NewUUIDDirectoryLetsGoOfTheOwnedOne) {
    std::string first, firstDir, second, secondDir;
    {
        VxTempFile f;
        first = utf8(f.setFileNameInUUIDDirectory(UnicodeString(u"a.xml")));
        firstDir = utf8(f.getUUIDDirectory());
        second = utf8(f.getTempFileInUUIDDirectory(UnicodeString(u"b.xml")));
        secondDir = utf8(f.getUUIDDirectory());
        EXPECT_NE(firstDir, secondDir);
        EXPECT_EQ(second, secondDir + "b.xml");
        // The file owned before and its directory are gone at once, not left behind.
        EXPECT_FALSE(exists(first));
        EXPECT_FALSE(exists(firstDir));
        EXPECT_FALSE(f.isTempFile());
        EXPECT_TRUE(exists(second)); // handed to the caller
        ASSERT_EQ(std::remove(second.c_str()), 0);
    }
    EXPECT_FALSE(exists(secondDir));

    // A copy that still shares the first file keeps it.
    VxTempFile f;
    first = utf8(f.setFileNameInUUIDDirectory(UnicodeString(u"a.xml")));
    firstDir = utf8(f.getUUIDDirectory());
    {
        VxTempFile copy(f);
        second = utf8(f.getTempFileInUUIDDirectory(UnicodeString(u"b.xml")));
        EXPECT_TRUE(exists(first));
        EXPECT_EQ(utf8(copy.getFileName()), first);
        ASSERT_EQ(std::remove(second.c_str()), 0);
    }
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(firstDir));
}
