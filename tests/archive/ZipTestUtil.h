// Helpers for the archive tests: fixture paths, whole-stream reads and a small in-memory
// writer of stored entries for the cases that need many variants of one package.
#ifndef VORNCOMMON_TESTS_ARCHIVE_ZIPTESTUTIL_H
#define VORNCOMMON_TESTS_ARCHIVE_ZIPTESTUTIL_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace ziptest {

inline std::string fixture(const std::string& name) {
    return std::string(VX_SOURCE_DIR) + "/tests/archive/data/" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

/// Everything the stream delivers to its end.
inline std::string readAll(std::istream& in) {
    std::string out;
    char buf[1000];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.append(buf, static_cast<size_t>(in.gcount()));
    return out;
}

inline uint32_t crcOf(const std::string& s) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

inline void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

/// One entry as written: its bytes as they lie in the archive, method, CRC-32 and size of the
/// decoded data.
struct ZipPart {
    std::string name, data;
    unsigned method;
    uint32_t crc;
    uint32_t size;
};

/// The entries and their central directory; with `streamed` the sizes follow in data
/// descriptors. `directory` false leaves out the central directory and its end record.
inline std::string zipOf(const std::vector<ZipPart>& parts, bool streamed = false,
                         bool directory = true) {
    std::string out, central;
    for (const ZipPart& p : parts) {
        const auto csize = static_cast<uint32_t>(p.data.size());
        const auto offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, streamed ? 8 : 0);
        put16(out, p.method);
        put16(out, 0);
        put16(out, 0);
        put32(out, streamed ? 0 : p.crc);
        put32(out, streamed ? 0 : csize);
        put32(out, streamed ? 0 : p.size);
        put16(out, static_cast<unsigned>(p.name.size()));
        put16(out, 0);
        out += p.name;
        out += p.data;
        if (streamed) {
            put32(out, 0x08074B50);
            put32(out, p.crc);
            put32(out, csize);
            put32(out, p.size);
        }
        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 20);
        put16(central, streamed ? 8 : 0);
        put16(central, p.method);
        put32(central, 0);
        put32(central, p.crc);
        put32(central, csize);
        put32(central, p.size);
        put16(central, static_cast<unsigned>(p.name.size()));
        central.append(12, '\0'); // extra and comment lengths, disk, attributes
        put32(central, offset);
        central += p.name;
    }
    if (!directory) return out;
    const auto cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054B50);
    put32(out, 0);
    put16(out, static_cast<unsigned>(parts.size()));
    put16(out, static_cast<unsigned>(parts.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

/// Stored entries (name, data) with their central directory.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& parts,
                             bool streamed = false, bool directory = true) {
    std::vector<ZipPart> stored;
    for (const auto& p : parts)
        stored.push_back(
            {p.first, p.second, 0, crcOf(p.second), static_cast<uint32_t>(p.second.size())});
    return zipOf(stored, streamed, directory);
}

/// The archive up to its central directory: what only a walk through the local headers reads.
inline std::string withoutDirectory(const std::string& zip) {
    return zip.substr(0, zip.find(std::string("PK\x01\x02", 4)));
}

/// Raw deflate data of `size` zero bytes, made from one compressed MiB repeated: cheap to build
/// whatever the size (a multiple of 1 MiB).
inline std::string zeroBomb(uint64_t size) {
    std::string zeros(1 << 20, '\0'), chunk(1 << 16, '\0');
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    zs.avail_in = static_cast<uInt>(zeros.size());
    zs.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
    zs.avail_out = static_cast<uInt>(chunk.size());
    deflate(&zs, Z_FULL_FLUSH); // byte-aligned, no reference before it: the chunk repeats
    chunk.resize(chunk.size() - zs.avail_out);
    deflateEnd(&zs);
    std::string out;
    for (uint64_t i = 0; i < size >> 20; ++i) out += chunk;
    return out + std::string("\x03\x00", 2); // a final empty block
}

} // namespace ziptest

#endif
