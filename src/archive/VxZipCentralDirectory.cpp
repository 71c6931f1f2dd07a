// Finding and reading the central directory, and the name and ZIP64 rules that local and
// central headers share.
#include "archive/VxZipCentralDirectory.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace VornCommon {

namespace zipformat {

namespace {

// Bit 11 of the general-purpose flags marks a name stored as UTF-8.
constexpr unsigned int FLAG_UTF8 = 1u << 11;
constexpr unsigned int UNICODE_PATH_EXTRA = 0x7075;

// Code page 437 for bytes 0x80 to 0xFF; lower bytes are ASCII.
const char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned int cp;
        // 0xC0 and 0xC1 are left out of the two-byte lead bytes, since they could only start
        // overlong forms.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and all its continuation bytes must lie before end. A three-byte sequence
        // (extra 2) with only 2 bytes left fails.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // E0 80 80 decodes to 0 and fails as overlong. ED A0 80 decodes to U+D800 and fails as a
        // surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

UnicodeString fromCp437(const std::string& s) {
    UnicodeString out;
    // Each byte maps to exactly one unit, so the name has as many characters as bytes.
    for (unsigned char c : s) out.append(c < 0x80 ? char16_t(c) : CP437_HIGH[c - 0x80]);
    return out;
}

UnicodeString fromUtf8(const char* p, size_t n) {
    return UnicodeString::fromUTF8(icu::StringPiece(p, static_cast<int32_t>(n)));
}

// The data of the first extra field with this id whose length fits in `extra`; null when there
// is none (a field running past the end ends the walk).
const unsigned char* findExtraField(const std::string& extra, unsigned int id, size_t& length) {
    const auto* ex = reinterpret_cast<const unsigned char*>(extra.data());
    size_t i = 0;
    // Each field is a 2-byte id and a 2-byte length, followed by that many bytes. Fields are
    // walked in order.
    while (i + 4 <= extra.size()) {
        const size_t len = le16(ex + i + 2);
        // i + 4 + len cannot overflow, since len is at most 65535.
        if (i + 4 + len > extra.size()) break;
        if (le16(ex + i) == id) {
            length = len;
            return ex + i + 4;
        }
        i += 4 + len;
    }
    return nullptr;
}

// An Info-ZIP Unicode Path field whose CRC matches the header's name bytes overrides the name.
bool unicodePathName(const std::string& extra, const std::string& rawName, UnicodeString& name) {
    size_t len = 0;
    const unsigned char* f = findExtraField(extra, UNICODE_PATH_EXTRA, len);
    // The field needs a version byte of 1 and a 4-byte CRC before the name, hence at least 5
    // bytes.
    if (!f || len < 5 || f[0] != 1) return false;
    // The CRC-32 of the header's raw name bytes, computed by zlib from the initial value crc32(0,
    // Z_NULL, 0).
    const unsigned long crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(rawName.data()),
              static_cast<uInt>(rawName.size()));
    // On a mismatch, name keeps the value decodeName gave it.
    if (le32(f + 1) != crc) return false;
    name = fromUtf8(reinterpret_cast<const char*>(f + 5), len - 5);
    return true;
}

} // namespace

// Reads up to n bytes at pos and returns fewer if the stream ends. clear() runs before the seek so
// an earlier end of file does not block it, and after the read so later reads on the same stream
// work.
std::string readAt(std::istream* in, std::streamoff pos, size_t n) {
    std::string s;
    if (!in || pos < 0 || n == 0) return s;
    in->clear();
    in->seekg(pos);
    s.resize(n);
    in->read(&s[0], static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(std::max<std::streamsize>(in->gcount(), 0)));
    in->clear();
    return s;
}

UnicodeString decodeName(const std::string& raw, const std::string& extra, unsigned int flags) {
    UnicodeString name;
    // The UTF-8 flag, or bytes that pass the strict UTF-8 check, select UTF-8; anything else is
    // read as CP437. Plain ASCII passes the check and gives the same result either way. A matching
    // Unicode path field then replaces the name.
    if ((flags & FLAG_UTF8) || isValidUtf8(raw))
        name = fromUtf8(raw.data(), raw.size());
    else
        name = fromCp437(raw);
    unicodePathName(extra, raw, name);
    return name;
}

// Only values equal to the 32-bit mark are taken from the field, in the fixed order uncompressed,
// compressed, offset. A null pointer is skipped and uses no slot. found is set whenever the field
// exists. If only csize and offset are marked, the field needs 16 bytes, and the first 8 go to
// csize.
bool applyZip64Extra(const std::string& extra, uint64_t* usize, uint64_t* csize, uint64_t* offset,
                     bool& found) {
    size_t len = 0;
    const unsigned char* f = findExtraField(extra, ZIP64_EXTRA, len);
    if (!f) return true;
    found = true;
    size_t q = 0;
    for (uint64_t* field : {usize, csize, offset}) {
        if (!field || *field != ZIP64_MARK32) continue;
        if (q + 8 > len) return false;
        *field = le64(f + q);
        q += 8;
    }
    return true;
}

} // namespace zipformat

using namespace zipformat;

namespace {

constexpr uint32_t END_SIGNATURE = 0x06054B50u;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064B50u;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50u;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014B50u;
// Fixed sizes of the end record, the ZIP64 end record, the ZIP64 locator and a central record. A
// comment of up to 65535 bytes may follow the end record, and that limit bounds the search.
constexpr std::streamoff END_SIZE = 22;
constexpr std::streamoff ZIP64_END_SIZE = 56;
constexpr std::streamoff ZIP64_LOCATOR_SIZE = 20;
constexpr size_t CENTRAL_SIZE = 46;
constexpr std::streamoff MAX_COMMENT = 65535;

UnicodeString number(uint64_t n) {
    return UnicodeString::fromUTF8(std::to_string(n));
}

struct EndRecord {
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::streamoff location = 0; // the first end record (the ZIP64 one when present)
    // Set false when the end record marks its count for ZIP64 but no ZIP64 record was found.
    bool countKnown = true;
};

// The end record at `pos`, with the ZIP64 end record when a locator precedes it. False when the
// candidate does not describe a directory inside [begin, pos) (whose first record has its
// signature, if `checkFirst`); `problem` may say why.
bool readEnd(std::istream* in, std::streamoff begin, std::streamoff pos, const unsigned char* rec,
             bool checkFirst, EndRecord& end, UnicodeString& problem) {
    // The classic end record's fields are read first. A ZIP64 end record found below replaces all
    // of them.
    unsigned int disk = le16(rec + 4), cdDisk = le16(rec + 6);
    end.count = le16(rec + 10);
    end.size = le32(rec + 12);
    end.offset = le32(rec + 16);
    end.location = pos;
    // The locator would lie just before the end record, so there must be room for it after begin.
    if (pos - ZIP64_LOCATOR_SIZE >= begin) {
        const std::string loc = readAt(in, pos - ZIP64_LOCATOR_SIZE, ZIP64_LOCATOR_SIZE);
        const auto* l = reinterpret_cast<const unsigned char*>(loc.data());
        if (loc.size() == ZIP64_LOCATOR_SIZE && le32(l) == ZIP64_LOCATOR_SIGNATURE) {
            // The ZIP64 end record normally sits right before its locator; else where the
            // locator says (from the archive's start).
            std::streamoff at = pos - ZIP64_LOCATOR_SIZE - ZIP64_END_SIZE;
            std::string z = at >= begin ? readAt(in, at, ZIP64_END_SIZE) : std::string();
            if (z.size() != ZIP64_END_SIZE ||
                le32(reinterpret_cast<const unsigned char*>(z.data())) != ZIP64_END_SIGNATURE) {
                const uint64_t off = le64(l + 8);
                // The locator's offset counts from begin and must point before the end record.
                at = off < static_cast<uint64_t>(pos - begin)
                         ? begin + static_cast<std::streamoff>(off)
                         : std::streamoff(-1);
                z = at >= begin ? readAt(in, at, ZIP64_END_SIZE) : std::string();
            }
            const auto* r = reinterpret_cast<const unsigned char*>(z.data());
            if (z.size() != ZIP64_END_SIZE || le32(r) != ZIP64_END_SIGNATURE) {
                problem = u"the ZIP64 end of central directory record is missing or damaged";
                return false;
            }
            disk = le32(r + 16);
            cdDisk = le32(r + 20);
            end.count = le64(r + 32);
            end.size = le64(r + 40);
            end.offset = le64(r + 48);
            end.location = at;
        }
    }
    // end.location still equal to pos means no ZIP64 record was used.
    if (end.location == pos &&
        (end.count == ZIP64_MARK16 || end.size == ZIP64_MARK32 || end.offset == ZIP64_MARK32)) {
        // Marked for ZIP64 without the ZIP64 records: only the count can be done without.
        if (end.size == ZIP64_MARK32 || end.offset == ZIP64_MARK32) {
            problem = u"the ZIP64 end of central directory record is missing";
            return false;
        }
        end.countKnown = false;
    }
    // A nonzero number for either disk rejects the candidate.
    if (disk != 0 || cdDisk != 0) {
        problem = u"the archive spans several disks";
        return false;
    }
    // The directory must fit between begin and the first end record, and its stated offset must
    // fit before the directory. With begin 0, location 1000 and size 200, the directory starts at
    // 800, and offsets up to 800 pass.
    if (end.size > static_cast<uint64_t>(end.location - begin)) return false;
    const std::streamoff cdStart = end.location - static_cast<std::streamoff>(end.size);
    // Bytes before the archive (a self-extracting stub) move every offset by the same amount.
    if (end.offset > static_cast<uint64_t>(cdStart - begin)) return false;
    // An empty directory has no first record to check.
    if (end.size > 0 && checkFirst) {
        const std::string sig = readAt(in, cdStart, 4);
        if (sig.size() != 4 ||
            le32(reinterpret_cast<const unsigned char*>(sig.data())) != CENTRAL_SIGNATURE)
            return false;
    }
    return true;
}

} // namespace

// found stays false when no end record is accepted. damaged and problem are set only when a
// rejected candidate gave a reason.
VxZipCentralDirectory VxZipCentralDirectory::read(std::istream* in, std::streamoff begin,
                                                  std::streamoff sourceEnd) {
    VxZipCentralDirectory dir;
    if (!in || begin < 0 || sourceEnd - begin < END_SIZE) return dir;
    // Only the last 22 + 65535 bytes, or the whole archive if it is shorter, can hold the end
    // record.
    const std::streamoff tailLength = std::min(sourceEnd - begin, END_SIZE + MAX_COMMENT);
    const std::streamoff tailStart = sourceEnd - tailLength;
    const std::string tail = readAt(in, tailStart, static_cast<size_t>(tailLength));
    if (static_cast<std::streamoff>(tail.size()) < END_SIZE) return dir;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    EndRecord end;
    UnicodeString problem;
    bool accepted = false;
    // The last end record that describes a directory wins (a comment may hold a false one);
    // failing that, the last one that places a directory whose first record is damaged.
    for (bool checkFirst : {true, false}) {
        // Scans backward from the last offset where 22 bytes still fit. With i-- > 0, index 0 is
        // the last one tried, and the scan stops as soon as a candidate is accepted.
        for (size_t i = tail.size() - static_cast<size_t>(END_SIZE) + 1; i-- > 0 && !accepted;) {
            // The 'P' test is a cheap check on the signature's first byte before all four bytes
            // are read.
            if (t[i] != 'P' || le32(t + i) != END_SIGNATURE) continue;
            accepted = readEnd(in, begin, tailStart + static_cast<std::streamoff>(i), t + i,
                               checkFirst, end, problem);
        }
        if (accepted) break;
    }
    if (!accepted) {
        if (!problem.isEmpty()) {
            dir.damaged = true;
            // problem holds the reason from whichever rejected candidate last set one.
            dir.problem = problem;
        }
        return dir;
    }
    dir.found = true;
    dir.end = end.location;
    dir.start = end.location - static_cast<std::streamoff>(end.size);
    // shift is how far the stored offsets are displaced: a directory found at 800 whose record
    // says 700 gives shift 100, which is added to every local offset.
    const std::streamoff shift = dir.start - static_cast<std::streamoff>(end.offset);

    // If fewer bytes than end.size come back, the loop reports the last record as damaged.
    const std::string cd = readAt(in, dir.start, static_cast<size_t>(end.size));
    const auto* c = reinterpret_cast<const unsigned char*>(cd.data());
    size_t p = 0;
    while (p < cd.size()) {
        // Records are numbered from 1 in the messages.
        const UnicodeString which = number(dir.records.size() + 1);
        if (cd.size() - p < CENTRAL_SIZE || le32(c + p) != CENTRAL_SIGNATURE) {
            dir.damaged = true;
            dir.problem = u"central directory record " + which + u" is damaged";
            break;
        }
        const unsigned char* h = c + p;
        const size_t n = le16(h + 28), m = le16(h + 30), k = le16(h + 32);
        // The name, extra field and comment must all fit in what is left of the directory bytes.
        if (cd.size() - p - CENTRAL_SIZE < n + m + k) {
            dir.damaged = true;
            dir.problem = u"central directory record " + which + u" runs past the directory";
            break;
        }
        VxZipCentralRecord r;
        r.versionNeeded = le16(h + 6);
        r.flags = le16(h + 8);
        r.method = le16(h + 10);
        r.modTime = le16(h + 12);
        r.modDate = le16(h + 14);
        r.crc32 = le32(h + 16);
        r.compressedSize = le32(h + 20);
        r.uncompressedSize = le32(h + 24);
        // The offset is read as 32 bits here and widened by the ZIP64 field when it carries the
        // mark.
        uint64_t offset = le32(h + 42);
        r.rawName.assign(reinterpret_cast<const char*>(h) + CENTRAL_SIZE, n);
        const std::string extra(reinterpret_cast<const char*>(h) + CENTRAL_SIZE + n, m);
        // r.zip64 is set whenever a ZIP64 field exists, even if it replaces nothing.
        if (!applyZip64Extra(extra, &r.uncompressedSize, &r.compressedSize, &offset, r.zip64)) {
            dir.damaged = true;
            dir.problem = u"central directory record " + which + u" has a short ZIP64 field";
            break;
        }
        r.name = decodeName(r.rawName, extra, r.flags);
        // An offset past the directory names no local header; keep it out of range.
        r.localOffset = offset < static_cast<uint64_t>(dir.start - shift)
                            ? shift + static_cast<std::streamoff>(offset)
                            : sourceEnd;
        dir.records.push_back(std::move(r));
        // The comment bytes are skipped along with the record.
        p += CENTRAL_SIZE + n + m + k;
    }
    // A count mismatch is only a remark. It is made only when the whole directory was read and the
    // count was not left to ZIP64.
    if (end.countKnown && end.count != dir.records.size() && !dir.damaged)
        dir.remarks.push_back(u"the end of central directory record counts " + number(end.count) +
                              u" entries, the directory holds " + number(dir.records.size()));
    return dir;
}

} // namespace VornCommon
