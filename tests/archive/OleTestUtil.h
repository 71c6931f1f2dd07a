// A small compound-file writer for the tests: regular and mini streams, storages, 512- or
// 4096-byte sectors and DIFAT sectors when the FAT outgrows the header. It records where
// everything went so that cases can damage the result on purpose.
#ifndef VORNCOMMON_TESTS_ARCHIVE_OLETESTUTIL_H
#define VORNCOMMON_TESTS_ARCHIVE_OLETESTUTIL_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace oletest {

// These are the special values for FAT and mini-FAT entries: end of a chain, an unused entry, and
// sectors holding FAT or DIFAT data. NOSTREAM marks a missing sibling or child in a directory
// entry.
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFEu;
constexpr uint32_t FREESECT = 0xFFFFFFFFu;
constexpr uint32_t FATSECT = 0xFFFFFFFDu;
constexpr uint32_t DIFSECT = 0xFFFFFFFCu;
constexpr uint32_t NOSTREAM = 0xFFFFFFFFu;

// Writes little-endian into an existing buffer. The caller must have sized b so that at + 1 (at +
// 3 for set32) lies inside it, because operator[] does no bounds check.
inline void set16(std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void set32(std::string& b, size_t at, uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}
// Reads four bytes as an unsigned little-endian number. Each byte is widened through unsigned char
// first, so a byte of 0xFF does not sign-extend into the higher bytes.
inline uint32_t get32(const std::string& b, size_t at) {
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

/// Bytes of a recognisable pattern.
inline std::string pattern(size_t n, unsigned seed) {
    // A xorshift generator, so the same n and seed always give the same bytes.
    std::string s(n, '\0');
    uint32_t x = 2463534242u ^ seed;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

/// The written file and where its parts are.
struct Built {
    std::string bytes;
    // The sector size is 1 << shift: 9 gives 512 bytes and 12 gives 4096.
    int shift = 9;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;
    std::vector<uint32_t> miniFatSectors;
    std::vector<uint32_t> dirSectors;
    std::map<std::string, int> ids;         // path -> directory id (root: "")
    std::map<std::string, uint32_t> starts; // path -> first (mini) sector

    // The header takes up sector-sized slot 0, so sector s starts one sector later: with shift 9,
    // sector 0 is at byte 512 and sector 3 at 2048.
    size_t sectorPos(uint32_t s) const { return (static_cast<size_t>(s) + 1) << shift; }
    // Each FAT sector holds (1 << shift) / 4 entries, which is 128 for shift 9. Entry 130 is
    // therefore index 2 of the second FAT sector, 8 bytes in. fatSectors.at throws
    // std::out_of_range for an entry beyond the written FAT.
    size_t fatEntryPos(uint32_t s) const {
        const size_t per = (size_t{1} << shift) / 4;
        return sectorPos(fatSectors.at(s / per)) + 4 * (s % per);
    }
    // Mini-FAT entries are laid out the same way across the mini FAT's own sectors.
    size_t miniFatEntryPos(uint32_t m) const {
        const size_t per = (size_t{1} << shift) / 4;
        return sectorPos(miniFatSectors.at(m / per)) + 4 * (m % per);
    }
    // Directory entries are 128 bytes long, so four fit in a 512-byte sector and 32 in a 4096-byte
    // one.
    size_t dirEntryPos(int id) const {
        const size_t per = (size_t{1} << shift) / 128;
        return sectorPos(dirSectors.at(static_cast<size_t>(id) / per)) +
               128 * (static_cast<size_t>(id) % per);
    }
    uint32_t fatEntry(uint32_t s) const { return get32(bytes, fatEntryPos(s)); }
    // Rewrites an entry in the built bytes, which lets a case break or redirect a chain after
    // building.
    void setFatEntry(uint32_t s, uint32_t v) { set32(bytes, fatEntryPos(s), v); }
    /// The sector holding byte `offset` of the regular stream starting at `start`.
    uint32_t nthSector(uint32_t start, size_t n) const {
        for (size_t i = 0; i < n; ++i) start = fatEntry(start);
        return start;
    }
};

/// Streams are given by path ("Storage/Stream"); storages are made as needed. Children of a
/// storage are linked as a chain of right siblings.
class Writer {
public:
    // The defaults are 512-byte sectors and a cutoff of 4096; only streams shorter than the cutoff
    // go into the mini stream.
    explicit Writer(int sectorShift = 9, uint32_t cutoff = 4096)
        : shift(sectorShift), cutoff(cutoff) {}

    // Missing storages on the path are added first, so they get smaller directory ids than the
    // stream. Adding the same path twice keeps both entries, and ids then maps the path to the
    // later one.
    Writer& stream(const std::string& path, const std::string& data) {
        ensureParents(path);
        entries.push_back({path, 2, data});
        return *this;
    }
    // Appending a throwaway leaf makes ensureParents create the path itself and every storage
    // above it, without adding any stream.
    Writer& storage(const std::string& path) {
        ensureParents(path + "/x");
        return *this;
    }

    // Lays out data sectors first (regular streams, then the mini stream, mini FAT and directory),
    // then the FAT and DIFAT sectors. The header is filled in last because it needs all of their
    // positions.
    Built build() const {
        Built out;
        out.shift = shift;
        const size_t ss = size_t{1} << shift;
        const uint32_t per = static_cast<uint32_t>(ss / 4);
        std::vector<std::string> sectors; // contents of sector i
        std::vector<uint32_t> fat;
        // Appends data as consecutive sectors linked in order, with the last one zero-padded. 1000
        // bytes in 512-byte sectors take two sectors, whose FAT entries are first + 1 and
        // ENDOFCHAIN. Empty data takes no sector and returns ENDOFCHAIN. A non-zero mark is
        // written into every entry in place of the links.
        auto chain = [&](const std::string& data, uint32_t mark = 0) {
            const uint32_t first = static_cast<uint32_t>(sectors.size());
            const size_t n = (data.size() + ss - 1) / ss;
            for (size_t i = 0; i < n; ++i) {
                std::string s = data.substr(i * ss, ss);
                s.resize(ss, '\0');
                sectors.push_back(s);
                fat.push_back(
                    mark ? mark : (i + 1 == n ? ENDOFCHAIN : first + static_cast<uint32_t>(i) + 1));
            }
            return n ? first : ENDOFCHAIN;
        };
        // Directory ids: root first, then entries in order.
        std::vector<const Entry*> all;
        for (const Entry& e : entries) all.push_back(&e);
        std::map<std::string, int> ids{{"", 0}};
        // Directory ids follow insertion order shifted by one, with the root at 0.
        for (size_t i = 0; i < all.size(); ++i) ids[all[i]->path] = static_cast<int>(i) + 1;
        out.ids = ids;

        std::string mini;
        std::vector<uint32_t> miniFat;
        std::vector<uint32_t> start(all.size() + 1, ENDOFCHAIN);
        for (size_t i = 0; i < all.size(); ++i) {
            const Entry& e = *all[i];
            if (e.type != 2) continue;
            // Mini-stream data is allocated in 64-byte units, so a 100-byte stream takes two
            // units, 128 bytes with the tail zeroed. An empty stream below the cutoff gets no
            // space, keeps ENDOFCHAIN and gets no entry in starts.
            if (e.data.size() < cutoff) {
                if (e.data.empty()) continue;
                const uint32_t first = static_cast<uint32_t>(mini.size() / 64);
                const size_t n = (e.data.size() + 63) / 64;
                mini += e.data;
                mini.resize((first + n) * 64, '\0');
                for (size_t k = 0; k < n; ++k)
                    miniFat.push_back(k + 1 == n ? ENDOFCHAIN
                                                 : first + static_cast<uint32_t>(k) + 1);
                start[i + 1] = first;
            } else {
                start[i + 1] = chain(e.data);
            }
            out.starts[e.path] = start[i + 1];
        }
        // The root entry's start is the mini stream's first regular sector, and its recorded size
        // below is the mini stream's length.
        start[0] = chain(mini);
        std::string miniFatBytes;
        for (uint32_t v : miniFat) put32(miniFatBytes, v);
        const uint32_t miniFatStart = chain(miniFatBytes);
        // Walks the chain just built to record which sectors hold the mini FAT; the loop does not
        // run when there is none.
        for (uint32_t s = miniFatStart; s != ENDOFCHAIN; s = fat[s])
            out.miniFatSectors.push_back(s);

        // Children of each storage as a balanced tree in the format's order (shorter names
        // first, then by upper-case letters).
        std::vector<Links> links(all.size() + 1);
        std::map<std::string, std::vector<uint32_t>> children;
        for (size_t i = 0; i < all.size(); ++i)
            children[parent(all[i]->path)].push_back(static_cast<uint32_t>(i) + 1);
        // Sorting by length before comparing upper-cased names puts "B" before "AA"; only ASCII
        // letters are folded.
        for (auto& c : children) {
            std::vector<uint32_t>& kids = c.second;
            std::sort(kids.begin(), kids.end(), [&](uint32_t a, uint32_t b) {
                const std::string x = upper(leaf(all[a - 1]->path)),
                                  y = upper(leaf(all[b - 1]->path));
                return x.size() != y.size() ? x.size() < y.size() : x < y;
            });
            // The middle child of the sorted list becomes the parent's child pointer, and the two
            // halves become its left and right subtrees.
            const uint32_t root = balance(kids, 0, kids.size(), links);
            links[c.first.empty() ? 0 : static_cast<size_t>(out.ids[c.first])].child = root;
        }
        std::string dir;
        for (size_t i = 0; i <= all.size(); ++i) {
            const std::string path = i ? all[i - 1]->path : "";
            const int type = i ? all[i - 1]->type : 5;
            std::string d(128, '\0');
            std::u16string name = i ? widen(leaf(path)) : u"Root Entry";
            // Names are stored as UTF-16 and cut at 31 units. The length field counts bytes
            // including the terminator, so "Root Entry" gives 2 * (10 + 1) = 22.
            for (size_t k = 0; k < name.size() && k < 31; ++k) set16(d, 2 * k, name[k]);
            set16(d, 64, static_cast<unsigned>(2 * (std::min<size_t>(name.size(), 31) + 1)));
            // The type is 5 for the root, 1 for storages made by ensureParents, and 2 for streams.
            d[66] = static_cast<char>(type);
            d[67] = 1;
            set32(d, 68, links[i].left);
            set32(d, 72, links[i].right);
            // Streams have no children; storages and the root point to the balanced tree built
            // above.
            set32(d, 76, type == 2 ? NOSTREAM : links[i].child);
            set32(d, 116, start[i]);
            // Storages have empty data and so size 0, while the root records the padded length of
            // the mini stream.
            set32(d, 120, static_cast<uint32_t>(i ? all[i - 1]->data.size() : mini.size()));
            dir += d;
        }
        const uint32_t dirStart = chain(dir);
        for (uint32_t s = dirStart; s != ENDOFCHAIN; s = fat[s]) out.dirSectors.push_back(s);

        // FAT and DIFAT sectors cover themselves too.
        uint32_t nFat = 0, nDifat = 0;
        // FAT and DIFAT sectors need FAT entries as well, so the counts are recomputed until they
        // stop changing. With 128 entries per sector and 200 data sectors, 2 FAT sectors are
        // needed; 202 sectors still need 2, so the loop stops. The header lists 109 FAT sectors
        // and each DIFAT sector lists per - 1 more, so 110 FAT sectors need one DIFAT sector.
        for (;;) {
            const uint32_t total = static_cast<uint32_t>(sectors.size()) + nFat + nDifat;
            const uint32_t f = (total + per - 1) / per;
            const uint32_t d = f > 109 ? (f - 109 + per - 2) / (per - 1) : 0;
            if (f == nFat && d == nDifat) break;
            nFat = f;
            nDifat = d;
        }
        const uint32_t fatFirst = static_cast<uint32_t>(sectors.size());
        for (uint32_t i = 0; i < nFat; ++i) fat.push_back(FATSECT);
        const uint32_t difatFirst = static_cast<uint32_t>(fat.size());
        for (uint32_t i = 0; i < nDifat; ++i) fat.push_back(DIFSECT);
        // The unused entries of the last FAT sector are marked FREESECT.
        fat.resize(size_t{nFat} * per, FREESECT);
        for (uint32_t i = 0; i < nFat; ++i) out.fatSectors.push_back(fatFirst + i);
        for (uint32_t i = 0; i < nDifat; ++i) out.difatSectors.push_back(difatFirst + i);

        // The header fills a whole sector, so with 4096-byte sectors it is 4096 bytes long, mostly
        // zeros.
        std::string h(ss, '\0');
        const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::memcpy(&h[0], sig, 8);
        set16(h, 24, 0x3E);
        // The value at offset 26 depends on the sector size, and the directory-sector count at
        // offset 40 is written only for 4096-byte sectors.
        set16(h, 26, shift == 12 ? 4 : 3);
        set16(h, 28, 0xFFFE);
        set16(h, 30, static_cast<unsigned>(shift));
        set16(h, 32, 6);
        set32(h, 40, shift == 12 ? static_cast<uint32_t>(out.dirSectors.size()) : 0);
        set32(h, 44, nFat);
        set32(h, 48, dirStart);
        set32(h, 56, cutoff);
        // Without mini-stream data the mini-FAT start is ENDOFCHAIN.
        set32(h, 60, miniFat.empty() ? ENDOFCHAIN : miniFatStart);
        set32(h, 64, static_cast<uint32_t>(out.miniFatSectors.size()));
        set32(h, 68, nDifat ? difatFirst : ENDOFCHAIN);
        set32(h, 72, nDifat);
        // The first 109 FAT sector numbers live in the header, and unused slots hold FREESECT.
        for (uint32_t i = 0; i < 109; ++i) set32(h, 76 + 4 * i, i < nFat ? fatFirst + i : FREESECT);

        std::string body;
        body.reserve((sectors.size() + nFat + nDifat) * ss);
        for (const std::string& s : sectors) body += s;
        // FAT sectors follow the data in the order of their numbers, because fatFirst was taken as
        // sectors.size().
        for (uint32_t i = 0; i < nFat; ++i)
            for (uint32_t k = 0; k < per; ++k) put32(body, fat[size_t{i} * per + k]);
        // Each DIFAT sector carries per - 1 FAT sector numbers, continuing after the header's 109,
        // and ends with the number of the next DIFAT sector, or ENDOFCHAIN in the last one.
        for (uint32_t i = 0; i < nDifat; ++i) {
            for (uint32_t k = 0; k + 1 < per; ++k) {
                const size_t idx = 109 + size_t{i} * (per - 1) + k;
                put32(body, idx < nFat ? fatFirst + static_cast<uint32_t>(idx) : FREESECT);
            }
            put32(body, i + 1 < nDifat ? difatFirst + i + 1 : ENDOFCHAIN);
        }
        out.bytes = h + body;
        return out;
    }

private:
    // type is 1 for a storage and 2 for a stream; storages carry no data.
    struct Entry {
        std::string path;
        int type;
        std::string data;
    };

    // Appends v as four little-endian bytes, growing o.
    static void put32(std::string& o, uint32_t v) {
        for (int i = 0; i < 4; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // parent("A/B/C") is "A/B", and a top-level name has the parent "", which is the root; leaf
    // returns the part after the last '/'.
    static std::string parent(const std::string& p) {
        const size_t k = p.rfind('/');
        return k == std::string::npos ? "" : p.substr(0, k);
    }
    static std::string leaf(const std::string& p) {
        const size_t k = p.rfind('/');
        return k == std::string::npos ? p : p.substr(k + 1);
    }
    /// Latin-1 names, with "\x01"-style control characters kept as they are.
    static std::u16string widen(const std::string& s) {
        std::u16string w;
        for (unsigned char c : s) w += static_cast<char16_t>(c);
        return w;
    }
    // Recursing before pushing puts every storage after its own parent in entries, and an existing
    // entry stops the walk. Any entry with a matching path counts as present, including a stream,
    // so no storage is then made for that path.
    void ensureParents(const std::string& path) {
        const std::string p = parent(path);
        if (p.empty()) return;
        for (const Entry& e : entries)
            if (e.path == p) return;
        ensureParents(p);
        entries.push_back({p, 1, std::string()});
    }
    struct Links {
        uint32_t left = NOSTREAM, right = NOSTREAM, child = NOSTREAM;
    };
    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    // Builds a balanced tree over ids[lo, hi) with the middle element as the root. For sorted [a,
    // b, c] it returns b, with a on the left and c on the right; an empty range gives NOSTREAM.
    // links is indexed by directory id.
    static uint32_t balance(const std::vector<uint32_t>& ids, size_t lo, size_t hi,
                            std::vector<Links>& links) {
        if (lo >= hi) return NOSTREAM;
        const size_t mid = lo + (hi - lo) / 2;
        links[ids[mid]].left = balance(ids, lo, mid, links);
        links[ids[mid]].right = balance(ids, mid + 1, hi, links);
        return ids[mid];
    }

    // cutoff is compared against each stream's size in build().
    int shift;
    uint32_t cutoff;
    std::vector<Entry> entries;
};

/// Property-set streams: typed values, sections and the stream header.
namespace props {

// Four little-endian bytes; every helper below builds on it.
inline std::string le32(uint32_t v) {
    std::string o(4, '\0');
    set32(o, 0, v);
    return o;
}
// Rounds up to a multiple of 4 with zero bytes: 6 becomes 8, and 8 stays 8.
inline std::string pad(std::string s) {
    s.resize((s.size() + 3) & ~size_t{3}, '\0');
    return s;
}
// A type tag followed by four bytes holding a 16-bit value in the low two and zeros above, 8 bytes
// in all. The type is a parameter, so the same layout serves other 16-bit kinds.
inline std::string i2(uint32_t type, unsigned v) {
    std::string o = le32(type) + le32(0);
    set16(o, 4, v);
    return o;
}
// A type-3 tag followed by the 32-bit two's-complement value, so i4(-12) stores 0xFFFFFFF4.
inline std::string i4(int32_t v) {
    return le32(3) + le32(static_cast<uint32_t>(v));
}
/// An 8-bit string with its terminating NUL.
inline std::string lpstrBody(const std::string& bytes) {
    // The length counts the NUL: "a" gives length 2 and 6 bytes, padded to 8; "bcde" gives length
    // 5 and 12 bytes; an empty string gives length 1 and 8 bytes.
    return pad(le32(static_cast<uint32_t>(bytes.size() + 1)) + bytes + std::string(1, '\0'));
}
inline std::string lpstr(const std::string& bytes) {
    return le32(0x1E) + lpstrBody(bytes);
}
// The count is in UTF-16 units including the terminator, not in bytes, and each unit is written
// low byte first. So u"w" gives count 2, then 4 bytes of text and terminator, 8 bytes in all.
inline std::string wstrBody(const std::u16string& s) {
    std::string o = le32(static_cast<uint32_t>(s.size() + 1));
    for (char16_t c : s + u'\0') {
        o += static_cast<char>(c & 0xFF);
        o += static_cast<char>(c >> 8);
    }
    return pad(o);
}
inline std::string lpwstr(const std::u16string& s) {
    return le32(0x1F) + wstrBody(s);
}
// The size field holds the unpadded byte count; only the whole value is padded.
inline std::string blob(const std::string& bytes) {
    return le32(0x41) + pad(le32(static_cast<uint32_t>(bytes.size())) + bytes);
}

/// A section: (id, typed value) pairs; id 0 takes its bytes as they are (a dictionary).
inline std::string section(const std::vector<std::pair<uint32_t, std::string>>& properties) {
    // Values start after the 8-byte size and count and the 8-byte (id, offset) pairs, and offsets
    // are relative to the start of the section; with three properties, values start at 32. The
    // leading size includes the padded values, so it equals the length returned.
    std::string table, values;
    const size_t head = 8 + 8 * properties.size();
    for (const auto& p : properties) {
        table += le32(p.first) + le32(static_cast<uint32_t>(head + values.size()));
        values += pad(p.second);
    }
    return le32(static_cast<uint32_t>(head + values.size())) +
           le32(static_cast<uint32_t>(properties.size())) + table + values;
}

/// A dictionary of 8-bit names (code pages other than 1200).
inline std::string dictionary(const std::vector<std::pair<uint32_t, std::string>>& names) {
    // Each name is stored as its id, a length counting the NUL, the bytes and the NUL, with no
    // padding between entries; only the end is padded.
    std::string o = le32(static_cast<uint32_t>(names.size()));
    for (const auto& n : names)
        o += le32(n.first) + le32(static_cast<uint32_t>(n.second.size() + 1)) + n.second +
             std::string(1, '\0');
    return pad(o);
}

/// The stream: header, section table, sections (format ids are 16 bytes of `fmtSeed + i`).
inline std::string stream(const std::vector<std::string>& sections) {
    // The 28-byte header ends with the section count at offset 24. Each 20-byte table entry is a
    // 16-byte format id, filled with the byte 0x40 plus the section's index, followed by the
    // section's offset from the start of the stream.
    std::string o = le32(0xFFFE) + le32(0x00020006) + std::string(16, '\0') +
                    le32(static_cast<uint32_t>(sections.size()));
    set16(o, 0, 0xFFFE);
    set16(o, 2, 0);
    size_t offset = o.size() + 20 * sections.size();
    std::string table;
    for (size_t i = 0; i < sections.size(); ++i) {
        table += std::string(16, static_cast<char>(0x40 + i)) + le32(static_cast<uint32_t>(offset));
        offset += sections[i].size();
    }
    o += table;
    for (const std::string& s : sections) o += s;
    return o;
}

/// The _PID_HLINKS blob: for each link (address, location) six variants.
inline std::string hlinks(const std::vector<std::pair<std::u16string, std::u16string>>& links) {
    // The count is of values, six per link: four 4-byte integers 0 to 3, then the address and the
    // location as wide strings. An empty string still has count 1 for its terminator.
    std::string o = le32(static_cast<uint32_t>(6 * links.size()));
    for (const auto& l : links) {
        for (int k = 0; k < 4; ++k) o += i4(k);
        o += lpwstr(l.first) + lpwstr(l.second);
    }
    return o;
}

} // namespace props

} // namespace oletest

#endif
