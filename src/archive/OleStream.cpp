// Reading one stream of a compound file along its sector chain.
#include <vorncommon/archive/OleStream.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace VornCommon {

OleStream::OleStream(OleCompFile* f, const OleDirInfo& e) : file(f), entry(e) {
    if (!file || !file->isOpen()) {
        file = nullptr;
        bad = true;
        return;
    }
    file->registerStream(this);
    const uint64_t declared = entry.getStreamSize();
    mini = declared < file->getMiniStreamCutoff();
    shift = file->getBlockShift(mini);
    const uint64_t block = static_cast<uint64_t>(1) << shift;
    chain = file->chainOf(entry.getStartSect(), mini, (declared + block - 1) >> shift);
    // What can be read: whole blocks along the chain until the file ends inside one (only its
    // last sector can be partial).
    const uint64_t fileSize = file->getFileSize();
    uint64_t total = 0;
    for (size_t i = 0; i < chain.size() && total < declared; ++i) {
        const uint64_t want = std::min(block, declared - total);
        const uint64_t at = fileOffset(i, 0);
        const uint64_t there = at < fileSize ? std::min(want, fileSize - at) : 0;
        total += there;
        if (there < want) break;
    }
    size = static_cast<long>(total);
    bad = total < declared;
}

OleStream::~OleStream() {
    if (file) file->unregisterStream(this);
}

void OleStream::detach() {
    file = nullptr;
    chain.clear();
    size = 0;
    position = 0;
    bad = true;
}

long OleStream::OLEread(void* buffer, long count) {
    if (!file || count <= 0 || position >= size) return 0;
    char* out = static_cast<char*>(buffer);
    const long n = std::min(count, size - position);
    const long block = 1L << shift;
    long done = 0;
    while (done < n) {
        const size_t index = static_cast<size_t>(position >> shift);
        const long within = position & (block - 1);
        long piece = std::min(n - done, block - within);
        uint64_t offset = fileOffset(index, within);
        // Sectors (or mini sectors) that follow each other in the file are read in one go.
        for (size_t next = index + 1; done + piece < n && next < chain.size(); ++next) {
            if (fileOffset(next, 0) != offset + static_cast<uint64_t>(piece)) break;
            piece = std::min(n - done, piece + block);
        }
        const size_t got = file->readAt(offset, out + done, static_cast<size_t>(piece));
        position += static_cast<long>(got);
        done += static_cast<long>(got);
        if (got < static_cast<size_t>(piece)) {
            bad = true; // the file changed or failed under us
            break;
        }
    }
    return done;
}

uint64_t OleStream::fileOffset(size_t index, long within) const {
    if (!mini) return file->sectorOffset(chain[index]) + static_cast<uint64_t>(within);
    // Mini sectors lie inside the root entry's stream; 64 divides the sector size, so one
    // mini sector never straddles two sectors.
    const uint64_t inMini =
        (static_cast<uint64_t>(chain[index]) << shift) + static_cast<uint64_t>(within);
    const int bigShift = file->getBlockShift(false);
    return file->sectorOffset(file->miniChain[inMini >> bigShift]) +
           (inMini & ((uint64_t{1} << bigShift) - 1));
}

long OleStream::OLEseek(long offset, int origin) {
    const long base = origin == 1 ? position : origin == 2 ? size : 0;
    long target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
    position = std::max(0L, std::min(target, size));
    return position;
}

long OleStream::GetStreamChainIndex() const {
    return std::min(static_cast<long>(chain.size()), position >> shift);
}

bool OleStream::CopyToFile(const char* path) {
    if (!path) return false;
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const long saved = position;
    position = 0;
    std::string buf(65536, '\0');
    long total = 0;
    bool ok = true;
    for (;;) {
        const long got = OLEread(&buf[0], static_cast<long>(buf.size()));
        if (got <= 0) break;
        total += got;
        if (std::fwrite(buf.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
            ok = false;
            break;
        }
    }
    position = saved;
    if (std::fclose(out) != 0) ok = false;
    return ok && total == size && !bad;
}

bool OleStream::CopyToFile(const UnicodeString& path) {
    std::string narrow;
    path.toUTF8String(narrow);
    return CopyToFile(narrow.c_str());
}

VxOleStreamBuf::VxOleStreamBuf(OleStream* s, size_t bufferSize)
    : stream(s), buffer(std::max<size_t>(bufferSize, 1)) {
    setg(buffer.data(), buffer.data(), buffer.data());
}

void VxOleStreamBuf::ended() {
    if (stream && stream->isBad() && errorStream) errorStream->setstate(std::ios::badbit);
}

VxOleStreamBuf::int_type VxOleStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!stream) return traits_type::eof();
    const long got = stream->OLEread(buffer.data(), static_cast<long>(buffer.size()));
    if (got <= 0) {
        ended();
        return traits_type::eof();
    }
    setg(buffer.data(), buffer.data(), buffer.data() + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize VxOleStreamBuf::xsgetn(char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        const std::streamsize ready = egptr() - gptr();
        if (ready > 0) {
            const std::streamsize k = std::min(ready, n - done);
            std::memcpy(s + done, gptr(), static_cast<size_t>(k));
            gbump(static_cast<int>(k));
            done += k;
            continue;
        }
        if (!stream) break;
        if (n - done >= static_cast<std::streamsize>(buffer.size())) {
            const long got = stream->OLEread(s + done, static_cast<long>(n - done));
            if (got <= 0) {
                ended();
                break;
            }
            done += got;
        } else if (underflow() == traits_type::eof()) {
            break;
        }
    }
    return done;
}

VxOleStreamBuf::pos_type VxOleStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
    if (!stream || !(which & std::ios_base::in)) return pos_type(off_type(-1));
    const long current = stream->OLEtell() - static_cast<long>(egptr() - gptr());
    long base = 0;
    if (dir == std::ios_base::cur)
        base = current;
    else if (dir == std::ios_base::end)
        base = stream->GetStreamSize();
    long target;
    if (__builtin_add_overflow(base, static_cast<long>(off), &target) || target < 0 ||
        target > stream->GetStreamSize())
        return pos_type(off_type(-1));
    stream->OLEseek(target, 0);
    setg(buffer.data(), buffer.data(), buffer.data());
    return pos_type(target);
}

VxOleStreamBuf::pos_type VxOleStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::streamsize VxOleStreamBuf::showmanyc() {
    if (!stream) return -1;
    const long left = stream->GetStreamSize() - stream->OLEtell();
    return left > 0 ? left : -1;
}

} // namespace VornCommon
