// A byte stream whose data come from and go to callbacks of a caller's controller object.
#ifndef VORNCOMMON_STREAMS_VXCUSTOMSTREAM_H
#define VORNCOMMON_STREAMS_VXCUSTOMSTREAM_H

#include <iostream>
#include <streambuf>

namespace VornCommon {

/// The callbacks of a custom stream, implemented by the caller.
class VxCustomStreamController {
public:
    virtual ~VxCustomStreamController() = default;
    /// Total size of the data in bytes, or -1 when unknown. Not called by the stream buffer.
    virtual long long getSize() = 0;
    /// Moves back to the start of the data; false when that is impossible. Not called by the
    /// stream buffer.
    virtual bool rewind() = 0;
    /// Delivers up to `maxCount` bytes into `buffer`; returns the count, negative at the end
    /// of the data or on failure.
    virtual int read(char* buffer, int maxCount) = 0;
    /// Takes `count` bytes; returns the count taken (fewer is a failure).
    virtual int write(const char* buffer, int count) = 0;
};

/// Stream buffer over a controller (not owned). One 8202-byte buffer serves reading (up to 10
/// bytes kept for putting back, then up to 8192 read) and writing (up to 8201 bytes collected).
class VxCustomStreamBuf : public std::streambuf {
public:
    explicit VxCustomStreamBuf(VxCustomStreamController* controller);
    ~VxCustomStreamBuf() override;
    VxCustomStreamBuf(const VxCustomStreamBuf&) = delete;
    VxCustomStreamBuf& operator=(const VxCustomStreamBuf&) = delete;

    bool is_open() const { return m_controller != nullptr; }

    static constexpr int BUFFER_SIZE = 8202;
    static constexpr int PUTBACK_SIZE = 10;
    static constexpr int READ_SIZE = 8192;

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    /// Reports the output position (bytes written plus bytes pending); cannot move.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;

private:
    bool flushOutput();

    VxCustomStreamController* m_controller;
    char m_buffer[BUFFER_SIZE];
    long long m_written = 0;
    bool m_readEnded = false;
    bool m_writeFailed = false;
};

/// Input and output stream over a VxCustomStreamBuf; the destructor hands over pending output.
class VxCustomStream : public std::iostream {
public:
    /// `controller` is not owned and must outlive the stream.
    explicit VxCustomStream(VxCustomStreamController* controller);
    ~VxCustomStream() override;

    bool is_open() const { return m_buf.is_open(); }

private:
    VxCustomStreamBuf m_buf;
};

} // namespace VornCommon

#endif
