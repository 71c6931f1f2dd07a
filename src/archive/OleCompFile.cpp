// The compound file's header, allocation tables and directory, and look-ups in them.
#include <vorncommon/archive/OleCompFile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <vorncommon/archive/OleStream.h>
#include <vorncommon/uri/JZIOobj.h>

namespace VornCommon {

const unsigned char OleCompFile::SIGNATURE[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

namespace {

constexpr uint32_t kHeaderSize = 512;
constexpr int kHeaderDifatEntries = 109;
// Sector numbers from here on are reserved markers, never positions.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr uint32_t kMiniStreamCutoff = 4096;

} // namespace

OleCompFile::OleCompFile() = default;

OleCompFile::~OleCompFile() {
    OLEclose();
}

void OleCompFile::OLEclose() {
    detachStreams();
    if (ownedSource) ownedSource->Close();
    ownedSource.reset();
    source = nullptr;
    opened = false;
    fat.clear();
    miniFat.clear();
    dirs.clear();
    miniChain.clear();
    miniStreamBytes = 0;
}

void OleCompFile::registerStream(OleStream* stream) {
    std::lock_guard<std::mutex> guard(streamsMutex);
    openStreams.insert(stream);
}

void OleCompFile::unregisterStream(OleStream* stream) {
    std::lock_guard<std::mutex> guard(streamsMutex);
    openStreams.erase(stream);
}

void OleCompFile::detachStreams() {
    // Streams index the tables about to go; cut them loose so that they read nothing.
    std::lock_guard<std::mutex> guard(streamsMutex);
    for (OleStream* stream : openStreams) stream->detach();
    openStreams.clear();
}

bool OleCompFile::OLEopen(const char* path) {
    OLEclose();
    if (!path) return false;
    ownedSource.reset(new JZFileIOobj(path, "rb"));
    if (!ownedSource->Open()) {
        ownedSource.reset();
        return false;
    }
    source = ownedSource.get();
    return OLEopenSub();
}

bool OleCompFile::OLEopen(const UnicodeString& path) {
    std::string narrow;
    path.toUTF8String(narrow);
    return OLEopen(narrow.c_str());
}

bool OleCompFile::OLEopen(JZIOobj* src) {
    OLEclose();
    if (!src || (!src->IsOpened() && !src->Open())) return false;
    source = src;
    return OLEopenSub();
}

bool OleCompFile::OLEopenSub() {
    detachStreams();
    opened = false;
    fat.clear();
    miniFat.clear();
    dirs.clear();
    miniChain.clear();
    miniStreamBytes = 0;
    if (!source) return false;
    opened = parseHeader() && buildFAT() && buildMiniFAT() && buildDirInfo();
    // Built once here, so that streams opened later (from any thread) only read it.
    if (opened) buildMiniStreamChain();
    return opened;
}

size_t OleCompFile::readAt(uint64_t offset, char* buffer, size_t count) const {
    if (!source || offset > static_cast<uint64_t>(std::numeric_limits<long>::max())) return 0;
    std::lock_guard<std::mutex> guard(sourceMutex);
    if (!source->Seek(static_cast<long>(offset), 0)) return 0;
    size_t done = 0;
    while (done < count) {
        const int want = static_cast<int>(std::min<size_t>(count - done, 1u << 30));
        const int got = source->Read(buffer + done, want);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

uint32_t OleCompFile::get32(const unsigned char* p) const {
    if (littleEndian)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[0]) << 24;
}

bool OleCompFile::readSector(uint32_t sector, std::vector<unsigned char>& out) {
    const size_t n = static_cast<size_t>(1) << sectorShift;
    out.resize(n);
    return validSector(sector) &&
           readAt(sectorOffset(sector), reinterpret_cast<char*>(out.data()), n) == n;
}

bool OleCompFile::parseHeader() {
    unsigned char h[kHeaderSize];
    if (readAt(0, reinterpret_cast<char*>(h), kHeaderSize) != kHeaderSize) return false;
    if (std::memcmp(h, SIGNATURE, sizeof SIGNATURE) != 0) return false;
    littleEndian = h[28] == 0xFE && h[29] == 0xFF;
    auto get16 = [this, &h](int at) {
        return littleEndian ? static_cast<unsigned>(h[at] | h[at + 1] << 8)
                            : static_cast<unsigned>(h[at + 1] | h[at] << 8);
    };
    const unsigned minor = get16(24);
    const unsigned major = get16(26);
    char text[8];
    std::snprintf(text, sizeof text, "%.2x %.2x", major & 0xFF, minor & 0xFF);
    version = text;

    // Only the two sector sizes and the one mini-stream cut-off of the format exist; anything
    // else would shift past the word, make tables of nonsense or put streams where no reader
    // looks for them.
    const unsigned shift = get16(30);
    const unsigned miniShift = get16(32);
    if ((shift != 9 && shift != 12) || miniShift != 6 || get32(h + 56) != kMiniStreamCutoff)
        return false;
    sectorShift = static_cast<int>(shift);
    miniSectorShift = static_cast<int>(miniShift);

    numFatSectors = get32(h + 44);
    dirStart = get32(h + 48);
    miniCutoff = get32(h + 56);
    miniFatStart = get32(h + 60);
    numMiniFatSectors = get32(h + 64);
    difatStart = get32(h + 68);
    numDifatSectors = get32(h + 72);
    for (int i = 0; i < kHeaderDifatEntries; ++i) headerDifat[i] = get32(h + 76 + 4 * i);

    // The length comes from the source itself: objects opened for writing never learn one.
    long size = -1;
    {
        std::lock_guard<std::mutex> guard(sourceMutex);
        if (source->Seek(0, 2)) size = source->Tell();
    }
    if (size < 0) size = source->GetSize();
    fileSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    const uint64_t sectorSize = static_cast<uint64_t>(1) << sectorShift;
    // The header fills sector -1; a partial last sector still counts.
    const uint64_t sectors = fileSize > sectorSize ? (fileSize - 1) / sectorSize : 0;
    sectorCount = static_cast<uint32_t>(std::min<uint64_t>(sectors, kMaxRegularSector));
    // Each table sector is a sector of the file, so none of the counts can exceed theirs.
    return numFatSectors <= sectorCount && numMiniFatSectors <= sectorCount &&
           numDifatSectors <= sectorCount;
}

bool OleCompFile::buildFAT() {
    const uint32_t perSector = static_cast<uint32_t>(getLongsPerBlock());
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(numFatSectors);
    for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < numFatSectors; ++i) {
        if (headerDifat[i] >= kMaxRegularSector) break;
        fatSectors.push_back(headerDifat[i]);
    }
    // Files with more FAT sectors list the rest in a chain of DIFAT sectors, each ending with
    // the number of the next one.
    if (fatSectors.size() == static_cast<size_t>(kHeaderDifatEntries)) {
        std::vector<char> seen(sectorCount, 0);
        uint32_t difat = difatStart;
        bool more = true;
        while (more && fatSectors.size() < numFatSectors && validSector(difat) && !seen[difat]) {
            seen[difat] = 1;
            if (!readSector(difat, sectorBuffer)) return false;
            for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < numFatSectors; ++i) {
                const uint32_t s = get32(sectorBuffer.data() + 4 * i);
                if (s >= kMaxRegularSector) {
                    more = false;
                    break;
                }
                fatSectors.push_back(s);
            }
            difat = get32(sectorBuffer.data() + 4 * (perSector - 1));
        }
    }
    fat.assign(fatSectors.size() * perSector, 0xFFFFFFFFu);
    return readTable(fatSectors, fat);
}

bool OleCompFile::readTable(const std::vector<uint32_t>& sectors, std::vector<uint32_t>& table) {
    const uint32_t perSector = static_cast<uint32_t>(getLongsPerBlock());
    for (size_t k = 0; k < sectors.size(); ++k) {
        if (!readSector(sectors[k], sectorBuffer)) return false;
        for (uint32_t i = 0; i < perSector; ++i)
            table[k * perSector + i] = get32(sectorBuffer.data() + 4 * i);
    }
    return true;
}

bool OleCompFile::buildMiniFAT() {
    miniFat.clear();
    if (numMiniFatSectors == 0) return true;
    const uint32_t perSector = static_cast<uint32_t>(getLongsPerBlock());
    const std::vector<uint32_t> sectors = chainOf(miniFatStart, false, numMiniFatSectors);
    miniFat.assign(static_cast<size_t>(numMiniFatSectors) * perSector, 0xFFFFFFFFu);
    return readTable(sectors, miniFat);
}

bool OleCompFile::buildDirInfo() {
    dirs.clear();
    const size_t entrySize = 128;
    const size_t perSector = (static_cast<size_t>(1) << sectorShift) / entrySize;
    for (uint32_t sector : chainOf(dirStart, false, sectorCount)) {
        if (!readSector(sector, sectorBuffer)) break;
        for (size_t i = 0; i < perSector; ++i) {
            OleDirInfo info;
            info.parse(sectorBuffer.data() + i * entrySize, littleEndian);
            info.setDirID(static_cast<int>(dirs.size()));
            dirs.push_back(info);
        }
    }
    return !dirs.empty();
}

std::vector<uint32_t> OleCompFile::chainOf(uint32_t start, bool mini, uint64_t limit) const {
    const std::vector<uint32_t>& table = mini ? miniFat : fat;
    const uint64_t count = mini ? (miniStreamBytes >> miniSectorShift) : sectorCount;
    std::vector<uint32_t> out;
    // A sector seen before means a loop: the chain ends there as broken. Brent's cycle test
    // finds one with no state beyond the walk's own, so walks may run side by side: `tortoise`
    // waits at the last power-of-two step and `lam` counts the steps since.
    uint32_t s = start;
    uint32_t tortoise = start;
    size_t power = 1, lam = 0;
    while (out.size() < limit && s < count) {
        out.push_back(s);
        if (s >= table.size()) break;
        const uint32_t next = table[s];
        ++lam;
        if (next == tortoise) {
            // A loop of length lam: it is entered at the first k with x[k] == x[k + lam], and
            // the chain ends before that sector comes round again.
            auto at = [&](size_t k) { return k < out.size() ? out[k] : next; };
            size_t mu = 0;
            while (at(mu) != at(mu + lam)) ++mu;
            out.resize(mu + lam);
            break;
        }
        if (lam == power) {
            tortoise = next;
            power *= 2;
            lam = 0;
        }
        s = next;
    }
    return out;
}

void OleCompFile::buildMiniStreamChain() {
    miniChain.clear();
    miniStreamBytes = 0;
    if (dirs.empty()) return;
    const OleDirInfo& root = dirs[0];
    const uint64_t sectorSize = static_cast<uint64_t>(1) << sectorShift;
    miniChain =
        chainOf(root.getStartSect(), false, (root.getStreamSize() + sectorSize - 1) >> sectorShift);
    miniStreamBytes = std::min<uint64_t>(root.getStreamSize(),
                                         static_cast<uint64_t>(miniChain.size()) << sectorShift);
}

int32_t OleCompFile::getNextBlock(uint32_t sector, bool mini) const {
    const std::vector<uint32_t>& table = mini ? miniFat : fat;
    return sector < table.size() ? static_cast<int32_t>(table[sector]) : FREESECT;
}

const OleDirInfo* OleCompFile::getDirInfo(int id) const {
    return id >= 0 && static_cast<size_t>(id) < dirs.size() ? &dirs[static_cast<size_t>(id)]
                                                            : nullptr;
}

void OleCompFile::collectChildren(int storageId, std::vector<char>& visited,
                                  std::vector<int>& out) const {
    const OleDirInfo* storage = getDirInfo(storageId);
    if (!storage) return;
    visited[static_cast<size_t>(storageId)] = 1;
    // In-order walk of the sibling tree; an entry met twice is a cycle and is not followed,
    // and the root is nobody's sibling.
    auto usable = [&](uint32_t id) {
        return id != 0 && id < dirs.size() && !visited[id] &&
               dirs[id].getType() != OleDirInfo::NONE;
    };
    std::vector<uint32_t> stack;
    uint32_t cur = storage->getChildID();
    for (;;) {
        while (usable(cur)) {
            visited[cur] = 1;
            stack.push_back(cur);
            cur = dirs[cur].getLeftSiblingID();
        }
        if (stack.empty()) break;
        const uint32_t n = stack.back();
        stack.pop_back();
        out.push_back(static_cast<int>(n));
        cur = dirs[n].getRightSiblingID();
    }
}

std::vector<int> OleCompFile::getChildIDs(int storageId) const {
    std::vector<int> out;
    if (!getDirInfo(storageId)) return out;
    std::vector<char> visited(dirs.size(), 0);
    collectChildren(storageId, visited, out);
    return out;
}

std::vector<OleCompFile::TreeEntry> OleCompFile::getTree() const {
    std::vector<TreeEntry> tree;
    if (dirs.empty()) return tree;
    std::vector<char> visited(dirs.size(), 0);
    // Depth first with an explicit stack: hostile files can nest as deep as they have entries.
    std::vector<TreeEntry> stack{{0, 0, -1}};
    std::vector<int> children;
    while (!stack.empty()) {
        const TreeEntry e = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(tree.size());
        tree.push_back(e);
        const OleDirInfo& info = dirs[static_cast<size_t>(e.id)];
        if (!(info.isStorage() || info.isRoot())) continue;
        children.clear();
        collectChildren(e.id, visited, children);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, e.depth + 1, index});
    }
    return tree;
}

OleDirPath OleCompFile::getTreePath(const std::vector<TreeEntry>& tree, size_t index) const {
    std::vector<int> ids;
    for (int i = index < tree.size() ? static_cast<int>(index) : -1; i > 0;
         i = tree[static_cast<size_t>(i)].parent)
        ids.push_back(tree[static_cast<size_t>(i)].id);
    OleDirPath path;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        path.add(dirs[static_cast<size_t>(*it)].getName());
    return path;
}

int OleCompFile::findDirEntryByName(int storageId, const UnicodeString& name) const {
    const OleDirInfo* storage = getDirInfo(storageId);
    if (!storage) return -1;
    // Siblings form a search tree in name order: descend it first, a step per entry at most.
    uint32_t cur = storage->getChildID();
    for (size_t steps = 0; cur != 0 && cur < dirs.size() && steps < dirs.size(); ++steps) {
        const OleDirInfo& e = dirs[cur];
        if (e.getType() == OleDirInfo::NONE) break;
        const int order = OleDirInfo::compareOrder(name, e.getName());
        if (order == 0) return static_cast<int>(cur);
        cur = order < 0 ? e.getLeftSiblingID() : e.getRightSiblingID();
    }
    // Writers that do not keep the order are still read: walk every sibling.
    for (int id : getChildIDs(storageId))
        if (dirs[static_cast<size_t>(id)].compareName(name)) return id;
    return -1;
}

int OleCompFile::getDirIndex(const OleDirPath* path) const {
    if (!path || dirs.empty()) return -1;
    int cur = 0;
    for (int i = 0; i < path->getCount(); ++i) {
        const OleDirInfo& info = dirs[static_cast<size_t>(cur)];
        if (!(info.isStorage() || info.isRoot())) return -1;
        cur = findDirEntryByName(cur, path->getName(i));
        if (cur < 0) return -1;
    }
    return cur;
}

OleStream* OleCompFile::OLEopenStream(const OleDirPath* path) {
    const OleDirInfo* info = getDirInfo(getDirIndex(path));
    if (!opened || !info || !info->isStream()) return nullptr;
    return new OleStream(this, *info);
}

OleStream* OleCompFile::OLEopenObject(const OleDirPath* path) {
    const OleDirInfo* storage = getDirInfo(getDirIndex(path));
    if (!opened || !storage || !(storage->isStorage() || storage->isRoot())) return nullptr;
    const OleDirInfo* info =
        getDirInfo(findDirEntryByName(storage->getDirID(), UnicodeString(u"\u0002OlePres000")));
    if (!info || !info->isStream()) return nullptr;
    return new OleStream(this, *info);
}

void OleCompFile::OLEcloseStream(OleStream* stream) {
    delete stream;
}

bool OleCompFile::hasStream(const char16_t* name, int storage) const {
    const OleDirInfo* info = getDirInfo(findDirEntryByName(storage, UnicodeString(name)));
    return info && info->isStream();
}

OleCompFile::OLEDOCUMENT_TYPE OleCompFile::detectOLEDocument() const {
    if (!opened) return OLEDOC_NONE;
    if (hasStream(u"EncryptedPackage", 0) && hasStream(u"EncryptionInfo", 0))
        return OLEDOC_ENCRYPTED_OOXML;
    if (hasStream(u"WordDocument", 0)) return OLEDOC_WORDPROCESSING;
    if (hasStream(u"Workbook", 0)) return OLEDOC_SPREADSHEET;
    if (hasStream(u"PowerPoint Document", 0) && hasStream(u"Current User", 0))
        return OLEDOC_PRESENTATION;
    const int dual = findDirEntryByName(0, UnicodeString(u"PP97_DUALSTORAGE"));
    if (dual >= 0 && dirs[static_cast<size_t>(dual)].isStorage() &&
        hasStream(u"PowerPoint Document", dual) && hasStream(u"Current User", dual))
        return OLEDOC_PRESENTATION;
    if (hasStream(u"DocumentViewStyles", 0)) return OLEDOC_VIEW_STYLES;
    return OLEDOC_NONE;
}

bool OleCompFile::isOLEUri(std::istream& in) {
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos pos = in.tellg();
    // The signature opens the file; a stream that cannot seek is read where it stands.
    if (pos != std::streampos(-1)) in.seekg(0);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const bool match = in.gcount() == sizeof head && std::memcmp(head, SIGNATURE, 8) == 0;
    in.clear();
    if (pos != std::streampos(-1)) in.seekg(pos);
    in.setstate(state);
    return match;
}

bool OleCompFile::isOLEUri(VxUri uri) {
    std::unique_ptr<std::istream> in(uri.getStream());
    return in && isOLEUri(*in);
}

OleCompFile::OLEDOCUMENT_TYPE OleCompFile::detectOLEDocument(std::istream& in) {
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos pos = in.tellg();
    OLEDOCUMENT_TYPE kind = OLEDOC_NONE;
    {
        JZStreamIOobj io(&in);
        OleCompFile file;
        if (file.OLEopen(&io)) kind = file.detectOLEDocument();
    }
    in.clear();
    if (pos != std::streampos(-1)) in.seekg(pos);
    in.setstate(state);
    return kind;
}

OleCompFile::OLEDOCUMENT_TYPE OleCompFile::detectOLEDocument(VxUri uri) {
    std::unique_ptr<std::istream> in(uri.getStream());
    return in ? detectOLEDocument(*in) : OLEDOC_NONE;
}

} // namespace VornCommon
