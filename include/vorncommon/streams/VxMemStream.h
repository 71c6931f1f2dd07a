// The chunked in-memory byte stream: bytes live in equal-sized chunks (appending never moves
// existing data) and can be pulled lazily from a queue of source streams.
#ifndef VORNCOMMON_STREAMS_VXMEMSTREAM_H
#define VORNCOMMON_STREAMS_VXMEMSTREAM_H

#include <cstddef>
#include <deque>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

namespace VornCommon {

/// Stream buffer over a list of `growBytes`-sized chunks. Reading and writing have independent
/// positions (as in std::stringbuf); positions count from the first chunk still held. Sources
/// queued with setSource are read only when a read, a seek from the end, length(), trim(),
/// the checksum or appendToString() needs their bytes. Allocation failure throws
/// std::bad_alloc; a failing source just ends its contribution.
class VxMemStreamBuf : public std::streambuf {
public:
    /// An empty buffer with chunks of `growBytes` bytes (0 means 8192). A non-null `source`
    /// becomes the first queued source; with `ownSource` the buffer deletes it when done.
    explicit VxMemStreamBuf(std::istream* source = nullptr, unsigned int growBytes = 8192,
                            bool ownSource = false);
    /// Copies the chunk size and the keep-memory switch only: the copy is empty.
    VxMemStreamBuf(const VxMemStreamBuf& other);
    VxMemStreamBuf& operator=(const VxMemStreamBuf&) = delete;
    /// Frees all chunks and deletes the owned sources still queued.
    ~VxMemStreamBuf() override;

    /// Queues another source (null is ignored) and tops up the last chunk from the sources.
    void setSource(std::istream* source, bool own);
    /// With false, chunks already read past are reused: forward reading of any amount of data
    /// holds at most two chunks, but the read position cannot go back further than that.
    void setKeepMemory(bool keep) { keepMemory = keep; }
    /// Changes the chunk size; ignored once a chunk exists (and for 0).
    void setGrowBytes(unsigned int bytes);
    unsigned int getGrowBytes() const { return growBytes; }
    /// Number of chunks held now (memory in use is about this times getGrowBytes()).
    unsigned int getChunkCount() const { return static_cast<unsigned int>(chunks.size()); }

    /// Reads all sources, then returns the content length.
    unsigned int length();
    /// Bytes left in the chunk that holds the read position.
    unsigned int getRemains();
    /// Points `data` at the read position and returns how many bytes follow it contiguously in
    /// the current chunk (0 at the end of data); the read position moves past them. The bytes
    /// stay valid until the next operation on the buffer.
    unsigned int getBuffer(const char*& data);
    /// Copies up to `max` bytes from `in` to the write position; returns the count copied.
    unsigned int copyStream(std::istream& in, unsigned int max);
    /// Reads all sources, then appends the whole content to `out`.
    void appendToString(std::string& out);
    /// When the bytes at the read position equal `bytes` (`len` 0: C-string length), moves the
    /// read position past them and returns true; otherwise leaves it and returns false.
    bool skipSeek(const char* bytes, unsigned int len = 0);
    /// Moves the read position to the next occurrence of `bytes` (`len` 0: C-string length);
    /// returns false and leaves the position when there is none.
    bool searchSeek(const char* bytes, unsigned int len = 0);
    /// Moves the read position past the next line end (CR and LF bytes in any run).
    void seekEOL();
    /// Frees the chunks before the one holding the read position.
    void abandonBuffer();
    /// Reads all sources, then cuts the content to `size` bytes when it is longer.
    void trim(unsigned int size);
    /// Discards the content and the queued sources (owned ones are deleted); resets positions.
    void remove();
    /// Sum of the content as big-endian 32-bit words (zero-padded), modulo 2^32.
    unsigned int calcOTFTableChecksum();

protected:
    /// Adds a chunk (reusing the oldest one unless `keepAll` and more than one exists) and fills
    /// it from the sources.
    void appendBuffer(bool keepAll);
    /// Records how far the writer got in the last chunk.
    void flushBuffer();
    /// Index of the chunk starting at `chunk`, or (unsigned)-1.
    unsigned int getIndex(const char* chunk);

    int_type underflow() override;
    int_type overflow(int_type c) override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streamsize xsgetn(char_type* s, std::streamsize n) override;
    std::streamsize xsputn(const char_type* s, std::streamsize n) override;
    std::streamsize showmanyc() override;
    int sync() override;

private:
    size_t usedOf(size_t index) const;
    size_t contentLength() const;
    size_t getPos() const;
    size_t putPos() const;
    void fillLast();
    bool pull();
    void loadAll();
    void setGetAt(size_t index, size_t offset);
    void setPutAt(size_t index, size_t offset);
    bool nextPutArea();
    void dropFront(size_t count);
    void popSource();
    bool matchAt(size_t index, size_t offset, const char* bytes, size_t len);

    std::deque<std::unique_ptr<char[]>> chunks;
    unsigned int currentChunk = 0;
    size_t lastUsed = 0;
    std::deque<std::istream*> sources;
    std::deque<bool> ownsSource;
    unsigned int growBytes;
    bool keepMemory = true;
    // Chunk indices of the get and put areas (valid while the area is set).
    size_t getChunk = 0;
    size_t putChunk = 0;
};

/// A std::iostream over its own VxMemStreamBuf; the operations forward to the buffer.
class VxMemStream : public std::iostream {
public:
    /// See VxMemStreamBuf's constructor.
    explicit VxMemStream(std::istream* source = nullptr, unsigned int growBytes = 8192,
                         bool ownSource = false);
    /// An empty stream with the other's chunk size and keep-memory switch.
    VxMemStream(const VxMemStream& other);
    VxMemStream& operator=(const VxMemStream&) = delete;
    ~VxMemStream() override;

    VxMemStreamBuf* rdbuf() const { return const_cast<VxMemStreamBuf*>(&buf); }

    void setSource(std::istream* source, bool own) { buf.setSource(source, own); }
    void setKeepMemory(bool keep) { buf.setKeepMemory(keep); }
    void setGrowBytes(unsigned int bytes) { buf.setGrowBytes(bytes); }
    unsigned int getGrowBytes() const { return buf.getGrowBytes(); }
    void appendToString(std::string& out) { buf.appendToString(out); }
    bool searchSeek(const char* bytes, unsigned int len = 0) { return buf.searchSeek(bytes, len); }
    bool skipSeek(const char* bytes, unsigned int len = 0) { return buf.skipSeek(bytes, len); }
    void seekEOL() { buf.seekEOL(); }
    unsigned int copyStream(std::istream& in, unsigned int max) { return buf.copyStream(in, max); }
    void abandonBuffer() { buf.abandonBuffer(); }
    unsigned int getBuffer(const char*& data) { return buf.getBuffer(data); }
    void trim(unsigned int size) { buf.trim(size); }
    unsigned int calcOTFTableChecksum() { return buf.calcOTFTableChecksum(); }

    /// Content length (reads all sources).
    unsigned int length() { return buf.length(); }
    unsigned int size() { return buf.length(); }
    bool empty() { return buf.length() == 0; }
    bool isEmpty() { return buf.length() == 0; }

    /// Discards the content and clears the fail and end-of-file bits.
    void remove();
    VxMemStream& erase() {
        remove();
        return *this;
    }
    /// Clears the stream state and moves the read position to the start.
    VxMemStream& begin();
    /// Writes the C string without its terminator.
    VxMemStream& writeStr(const char* text);
    VxMemStream& append(const std::string& text);
    VxMemStream& operator+=(const std::string& text) { return append(text); }
    /// Nothing to close: the content lives as long as the stream.
    void close() {}

private:
    VxMemStreamBuf buf;
};

} // namespace VornCommon

#endif
