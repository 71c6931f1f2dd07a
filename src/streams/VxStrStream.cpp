#include <vorncommon/streams/VxStrStream.h>

#include <string>

namespace VornCommon {

VxStrStream::StrStreamBuf::StrStreamBuf(const UnicodeString& text) : m_text(text) {
#if U_IS_BIG_ENDIAN
    // Code units are stored big-endian here: swap a private copy into little-endian order.
    char16_t* p = m_text.getBuffer(m_text.length());
    for (int32_t i = 0; i < m_text.length(); ++i)
        p[i] = static_cast<char16_t>((p[i] >> 8) | (p[i] << 8));
    m_text.releaseBuffer(m_text.length());
#endif
    if (m_text.isBogus() || m_text.isEmpty()) return;
    // The get area is read-only; streambuf's interface merely lacks const.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(m_text.getBuffer()));
    setg(begin, begin, begin + static_cast<size_t>(m_text.length()) * 2);
}

VxStrStream::StrStreamBuf::pos_type
VxStrStream::StrStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                   std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    return seekpos(pos_type(base + off), which);
}

VxStrStream::StrStreamBuf::pos_type
VxStrStream::StrStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    const off_type p = off_type(pos);
    if (!(which & std::ios_base::in) || p < 0 || p > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + p, egptr());
    return pos;
}

VxStrStream::VxStrStream(const UnicodeString& text) : std::istream(&m_buf), m_buf(text) {}

VxStrStream::~VxStrStream() = default;

} // namespace VornCommon
