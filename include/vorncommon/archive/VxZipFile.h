// Reading zip archives (indexed by their central directory, or walked through their local
// headers), and the package conventions of office documents on top of them: content types,
// relationships and the main document.
#ifndef VORNCOMMON_ARCHIVE_VXZIPFILE_H
#define VORNCOMMON_ARCHIVE_VXZIPFILE_H

#include <cstdint>
#include <ios>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include <vorncommon/common/VxObject.h>

namespace VornCommon {

using icu::UnicodeString;

class VxMemStream;
struct VxZipCentralRecord;

/// A record of a zip archive: the (borrowed) source stream, where the record starts and the
/// 32-bit signature found there. Reads never throw; a short read yields zero values.
class VxZipEntry : public VxRCObject {
public:
    VX_DECLARE_TYPE(VxZipEntry, VxRCObject)

    static constexpr unsigned int LOCAL_HEADER_SIGNATURE = 0x04034B50u;
    static constexpr unsigned int DATA_DESCRIPTOR_SIGNATURE = 0x08074B50u;
    static constexpr unsigned int CENTRAL_HEADER_SIGNATURE = 0x02014B50u;
    static constexpr unsigned int END_RECORD_SIGNATURE = 0x06054B50u;

    /// Records the stream's position and reads the signature there (the stream moves past it).
    explicit VxZipEntry(std::istream* in);

    unsigned int getSignature() const { return signature; }
    std::streamoff getPosition() const { return position; }
    /// The 32-bit value at the stream's position, without moving it; 0 at the end of data or on
    /// a short read. The stream's state is cleared.
    static unsigned int getSignature(std::istream* in);
    /// Little-endian values; 0 when the stream ends first.
    static unsigned int read16(std::istream* in);
    static unsigned int read32(std::istream* in);

protected:
    ~VxZipEntry() override = default;

    std::istream* source;
    std::streamoff position;
    unsigned int signature;
};

/// A data descriptor: the CRC-32 and sizes of a streamed entry, written after its data.
class VxZipExtheaderEntry : public VxZipEntry {
public:
    /// Reads the signature and the three fields at the stream's position; with `zip64` the
    /// sizes are 64-bit (an entry whose local header has a ZIP64 field).
    explicit VxZipExtheaderEntry(std::istream* in, bool zip64 = false);

    unsigned int getCrc32() const { return crc32; }
    uint64_t getCompressedSize() const { return compressedSize; }
    uint64_t getUncompressedSize() const { return uncompressedSize; }

protected:
    ~VxZipExtheaderEntry() override = default;

private:
    unsigned int crc32;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
};

/// One file of the archive, read from its local header (and, when the archive has a central
/// directory, checked against its central record, which has the last word). Sizes are those
/// the headers declare; the data read is capped by what the source holds. The entry's own streams
/// read the compressed bytes from the source on first demand and keep them in the entry; streams
/// given to the caller carry a private copy. Either way a stream handed out no longer needs the
/// archive's source.
class VxZipFileEntry : public VxZipEntry {
public:
    VX_DECLARE_TYPE(VxZipFileEntry, VxZipEntry)

    /// The raw method number of the header; only stored and deflated data are decoded.
    enum CMETHOD : unsigned int { STORED = 0, DEFLATED = 8 };

    /// Reads the local header at the stream's position (which must hold one) and leaves the
    /// stream after the entry's data (for a streamed entry: on its data descriptor). `sourceEnd`
    /// is the source's length. Throws std::bad_alloc only.
    VxZipFileEntry(std::istream* in, std::streamoff sourceEnd);

    const UnicodeString& getFileName() const { return fileName; }
    CMETHOD getCompressionMethod() const { return static_cast<CMETHOD>(method); }
    uint64_t getCompressedSize() const { return compressedSize; }
    uint64_t getUncompressedSize() const { return uncompressedSize; }
    unsigned int getCrc32() const { return crc32; }
    unsigned int getFlags() const { return flags; }
    unsigned int getVersion() const { return version; }
    unsigned int getModificationTime() const { return modTime; }
    unsigned int getModificationDate() const { return modDate; }
    /// True when flag bit 0 marks the data as encrypted.
    bool isEncrypted() const { return (flags & 1u) != 0; }
    /// True when getUncompressedStream can decode the data (stored or deflated, not encrypted).
    bool isSupported() const { return !isEncrypted() && (method == STORED || method == DEFLATED); }
    /// True when a ZIP64 field gave the sizes (or the offset).
    bool isZip64() const { return zip64; }
    /// True when the data cannot be where the headers say, or cannot be what they say (a
    /// missing or cut local header, a stored entry whose two sizes differ, data past the end of
    /// the source or into the central directory); the entry's decoded stream then ends bad.
    bool isDamaged() const { return damaged; }
    /// What is wrong with the entry: why it is damaged, and headers that contradict each other
    /// (a local header whose name, method, sizes or CRC-32 differ from its central record's, a
    /// data descriptor that disagrees with the data). Empty when nothing is.
    const UnicodeString& getProblem() const { return problem; }

    const UnicodeString& getContentType() const { return contentType; }
    void setContentType(const UnicodeString& type) { contentType = type; }

    /// Takes the CRC-32 and both sizes of a data descriptor (the compressed size still capped).
    void setExtHeader(const VxZipExtheaderEntry& descriptor);

    /// The raw (compressed) bytes. With `own` a new stream over a private copy, which the caller
    /// deletes; otherwise the entry's own stream (made once, rewound on later calls), which the
    /// caller must not delete and which lives as long as the entry.
    std::istream* getCompressedStream(bool own);
    /// The decoded bytes, with the same ownership rules as getCompressedStream (the entry's own
    /// stream is reset on later calls). No more than the declared uncompressed size is
    /// delivered (when a size is declared). When the data ends and the CRC-32 or length of what
    /// was delivered differs from the declared ones, the deflate data is corrupt or holds more
    /// than the declared size, or the entry is damaged, the stream's bad bit is set after the
    /// bytes already delivered (so does an entry of more than 4 GiB of compressed bytes, which
    /// are held in memory as one block). Null for encrypted entries and methods other than
    /// stored and deflated (see isSupported).
    std::istream* getUncompressedStream(bool own);

    std::map<UnicodeString, UnicodeString>& getRelationshipsIdMap() { return relIdMap; }
    std::map<UnicodeString, UnicodeString>& getRelationshipsTypeMap() { return relTypeMap; }
    std::map<UnicodeString, UnicodeString>& getRelationshipsTargetMode() { return relModeMap; }

protected:
    ~VxZipFileEntry() override;

private:
    friend class VxZipFile;
    /// An entry of the central directory read through the local header at its offset; the
    /// central record's values win. `dataLimit` is where entry data must end (the directory).
    VxZipFileEntry(std::istream* in, std::streamoff sourceEnd, std::streamoff dataLimit,
                   const VxZipCentralRecord& central);
    bool readLocalHeader(std::streamoff sourceEnd, std::string& rawName, std::string& extra);
    void note(const UnicodeString& what);
    void markDamaged(const UnicodeString& why);
    const char* loadData();
    unsigned int dataLength() const;
    unsigned int readData(char* out, unsigned int want);
    std::unique_ptr<char[]> copyData(unsigned int& size);
    void findStreamedEnd(std::streamoff sourceEnd);
    bool inflateToEnd(std::streamoff sourceEnd, std::streamoff& end);
    /// What a decoded stream must deliver: the CRC-32, the size (all ones: not declared), and
    /// whether it must end bad whatever it delivers.
    void expectedData(unsigned int& crc, uint64_t& size, bool& bad) const;
    bool scanForDescriptor(std::streamoff sourceEnd, std::streamoff& end);

    unsigned int version = 0;
    unsigned int flags = 0;
    unsigned int method = 0;
    unsigned int modTime = 0;
    unsigned int modDate = 0;
    unsigned int crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    unsigned int nameLength = 0;
    unsigned int extraLength = 0;
    bool zip64 = false;
    bool headerComplete = false; // the whole local header lies inside the source
    bool sizeDeclared = false;   // the uncompressed size comes from a header or descriptor
    bool damaged = false;
    static constexpr uint64_t NO_LENGTH = ~uint64_t(0);
    uint64_t streamedLength = NO_LENGTH; // the data's length as found after a streamed header
    UnicodeString problem;
    UnicodeString fileName;
    UnicodeString contentType;
    std::streamoff dataOffset = 0;
    uint64_t available = 0; // bytes the source holds from dataOffset on
    std::unique_ptr<char[]> data;
    unsigned int dataSize = 0;
    bool dataLoaded = false;
    std::unique_ptr<VxMemStream> rawStream;
    std::unique_ptr<std::istream> decodedStream;
    bool relationshipsRead = false;
    std::map<UnicodeString, UnicodeString> relIdMap;
    std::map<UnicodeString, UnicodeString> relTypeMap;
    std::map<UnicodeString, UnicodeString> relModeMap;
};

/// A zip archive read once when opened, plus the office package view (content types,
/// relationships, main document). Not reference counted; used by one thread at a time.
///
/// When the source can seek and has a central directory (found from its end, ZIP64 end records
/// included, also after leading bytes such as a self-extracting stub), the directory is the
/// index: its entries in its order, each read through the local header at its offset, whatever
/// lies between. A local header that contradicts its central record makes a warning. Without a
/// usable directory the archive is walked through its local headers and data descriptors from
/// the start, which stops at the first record that is neither. Malformed archives never throw:
/// isComplete and getWarnings tell what could not be read.
class VxZipFile {
public:
    /// The kind of office document: 0 none, 1 to 16 as the main document's content type says.
    enum OOXDOCUMENT_TYPE : int {
        OOX_NONE = 0,
        OOX_DOCX = 1,
        OOX_DOCM = 2,
        OOX_DOTX = 3,
        OOX_DOTM = 4,
        OOX_XLSX = 5,
        OOX_XLSM = 6,
        OOX_XLTX = 7,
        OOX_XLTM = 8,
        OOX_XLSB = 9,
        OOX_PPTX = 10,
        OOX_PPTM = 11,
        OOX_PPSX = 12,
        OOX_PPSM = 13,
        OOX_POTX = 14,
        OOX_POTM = 15,
        OOX_THMX = 16,
    };

    /// No archive.
    VxZipFile();
    /// Opens the file (UTF-8 on the narrow form) for binary reading and reads it.
    explicit VxZipFile(const UnicodeString& fileName);
    explicit VxZipFile(const char* fileName);
    /// Reads the archive at the stream's position; with `own` the archive deletes the stream.
    VxZipFile(std::istream* in, bool own);
    VxZipFile(const VxZipFile&) = delete;
    VxZipFile& operator=(const VxZipFile&) = delete;
    virtual ~VxZipFile();

    /// As the constructors; a stream owned before is deleted first.
    void open(const UnicodeString& fileName);
    void open(const char* fileName);
    void open(std::istream* in, bool own);

    /// True when the first four bytes are a local header, central header or end record
    /// signature, or when a central directory is found from the end (an archive after leading
    /// bytes). The stream's position is restored; the name forms open the file.
    static bool isZipFile(std::istream* in);
    static bool isZipFile(const char* fileName);
    static bool isZipFile(const UnicodeString& fileName);

    /// True when the whole archive could be read: its central directory in full, or a walk
    /// that ended on the central directory. False when entries may be missing (getWarnings
    /// says why); the entries listed are those that could be read.
    bool isComplete() const { return complete; }
    /// True when the entries come from the central directory.
    bool hasCentralDirectory() const { return centralDirectory; }
    /// What went wrong while reading, one text each: why the reading stopped early, damaged
    /// entries (their name first) and disagreements between the records.
    const std::vector<UnicodeString>& getWarnings() const { return warnings; }

    int getFileEntryCount() const { return static_cast<int>(entries.size()); }
    /// The entry at `index` in archive order, or null when out of range.
    VxPtr<VxZipFileEntry> getFileEntry(int index) const;
    /// The first entry whose name equals `name` exactly, or null.
    VxPtr<VxZipFileEntry> getFileEntry(const UnicodeString& name) const;

    /// The entry's content type; the first call that finds one empty reads
    /// "[Content_Types].xml".
    UnicodeString getContentType(VxZipFileEntry* entry);
    /// Relationship look-ups of `entry` (null: the package's); empty when not recorded.
    UnicodeString getRelationshipTargetFromId(const UnicodeString& id, VxZipFileEntry* entry);
    UnicodeString getRelationshipTargetFromType(const UnicodeString& type, VxZipFileEntry* entry);
    /// The target mode of a relationship; "Internal" when not recorded.
    UnicodeString getRelationshipTargetMode(const UnicodeString& id, VxZipFileEntry* entry);

    /// The entry that the package's main-document relationship points to, or null.
    VxPtr<VxZipFileEntry> getOfficeDocument();
    /// The kind of the main document (see OOXDOCUMENT_TYPE).
    OOXDOCUMENT_TYPE detectOOXDocument();
    /// Reads the archive in the file or stream (not deleted; its position is left after the
    /// archive) and tells its kind.
    static OOXDOCUMENT_TYPE detectOOXDocument(const UnicodeString& fileName);
    static OOXDOCUMENT_TYPE detectOOXDocument(const char* fileName);
    static OOXDOCUMENT_TYPE detectOOXDocument(std::istream* in);

private:
    void close();
    void init();
    void walk(std::streamoff from, std::streamoff to, std::streamoff sourceEnd, bool addOnly);
    void addEntry(const VxPtr<VxZipFileEntry>& entry);
    void setContentType();
    void makeRelationships(VxZipFileEntry* entry);

    std::istream* source = nullptr;
    bool ownsSource = false;
    std::vector<VxPtr<VxZipFileEntry>> entries;
    std::map<UnicodeString, VxPtr<VxZipFileEntry>> nameMap;
    bool complete = false;
    bool centralDirectory = false;
    std::vector<UnicodeString> warnings;
    bool contentTypesRead = false;
    bool packageRelationshipsRead = false;
    std::map<UnicodeString, UnicodeString> relIdMap;
    std::map<UnicodeString, UnicodeString> relTypeMap;
    std::map<UnicodeString, UnicodeString> relModeMap;
    std::map<UnicodeString, UnicodeString> defaultTypes;
};

} // namespace VornCommon

#endif
