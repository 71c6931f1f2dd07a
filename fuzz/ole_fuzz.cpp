// Compound files: open, walk the directory tree, read every stream through both stream kinds,
// open the presentation objects of storages, and parse the two property-set streams. The input
// is the file itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleStream.h>
#include <vorncommon/archive/OleSummaryInformation.h>
#include <vorncommon/uri/JZIOobj.h>

using namespace VornCommon;

namespace {

void properties(OleSummaryInformation& info) {
    for (int id = 0; id <= 20; ++id) {
        VxValue v;
        info.getProperty(id, v);
    }
    std::vector<UnicodeString> links;
    info.getHyperLinks(links);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    in.seekg(static_cast<std::streamoff>(size / 2));
    OleCompFile::isOLEUri(in);
    if (in.tellg() != static_cast<std::streamoff>(size / 2)) abort();
    JZStreamIOobj io(&in);
    OleCompFile file;
    if (!file.OLEopen(&io)) return 0;
    file.detectOLEDocument();
    const auto tree = file.getTree();
    if (tree.size() > static_cast<size_t>(file.getDirCount())) abort();
    std::vector<char> buf(8192);
    for (size_t i = 0; i < tree.size(); ++i) {
        const OleDirInfo* info = file.getDirInfo(tree[i].id);
        if (!info) abort();
        const OleDirPath path = file.getTreePath(tree, i);
        if (!info->isStream()) {
            file.OLEcloseStream(file.OLEopenObject(&path));
            continue;
        }
        std::unique_ptr<OleStream> s(file.OLEopenStream(&path));
        if (!s) continue; // an earlier sibling of the same name may be a storage
        // What a stream delivers is bounded by the file, whatever the directory claims.
        if (s->GetStreamSize() > static_cast<long>(size)) abort();
        long total = 0, got;
        while ((got = s->OLEread(buf.data(), static_cast<long>(buf.size()))) > 0) total += got;
        // The size told is what reading delivers; less than declared makes the stream bad.
        if (total != s->GetStreamSize()) abort();
        if (s->isBad() != (static_cast<uint64_t>(total) < s->getDirInfo().getStreamSize())) abort();
        s->OLEseek(total / 2, 0);
        VxOleStream std(s.get(), 100);
        while (std.read(buf.data(), 333) || std.gcount() > 0) {
        }
    }
    OleSummaryInformation summary;
    summary.initSummaryInformation(&file);
    properties(summary);
    OleSummaryInformation doc;
    doc.initDocumentSummaryInformation(&file);
    properties(doc);
    OlePropertySet set;
    set.init(&file);
    // A stream left open when the file closes reads as empty and bad.
    OleDirPath first;
    for (size_t i = 0; i < tree.size() && !first.getCount(); ++i)
        if (file.getDirInfo(tree[i].id)->isStream()) first = file.getTreePath(tree, i);
    std::unique_ptr<OleStream> left(file.OLEopenStream(&first));
    file.OLEclose();
    if (left && (!left->isBad() || left->OLEread(buf.data(), 10) != 0)) abort();
    return 0;
}
