// Byte input of the XML parser: a block buffer over a std::istream and the built-in decoders
// (UTF-8/16/32, US-ASCII, ISO 8859) with XML line-end normalisation. Every other encoding is
// read through a converting stream that delivers UTF-16LE.
#ifndef VORNCOMMON_SRC_XML_XMLDECODERS_H
#define VORNCOMMON_SRC_XML_XMLDECODERS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <istream>
#include <string>
#include <vector>

namespace VornCommon {
namespace XmlDecode {

/// Decoder kinds (numbers fixed: 0 none .. 22 ISO-8859-16).
enum Kind : int {
    KIND_NONE = 0,
    KIND_UTF8 = 1,
    KIND_UTF16 = 2,
    KIND_UTF16LE = 3,
    KIND_UTF16BE = 4,
    KIND_UTF32 = 5,
    KIND_UTF32LE = 6,
    KIND_UTF32BE = 7,
    KIND_ASCII = 8,
    KIND_LATIN1 = 9,
    KIND_ISO2 = 10, // .. KIND_ISO9 = 17
    KIND_ISO10 = 18,
    KIND_ISO13 = 19, // .. KIND_ISO16 = 22
    KIND_ISO16 = 22,
};

/// A growable array that leaves new elements uninitialised (the decoding buffers are written
/// before they are read) and keeps its contents when it grows.
template <class T> class RawBuffer {
public:
    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    void resize(size_t n) {
        if (n <= m_size) return;
        std::unique_ptr<T[]> d(new T[n]);
        if (m_size > 0) std::memcpy(d.get(), m_data.get(), m_size * sizeof(T));
        m_data = std::move(d);
        m_size = n;
    }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_size = 0;
};

/// Upper halves (0xA0-0xFF) of ISO-8859-2..10 and -13..16, in kind order.
extern const char16_t kIso8859Upper[13][96];

/// The built-in kind for an encoding name (any case, blanks trimmed), or -1. `current` keeps a
/// detected byte order when the name leaves it open.
/// The controls XML 1.1 allows only as character references (DEL and the C1 controls but NEL;
/// the C0 controls are refused raw in every version).
inline bool isRestricted11(uint32_t c) {
    return (c >= 0x7F && c <= 0x84) || (c >= 0x86 && c <= 0x9F);
}

int kindForName(const std::string& name, int current);
/// The canonical name for a built-in kind's encoding request (e.g. "latin1" -> "ISO-8859-1").
std::string canonicalName(const std::string& name);

/// False for an encoding in which the printable ASCII bytes do not all stand for themselves
/// (UTF-7, the EBCDIC families): text in it may decode to markup. True for the built-in kinds
/// and for names no converter knows.
bool readsAsciiAsItself(const std::string& name);

/// Reads blocks from a stream buffer and decodes them. Not copyable.
class ByteInput {
public:
    ByteInput();
    ~ByteInput();
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    /// Starts over on a stream (null: no input).
    void reset(std::istream* stream);
    /// Makes at least `n` bytes available unless the stream ends; returns the count available.
    size_t fillBytes(size_t n);
    const uint8_t* bytes() const { return m_buf.data() + m_pos; }
    size_t available() const { return m_end - m_pos; }
    void consume(size_t n) { m_pos += n; }
    bool atEnd() { return available() == 0 && fillBytes(1) == 0; }
    bool streamFailed() const { return m_failed; }
    /// Bytes taken from the stream so far.
    uint64_t bytesRead() const { return m_total; }

    int kind() const { return m_kind; }
    void setKind(int k) { m_kind = k; }
    /// Puts a converting stream for the encoding between the stream and the decoder (the
    /// library's converter, else ICU's); bytes already buffered are converted first. The
    /// decoder becomes UTF-16LE. False when neither converter knows the name.
    bool openConverter(const std::string& name);
    bool hasConverter() const { return m_convStream != nullptr; }
    void closeConverter();

    /// XML 1.1 line ends (NEL and LINE SEPARATOR become LF as well).
    /// XML 1.1 rules: NEL and LS end lines, and the raw controls that 1.1 allows only as
    /// references decode to 0xFFFF, which the scanner reports.
    bool xml11 = false;

    /// Decodes into `dst` (room for `cap` units, cap >= 2) at most `maxCodePoints` code points;
    /// returns the units written, 0 only at the end of the input.
    size_t decode(char16_t* dst, size_t cap, size_t maxCodePoints);

private:
    std::istream* m_stream = nullptr;
    std::istream* m_raw = nullptr;
    RawBuffer<uint8_t> m_buf;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    uint64_t m_total = 0;
    int m_kind = KIND_NONE;
    bool m_pendingCR = false;
    // The converting stream reads `m_prefixStream`: the bytes buffered before it opened, then
    // the rest of the raw stream.
    std::unique_ptr<std::streambuf> m_prefixBuf;
    std::unique_ptr<std::istream> m_prefixStream;
    std::unique_ptr<std::istream> m_convStream;
};

} // namespace XmlDecode
} // namespace VornCommon

#endif
