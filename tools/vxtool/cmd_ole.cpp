// vxtool ole: the directory tree of a compound file with its document kind and summary
// properties, or one stream's bytes.
#include "VxToolCommand.h"

#include <cstdio>
#include <cctype>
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

// Control characters of names (U+0001, U+0005 ...) are shown as \xNN, as paths accept them.
std::string shown(const UnicodeString& name) {
    std::string out;
    for (int32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.charAt(i);
        if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
            out += hex;
        } else {
            out += u8(UnicodeString(c));
        }
    }
    return out;
}

UnicodeString unescape(const std::string& text) {
    std::string raw;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            raw += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            raw += text[i];
        }
    }
    return UnicodeString::fromUTF8(raw);
}

int listTree(OleCompFile& file) {
    const auto tree = file.getTree();
    for (size_t i = 1; i < tree.size(); ++i) {
        const OleDirInfo* info = file.getDirInfo(tree[i].id);
        const std::string indent(2 * static_cast<size_t>(tree[i].depth - 1), ' ');
        if (info->isStream()) {
            OleStream s(&file, *info);
            std::printf("%s%s\t%ld\n", indent.c_str(), shown(info->getName()).c_str(),
                        s.GetStreamSize());
        } else {
            std::printf("%s%s/\n", indent.c_str(), shown(info->getName()).c_str());
        }
    }
    std::printf("document kind: %d\n", static_cast<int>(file.detectOLEDocument()));
    OlePropertySet props;
    props.init(&file);
    std::printf("title: %s\nsubject: %s\nauthor: %s\nkeywords: %s\n", u8(props.getTitle()).c_str(),
                u8(props.getSubject()).c_str(), u8(props.getAuthor()).c_str(),
                u8(props.getKeywords()).c_str());
    return 0;
}

int writeStream(OleCompFile& file, const std::string& pathText) {
    const OleDirPath path(unescape(pathText));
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
    if (total < s->GetStreamSize()) {
        std::fprintf(stderr, "vxtool: ole: %s: the file ends inside the stream\n",
                     pathText.c_str());
        return 1;
    }
    return 0;
}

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
