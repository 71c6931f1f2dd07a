/*
 * Reads one entry as a stream buffer: stored bytes are handed out in place, and deflated bytes are
 * inflated through VxInflaterStreamBuf into a fixed buffer. A running CRC-32 and a count of
 * produced bytes are kept as data goes out. When the data runs out, finish compares them with the
 * expected values and, on a mismatch, marks the buffer failed and sets badbit on the stream given
 * to setErrorStream. Seeking back before the buffer inflates again from the start.
 */
#include "archive/VxZipEntryStream.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace VornCommon {

VxZipEntryStreamBuf::VxZipEntryStreamBuf(const char* bytes, unsigned size_, bool deflated,
                                         const Expected& expect, std::unique_ptr<char[]> own)
    : owned(std::move(own)), data(owned ? owned.get() : bytes), size(size_), expected(expect) {
    runningCrc = crc32(0L, Z_NULL, 0);
    if (deflated) {
        inflater = std::make_unique<VxInflaterStreamBuf>(data, size_, false);
        buffer = std::make_unique<char[]>(BUFFER_SIZE);
        // The empty get area sends the first read to underflow.
        setg(buffer.get(), buffer.get(), buffer.get());
        return;
    }
    // Stored bytes are the data itself: sizes that disagree mean a damaged entry.
    if (expected.size != NO_SIZE && expected.size != size) {
        expected.damaged = true;
        if (expected.size < size) size = static_cast<unsigned>(expected.size);
    }
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
}

void VxZipEntryStreamBuf::setErrorStream(std::ios* stream) {
    errorStream = stream;
    if (inflater) inflater->setErrorStream(stream);
}

// Rewinds to the start and clears the end and failure flags. A badbit already set on the error
// stream stays.
void VxZipEntryStreamBuf::reset() {
    ended = false;
    failed = false;
    overrun = false;
    produced = 0;
    runningCrc = crc32(0L, Z_NULL, 0);
    storedChecked = 0;
    if (inflater) {
        inflater->reset();
        bufferStart = 0;
        setg(buffer.get(), buffer.get(), buffer.get());
    } else {
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }
}

std::streamoff VxZipEntryStreamBuf::position() const {
    // bufferStart is the decoded offset of the buffer's first byte. For stored data the buffer is
    // the whole data, so it stays 0.
    return bufferStart + (gptr() - eback());
}

// Extends the stored data's CRC up to `end` (while the bytes are still warm in the cache).
void VxZipEntryStreamBuf::checkStored(unsigned end) {
    // Only a contiguous prefix is hashed, so the CRC only ever grows at its end.
    if (end <= storedChecked) return;
    runningCrc = crc32(runningCrc, reinterpret_cast<const Bytef*>(data) + storedChecked,
                       end - storedChecked);
    storedChecked = end;
}

void VxZipEntryStreamBuf::finish() {
    ended = true;
    bool bad = false;
    if (inflater) {
        bad = inflater->hasError() || overrun ||
              (expected.size != NO_SIZE && produced != expected.size);
    } else {
        // Bytes skipped over by seeking are hashed here.
        checkStored(size);
    }
    bad = bad || expected.damaged || runningCrc != expected.crc;
    if (bad) {
        failed = true;
        if (errorStream) errorStream->setstate(std::ios::badbit);
    }
}

// Inflates at most up to the expected size; one byte more marks the data as overrunning it, so a
// small declared size never lets a huge output through.
std::streamsize VxZipEntryStreamBuf::inflateSome(char* out, std::streamsize n) {
    if (expected.size != NO_SIZE) {
        // For example, expected 100 with 60 produced leaves 40, so a request of 8192 is cut to 40.
        const uint64_t left = expected.size - produced;
        if (left == 0) {
            char probe;
            // Any extra byte means more data than the declared size.
            if (inflater->sgetn(&probe, 1) > 0) overrun = true;
            return 0;
        }
        if (static_cast<uint64_t>(n) > left) n = static_cast<std::streamsize>(left);
    }
    const std::streamsize got = inflater->sgetn(out, n);
    if (got <= 0) return 0;
    produced += static_cast<uint64_t>(got);
    runningCrc = crc32(runningCrc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got));
    return got;
}

VxZipEntryStreamBuf::int_type VxZipEntryStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (ended) return traits_type::eof();
    if (!inflater) {
        finish();
        return traits_type::eof();
    }
    const std::streamsize n = inflateSome(buffer.get(), BUFFER_SIZE);
    if (n <= 0) {
        finish();
        return traits_type::eof();
    }
    // The old buffer's bytes lie behind now. For example, after a full 8192-byte buffer,
    // bufferStart grows by 8192.
    bufferStart += egptr() - eback();
    setg(buffer.get(), buffer.get(), buffer.get() + n);
    return traits_type::to_int_type(*gptr());
}

std::streamsize VxZipEntryStreamBuf::xsgetn(char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        const std::streamsize avail = egptr() - gptr();
        if (avail > 0) {
            const std::streamsize k = std::min(avail, n - done);
            std::memcpy(s + done, gptr(), static_cast<size_t>(k));
            if (!inflater) {
                const auto from = static_cast<unsigned>(gptr() - eback());
                // The copy is hashed only when it starts inside the checked prefix, so the CRC
                // stays in order. Bytes reached by seeking are left to finish.
                if (from <= storedChecked) checkStored(from + static_cast<unsigned>(k));
            }
            gbump(static_cast<int>(k));
            done += k;
            continue;
        }
        // Small requests and stored data go through the get area.
        if (!inflater || ended || n - done < BUFFER_SIZE) {
            if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
            continue;
        }
        // A large read inflates straight into the caller's memory.
        const std::streamsize got = inflateSome(s + done, n - done);
        if (got <= 0) {
            finish();
            break;
        }
        // Skips past both the old buffer and the bytes inflated directly. The empty get area makes
        // the next read underflow.
        bufferStart += (egptr() - eback()) + got;
        setg(buffer.get(), buffer.get(), buffer.get());
        done += got;
    }
    return done;
}

VxZipEntryStreamBuf::pos_type VxZipEntryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base;
    if (dir == std::ios_base::beg)
        base = 0;
    else if (dir == std::ios_base::cur)
        base = position();
    else if (!inflater)
        base = size;
    else
        return pos_type(off_type(-1)); // the decoded length is not known in advance
    return seekpos(pos_type(base + off), which);
}

VxZipEntryStreamBuf::pos_type VxZipEntryStreamBuf::seekpos(pos_type pos,
                                                           std::ios_base::openmode which) {
    const off_type target = off_type(pos);
    if (!(which & std::ios_base::in) || target < 0) return pos_type(off_type(-1));
    if (!inflater) {
        if (target > static_cast<off_type>(size)) return pos_type(off_type(-1));
        char* p = const_cast<char*>(data);
        setg(p, p + target, p + size);
        return pos;
    }
    // Moving back inside the current buffer just moves the pointer.
    if (target < position() && target >= bufferStart) {
        setg(eback(), eback() + (target - bufferStart), egptr());
        return pos;
    }
    if (target < bufferStart) {
        // Going back means inflating again from the start; the state bits stay as they are.
        const bool wasFailed = failed;
        reset();
        failed = wasFailed;
    }
    // Moves forward by skipping buffered bytes and inflating more. It fails if the data ends
    // first.
    while (position() < target) {
        if (gptr() < egptr()) {
            const off_type step = std::min<off_type>(egptr() - gptr(), target - position());
            gbump(static_cast<int>(step));
        } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
            return pos_type(off_type(-1));
        }
    }
    return pos;
}

std::streamsize VxZipEntryStreamBuf::showmanyc() {
    // -1 tells the caller that no more characters will come. 0 gives no estimate.
    return ended ? -1 : 0;
}

} // namespace VornCommon
