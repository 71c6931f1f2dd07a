// vxtool parse: the event stream of a file, in event and token mode, and its error exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/VxTestSupport.h"

namespace {

std::string writeTemp(const std::string& name, const std::string& content) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(XmlTool, ParsePrintsEvents) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string path = writeTemp("vx_xml_tool_test.xml", "<a x='1'>t&amp;<!--c--><b/></a>");
    vxtest::ToolRun r = vxtest::runVxtool("parse '" + path + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.output,
        "START_TAG a x=\"1\"\nTEXT \"t&\"\nSTART_TAG b /\nEND_TAG b\nEND_TAG a\nEND_DOCUMENT\n");
    r = vxtest::runVxtool("parse --tokens '" + path + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("ENTITY_REF amp \"&\"\nCOMMENT \"c\"\n"), std::string::npos)
        << r.output;

    std::string bad = writeTemp("vx_xml_tool_bad.xml", "<a></b>");
    r = vxtest::runVxtool("parse '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("error 0x1806: End tag 'b' does not match the start tag 'a'."),
              std::string::npos)
        << r.output;
    std::remove(path.c_str());
    std::remove(bad.c_str());
}

// parse --warnings: warnings are printed with their positions and parsing goes on; an error
// still stops it.
TEST(XmlTool, ParseWarningsGoOn) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string path = writeTemp("vx_xml_tool_warn.xml", "<!DOCTYPE r>\n<r>&u;<s/></r>");
    vxtest::ToolRun r = vxtest::runVxtool("parse --warnings '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning 0x1E1E: Reference to undefined entity: &u;"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Line 2, Col"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("START_TAG s /"), std::string::npos) << r.output;
    EXPECT_EQ(vxtest::runVxtool("parse '" + path + "'").status, 1);

    std::string bad = writeTemp("vx_xml_tool_warn_bad.xml", "<a></b>");
    r = vxtest::runVxtool("parse --warnings '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("error 0x1806"), std::string::npos) << r.output;
    std::remove(path.c_str());
    std::remove(bad.c_str());
}

// --html reads any file as HTML; load writes the page as XHTML and prints what it mended.
TEST(XmlTool, HtmlPages) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    std::string path = writeTemp("vx_xml_tool_page.txt", "<P>One<BR>two</b>");
    vxtest::ToolRun r = vxtest::runVxtool("parse --html '" + path + "'");
    EXPECT_EQ(r.status, 1); // without --warnings the mended end tag stops it
    r = vxtest::runVxtool("parse --html --warnings '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("START_TAG br {http://www.w3.org/1999/xhtml} /"), std::string::npos)
        << r.output;
    r = vxtest::runVxtool("load --html '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning 0x1E06: End tag 'b' does not match the start tag 'p'."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>One<br/>two"
                            "<b/></p></body></html>"),
              std::string::npos)
        << r.output;
    std::remove(path.c_str());
}

// load -o replaces only regular files (and makes new ones) by writing beside them; a symbolic
// link is followed to its file, a FIFO or a device is written in place.
TEST(XmlTool, LoadOutputTargets) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const std::string in = writeTemp("vx_tool_out_in.xml", "<a>x</a>");
    const std::string dir = in + "." + std::to_string(getpid()) + ".d";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string file = dir + "/file.xml", link = dir + "/link.xml", fifo = dir + "/fifo";
    std::ofstream(file) << "old";
    chmod(file.c_str(), 0640);
    ASSERT_EQ(symlink("file.xml", link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

    vxtest::ToolRun r = vxtest::runVxtool("load '" + in + "' -o '" + link + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // still the link, and the file it names got the output
    std::ifstream f(file);
    std::string written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("<a>x</a>"), std::string::npos) << written;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file's mode stays

    // The reading end is open before vxtool starts, so neither side waits on the other; the
    // reader gives up after 20 s (a tool that replaced the FIFO never writes to it).
    const int rfd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rfd, 0);
    std::string fromFifo;
    std::thread reader([&] {
        char buf[4096];
        for (int step = 0; step < 200; ++step) {
            pollfd p{rfd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = read(rfd, buf, sizeof buf);
            if (n > 0)
                fromFifo.append(buf, static_cast<size_t>(n));
            else if (!fromFifo.empty())
                break; // the writer closed
            else
                usleep(10000); // no writer yet
        }
    });
    r = vxtest::runVxtool("load '" + in + "' -o '" + fifo + "'");
    reader.join();
    close(rfd);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(fromFifo.find("<a>x</a>"), std::string::npos) << fromFifo;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A device of its own (the null device's numbers) rather than /dev/null itself, so that a
    // tool that replaces devices cannot harm the machine.
    const std::string device = dir + "/null";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        r = vxtest::runVxtool("load '" + in + "' -o '" + device + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    for (const std::string& p : {file, link, fifo, device, in}) std::remove(p.c_str());
    rmdir(dir.c_str());
}

// load decides HTML by the file's extension, as parse does.
TEST(XmlTool, LoadHtmlByExtension) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const std::string page = writeTemp("vx_tool_pp.html", "<p>a<p>b");
    vxtest::ToolRun r = vxtest::runVxtool("load '" + page + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("<p>a</p><p>b</p>"), std::string::npos) << r.output;
    std::remove(page.c_str());
}

// The DTD switches of load and parse (both parsers): a DTD that cannot be read stops with a
// message naming it and the ways on; a catalog, --ignore-dtd-failure or --no-dtd go on.
TEST(XmlTool, DtdSwitches) {
    if (!vxtest::vxtoolBuilt()) GTEST_SKIP() << "vxtool not built";
    const std::string data = std::string(VX_SOURCE_DIR) + "/tests/xml/data/catalog/";
    const std::string doc = writeTemp(
        "vx_tool_dtd.xml", "<!DOCTYPE d PUBLIC '-//Vx//DTD Test Entities//EN' 'vx-absent.dtd'>"
                           "<d a='1'>&#65;</d>");
    const std::string catalog = "--catalog '" + data + "entities.xml'";
    for (const std::string cmd : {"load", "parse", "parse --tree-walk"}) {
        SCOPED_TRACE(cmd);
        vxtest::ToolRun r = vxtest::runVxtool(cmd + " --no-catalog '" + doc + "'");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("vx-absent.dtd"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("--ignore-dtd-failure"), std::string::npos) << r.output;
        for (const std::string& ok :
             {catalog, std::string("--ignore-dtd-failure --no-catalog"),
              std::string("--no-dtd --no-catalog"), "--dtd-defaults " + catalog}) {
            r = vxtest::runVxtool(cmd + " " + ok + " '" + doc + "'");
            EXPECT_EQ(r.status, 0) << ok << "\n" << r.output;
        }
        // A broken catalog is a warning, and the next one still answers.
        r = vxtest::runVxtool(cmd + " --catalog '" + data + "broken.xml' " + catalog + " '" + doc +
                              "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("warning: XML catalog skipped:"), std::string::npos) << r.output;
    }
    vxtest::ToolRun help = vxtest::runVxtool("--help");
    for (const char* s :
         {"--no-dtd", "--ignore-dtd-failure", "--catalog FILE", "--no-catalog", "--dtd-defaults"})
        EXPECT_NE(help.output.find(s), std::string::npos) << s;
    std::remove(doc.c_str());
}
