// Zip records read through their local headers: the entry table's building blocks and the
// data of one entry.
#include <vorncommon/archive/VxZipFile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include <vorncommon/streams/VxMemStream.h>

#include "archive/VxZipCentralDirectory.h"
#include "archive/VxZipEntryStream.h"

namespace VornCommon {

namespace {

using namespace zipformat;

// Bit 3 of the general-purpose flags. When it is set, the local header's CRC and sizes are not
// filled in and a data descriptor follows the data, so the data's end has to be found by
// findStreamedEnd.
constexpr unsigned int FLAG_STREAMED = 1u << 3;
// This is the fixed part of a local header: the 4-byte signature plus the 26 bytes readLocal reads
// (5×2 + 3×4 + 2×2).
constexpr std::streamoff LOCAL_HEADER_SIZE = 30;
// The step size of the reads in inflateToEnd and scanForDescriptor.
constexpr size_t SCAN_CHUNK = 65536;
// Entry data is held in memory as one block.
constexpr uint64_t MAX_DATA = UINT_MAX;

// A short read shrinks the result to gcount, so callers get only the bytes that exist. A zero size
// returns without touching the stream.
std::string readBytes(std::istream* in, size_t n) {
    std::string s(n, '\0');
    if (n == 0) return s;
    in->read(&s[0], static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(std::max<std::streamsize>(in->gcount(), 0)));
    return s;
}

// The state is cleared first, because a stream left with failbit by an earlier short read would
// ignore the seekg.
void seekTo(std::istream* in, std::streamoff pos) {
    in->clear();
    in->seekg(pos);
}

} // namespace

// ---- VxZipEntry --------------------------------------------------------------------------

VxZipEntry::VxZipEntry(std::istream* in) : source(in), position(-1), signature(0) {
    // With a null stream, position stays -1 and signature stays 0, and the derived constructors
    // test for these values.
    if (!in) return;
    in->clear();
    // Header and data offsets are all counted from where the signature starts.
    position = in->tellg();
    // The signature is consumed, so the stream is left where the header's fields begin, as
    // readLocal expects.
    signature = read32(in);
}

// A short read yields 0 rather than a partial value.
unsigned int VxZipEntry::read16(std::istream* in) {
    unsigned char b[2];
    in->read(reinterpret_cast<char*>(b), 2);
    return in->gcount() == 2 ? le16(b) : 0;
}

unsigned int VxZipEntry::read32(std::istream* in) {
    unsigned char b[4];
    in->read(reinterpret_cast<char*>(b), 4);
    return in->gcount() == 4 ? le32(b) : 0;
}

// Peeks at the next four bytes and seeks back to where it started. It yields 0 for a null stream,
// an unknown position, or fewer than four bytes left.
unsigned int VxZipEntry::getSignature(std::istream* in) {
    if (!in) return 0;
    in->clear();
    const std::streamoff pos = in->tellg();
    if (pos < 0) return 0;
    const unsigned int sig = read32(in);
    seekTo(in, pos);
    return sig;
}

// ---- VxZipExtheaderEntry -----------------------------------------------------------------

VxZipExtheaderEntry::VxZipExtheaderEntry(std::istream* in, bool zip64) : VxZipEntry(in) {
    // The base constructor has already taken four bytes as the signature, then CRC and sizes
    // follow. The sizes are 4 bytes each, or 8 bytes each for ZIP64.
    crc32 = in ? read32(in) : 0;
    compressedSize = in ? read32(in) : 0;
    // The ZIP64 size is low word first. For example, a low word of 0x10 and a high word of 1 give
    // 0x100000010.
    if (zip64 && in) compressedSize |= static_cast<uint64_t>(read32(in)) << 32;
    uncompressedSize = in ? read32(in) : 0;
    if (zip64 && in) uncompressedSize |= static_cast<uint64_t>(read32(in)) << 32;
}

// ---- VxZipFileEntry ----------------------------------------------------------------------

namespace {

struct LocalHeader {
    unsigned int version = 0, flags = 0, method = 0, modTime = 0, modDate = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0, uncompressedSize = 0;
    unsigned int nameLength = 0, extraLength = 0;
    std::string rawName, extra;
    bool complete = false; // name and extra field lie inside the source
};

// The local header whose signature was just read at `position`.
LocalHeader readLocal(std::istream* in, std::streamoff position, std::streamoff sourceEnd) {
    // Reads the 26 fixed bytes with 32-bit sizes. The ZIP64 replacement of those sizes is left to
    // the caller.
    LocalHeader h;
    h.version = VxZipEntry::read16(in);
    h.flags = VxZipEntry::read16(in);
    h.method = VxZipEntry::read16(in);
    h.modTime = VxZipEntry::read16(in);
    h.modDate = VxZipEntry::read16(in);
    h.crc32 = VxZipEntry::read32(in);
    h.compressedSize = VxZipEntry::read32(in);
    h.uncompressedSize = VxZipEntry::read32(in);
    h.nameLength = VxZipEntry::read16(in);
    h.extraLength = VxZipEntry::read16(in);
    // Name and extra field are read only if they fit in the source. For example, at position 100
    // with an 8-byte name and a 20-byte extra field, 158 must not exceed sourceEnd.
    h.complete = position + LOCAL_HEADER_SIZE + h.nameLength + h.extraLength <= sourceEnd;
    if (h.complete) {
        h.rawName = readBytes(in, h.nameLength);
        h.extra = readBytes(in, h.extraLength);
    }
    return h;
}

UnicodeString number(uint64_t n) {
    return UnicodeString::fromUTF8(std::to_string(n));
}

} // namespace

// Appends to problem without marking the entry damaged. Several notes are joined as "a; b".
void VxZipFileEntry::note(const UnicodeString& what) {
    if (!problem.isEmpty()) problem += u"; ";
    problem += what;
}

void VxZipFileEntry::markDamaged(const UnicodeString& why) {
    damaged = true;
    note(why);
}

// Copies every header field into the entry and hands back the name and extra bytes. It returns
// false when they run past sourceEnd.
bool VxZipFileEntry::readLocalHeader(std::streamoff sourceEnd, std::string& rawName,
                                     std::string& extra) {
    LocalHeader h = readLocal(source, position, sourceEnd);
    version = h.version;
    flags = h.flags;
    method = h.method;
    modTime = h.modTime;
    modDate = h.modDate;
    crc32 = h.crc32;
    compressedSize = h.compressedSize;
    uncompressedSize = h.uncompressedSize;
    nameLength = h.nameLength;
    extraLength = h.extraLength;
    rawName = std::move(h.rawName);
    extra = std::move(h.extra);
    headerComplete = h.complete;
    return h.complete;
}

// Walks from a local header with no central directory. On return the stream sits just after the
// entry's data, at its descriptor, or at sourceEnd, so the caller can read the next signature.
VxZipFileEntry::VxZipFileEntry(std::istream* in, std::streamoff sourceEnd) : VxZipEntry(in) {
    if (!in || position < 0) return;
    std::string rawName, extra;
    if (!readLocalHeader(sourceEnd, rawName, extra)) {
        markDamaged(u"the local header runs past the end of the archive");
        // Seeking to the end makes the caller's walk stop here.
        seekTo(in, sourceEnd);
        return;
    }
    fileName = decodeName(rawName, extra, flags);
    // A local header has no offset field, so none is passed. zip64 is set when the extra field has
    // a ZIP64 part.
    if (!applyZip64Extra(extra, &uncompressedSize, &compressedSize, nullptr, zip64))
        markDamaged(u"the ZIP64 field of the local header is short");

    // For example, position 100 with an 8-byte name and a 20-byte extra field puts the data at
    // 158.
    dataOffset = position + LOCAL_HEADER_SIZE + nameLength + extraLength;
    // This is 0 when the data would start at or past the end, so later reads ask for nothing.
    available = sourceEnd > dataOffset ? static_cast<uint64_t>(sourceEnd - dataOffset) : 0;

    // The header's sizes are not usable here, so the data's end is measured instead.
    if (flags & FLAG_STREAMED) {
        findStreamedEnd(sourceEnd);
        return;
    }
    sizeDeclared = true;
    // Stored data is its own uncompressed form, so the two sizes must match.
    if (method == STORED && compressedSize != uncompressedSize)
        markDamaged(u"a stored entry with two different sizes");
    if (compressedSize > available) {
        markDamaged(u"its data runs past the end of the archive");
        seekTo(in, sourceEnd);
    } else {
        // For example, data at 158 with 42 compressed bytes leaves the stream at 200, where the
        // next signature is expected.
        seekTo(in, dataOffset + static_cast<std::streamoff>(compressedSize));
    }
}

// The base constructor reads the signature at the stream's current position, which is expected to
// be the central record's local offset. dataLimit bounds where the data may end, and the stream is
// not repositioned afterwards.
VxZipFileEntry::VxZipFileEntry(std::istream* in, std::streamoff sourceEnd, std::streamoff dataLimit,
                               const VxZipCentralRecord& central)
    : VxZipEntry(in) {
    // The central record has the last word on everything; the local header places the data.
    version = central.versionNeeded;
    flags = central.flags;
    method = central.method;
    modTime = central.modTime;
    modDate = central.modDate;
    crc32 = central.crc32;
    compressedSize = central.compressedSize;
    uncompressedSize = central.uncompressedSize;
    zip64 = central.zip64;
    fileName = central.name;
    sizeDeclared = true;
    // Gives dataOffset a defined value on the early returns below.
    dataOffset = position;
    if (!in || position < 0 || signature != LOCAL_HEADER_SIGNATURE) {
        markDamaged(u"no local header at the offset the central directory gives");
        return;
    }
    LocalHeader h = readLocal(in, position, sourceEnd);
    if (!h.complete) {
        markDamaged(u"the local header runs past the end of the archive");
        return;
    }
    headerComplete = true;
    nameLength = h.nameLength;
    extraLength = h.extraLength;
    // The local name and extra lengths can differ from the central ones, so only the local header
    // places the data.
    dataOffset = position + LOCAL_HEADER_SIZE + nameLength + extraLength;
    available = sourceEnd > dataOffset ? static_cast<uint64_t>(sourceEnd - dataOffset) : 0;

    // Contradictions are told; the data decides whether the entry reads well.
    if (h.rawName != central.rawName)
        note(u"the local header names it \"" + decodeName(h.rawName, h.extra, h.flags) + u"\"");
    // Only told. The central method stays the one used.
    if (h.method != central.method)
        note(u"the local header gives method " + number(h.method) + u", the central directory " +
             number(central.method));
    // ZIP64 values replace the 0xFFFFFFFF markers before comparing, so a ZIP64 header is not
    // reported as differing. A short field is ignored here.
    bool localZip64 = false;
    applyZip64Extra(h.extra, &h.uncompressedSize, &h.compressedSize, nullptr, localZip64);
    // A streamed local header carries no real CRC or sizes, so there is nothing to compare.
    if (!(h.flags & FLAG_STREAMED) &&
        (h.crc32 != central.crc32 || h.compressedSize != central.compressedSize ||
         h.uncompressedSize != central.uncompressedSize))
        note(u"the local header's sizes or CRC-32 differ from the central directory's");
    if (method == STORED && compressedSize != uncompressedSize)
        markDamaged(u"a stored entry with two different sizes");
    // dataOffset > dataLimit is tested before the subtraction, so the difference cast to unsigned
    // is never negative. For example, with dataLimit 1000, dataOffset 958 and size 50, 50 > 42
    // marks the entry damaged.
    if (compressedSize > available || dataOffset > dataLimit ||
        compressedSize > static_cast<uint64_t>(dataLimit - dataOffset))
        markDamaged(u"its data runs past the end of the archive's entries");
}

VxZipFileEntry::~VxZipFileEntry() = default;

// Unencrypted deflate data ends by itself and is inflated to find that end. Other data is scanned
// for a descriptor that matches, with sourceEnd as the last resort. The measured length becomes
// compressedSize and streamedLength, and the stream is left at the end, where the descriptor
// should begin.
void VxZipFileEntry::findStreamedEnd(std::streamoff sourceEnd) {
    std::streamoff end = sourceEnd;
    if (dataOffset >= sourceEnd) {
        end = sourceEnd;
    } else if (method == DEFLATED && !isEncrypted() && inflateToEnd(sourceEnd, end)) {
        // the deflate data ends on its own; the descriptor follows
    } else if (!scanForDescriptor(sourceEnd, end)) {
        end = sourceEnd;
    }
    end = std::min(end, sourceEnd);
    compressedSize = end > dataOffset ? static_cast<uint64_t>(end - dataOffset) : 0;
    streamedLength = compressedSize;
    seekTo(source, end);
}

// Raw deflate (no zlib header) is inflated up to sourceEnd and the output is thrown away. Only
// zs.total_in matters: the count of compressed bytes up to the end-of-stream block.
bool VxZipFileEntry::inflateToEnd(std::streamoff sourceEnd, std::streamoff& end) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    std::vector<unsigned char> in(SCAN_CHUNK);
    std::vector<unsigned char> out(32768);
    seekTo(source, dataOffset);
    std::streamoff left = sourceEnd - dataOffset;
    bool ok = false;
    for (;;) {
        if (zs.avail_in == 0) {
            // Input ran out before the stream ended, so there is no end to report.
            if (left <= 0) break;
            const auto want =
                static_cast<std::streamsize>(std::min<std::streamoff>(left, SCAN_CHUNK));
            source->read(reinterpret_cast<char*>(in.data()), want);
            const std::streamsize got = source->gcount();
            if (got <= 0) break;
            left -= got;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // For example, data at 158 with total_in 1000 ends at 1158, where the descriptor
            // starts.
            end = dataOffset + static_cast<std::streamoff>(zs.total_in);
            ok = true;
            break;
        }
        // Z_BUF_ERROR with no input left only means more input is needed, so the loop reads on.
        // Any other error gives up.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_in == 0)) break;
    }
    // Reached on every path after a successful inflateInit2, so zlib's state is always freed.
    inflateEnd(&zs);
    return ok;
}

bool VxZipFileEntry::scanForDescriptor(std::streamoff sourceEnd, std::streamoff& end) {
    // A descriptor counts only when its compressed size equals the distance from the data's
    // start and its CRC-32 that of the bytes before it, so neither signature bytes inside the
    // data nor a forged descriptor can end the entry early.
    static const char SIG[4] = {'P', 'K', 7, 8};
    std::vector<char> buf;
    std::streamoff bufPos = dataOffset; // source offset of buf[0]
    unsigned long crc = ::crc32(0L, Z_NULL, 0);
    size_t crcTo = 0; // buf[0, crcTo) is in crc
    // Hashes only the bytes not yet in crc. For example, with crcTo 100 and a candidate at 300,
    // only 200 bytes are added, and each byte is hashed once.
    auto extendCrc = [&](size_t to) {
        if (to <= crcTo) return;
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(buf.data()) + crcTo,
                      static_cast<uInt>(to - crcTo));
        crcTo = to;
    };
    seekTo(source, dataOffset);
    std::streamoff left = sourceEnd - dataOffset;
    size_t i = 0;
    for (;;) {
        bool more = false;
        // Appends up to one chunk after the unscanned tail left over from the previous round.
        if (left > 0) {
            const size_t old = buf.size();
            const auto want = static_cast<size_t>(std::min<std::streamoff>(left, SCAN_CHUNK));
            buf.resize(old + want);
            source->read(buf.data() + old, static_cast<std::streamsize>(want));
            const std::streamsize got = std::max<std::streamsize>(source->gcount(), 0);
            buf.resize(old + static_cast<size_t>(got));
            left -= got;
            more = got > 0;
        }
        // A candidate needs 16 bytes: signature, CRC, and a size of up to 8 bytes.
        while (i + 16 <= buf.size()) {
            // The search covers start positions i through size-16, each of which has 16 bytes
            // after it. For example, size 100 and i 0 give 85 positions, from 0 to 84.
            const void* hit = std::memchr(buf.data() + i, 'P', buf.size() - 15 - i);
            if (!hit) {
                // The last 15 bytes cannot yet hold a full candidate, so they wait for the next
                // chunk.
                i = buf.size() - 15;
                break;
            }
            i = static_cast<size_t>(static_cast<const char*>(hit) - buf.data());
            if (std::memcmp(buf.data() + i, SIG, 4) == 0) {
                const auto* p = reinterpret_cast<const unsigned char*>(buf.data() + i);
                // If this is the descriptor, the data's length is its offset from the data's
                // start.
                const auto distance =
                    static_cast<uint64_t>(bufPos + static_cast<std::streamoff>(i) - dataOffset);
                // The running CRC now covers every byte from the data's start up to the candidate.
                // These bytes are the entry's own data when it is stored.
                extendCrc(i);
                // The ZIP64 state from the local extra field decides whether the descriptor's size
                // is 8 bytes or 4.
                const uint64_t size = zip64 ? le64(p + 8) : le32(p + 8);
                // Encrypted data has the CRC-32 of the plain bytes: only the size can tell.
                if (size == distance && (isEncrypted() || le32(p + 4) == crc)) {
                    end = bufPos + static_cast<std::streamoff>(i);
                    return true;
                }
            }
            ++i;
        }
        // No match up to sourceEnd, so the caller falls back to sourceEnd.
        if (!more) return false;
        // Scanned bytes enter crc before they are dropped. crcTo is then shifted to stay relative
        // to the new buf[0].
        extendCrc(i);
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(i));
        bufPos += static_cast<std::streamoff>(i);
        crcTo -= i;
        i = 0;
    }
}

// Takes the descriptor read after a streamed entry's data. It checks the descriptor against the
// length findStreamedEnd measured, unless no length was measured.
void VxZipFileEntry::setExtHeader(const VxZipExtheaderEntry& descriptor) {
    crc32 = descriptor.getCrc32();
    compressedSize = descriptor.getCompressedSize();
    uncompressedSize = descriptor.getUncompressedSize();
    sizeDeclared = true;
    if (streamedLength != NO_LENGTH && compressedSize != streamedLength)
        markDamaged(u"its data descriptor gives a compressed size of " + number(compressedSize) +
                    u", the data has " + number(streamedLength));
    if (method == STORED && compressedSize != uncompressedSize)
        markDamaged(u"a stored entry with two different sizes");
}

// Always reads from dataOffset and returns the bytes actually got. The state is cleared after a
// short read so later seeks work.
unsigned int VxZipFileEntry::readData(char* out, unsigned int want) {
    if (want == 0 || !source) return 0;
    seekTo(source, dataOffset);
    source->read(out, want);
    const std::streamsize got = std::max<std::streamsize>(source->gcount(), 0);
    source->clear();
    return static_cast<unsigned int>(got);
}

// The header size is capped by what the source holds and by MAX_DATA. For example, a declared
// 1,000,000 with 500 bytes available gives 500. Once the data is loaded, the bytes actually read
// count.
unsigned int VxZipFileEntry::dataLength() const {
    // Never trust the header for the allocation: the source decides how much there is.
    if (dataLoaded) return dataSize;
    return static_cast<unsigned int>(std::min({compressedSize, available, MAX_DATA}));
}

const char* VxZipFileEntry::loadData() {
    if (dataLoaded) return data.get();
    const unsigned int want = dataLength();
    // At least one byte is allocated, so an empty entry still gets a non-null pointer.
    data = std::make_unique<char[]>(want > 0 ? want : 1);
    dataSize = readData(data.get(), want);
    // A short read is cached as well, and later calls return the same bytes.
    dataLoaded = true;
    return data.get();
}

// size is set to the bytes actually valid in the copy, which may be fewer than allocated.
std::unique_ptr<char[]> VxZipFileEntry::copyData(unsigned int& size) {
    // A private copy comes straight from the source unless the entry holds the bytes already,
    // so reading every entry once does not keep the whole archive in memory.
    const unsigned int want = dataLength();
    auto copy = std::make_unique<char[]>(want > 0 ? want : 1);
    if (dataLoaded) {
        if (want > 0) std::memcpy(copy.get(), data.get(), want);
        size = want;
    } else {
        size = readData(copy.get(), want);
    }
    return copy;
}

// With own, the caller receives a new stream of its own. Without it, one stream held by the entry
// is returned, rewound on each call, and stays valid only while the entry does.
std::istream* VxZipFileEntry::getCompressedStream(bool own) {
    if (!own && rawStream) {
        rawStream->begin();
        return rawStream.get();
    }
    auto stream = std::make_unique<VxMemStream>(nullptr, 8192);
    if (own) {
        unsigned int size = 0;
        const std::unique_ptr<char[]> bytes = copyData(size);
        if (size > 0) stream->write(bytes.get(), size);
        stream->begin();
        return stream.release();
    }
    const char* bytes = loadData();
    if (dataSize > 0) stream->write(bytes, dataSize);
    stream->begin();
    rawStream = std::move(stream);
    return rawStream.get();
}

void VxZipFileEntry::expectedData(unsigned int& crc, uint64_t& size, bool& bad) const {
    crc = crc32;
    size = sizeDeclared ? uncompressedSize : VxZipEntryStreamBuf::NO_SIZE;
    // The data is bad when its bytes could not all be read, either because they pass the source's
    // end or exceed MAX_DATA. The decoding stream then fails at its end.
    bad = damaged || compressedSize > available || compressedSize > MAX_DATA;
}

// Returns null for an unsupported method. With own, the stream holds its own copy of the bytes.
// Without it, the shared stream reads the entry's loaded data and is rewound with reset on reuse.
std::istream* VxZipFileEntry::getUncompressedStream(bool own) {
    if (!isSupported()) return nullptr;
    const bool deflated = method == DEFLATED;
    VxZipEntryStreamBuf::Expected expect;
    expectedData(expect.crc, expect.size, expect.damaged);
    if (own) {
        unsigned int size = 0;
        std::unique_ptr<char[]> bytes = copyData(size);
        const char* p = bytes.get();
        return new VxZipEntryStream(p, size, deflated, expect, std::move(bytes));
    }
    if (decodedStream) {
        static_cast<VxZipEntryStream*>(decodedStream.get())->reset();
        return decodedStream.get();
    }
    const char* bytes = loadData();
    decodedStream = std::make_unique<VxZipEntryStream>(bytes, dataSize, deflated, expect);
    return decodedStream.get();
}

} // namespace VornCommon
