// A stream of a compound file, read along its sector chain, and a standard input stream over
// it.
#ifndef VORNCOMMON_ARCHIVE_OLESTREAM_H
#define VORNCOMMON_ARCHIVE_OLESTREAM_H

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

#include <unicode/unistr.h>

#include <vorncommon/archive/OleCompFile.h>

namespace VornCommon {

/// The bytes of one stream entry. Made by OleCompFile::OLEopenStream; borrows the file. The
/// size is what reading delivers: the declared size, cut where the stream's chain ends (or
/// loops) or where the file ends. A stream cut short is bad, and so is one whose file was
/// closed, reopened or destroyed (it then reads as empty). Nothing is thrown.
class OleStream {
public:
    /// A stream over `entry` of `file` (an open file; otherwise the stream is empty and bad).
    OleStream(OleCompFile* file, const OleDirInfo& entry);
    virtual ~OleStream();
    OleStream(const OleStream&) = delete;
    OleStream& operator=(const OleStream&) = delete;

    /// Copies up to `count` bytes from the position on and advances it; the count copied (0 at
    /// the end; short when the file ends early).
    virtual long OLEread(void* buffer, long count);
    /// Moves the position (origin 0 start, 1 current, 2 end) and returns it; a target before
    /// the start or past the end is clamped to the nearest end.
    virtual long OLEseek(long offset, int origin);
    virtual long OLEtell() const { return position; }
    /// The bytes reading delivers, which the entry's declared size exceeds when the stream is
    /// cut short.
    virtual long GetStreamSize() const { return size; }
    /// True when the stream delivers less than its entry declares (or a read of the file came
    /// up short), or its file has gone.
    bool isBad() const { return bad; }
    /// Writes the whole stream to a file (UTF-8 path on the narrow form); false when the file
    /// cannot be written or the stream cannot be read to its end.
    virtual bool CopyToFile(const char* path);
    bool CopyToFile(const UnicodeString& path);
    /// The sectors (or mini sectors) of the stream in order.
    virtual const std::vector<uint32_t>& GetStreamChain() const { return chain; }
    /// The index in the chain of the sector holding the position (the chain's length at the
    /// end).
    virtual long GetStreamChainIndex() const;

    bool isMiniStream() const { return mini; }
    const OleDirInfo& getDirInfo() const { return entry; }

private:
    friend class OleCompFile;
    /// Where byte `within` of chain entry `index` lies in the file.
    uint64_t fileOffset(size_t index, long within) const;
    /// Forgets the file (closed or reopened): the stream is then empty and bad.
    void detach();

    OleCompFile* file;
    OleDirInfo entry;
    std::vector<uint32_t> chain;
    bool mini = false;
    bool bad = false;
    int shift = 9;
    long size = 0;
    long position = 0;
};

/// Input buffer over an OleStream (not owned): refills `bufferSize` bytes at a time, reads of
/// at least that size go straight to the caller, and seeks move the stream. When the stream
/// ends bad (see OleStream::isBad), the bad bit of the error stream is set after the bytes
/// delivered.
class VxOleStreamBuf : public std::streambuf {
public:
    VxOleStreamBuf(OleStream* stream, size_t bufferSize);
    void setErrorStream(std::ios* stream) { errorStream = stream; }
    VxOleStreamBuf(const VxOleStreamBuf&) = delete;
    VxOleStreamBuf& operator=(const VxOleStreamBuf&) = delete;

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;

private:
    /// Reading has reached the end: a bad stream marks the error stream.
    void ended();

    OleStream* stream;
    std::vector<char> buffer;
    std::ios* errorStream = nullptr;
};

/// A standard input stream over an OleStream (not owned; it must outlive this stream).
class VxOleStream : public std::istream {
public:
    explicit VxOleStream(OleStream* stream, size_t bufferSize = 8192)
        : std::istream(nullptr), buf(stream, bufferSize) {
        std::istream::rdbuf(&buf);
        buf.setErrorStream(this);
        if (!stream) setstate(std::ios::badbit);
    }

private:
    VxOleStreamBuf buf;
};

} // namespace VornCommon

#endif
