// vxtool gzip / gunzip: standard input to standard output. gzip writes through the library's
// gzip stream; gunzip reads the members itself so that it can tell where they end.
#include "VxToolCommand.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include <vorncommon/streams/VxGzipStream.h>

namespace {

using VornCommon::VxGzipOStream;
using VornCommon::VxGzipStream;

int cmdGzip(const std::vector<std::string>& args) {
    if (!args.empty())
        return vxtool::usageError("gzip reads standard input and takes no arguments");
    std::ios::sync_with_stdio(false);
    {
        VxGzipOStream out(std::cout);
        char buf[65536];
        while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0)
            if (!out.write(buf, std::cin.gcount())) break;
        if (std::cin.bad()) {
            std::cerr << "vxtool: gzip: cannot read standard input\n";
            return 1;
        }
        out.flush(); // finishes the gzip member
        if (!out) {
            std::cerr << "vxtool: gzip: cannot write standard output\n";
            return 1;
        }
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Reads standard input in blocks, keeping what is not consumed yet at the front.
class Input {
public:
    unsigned char* data() { return buf + start; }
    size_t size() const { return end - start; }
    void consume(size_t n) { start += n; }
    // At least `want` bytes unless the input ends first; false at the end with none read.
    bool fill(size_t want = 1) {
        if (size() >= want) return true;
        if (start > 0) {
            std::memmove(buf, buf + start, size());
            end -= start;
            start = 0;
        }
        while (end < want && !ended) {
            std::cin.read(reinterpret_cast<char*>(buf + end),
                          static_cast<std::streamsize>(sizeof buf - end));
            if (std::cin.gcount() <= 0) ended = true;
            end += static_cast<size_t>(std::cin.gcount());
        }
        return size() > 0;
    }

private:
    unsigned char buf[65536];
    size_t start = 0, end = 0;
    bool ended = false;
};

// Consumes the rest of the input; true when it holds nothing but zero bytes.
bool onlyZeros(Input& input) {
    while (input.fill()) {
        for (size_t i = 0; i < input.size(); ++i)
            if (input.data()[i] != 0) return false;
        input.consume(input.size());
    }
    return true;
}

bool isGzipHeader(const unsigned char* p, size_t n) {
    return n >= 4 && p[0] == 0x1F && p[1] == 0x8B && p[2] == Z_DEFLATED && (p[3] & 0xE0) == 0;
}

// Input that is not gzip data passes through the library's reader unchanged.
int passThrough(const unsigned char* head, size_t n) {
    std::string first(reinterpret_cast<const char*>(head), n);
    std::istringstream start(first);
    VxGzipStream in(start);
    char buf[65536];
    auto copy = [&](std::istream& from) {
        while (from.read(buf, sizeof buf) || from.gcount() > 0)
            if (!std::cout.write(buf, from.gcount())) return false;
        return true;
    };
    if (!copy(in) || !copy(std::cin)) {
        std::cerr << "vxtool: gunzip: cannot write standard output\n";
        return 1;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Member after member, as gzip(1) does: bytes after a member that do not start another one are
// trailing garbage, ignored with a warning (exit status 2); zero bytes there are padding.
int cmdGunzip(const std::vector<std::string>& args) {
    if (!args.empty())
        return vxtool::usageError("gunzip reads standard input and takes no arguments");
    std::ios::sync_with_stdio(false);
    auto input = std::make_unique<Input>();
    input->fill(4);
    if (!isGzipHeader(input->data(), input->size()))
        return passThrough(input->data(), input->size());
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
        std::cerr << "vxtool: gunzip: cannot start decompressing\n";
        return 1;
    }
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
    std::vector<unsigned char> out(65536);
    for (;;) {
        if (!input->fill()) {
            std::cerr << "vxtool: gunzip: truncated or corrupt gzip data\n";
            return 1;
        }
        zs.next_in = input->data();
        zs.avail_in = static_cast<uInt>(input->size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        input->consume(input->size() - zs.avail_in);
        const size_t produced = out.size() - zs.avail_out;
        if (produced > 0 && !std::cout.write(reinterpret_cast<char*>(out.data()),
                                             static_cast<std::streamsize>(produced))) {
            std::cerr << "vxtool: gunzip: cannot write standard output\n";
            return 1;
        }
        if (rc == Z_STREAM_END) {
            if (!input->fill(2)) break; // the input ends with the member
            if (input->size() >= 2 && input->data()[0] == 0x1F && input->data()[1] == 0x8B) {
                inflateReset(&zs);
                continue;
            }
            std::cout.flush();
            if (onlyZeros(*input)) break; // padding, as gzip(1) takes it
            std::cerr << "vxtool: gunzip: decompression OK, trailing garbage ignored\n";
            return std::cout ? 2 : 1;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            std::cout.flush();
            std::cerr << "vxtool: gunzip: truncated or corrupt gzip data\n";
            return 1;
        }
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

const vxtool::CommandRegistration regGzip("gzip", "gzip            (standard input to output)",
                                          &cmdGzip);
const vxtool::CommandRegistration regGunzip("gunzip", "gunzip          (standard input to output)",
                                            &cmdGunzip);

} // namespace
