// Reading compound files (structured storage): the header, the sector allocation tables, the
// directory of storages and streams, and paths through it.
#ifndef VORNCOMMON_ARCHIVE_OLECOMPFILE_H
#define VORNCOMMON_ARCHIVE_OLECOMPFILE_H

#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <unicode/unistr.h>

#include <vorncommon/uri/VxUri.h>

namespace VornCommon {

using icu::UnicodeString;

class JZIOobj;
class OleStream;

/// One 128-byte directory entry.
class OleDirInfo {
public:
    enum Type : int { NONE = 0, STORAGE = 1, STREAM = 2, LOCK_BYTES = 3, PROPERTY = 4, ROOT = 5 };
    /// "No entry" in the sibling and child links.
    static constexpr uint32_t NOSTREAM = 0xFFFFFFFFu;

    /// Reads an entry from `bytes` (128 of them). The name is the units the name length
    /// counts less the NULs at its end (the terminator); NULs inside it are kept and it may
    /// be empty. A name length above 64 leaves the entry unused (type NONE, empty name) and
    /// returns false.
    bool parse(const unsigned char* bytes, bool littleEndian);

    const UnicodeString& getName() const { return name; }
    int getType() const { return type; }
    int getColor() const { return color; }
    bool isStorage() const { return type == STORAGE; }
    bool isStream() const { return type == STREAM; }
    bool isRoot() const { return type == ROOT; }
    int getDirID() const { return dirID; }
    void setDirID(int id) { dirID = id; }
    uint32_t getLeftSiblingID() const { return left; }
    uint32_t getRightSiblingID() const { return right; }
    uint32_t getChildID() const { return child; }
    uint32_t getStartSect() const { return startSect; }
    /// The size the entry declares (low 32 bits); OleStream::GetStreamSize tells what can be
    /// read.
    uint32_t getStreamSize() const { return size; }
    /// True when the name equals `narrowName` (UTF-8), ignoring case as storages do.
    bool compareName(const char* narrowName) const;
    bool compareName(const UnicodeString& other) const;
    /// The order of names among siblings: shorter names first, then code unit by code unit
    /// in upper case. Negative, 0 or positive.
    static int compareOrder(const UnicodeString& a, const UnicodeString& b);

private:
    UnicodeString name;
    int type = NONE;
    int color = 0;
    uint32_t left = NOSTREAM;
    uint32_t right = NOSTREAM;
    uint32_t child = NOSTREAM;
    uint32_t startSect = 0;
    uint32_t size = 0;
    int dirID = -1;
};

/// A path of storage and stream names below the root storage.
class OleDirPath {
public:
    OleDirPath() = default;
    /// Names separated by '/' (empty parts are skipped).
    explicit OleDirPath(const UnicodeString& slashSeparated);
    explicit OleDirPath(const char* slashSeparatedUtf8);

    void add(const UnicodeString& name) { names.push_back(name); }
    int getCount() const { return static_cast<int>(names.size()); }
    const UnicodeString& getName(int index) const { return names.at(static_cast<size_t>(index)); }
    /// The names joined by '/'.
    UnicodeString toString() const;

private:
    std::vector<UnicodeString> names;
};

/// A compound file opened for reading. Every number in the file is checked before use: sectors
/// outside the file end a chain as broken, walks along any chain stop after as many steps as
/// the file has sectors, and tables are never larger than the file. Nothing is thrown for bad
/// input; opening returns false.
///
/// Once open, the file may be read from several threads at once: look-ups, OLEopenStream and
/// each thread reading its own OleStream (reads of the source are serialised). Opening and
/// closing must not overlap with any other use. Streams still open when the file is closed,
/// reopened or destroyed are detached from it: they then read as empty and report isBad().
class OleCompFile {
public:
    /// The kind of office document a container holds.
    enum OLEDOCUMENT_TYPE : int {
        OLEDOC_NONE = 0,
        OLEDOC_WORDPROCESSING = 1,
        OLEDOC_SPREADSHEET = 2,
        OLEDOC_PRESENTATION = 3,
        OLEDOC_VIEW_STYLES = 4, ///< marked by a "DocumentViewStyles" stream
        OLEDOC_ENCRYPTED_OOXML = 11,
    };
    /// Reserved sector numbers (chain markers), as signed values.
    static constexpr int32_t FREESECT = -1;
    static constexpr int32_t ENDOFCHAIN = -2;
    static constexpr int32_t FATSECT = -3;
    static constexpr int32_t DIFSECT = -4;
    static const unsigned char SIGNATURE[8];

    /// One entry of getTree: its id, its depth below the root (root 0) and the index of its
    /// storage's entry in the same list (-1 for the root).
    struct TreeEntry {
        int id;
        int depth;
        int parent;
    };

    OleCompFile();
    OleCompFile(const OleCompFile&) = delete;
    OleCompFile& operator=(const OleCompFile&) = delete;
    virtual ~OleCompFile();

    /// Opens a file (UTF-8 path on the narrow form) and reads header, FAT, mini-FAT and
    /// directory; false as soon as one fails. A file opened before is closed first.
    bool OLEopen(const char* path);
    bool OLEopen(const UnicodeString& path);
    /// The same over a caller's byte source, which is opened when needed and not owned.
    bool OLEopen(JZIOobj* source);
    /// Reads header, tables and directory again from the source already opened (streams open
    /// before are detached).
    bool OLEopenSub();
    /// Detaches the open streams, closes an owned source and forgets the tables.
    void OLEclose();

    /// The stream at `path`, or null when the path is missing or names no stream. The caller
    /// releases it with OLEcloseStream (or delete) before the file goes.
    OleStream* OLEopenStream(const OleDirPath* path);
    /// The stream U+0002 "OlePres000" among the children of the storage at `path`, or null.
    OleStream* OLEopenObject(const OleDirPath* path);
    /// Releases a stream from OLEopenStream or OLEopenObject; null is ignored.
    void OLEcloseStream(OleStream* stream);

    /// The FAT (or mini-FAT) entry of `sector`: the next sector, ENDOFCHAIN or another reserved
    /// value; FREESECT (-1) when `sector` is outside the table.
    int32_t getNextBlock(uint32_t sector, bool mini) const;
    /// The directory id of `path` (the root for an empty path), or -1.
    int getDirIndex(const OleDirPath* path) const;
    /// The child of storage `storageId` named `name` (ignoring case), or -1.
    int findDirEntryByName(int storageId, const UnicodeString& name) const;
    /// The children of storage `storageId` in sibling-tree order; each entry appears once even
    /// when the sibling links form a cycle.
    std::vector<int> getChildIDs(int storageId) const;
    /// Every entry reachable from the root, depth first, each at most once.
    std::vector<TreeEntry> getTree() const;
    /// The path of `tree[index]` (see getTree).
    OleDirPath getTreePath(const std::vector<TreeEntry>& tree, size_t index) const;

    bool isOpen() const { return opened; }
    bool isLittleEndian() const { return littleEndian; }
    /// The major and minor version bytes as "%.2x %.2x" ("03 3e" for version 3).
    const std::string& getVersion() const { return version; }
    int getBlockShift(bool mini) const { return mini ? miniSectorShift : sectorShift; }
    int getBytesPerBlock() const { return 1 << sectorShift; }
    int getLongsPerBlock() const { return (1 << sectorShift) / 4; }
    uint32_t getMiniStartSect() const { return miniFatStart; }
    uint32_t getIndirectFatStartBlock() const { return difatStart; }
    uint32_t getMiniStreamCutoff() const { return miniCutoff; }
    int getDirCount() const { return static_cast<int>(dirs.size()); }
    const std::vector<OleDirInfo>& getDirVec() const { return dirs; }
    /// The entry with id `id`, or null.
    const OleDirInfo* getDirInfo(int id) const;
    /// The source's length in bytes, and the number of whole or partial sectors after the
    /// header.
    uint64_t getFileSize() const { return fileSize; }
    uint32_t getSectorCount() const { return sectorCount; }

    /// The kind of document of this file (see detectOLEDocument).
    OLEDOCUMENT_TYPE detectOLEDocument() const;

    /// True when the stream's first eight bytes (from its start, wherever it is positioned)
    /// are the compound-file signature. The stream's position and state are restored.
    static bool isOLEUri(std::istream& in);
    /// The same for the resource a URI names (false when it cannot be fetched).
    static bool isOLEUri(VxUri uri);
    /// Opens the container over the stream (which must be seekable) and tells its kind; none
    /// when it does not open. The stream's position and state are restored.
    static OLEDOCUMENT_TYPE detectOLEDocument(std::istream& in);
    static OLEDOCUMENT_TYPE detectOLEDocument(VxUri uri);

protected:
    virtual bool parseHeader();
    virtual bool buildFAT();
    virtual bool buildMiniFAT();
    virtual bool buildDirInfo();

    /// Reads `count` bytes at `offset` of the source; the count read.
    size_t readAt(uint64_t offset, char* buffer, size_t count) const;
    /// File offset of sector `sector`.
    uint64_t sectorOffset(uint32_t sector) const {
        return (static_cast<uint64_t>(sector) + 1) << sectorShift;
    }
    bool validSector(uint32_t sector) const { return sector < sectorCount; }

private:
    friend class OleStream;
    bool readSector(uint32_t sector, std::vector<unsigned char>& out);
    /// Reads the table sectors `sectors` into `table` (sized for them), in order.
    bool readTable(const std::vector<uint32_t>& sectors, std::vector<uint32_t>& table);
    uint32_t get32(const unsigned char* p) const;
    /// The chain starting at `start` in the FAT or mini-FAT, at most `limit` sectors.
    std::vector<uint32_t> chainOf(uint32_t start, bool mini, uint64_t limit) const;
    /// Finds the root entry's stream, which holds the mini sectors.
    void buildMiniStreamChain();
    void registerStream(OleStream* stream);
    void unregisterStream(OleStream* stream);
    void detachStreams();
    bool hasStream(const char16_t* name, int storage) const;
    void collectChildren(int storageId, std::vector<char>& visited, std::vector<int>& out) const;

    std::unique_ptr<JZIOobj> ownedSource;
    JZIOobj* source = nullptr;
    bool opened = false;
    bool littleEndian = true;
    std::string version;
    int sectorShift = 9;
    int miniSectorShift = 6;
    uint32_t numFatSectors = 0;
    uint32_t dirStart = 0;
    uint32_t miniCutoff = 4096;
    uint32_t miniFatStart = 0;
    uint32_t numMiniFatSectors = 0;
    uint32_t difatStart = 0;
    uint32_t numDifatSectors = 0;
    uint32_t headerDifat[109] = {};
    uint64_t fileSize = 0;
    uint32_t sectorCount = 0;
    std::vector<uint32_t> fat;
    std::vector<uint32_t> miniFat;
    std::vector<unsigned char> sectorBuffer;
    std::vector<OleDirInfo> dirs;
    std::vector<uint32_t> miniChain; // sectors of the root entry's stream
    uint64_t miniStreamBytes = 0;
    // A read is a seek and a read of the one source: streams read by several threads take
    // turns.
    mutable std::mutex sourceMutex;
    std::mutex streamsMutex;
    std::unordered_set<OleStream*> openStreams;
};

} // namespace VornCommon

#endif
