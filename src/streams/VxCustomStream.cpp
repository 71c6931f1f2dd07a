#include <vorncommon/streams/VxCustomStream.h>

#include <algorithm>
#include <cstring>

namespace VornCommon {

VxCustomStreamBuf::VxCustomStreamBuf(VxCustomStreamController* controller)
    : m_controller(controller) {}

VxCustomStreamBuf::~VxCustomStreamBuf() {
    flushOutput();
}

bool VxCustomStreamBuf::flushOutput() {
    const int pending = static_cast<int>(pptr() - pbase());
    if (pending <= 0) return !m_writeFailed;
    const int written = m_writeFailed ? -1 : m_controller->write(pbase(), pending);
    setp(m_buffer, m_buffer + BUFFER_SIZE - 1);
    if (written != pending) {
        // A short write loses the rest: report the failure and keep failing.
        m_writeFailed = true;
        return false;
    }
    m_written += pending;
    return true;
}

VxCustomStreamBuf::int_type VxCustomStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!m_controller || m_readEnded) return traits_type::eof();
    // The buffer is shared: written bytes go out before reading takes it over.
    if (pbase() && !flushOutput()) return traits_type::eof();
    setp(nullptr, nullptr);

    const size_t keep = eback() ? std::min<size_t>(PUTBACK_SIZE, gptr() - eback()) : 0;
    char* const start = m_buffer + PUTBACK_SIZE;
    if (keep > 0) std::memmove(start - keep, gptr() - keep, keep);
    const int n = m_controller->read(start, READ_SIZE);
    if (n <= 0) {
        // Zero counts as the end too: a controller that keeps answering 0 must not spin us.
        m_readEnded = true;
        setg(start - keep, start, start);
        return traits_type::eof();
    }
    setg(start - keep, start, start + std::min(n, READ_SIZE));
    return traits_type::to_int_type(*gptr());
}

VxCustomStreamBuf::int_type VxCustomStreamBuf::overflow(int_type c) {
    if (!m_controller || m_writeFailed) return traits_type::eof();
    if (!pbase()) {
        // Switching from reading: drop read-ahead (the controller cannot seek back).
        setg(nullptr, nullptr, nullptr);
        setp(m_buffer, m_buffer + BUFFER_SIZE - 1);
    } else if (!flushOutput()) {
        return traits_type::eof();
    }
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int VxCustomStreamBuf::sync() {
    if (!m_controller) return 0;
    return flushOutput() ? 0 : -1;
}

VxCustomStreamBuf::pos_type VxCustomStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                       std::ios_base::openmode which) {
    if (off != 0 || dir != std::ios_base::cur || !(which & std::ios_base::out))
        return pos_type(off_type(-1));
    return pos_type(off_type(m_written + (pptr() - pbase())));
}

VxCustomStream::VxCustomStream(VxCustomStreamController* controller)
    : std::iostream(&m_buf), m_buf(controller) {}

VxCustomStream::~VxCustomStream() = default;

} // namespace VornCommon
