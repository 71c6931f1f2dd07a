// vxtool ole: the directory tree of a compound file with its document kind and summary
// properties, or one stream's bytes.
#include "VxToolCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleStream.h>
#include <vorncommon/archive/OleSummaryInformation.h>

namespace {

using namespace VornCommon;

std::string u8(const UnicodeString& s) {
    std::string r;
    s.toUTF8String(r);
    return r;
}

// Names as paths spell them: control characters (U+0001, U+0005, NUL ...), '\' and '/' as
// \xNN, and the empty name as \empty, so that every name printed can be given back.
constexpr char kEmptyName[] = "\\empty";

// Escapes each UTF-16 unit below 0x20, '\' and '/' as \xNN, and converts every other unit to UTF-8
// one at a time. For example, a name starting with U+0005 followed by "Summary" prints as
// "\x05Summary".
std::string shown(const UnicodeString& name) {
    if (name.isEmpty()) return kEmptyName;
    std::string out;
    for (int32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.charAt(i);
        if (c < 0x20 || c == '\\' || c == '/') {
            char hex[8];
            // Every escaped unit is below 0x80, so two hex digits always suffice.
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
            out += hex;
        } else {
            out += u8(UnicodeString(c));
        }
    }
    return out;
}

// Reverses `shown`. A backslash not followed by 'x' and two hex digits is kept literally. Plain
// bytes are gathered and converted in runs, so multi-byte UTF-8 sequences stay whole.
UnicodeString unescapeName(const std::string& text) {
    if (text == kEmptyName) return UnicodeString();
    UnicodeString out;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.append(UnicodeString::fromUTF8(plain));
            plain.clear();
            out.append(
                static_cast<char16_t>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return out.append(UnicodeString::fromUTF8(plain));
}

// Splits on a literal '/' before unescaping, so an escaped "\x2f" stays inside one name. Empty
// parts are skipped: "/a//b/" gives the path a, b, and "" gives an empty path.
OleDirPath pathOf(const std::string& text) {
    OleDirPath path;
    size_t start = 0;
    // Using `<=` lets the final part after the last '/' be read; once `start` passes the text's
    // size the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) path.add(unescapeName(text.substr(start, end - start)));
        start = end + 1;
    }
    return path;
}

// Deeper entries keep this indentation and show their depth, so that a file nesting
// thousands of storages does not print megabytes of spaces.
constexpr int kMaxIndentDepth = 33;

// Prints the entries from index 1 of the tree, then the document kind and summary properties. The
// indent is two spaces per level below depth 1: depth 3 gets 4 spaces, and depth 40 gets 64 spaces
// plus "[40] ".
int listTree(OleCompFile& file) {
    const auto tree = file.getTree();
    for (size_t i = 1; i < tree.size(); ++i) {
        const OleDirInfo* info = file.getDirInfo(tree[i].id);
        const int depth = tree[i].depth;
        std::string indent(2 * static_cast<size_t>(std::min(depth, kMaxIndentDepth) - 1), ' ');
        if (depth > kMaxIndentDepth) indent += "[" + std::to_string(depth) + "] ";
        // A stream line gives its readable size. When the stream is bad, the size its directory
        // entry declares follows.
        if (info->isStream()) {
            OleStream s(&file, *info);
            std::printf("%s%s\t%ld", indent.c_str(), shown(info->getName()).c_str(),
                        s.GetStreamSize());
            if (s.isBad())
                std::printf("\tcut short: declares %lu",
                            static_cast<unsigned long>(info->getStreamSize()));
            std::printf("\n");
        } else {
            std::printf("%s%s/\n", indent.c_str(), shown(info->getName()).c_str());
        }
    }
    // The document kind is printed as its numeric value.
    std::printf("document kind: %d\n", static_cast<int>(file.detectOLEDocument()));
    OlePropertySet props;
    props.init(&file);
    std::printf("title: %s\nsubject: %s\nauthor: %s\nkeywords: %s\n", u8(props.getTitle()).c_str(),
                u8(props.getSubject()).c_str(), u8(props.getAuthor()).c_str(),
                u8(props.getKeywords()).c_str());
    return 0;
}

// Copies the stream in 64 KiB blocks until a read returns nothing. Data read before a stream turns
// out to be short is still written and flushed, then the command fails.
int writeStream(OleCompFile& file, const std::string& pathText) {
    const OleDirPath path = pathOf(pathText);
    std::unique_ptr<OleStream> s(file.OLEopenStream(&path));
    if (!s) {
        std::fprintf(stderr, "vxtool: ole: no stream %s\n", pathText.c_str());
        return 1;
    }
    char buf[65536];
    long got, total = 0;
    while ((got = s->OLEread(buf, sizeof buf)) > 0) {
        if (std::fwrite(buf, 1, static_cast<size_t>(got), stdout) != static_cast<size_t>(got)) {
            std::fprintf(stderr, "vxtool: cannot write to standard output\n");
            return 1;
        }
        total += got;
    }
    std::fflush(stdout);
    // What is there has been written; a stream cut short still fails.
    if (s->isBad()) {
        std::fprintf(stderr, "vxtool: ole: %s: the stream is cut short: %ld of its %lu bytes\n",
                     pathText.c_str(), total,
                     static_cast<unsigned long>(s->getDirInfo().getStreamSize()));
        return 1;
    }
    return 0;
}

// One argument lists the file; a second one names a stream, whose bytes are written to standard
// output.
int cmdOle(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        return vxtool::usageError("ole takes a compound file and optionally a stream path");
    OleCompFile file;
    if (!file.OLEopen(args[0].c_str())) {
        std::fprintf(stderr, "vxtool: ole: %s is not a readable compound file\n", args[0].c_str());
        return 1;
    }
    return args.size() == 1 ? listTree(file) : writeStream(file, args[1]);
}

const vxtool::CommandRegistration reg("ole", "ole <file> [<stream path>]", &cmdOle);

} // namespace
