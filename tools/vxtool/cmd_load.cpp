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

/// A file written beside its target and renamed over it only when complete, so that a load or
/// save that fails half way leaves no partial output (and keeps an older file intact).
class OutputFile {
public:
    explicit OutputFile(std::string target) : m_target(std::move(target)) {
        std::string pattern = m_target + ".XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0) return;
        // mkstemp makes the file private; the output gets what a plain create would give it.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        m_temp = pattern;
        m_stream.open(m_temp, std::ios::binary | std::ios::trunc);
    }
    ~OutputFile() {
        if (!m_temp.empty()) std::remove(m_temp.c_str());
    }
    bool isOpen() const { return m_stream.is_open(); }
    std::ostream& stream() { return m_stream; }
    /// Closes the file and moves it over the target; false (with errno) when that fails.
    bool commit() {
        m_stream.close();
        if (m_stream.fail() || std::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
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
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pull") {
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
            "usage: load <file or URI> [-o out] [--encoding E] [--pull] [--html]");
    try {
        VxPtr<VxDocument> doc(new VxDocument());
        // In pull mode the tree is built while the saver walks it.
        doc->setPullMode(pull);
        // HTML recovery reports what it mended as warnings: printed, and loading goes on.
        VxXmlParser* parser = doc->getParser();
        parser->setCallbackError(&vxtool::printWarnings, parser);
        if (html) parser->setParserType(VxName(u"html"), VxName(u"html"));
        doc->load(UnicodeString::fromUTF8(input));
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
        std::string msg;
        e.getMessage().toUTF8String(msg);
        std::fprintf(stderr, "error 0x%04X: %s\n", e.getErrorCode(), msg.c_str());
        return 1;
    }
    return 0;
}

const vxtool::CommandRegistration
    reg("load", "load <file or URI> [-o out] [--encoding E] [--pull] [--html]", &cmdLoad);

} // namespace
