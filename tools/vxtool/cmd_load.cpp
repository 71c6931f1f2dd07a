// vxtool load: loads a document into a tree and saves it again.
#include "VxToolCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/xml/VxXmlParser.h>

namespace {

using namespace VornCommon;

/// The path a symbolic link chain ends at (the path itself when it is no link); a link that
/// names a missing file gives that file's path.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), &target[0], target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
        target.resize(static_cast<size_t>(n));
        const size_t slash = path.find_last_of('/');
        path = target[0] == '/' || slash == std::string::npos ? target
                                                              : path.substr(0, slash + 1) + target;
    }
    return path;
}

/// The output of a load. A regular file (or a new name) is written beside its target and
/// renamed over it only when complete, so that a load or save that fails half way leaves no
/// partial output (and keeps an older file intact). A symbolic link is followed to the file it
/// names; devices, FIFOs and other special files are written in place, never replaced.
class OutputFile {
public:
    explicit OutputFile(const std::string& target) : m_target(followLinks(target)) {
        struct stat st;
        const bool exists = stat(m_target.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            m_stream.open(m_target, std::ios::binary | std::ios::out);
            return;
        }
        std::string pattern = m_target + ".XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0) return;
        // mkstemp makes the file private; the output keeps the mode of the file it replaces,
        // or gets what a plain create would give it.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
        close(fd);
        m_temp = pattern;
        m_stream.open(m_temp, std::ios::binary | std::ios::trunc);
    }
    ~OutputFile() {
        if (!m_temp.empty()) std::remove(m_temp.c_str());
    }
    bool isOpen() const { return m_stream.is_open(); }
    std::ostream& stream() { return m_stream; }
    /// Closes the file and, for a file written beside its target, moves it over the target;
    /// false (with errno) when that fails.
    bool commit() {
        m_stream.close();
        if (m_stream.fail()) return false;
        if (m_temp.empty()) return true;
        if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
        m_temp.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_temp;
    std::ofstream m_stream;
};

int cmdLoad(const std::vector<std::string>& args) {
    std::string input, output, encoding;
    bool pull = false, html = false;
    vxtool::DtdOptions dtd;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (const int taken = dtd.take(args, i)) {
            if (taken == 2) return 2;
        } else if (a == "--pull") {
            pull = true;
        } else if (a == "--html") {
            html = true;
        } else if (a == "-o" || a == "--encoding") {
            if (i + 1 >= args.size()) return vxtool::usageError(a + " needs a value");
            (a == "-o" ? output : encoding) = args[++i];
        } else if (input.empty()) {
            input = a;
        } else {
            return vxtool::usageError("load takes one file or URI");
        }
    }
    if (input.empty())
        return vxtool::usageError(
            std::string("usage: load <file or URI> [-o out] [--encoding E] [--pull] [--html] ") +
            vxtool::DtdOptions::USAGE);
    try {
        VxPtr<VxDocument> doc(new VxDocument());
        // In pull mode the tree is built while the saver walks it.
        doc->setPullMode(pull);
        // HTML recovery reports what it mended as warnings: printed, and loading goes on.
        VxXmlParser* parser = doc->getParser();
        parser->setCallbackError(&vxtool::printWarnings, parser);
        // The file's extension takes part in the HTML decision, as for parse; --html makes
        // it HTML.
        const size_t dot = input.find_last_of("./");
        if (dot != std::string::npos && input[dot] == '.')
            parser->setStreamType(nullptr, UnicodeString::fromUTF8(input.substr(dot)).toLower());
        if (html) parser->setParserType(VxName(u"html"), VxName(u"html"));
        dtd.apply(*parser);
        doc->load(UnicodeString::fromUTF8(input));
        vxtool::printCatalogWarnings();
        UnicodeString enc = UnicodeString::fromUTF8(encoding);
        if (output.empty()) {
            doc->save(std::cout, nullptr, enc);
            std::cout.flush();
        } else {
            OutputFile out(output);
            if (!out.isOpen()) {
                std::fprintf(stderr, "vxtool: cannot write %s: %s\n", output.c_str(),
                             std::strerror(errno));
                return 1;
            }
            doc->save(out.stream(), nullptr, enc);
            if (!out.commit()) {
                std::fprintf(stderr, "vxtool: cannot write %s: %s\n", output.c_str(),
                             std::strerror(errno));
                return 1;
            }
        }
    } catch (const VxError& e) {
        return vxtool::reportXmlError(e, input);
    }
    return 0;
}

const vxtool::CommandRegistration reg("load",
                                      "load <file or URI> [-o out] [--encoding E] [--pull] "
                                      "[--html] [--no-dtd] [--ignore-dtd-failure] "
                                      "[--catalog FILE]... [--no-catalog] [--dtd-defaults]",
                                      &cmdLoad);

} // namespace
