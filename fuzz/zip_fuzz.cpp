// Zip archive reading: the entry table (central directory or walk), every entry read to its end
// through both stream kinds, the warnings, then the package view (content types, relationships
// of the package and of every entry, the office document kind). The input is the archive itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <vorncommon/archive/VxZipFile.h>

using namespace VornCommon;

namespace {

size_t drain(std::istream& in) {
    char buf[4096];
    size_t total = 0;
    while (in.read(buf, sizeof buf) || in.gcount() > 0) total += static_cast<size_t>(in.gcount());
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    VxZipFile::isZipFile(&in);
    VxZipFile zip(&in, false);
    const int count = zip.getFileEntryCount();
    const bool indexed = zip.hasCentralDirectory() && zip.isComplete();
    for (int i = 0; i < count; ++i) {
        VxPtr<VxZipFileEntry> e = zip.getFileEntry(i);
        if (!e) abort();
        std::unique_ptr<std::istream> raw(e->getCompressedStream(true));
        // The source decides how much data there is, whatever the header claims.
        if (drain(*raw) > size) abort();
        if (std::unique_ptr<std::istream> own{e->getUncompressedStream(true)}) {
            // Every entry of a whole central directory has a declared size, never exceeded.
            if (drain(*own) > e->getUncompressedSize() && indexed) abort();
        }
        if (std::istream* cached = e->getUncompressedStream(false)) {
            cached->get();
            drain(*e->getUncompressedStream(false));
        }
        zip.getContentType(e.get());
        zip.getRelationshipTargetMode(UnicodeString(u"rId1"), e.get());
        zip.getRelationshipTargetFromId(UnicodeString(u"rId1"), e.get());
    }
    for (const UnicodeString& w : zip.getWarnings())
        if (w.isEmpty()) abort();
    if (!zip.isComplete() && zip.getWarnings().empty()) abort(); // an incomplete read says why
    zip.getRelationshipTargetFromId(UnicodeString(u"rId1"), nullptr);
    zip.detectOOXDocument();
    return 0;
}
