#include <vorncommon/streams/VxConvStream.h>

#include <cstring>
#include <string>

#include "platform/VxConvLayer.h"
#include "streams/VxConvInternal.h"

namespace VornCommon {

namespace {
// Room for one full pending buffer in any target: 4096 UTF-16 units, each at most 4 bytes
// plus shift sequences; the layer stops cleanly when it runs out anyway.
constexpr unsigned int kConvertedSize = VxConvOStreamBuf::BUFFER_SIZE * 3;
} // namespace

VxConvOStreamBuf::VxConvOStreamBuf(std::ostream* target, const char* encoding, bool writeBOM,
                                   LF_CONVERT lineEnds, bool substitute)
    : m_target(target), m_ctx(new VxConvLayer::Context()) {
    if (!target || !encoding || !*encoding) return;
    uint32_t dest[VxConvLayer::kDestOptionWords] = {};
    dest[0] = writeBOM ? 1 : 0;
    dest[1] = substitute ? 1 : 0;
    dest[2] = 1;
    dest[3] = 0x3013003Fu; // substitutes: GETA MARK, else '?'
    dest[69] = 1;
    dest[70] = static_cast<uint32_t>(lineEnds);
    dest[71] = 0;
    if (VxConvLayer::openDestination(m_ctx, dest, canonicalNarrowEncoding(encoding).c_str()) != 0)
        return;
    const uint32_t src[VxConvLayer::kSourceOptionWords] = {0, 0, 1};
    if (VxConvLayer::openSource(m_ctx, src, "UTF-16") != 0) {
        VxConvLayer::release(m_ctx);
        return;
    }
    m_pending = new char[BUFFER_SIZE];
    m_converted = new char[kConvertedSize];
    setp(m_pending, m_pending + BUFFER_SIZE);
}

VxConvOStreamBuf::~VxConvOStreamBuf() {
    finish();
    delete[] m_pending;
    delete[] m_converted;
    delete m_ctx;
}

bool VxConvOStreamBuf::is_open() const {
    return m_ctx->converter != nullptr && !m_failed;
}

bool VxConvOStreamBuf::writeTarget(const char* bytes, size_t length) {
    if (length == 0) return true;
    m_target->write(bytes, static_cast<std::streamsize>(length));
    if (!*m_target) {
        m_failed = true;
        return false;
    }
    m_outputLength += length;
    return true;
}

bool VxConvOStreamBuf::convertPending(bool final) {
    if (!m_ctx->converter || m_failed) return false;
    for (;;) {
        const uint32_t pending = static_cast<uint32_t>(pptr() - pbase());
        m_ctx->input = pbase();
        m_ctx->inputLength = pending;
        m_ctx->flags = final ? VxConvLayer::kFlagFinal : 0;
        m_ctx->output = m_converted;
        m_ctx->outputSize = kConvertedSize;
        VxConvLayer::convert(m_ctx);
        if (!writeTarget(m_converted, m_ctx->outputLength)) return false;
        const uint32_t consumed = m_ctx->inputConsumed < pending ? m_ctx->inputConsumed : pending;
        const uint32_t rest = pending - consumed;
        std::memmove(m_pending, m_pending + consumed, rest);
        setp(m_pending, m_pending + BUFFER_SIZE);
        pbump(static_cast<int>(rest));
        if (m_ctx->status == VxConvLayer::kStatusFailed) {
            m_failed = true;
            return false;
        }
        // Done when all went through, or when what is left is an incomplete unit (an odd
        // byte, half a surrogate pair, a CR that may start CR LF).
        if (rest == 0 || (consumed == 0 && m_ctx->outputLength == 0)) return true;
    }
}

VxConvOStreamBuf::int_type VxConvOStreamBuf::overflow(int_type c) {
    if (!convertPending(false)) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (pptr() == epptr()) return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int VxConvOStreamBuf::sync() {
    if (!m_ctx->converter) return m_failed ? -1 : 0;
    if (!convertPending(false)) return -1;
    m_target->flush();
    return *m_target ? 0 : -1;
}

bool VxConvOStreamBuf::writeRawBuffer(const char* bytes, unsigned int length) {
    if (!m_target || m_failed) return false;
    if (m_ctx->converter && !convertPending(false)) return false;
    return writeTarget(bytes, length);
}

bool VxConvOStreamBuf::finish() {
    if (!m_ctx->converter) return !m_failed;
    const bool ok = convertPending(true);
    VxConvLayer::release(m_ctx);
    setp(nullptr, nullptr);
    if (ok) m_target->flush();
    return ok && !m_failed;
}

VxConvOStream::VxConvOStream(std::ostream* target, const char* encoding, bool writeBOM,
                             LF_CONVERT lineEnds, bool substitute)
    : std::ostream(&m_buf), m_buf(target, encoding, writeBOM, lineEnds, substitute) {}

VxConvOStream::~VxConvOStream() {
    m_buf.finish();
}

VxConvOStream& VxConvOStream::writeString(const UnicodeString& text) {
    if (text.length() > 0)
        write(reinterpret_cast<const char*>(text.getBuffer()),
              static_cast<std::streamsize>(text.length()) * 2);
    return *this;
}

VxConvOStream& VxConvOStream::writeRawBuffer(const char* bytes, unsigned int length) {
    if (!m_buf.writeRawBuffer(bytes, length)) setstate(std::ios::badbit);
    return *this;
}

VxConvOStream& VxConvOStream::writeRawStream(std::istream& in) {
    char chunk[8192];
    while (in) {
        in.read(chunk, sizeof chunk);
        const std::streamsize n = in.gcount();
        if (n <= 0) break;
        if (!m_buf.writeRawBuffer(chunk, static_cast<unsigned int>(n))) {
            setstate(std::ios::badbit);
            break;
        }
    }
    return *this;
}

void VxConvOStream::close() {
    if (!m_buf.finish()) setstate(std::ios::badbit);
}

} // namespace VornCommon
