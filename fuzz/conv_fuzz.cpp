// Runs both converting input streams and the converting output stream over arbitrary bytes
// and encoding names: input = one control byte, a name up to the first newline, then data.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <vorncommon/format/VxUtil.h>
#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/streams/VxICUStream.h>

namespace {

const char* const kNames[] = {"Shift_JIS", "EUC-JP",  "ISO-2022-JP", "Big5",     "GBK",
                              "EUC-KR",    "UTF-8",   "UTF-16",      "UTF-32",   "ISO-8859-5",
                              "KoreanKSC", "latin-1", "US-ASCII",    "UTF-16BE", "cp1252"};

template <class Stream> void drain(const std::string& data, const char* name, size_t block) {
    std::istringstream src(data);
    Stream in(&src, name);
    std::string buf(block, '\0');
    size_t total = 0;
    while (in.read(&buf[0], static_cast<std::streamsize>(block)) || in.gcount() > 0) {
        total += static_cast<size_t>(in.gcount());
        // Converted output can never be more than 4 bytes per input byte, plus a flush.
        if (total > data.size() * 4 + 64) __builtin_trap();
        in.clear();
        if (in.unget()) in.get();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = bytes[0];
    std::string rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    std::string name;
    if (control & 0x80) {
        // A free-form name from the input.
        const size_t nl = rest.find('\n');
        if (nl == std::string::npos) return 0;
        name = rest.substr(0, nl);
        rest.erase(0, nl + 1);
    } else {
        name = kNames[control % (sizeof kNames / sizeof kNames[0])];
    }
    static const size_t kBlocks[] = {1, 7, 4096, 65536};
    const size_t block = kBlocks[(control >> 4) & 3];

    (void)VornCommon::VxUtil::getCanonicalEncoding(icu::UnicodeString::fromUTF8(name));
    (void)VornCommon::VxUtil::getStandardEncoding(icu::UnicodeString::fromUTF8(name));
    drain<VornCommon::VxConvStream>(rest, name.c_str(), block);
    drain<VornCommon::VxICUStream>(rest, name.c_str(), block);

    // The same bytes taken as UTF-16 code units, written out through the encoder.
    std::ostringstream target;
    {
        VornCommon::VxConvOStream out(&target, name.c_str(), (control & 1) != 0,
                                      static_cast<VornCommon::LF_CONVERT>((control >> 1) & 3),
                                      (control & 0x40) != 0);
        out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
        out.writeRawBuffer("!", 1);
    }
    return 0;
}
