// The memory stream against a plain string model: random writes, reads, seeks, put-backs,
// searches and trims with tiny chunks, optionally reading from lazy sources.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <vorncommon/streams/VxMemStream.h>

using namespace VornCommon;

namespace {

// Cursor over the fuzz input: byte() yields 0 once the input is used up, and bytes() returns fewer
// than asked when too few remain, so no operation can read past the input.
struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string bytes(size_t len) {
        len = std::min(len, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

// Any disagreement between the stream and the string model aborts, which the fuzzer reports as a
// crash.
void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    // The chunk size passed to the stream's constructor: the low four bits of the first byte plus
    // one, so 1 to 16.
    const unsigned grow = 1 + (in.byte() & 15);
    const bool withSources = in.byte() & 1;

    std::string model; // the content
    size_t g = 0;      // read position
    // Writes append until the first successful seekp; from then on p holds the write position.
    bool putAtEnd = true;
    size_t p = 0; // write position when not at the end

    std::istringstream s1, s2;
    VxMemStream ms(nullptr, grow);
    if (withSources) {
        // Each source gets as many bytes as the next input byte says (0 to 255), fewer if the
        // input runs out.
        s1.str(in.bytes(in.byte()));
        s2.str(in.bytes(in.byte()));
        model = s1.str() + s2.str();
        ms.setSource(&s1, false);
        ms.setSource(&s2, false);
        // After both sources are set, the stream must hold their concatenation.
        check(ms.length() == model.size()); // loads everything: writes may follow
    }

    while (in.n) {
        // Clearing the state first means each fail() check below sees only the current operation.
        ms.clear();
        switch (in.byte() % 11) {
        case 0: { // write
            std::string w = in.bytes(in.byte() % 40);
            ms.write(w.data(), static_cast<std::streamsize>(w.size()));
            size_t at = putAtEnd ? model.size() : p;
            // A write overwrites from the write position and grows the model past its end; e.g.
            // model "abcd" with p 2 and "xyz" written gives "abxyz" and p 5.
            if (at + w.size() > model.size()) model.resize(at + w.size());
            model.replace(at, w.size(), w);
            if (!putAtEnd) p = at + w.size();
            break;
        }
        case 1: { // read
            size_t k = in.byte() % 40;
            char buf[40];
            ms.read(buf, static_cast<std::streamsize>(k));
            size_t got = static_cast<size_t>(ms.gcount());
            // A read stops at the end of the content, so g never exceeds model.size().
            size_t expect = std::min(k, model.size() - g);
            check(got == expect && std::memcmp(buf, model.data() + g, got) == 0);
            g += got;
            break;
        }
        case 2: { // seekg
            // Targets reach up to two past the end, so both successful and failing seeks occur.
            size_t to = in.byte() % (model.size() + 3);
            ms.seekg(static_cast<std::streamoff>(to));
            check(ms.fail() == (to > model.size()));
            if (to <= model.size()) g = to;
            break;
        }
        case 3: { // seekp
            size_t to = in.byte() % (model.size() + 3);
            ms.seekp(static_cast<std::streamoff>(to));
            check(ms.fail() == (to > model.size()));
            if (to <= model.size()) {
                putAtEnd = false;
                p = to;
            }
            break;
        }
        case 4: { // unget
            ms.unget();
            // Stepping back from position 0 must fail; otherwise the read position drops by one.
            check(ms.fail() == (g == 0));
            if (g) --g;
            break;
        }
        case 5: { // skipSeek with a piece of the content or random bytes
            // An odd selector byte takes up to 7 bytes of the content at g (empty at the end);
            // otherwise up to 2 input bytes.
            std::string pat = in.byte() & 1 ? model.substr(g, in.byte() % 8) : in.bytes(2);
            bool hit = ms.skipSeek(pat.data(), static_cast<unsigned>(pat.size()));
            // skipSeek must match only a non-empty pattern lying exactly at the read position; on
            // a miss the position stays.
            bool expect = !pat.empty() && model.compare(g, pat.size(), pat) == 0 &&
                          g + pat.size() <= model.size();
            check(hit == expect);
            if (hit) g += pat.size();
            check(ms.tellg() == static_cast<std::streamoff>(g));
            break;
        }
        case 6: { // searchSeek
            std::string pat = in.bytes(1 + in.byte() % 3);
            bool hit = ms.searchSeek(pat.data(), static_cast<unsigned>(pat.size()));
            // searchSeek must move to the first match at or after g; an empty pattern never
            // matches.
            size_t at = pat.empty() ? std::string::npos : model.find(pat, g);
            check(hit == (at != std::string::npos));
            if (hit) g = at;
            check(ms.tellg() == static_cast<std::streamoff>(g));
            break;
        }
        case 7: { // trim
            size_t to = in.byte() % (model.size() + 2);
            ms.trim(static_cast<unsigned>(to));
            // Trimming to a length at or above the size changes nothing; a shorter length
            // truncates and pulls both positions back into range.
            if (to < model.size()) {
                model.resize(to);
                g = std::min(g, to);
                if (!putAtEnd) p = std::min(p, to);
            }
            break;
        }
        case 8: { // checksum
            uint32_t sum = 0;
            // Sum of big-endian 32-bit words with the last one zero-padded, wrapping mod 2^32;
            // e.g. "abcde" gives 0x61626364 + 0x65000000.
            for (size_t i = 0; i < model.size(); i += 4) {
                uint32_t w = 0;
                for (size_t j = 0; j < 4; ++j)
                    w = (w << 8) | (i + j < model.size() ? uint8_t(model[i + j]) : 0u);
                sum += w;
            }
            check(ms.calcOTFTableChecksum() == sum);
            break;
        }
        case 9: { // getBuffer
            const char* b = nullptr;
            unsigned n = ms.getBuffer(b);
            // The buffer must hold the bytes at the read position and be empty only at the end;
            // reading it moves g past them.
            check(n <= model.size() - g && (n == 0) == (g == model.size()));
            check(n == 0 || std::memcmp(b, model.data() + g, n) == 0);
            g += n;
            break;
        }
        case 10: { // whole content
            std::string all;
            ms.appendToString(all);
            check(all == model && ms.length() == model.size());
            check(ms.tellg() == static_cast<std::streamoff>(g));
            break;
        }
        }
    }
    return 0;
}
