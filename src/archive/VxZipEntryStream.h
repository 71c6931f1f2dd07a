// The decoded bytes of a zip entry as an input stream that checks the CRC-32 at the end.
#ifndef VORNCOMMON_SRC_ARCHIVE_VXZIPENTRYSTREAM_H
#define VORNCOMMON_SRC_ARCHIVE_VXZIPENTRYSTREAM_H

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <utility>

#include <vorncommon/streams/VxInflaterStream.h>

namespace VornCommon {

/// Stored data is read in place (fully seekable); deflated data goes through a
/// VxInflaterStreamBuf (seeks forward by reading, backward by starting over). Never more than
/// the expected size is delivered. When the end is reached the CRC-32 and the length of all
/// bytes are compared with the expected ones; a mismatch, corrupt deflate data, data beyond
/// the expected size or an entry known to be damaged sets the bad bit of the attached stream
/// after the bytes already delivered.
class VxZipEntryStreamBuf : public std::streambuf {
public:
    static constexpr int BUFFER_SIZE = 16384;
    /// What the entry promises: CRC-32, decoded length (NO_SIZE: not known) and whether it is
    /// known to be damaged (its stream then always ends bad).
    static constexpr uint64_t NO_SIZE = ~uint64_t(0);
    struct Expected {
        unsigned crc = 0;
        uint64_t size = NO_SIZE;
        bool damaged = false;
    };

    /// Borrows `bytes` (the caller keeps them alive) unless `owned` holds them.
    VxZipEntryStreamBuf(const char* bytes, unsigned size, bool deflated, const Expected& expected,
                        std::unique_ptr<char[]> owned = nullptr);
    VxZipEntryStreamBuf(const VxZipEntryStreamBuf&) = delete;
    VxZipEntryStreamBuf& operator=(const VxZipEntryStreamBuf&) = delete;

    void reset();
    void setErrorStream(std::ios* stream);
    bool hasError() const { return failed; }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;

private:
    void finish();
    std::streamsize inflateSome(char* out, std::streamsize n);
    void checkStored(unsigned end);
    std::streamoff position() const;

    std::unique_ptr<char[]> owned; // before `inflater`, which may borrow it
    const char* data;
    unsigned size;
    Expected expected;
    std::unique_ptr<VxInflaterStreamBuf> inflater;
    std::unique_ptr<char[]> buffer;
    std::streamoff bufferStart = 0; // decoded offset of eback()
    unsigned long runningCrc = 0;
    unsigned storedChecked = 0; // stored bytes from the start already in runningCrc
    bool ended = false;
    bool failed = false;
    uint64_t produced = 0; // deflated bytes delivered so far
    bool overrun = false;  // the deflate data holds more than the expected size
    std::ios* errorStream = nullptr;
};

/// An input stream over its own VxZipEntryStreamBuf.
class VxZipEntryStream : public std::istream {
public:
    VxZipEntryStream(const char* bytes, unsigned size, bool deflated,
                     const VxZipEntryStreamBuf::Expected& expected,
                     std::unique_ptr<char[]> owned = nullptr)
        : std::istream(nullptr), buf(bytes, size, deflated, expected, std::move(owned)) {
        std::istream::rdbuf(&buf);
        buf.setErrorStream(this);
    }
    /// Clears the state and goes back to the first byte.
    void reset() {
        clear();
        buf.reset();
    }

private:
    VxZipEntryStreamBuf buf;
};

} // namespace VornCommon

#endif
