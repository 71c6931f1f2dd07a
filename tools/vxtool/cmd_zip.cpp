// vxtool zip: the entries of a zip archive with their package view, or one entry's bytes.
#include "VxToolCommand.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <string>

#include <vorncommon/archive/VxZipFile.h>

namespace {

using namespace VornCommon;

std::string u8(const icu::UnicodeString& s) {
    std::string r;
    s.toUTF8String(r);
    return r;
}

// Exit status: 0, 2 when the archive was read whole but with warnings (damaged entries,
// records that disagree), 1 when it could not be read to its end (entries may be missing).
int listEntries(VxZipFile& zip, const std::string& path) {
    for (int i = 0; i < zip.getFileEntryCount(); ++i) {
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(i);
        std::printf("%s\tmethod=%u%s\tcompressed=%llu\tsize=%llu\ttype=%s\n",
                    u8(e->getFileName()).c_str(), static_cast<unsigned>(e->getCompressionMethod()),
                    e->isEncrypted() ? " encrypted" : "",
                    static_cast<unsigned long long>(e->getCompressedSize()),
                    static_cast<unsigned long long>(e->getUncompressedSize()),
                    u8(zip.getContentType(e.get())).c_str());
    }
    VxPtr<VxZipFileEntry> doc = zip.getOfficeDocument();
    std::printf("entries: %d\n", zip.getFileEntryCount());
    std::printf("office document: %d %s\n", static_cast<int>(zip.detectOOXDocument()),
                doc ? u8(doc->getFileName()).c_str() : "-");
    std::fflush(stdout);
    for (const auto& w : zip.getWarnings())
        std::fprintf(stderr, "vxtool: zip: %s: warning: %s\n", path.c_str(), u8(w).c_str());
    if (!zip.isComplete()) {
        std::fprintf(stderr, "vxtool: zip: %s: cannot be read to its end, entries may be missing\n",
                     path.c_str());
        return 1;
    }
    return zip.getWarnings().empty() ? 0 : 2;
}

int writeEntry(VxZipFile& zip, const std::string& name) {
    VxPtr<VxZipFileEntry> e = zip.getFileEntry(UnicodeString::fromUTF8(name));
    if (!e) {
        std::fprintf(stderr, "vxtool: zip: no entry %s\n", name.c_str());
        return 1;
    }
    std::unique_ptr<std::istream> in(e->getUncompressedStream(true));
    if (!in) {
        std::fprintf(stderr, "vxtool: zip: %s: %s\n", name.c_str(),
                     e->isEncrypted() ? "encrypted entry" : "unsupported compression method");
        return 1;
    }
    char buf[65536];
    while (in->read(buf, sizeof buf) || in->gcount() > 0) {
        const size_t n = static_cast<size_t>(in->gcount());
        if (std::fwrite(buf, 1, n, stdout) != n) {
            std::fprintf(stderr, "vxtool: cannot write to standard output\n");
            return 1;
        }
    }
    std::fflush(stdout);
    if (in->bad()) {
        const std::string why = e->isDamaged() ? u8(e->getProblem()) : "";
        std::fprintf(stderr, "vxtool: zip: %s: corrupt data or CRC-32 mismatch%s%s\n", name.c_str(),
                     why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    return 0;
}

int cmdZip(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        return vxtool::usageError("zip takes an archive and optionally an entry name");
    if (!VxZipFile::isZipFile(args[0].c_str())) {
        std::fprintf(stderr, "vxtool: zip: %s is not a zip archive\n", args[0].c_str());
        return 1;
    }
    VxZipFile zip(args[0].c_str());
    return args.size() == 1 ? listEntries(zip, args[0]) : writeEntry(zip, args[1]);
}

const vxtool::CommandRegistration reg("zip", "zip <archive> [<entry>]", &cmdZip);

} // namespace
