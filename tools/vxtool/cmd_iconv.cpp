// vxtool iconv <from> [--to <encoding>] [--icu]: converts standard input to UTF-8 (or the
// target encoding) through the library's converting streams.
// vxtool detect: prints the encoding detected for standard input.
#include "VxToolCommand.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/streams/VxICUStream.h>

namespace {

// Takes exactly one source encoding; `--to` defaults to UTF-8, and `--icu` picks the ICU reader
// over the plain converting reader. Options may come before or after the encoding, so `iconv --to
// UTF-16 Shift_JIS` and `iconv Shift_JIS --to UTF-16` are the same.
int cmdIconv(const std::vector<std::string>& args) {
    std::string from, to = "UTF-8";
    bool useIcu = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--icu") {
            useIcu = true;
        } else if (args[i] == "--to") {
            // `++i` moves onto the option's value, so a `--to` given as the last word has nothing
            // to take.
            if (++i == args.size()) return vxtool::usageError("--to needs an encoding");
            to = args[i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return vxtool::usageError("unknown option: " + args[i]);
        } else if (from.empty()) {
            from = args[i];
        } else {
            return vxtool::usageError("iconv takes one source encoding");
        }
    }
    if (from.empty()) return vxtool::usageError("iconv needs a source encoding");

    std::ios::sync_with_stdio(false);
    // Both readers are held as a plain istream so that one copy loop serves either. `open` is read
    // before the move because `s` is empty afterwards.
    std::unique_ptr<std::istream> in;
    bool open;
    if (useIcu) {
        auto s = std::make_unique<VornCommon::VxICUStream>(&std::cin, from.c_str());
        open = s->is_open();
        in = std::move(s);
    } else {
        auto s = std::make_unique<VornCommon::VxConvStream>(&std::cin, from.c_str());
        open = s->is_open();
        in = std::move(s);
    }
    if (!open) {
        std::cerr << "vxtool: cannot convert from encoding: " << from << "\n";
        return 1;
    }
    VornCommon::VxConvOStream out(&std::cout, to.c_str());
    if (!out.is_open()) {
        std::cerr << "vxtool: cannot convert to encoding: " << to << "\n";
        return 1;
    }
    // The input stream yields UTF-16LE; the output stream takes code units in memory order.
    char block[65536];
    // A short final block still has its `gcount` bytes written. A read that yields nothing ends
    // the loop, even though the stream state alone would allow one more pass.
    while (*in) {
        in->read(block, sizeof block);
        std::streamsize n = in->gcount();
        if (n <= 0) break;
#if U_IS_BIG_ENDIAN
        // Byte pairs are swapped on big-endian hosts. With an odd `n`, the last byte is left as it
        // is.
        for (std::streamsize i = 0; i + 1 < n; i += 2) std::swap(block[i], block[i + 1]);
#endif
        out.write(block, n);
    }
    // The stream is closed before its state is checked, so a failure while writing the last
    // converted bytes is reported too.
    out.close();
    if (!out) {
        std::cerr << "vxtool: output failed (a character without a mapping in " << to << "?)\n";
        return 1;
    }
    return 0;
}

// Only the first 8192 bytes of standard input are read, so detection sees no more than that
// sample. Empty input gives an empty sample.
int cmdDetect(const std::vector<std::string>& args) {
    if (!args.empty()) return vxtool::usageError("detect takes no arguments");
    // Standard input may be a pipe: hold the sample in memory so that it can be re-read.
    std::string sample(8192, '\0');
    std::cin.read(&sample[0], static_cast<std::streamsize>(sample.size()));
    // The sample is shrunk to the bytes actually read, so a short input is not padded with the
    // NULs it was created with.
    sample.resize(static_cast<size_t>(std::cin.gcount()));
    std::istringstream in(sample);
    icu::UnicodeString name;
    bool confident = false;
    if (!VornCommon::VxConvStream::detectEncoding(&in, name, confident)) {
        std::cerr << "vxtool: no encoding detected\n";
        return 1;
    }
    std::string narrow;
    name.toUTF8String(narrow);
    // A detection the library is not confident about still succeeds with exit status 0, marked
    // "(uncertain)".
    std::printf("%s%s\n", narrow.c_str(), confident ? "" : " (uncertain)");
    return 0;
}

const vxtool::CommandRegistration regIconv("iconv", "iconv <from> [--to <encoding>] [--icu]",
                                           &cmdIconv);
const vxtool::CommandRegistration regDetect("detect", "detect", &cmdDetect);

} // namespace
