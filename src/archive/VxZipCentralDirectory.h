// The central directory of a zip archive: its end records (ZIP64 included) found from the end of
// the source, and its records, which serve as the archive's index when they can be read.
#ifndef VORNCOMMON_SRC_ARCHIVE_VXZIPCENTRALDIRECTORY_H
#define VORNCOMMON_SRC_ARCHIVE_VXZIPCENTRALDIRECTORY_H

#include <cstdint>
#include <ios>
#include <istream>
#include <string>
#include <vector>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

namespace zipformat {

constexpr unsigned int ZIP64_EXTRA = 0x0001;
constexpr uint32_t ZIP64_MARK32 = 0xFFFFFFFFu;
constexpr unsigned int ZIP64_MARK16 = 0xFFFFu;

inline unsigned int le16(const unsigned char* p) {
    return p[0] | (static_cast<unsigned int>(p[1]) << 8);
}
inline uint32_t le32(const unsigned char* p) {
    return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16);
}
inline uint64_t le64(const unsigned char* p) {
    return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

/// Up to `n` bytes from `pos` (fewer at the end of the source); the stream's state is cleared.
std::string readAt(std::istream* in, std::streamoff pos, size_t n);

/// The entry name from its raw bytes: UTF-8 when flagged or valid as such, else code page 437;
/// a matching Info-ZIP Unicode Path field in `extra` wins.
UnicodeString decodeName(const std::string& raw, const std::string& extra, unsigned int flags);

/// The 64-bit values of a ZIP64 extra field that replace the fields marked as 0xFFFFFFFF
/// (0xFFFF for the disk), in the order usize, csize, offset. Sets `found` when the field was
/// present; false when a replaced value is missing from it.
bool applyZip64Extra(const std::string& extra, uint64_t* usize, uint64_t* csize, uint64_t* offset,
                     bool& found);

} // namespace zipformat

/// One record of the central directory, its offsets already moved by the bytes before the
/// archive (a self-extracting stub).
struct VxZipCentralRecord {
    unsigned int versionNeeded = 0;
    unsigned int flags = 0;
    unsigned int method = 0;
    unsigned int modTime = 0;
    unsigned int modDate = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    std::streamoff localOffset = 0;
    std::string rawName;
    UnicodeString name;
    bool zip64 = false;
};

/// The central directory as found from the end of the source.
struct VxZipCentralDirectory {
    /// An end record was found whose directory lies inside the source.
    bool found = false;
    /// Reading the records stopped early (`problem` tells why); the records before stay.
    bool damaged = false;
    UnicodeString problem;
    /// Remarks that do not stop the reading (a count that disagrees with the records).
    std::vector<UnicodeString> remarks;
    std::streamoff start = 0; ///< where the first record is
    std::streamoff end = 0;   ///< where the end records begin
    std::vector<VxZipCentralRecord> records;

    /// Looks for the end record in the last 64 KiB of [`begin`, `sourceEnd`) and reads the
    /// records it points to. Reads never go outside that range.
    static VxZipCentralDirectory read(std::istream* in, std::streamoff begin,
                                      std::streamoff sourceEnd);
};

} // namespace VornCommon

#endif
