// vxtool gzip, gunzip, fetch of data: URIs and uri --data.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/VxTestSupport.h"

using vxtest::runVxtool;

namespace {

std::string tempPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/vx_gztool_" + std::to_string(getpid()) + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(VxtoolGzip, RoundTripAndPythonCrossCheck) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const std::string plain = tempPath("plain"), packed = tempPath("packed.gz"),
                      back = tempPath("back");
    {
        std::ofstream out(plain, std::ios::binary);
        for (int i = 0; i < 20000; ++i) out << "row " << i << "\n";
    }
    EXPECT_EQ(runVxtool("gzip < '" + plain + "' > '" + packed + "'").status, 0);
    EXPECT_EQ(runVxtool("gunzip < '" + packed + "' > '" + back + "'").status, 0);
    EXPECT_TRUE(readFile(back) == readFile(plain));
    if (access("/usr/bin/python3", X_OK) == 0) {
        // python3 reads what we wrote, and we read two members python3 wrote, through a pipe.
        const std::string cmd = "/usr/bin/python3 -c \"import gzip,sys; sys.stdout.buffer.write("
                                "gzip.decompress(open(sys.argv[1],'rb').read()))\" '" +
                                packed + "' | cmp -s - '" + plain + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        auto r = runVxtool("gunzip < /dev/null", false);
        EXPECT_EQ(r.status, 0);
        r = vxtest::ToolRun();
        const std::string two = "/usr/bin/python3 -c \"import gzip,sys; sys.stdout.buffer.write("
                                "gzip.compress(b'one ')+gzip.compress(b'two'))\" | '" +
                                std::string(VXTOOL_PATH) + "' gunzip";
        FILE* p = popen(two.c_str(), "r");
        ASSERT_TRUE(p);
        char buf[64];
        size_t n = fread(buf, 1, sizeof buf, p);
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(std::string(buf, n), "one two");
    }
    const std::string cut = tempPath("cut.gz");
    std::ofstream(cut, std::ios::binary) << readFile(packed).substr(0, 100);
    auto r = runVxtool("gunzip < '" + cut + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("vxtool: gunzip: truncated or corrupt"), std::string::npos);
    EXPECT_EQ(runVxtool("gzip extra").status, 2);
    for (const std::string& f : {plain, packed, back, cut}) std::remove(f.c_str());
}

TEST(VxtoolGzip, GunzipReportsTrailingGarbageAsGzipDoes) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 missing";
    // Output, then gzip(1)'s warning and exit status 2; the member after the garbage is not
    // read. Two members, one and nothing after it, or zero bytes after it (padding) are clean.
    struct Case {
        std::string tail, output;
        int status;
    } cases[] = {
        {"+b'GARBAGE!!'+gzip.compress(b'two')",
         "one vxtool: gunzip: decompression OK, trailing garbage ignored\n", 2},
        {"+b'\\0\\0\\0'", "one ", 0},
        {"+b'X'", "one vxtool: gunzip: decompression OK, trailing garbage ignored\n", 2},
        {"+gzip.compress(b'two')", "one two", 0},
        {"", "one ", 0},
        {"+gzip.compress(b'two')[:-3]", "one twovxtool: gunzip: truncated or corrupt gzip data\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        const std::string cmd = "/usr/bin/python3 -c \"import gzip,sys; sys.stdout.buffer.write("
                                "gzip.compress(b'one ')" +
                                c.tail + ")\" | '" + std::string(VXTOOL_PATH) + "' gunzip 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(out, c.output);
    }
}

TEST(VxtoolGzip, FetchAndDescribeDataUris) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    auto r = runVxtool("fetch 'data:text/plain;base64,SGVsbG8='", false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Hello");
    r = runVxtool("fetch 'data:text/css,a'");
    EXPECT_NE(r.output.find("Content-Type: text/css"), std::string::npos);
    EXPECT_EQ(runVxtool("fetch 'data:text,a'").status, 1);

    r = runVxtool("uri --data 'data:text/plain;charset=utf-8;name=a%2Cb,x%20y'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("media type: text/plain"), std::string::npos);
    EXPECT_NE(r.output.find("base64:     no"), std::string::npos);
    EXPECT_NE(r.output.find("parameter:  name=a,b"), std::string::npos);
    EXPECT_NE(r.output.find("data:       x y"), std::string::npos);
    EXPECT_EQ(runVxtool("uri --data 'data:text'").status, 1);
}
