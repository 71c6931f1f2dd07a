#include <vorncommon/streams/VxMemStream.h>

#include <algorithm>
#include <cstring>
#include <ios>

namespace VornCommon {

namespace {
constexpr unsigned int kDefaultGrowBytes = 8192;
using traits = std::char_traits<char>;
} // namespace

// ---- VxMemStreamBuf ----

VxMemStreamBuf::VxMemStreamBuf(std::istream* source, unsigned int grow, bool ownSource)
    : growBytes(grow ? grow : kDefaultGrowBytes) {
    if (source) {
        sources.push_back(source);
        ownsSource.push_back(ownSource);
    }
}

VxMemStreamBuf::VxMemStreamBuf(const VxMemStreamBuf& other)
    : std::streambuf(), growBytes(other.growBytes), keepMemory(other.keepMemory) {}

VxMemStreamBuf::~VxMemStreamBuf() {
    while (!sources.empty()) popSource();
}

void VxMemStreamBuf::setGrowBytes(unsigned int bytes) {
    if (chunks.empty() && bytes) growBytes = bytes;
}

size_t VxMemStreamBuf::usedOf(size_t index) const {
    return index + 1 < chunks.size() ? growBytes : lastUsed;
}

size_t VxMemStreamBuf::contentLength() const {
    return chunks.empty() ? 0 : (chunks.size() - 1) * size_t(growBytes) + lastUsed;
}

size_t VxMemStreamBuf::getPos() const {
    return eback() ? getChunk * size_t(growBytes) + size_t(gptr() - eback()) : 0;
}

// Without a put area the writer appends at the end of the content held.
size_t VxMemStreamBuf::putPos() const {
    return pbase() ? putChunk * size_t(growBytes) + size_t(pptr() - pbase()) : contentLength();
}

void VxMemStreamBuf::flushBuffer() {
    if (pbase() && putChunk + 1 == chunks.size())
        lastUsed = std::max(lastUsed, size_t(pptr() - pbase()));
}

unsigned int VxMemStreamBuf::getIndex(const char* chunk) {
    if (!chunk) return static_cast<unsigned int>(-1);
    size_t n = chunks.size();
    size_t from = std::min<size_t>(currentChunk, n ? n - 1 : 0);
    for (size_t i = from; i < n; ++i) {
        if (chunks[i].get() == chunk) return currentChunk = static_cast<unsigned int>(i);
    }
    for (size_t i = from; i-- > 0;) {
        if (chunks[i].get() == chunk) return currentChunk = static_cast<unsigned int>(i);
    }
    return static_cast<unsigned int>(-1);
}

void VxMemStreamBuf::popSource() {
    std::istream* s = sources.front();
    bool own = ownsSource.front();
    sources.pop_front();
    ownsSource.pop_front();
    if (own) delete s;
}

// Tops up the last chunk from the front sources; a source that ends, fails or delivers less
// than asked is dropped.
void VxMemStreamBuf::fillLast() {
    char* chunk = chunks.back().get();
    while (!sources.empty() && lastUsed < growBytes) {
        std::istream* s = sources.front();
        std::streamsize want = static_cast<std::streamsize>(growBytes - lastUsed);
        std::streamsize got = 0;
        bool done = false;
        try {
            s->read(chunk + lastUsed, want);
            got = s->gcount();
            done = got < want || !*s;
        } catch (const std::ios_base::failure&) {
            got = s->gcount();
            done = true;
        }
        if (got > 0) lastUsed += static_cast<size_t>(got);
        if (done) popSource();
    }
}

void VxMemStreamBuf::dropFront(size_t count) {
    for (size_t k = 0; k < count && !chunks.empty(); ++k) {
        if (eback()) {
            if (getChunk == 0)
                setg(nullptr, nullptr, nullptr);
            else
                --getChunk;
        }
        if (pbase()) {
            if (putChunk == 0)
                setp(nullptr, nullptr);
            else
                --putChunk;
        }
        chunks.pop_front();
    }
    if (!eback()) getChunk = 0;
    if (!pbase()) putChunk = 0;
    currentChunk = 0;
    if (chunks.empty()) lastUsed = 0;
}

void VxMemStreamBuf::appendBuffer(bool keepAll) {
    flushBuffer();
    std::unique_ptr<char[]> chunk;
    if (!keepAll && chunks.size() > 1) {
        dropFront(chunks.size() - 2);
        chunk = std::move(chunks.front());
        dropFront(1);
    } else {
        chunk.reset(new char[growBytes]);
    }
    chunks.push_back(std::move(chunk));
    currentChunk = static_cast<unsigned int>(chunks.size() - 1);
    lastUsed = 0;
    fillLast();
}

// Brings more source bytes into memory without freeing anything; false when none are left.
bool VxMemStreamBuf::pull() {
    if (sources.empty()) return false;
    if (chunks.empty() || lastUsed >= growBytes)
        appendBuffer(true);
    else
        fillLast();
    return true;
}

void VxMemStreamBuf::loadAll() {
    flushBuffer();
    while (pull()) {
    }
}

void VxMemStreamBuf::setGetAt(size_t index, size_t offset) {
    char* base = chunks[index].get();
    setg(base, base + offset, base + usedOf(index));
    getChunk = index;
    currentChunk = static_cast<unsigned int>(index);
}

void VxMemStreamBuf::setPutAt(size_t index, size_t offset) {
    char* base = chunks[index].get();
    setp(base, base + growBytes);
    pbump(static_cast<int>(offset));
    putChunk = index;
}

// Moves the put area on to the next chunk (or to the end of the content when there is none).
bool VxMemStreamBuf::nextPutArea() {
    flushBuffer();
    if (!pbase()) {
        for (;;) {
            if (!chunks.empty() && lastUsed < growBytes) {
                setPutAt(chunks.size() - 1, lastUsed);
                return true;
            }
            appendBuffer(true);
        }
    }
    if (putChunk + 1 < chunks.size()) {
        setPutAt(putChunk + 1, 0);
    } else {
        appendBuffer(true);
        setPutAt(chunks.size() - 1, 0);
    }
    return true;
}

void VxMemStreamBuf::setSource(std::istream* source, bool own) {
    if (!source) return;
    sources.push_back(source);
    ownsSource.push_back(own);
    flushBuffer();
    if (!chunks.empty() && lastUsed < growBytes) fillLast();
    if (eback()) setg(eback(), gptr(), eback() + usedOf(getChunk));
}

unsigned int VxMemStreamBuf::length() {
    loadAll();
    return static_cast<unsigned int>(contentLength());
}

unsigned int VxMemStreamBuf::getRemains() {
    flushBuffer();
    if (chunks.empty()) return 0;
    if (!eback()) return static_cast<unsigned int>(usedOf(0));
    size_t off = size_t(gptr() - eback());
    size_t used = usedOf(getChunk);
    return static_cast<unsigned int>(used > off ? used - off : 0);
}

unsigned int VxMemStreamBuf::getBuffer(const char*& data) {
    flushBuffer();
    if (eback()) setg(eback(), gptr(), eback() + usedOf(getChunk));
    if (gptr() == egptr() && traits::eq_int_type(underflow(), traits::eof())) {
        data = gptr();
        return 0;
    }
    data = gptr();
    size_t n = size_t(egptr() - gptr());
    gbump(static_cast<int>(n));
    return static_cast<unsigned int>(n);
}

unsigned int VxMemStreamBuf::copyStream(std::istream& in, unsigned int max) {
    size_t done = 0;
    while (done < max && in) {
        if (pptr() == epptr()) nextPutArea();
        std::streamsize room =
            static_cast<std::streamsize>(std::min<size_t>(size_t(epptr() - pptr()), max - done));
        std::streamsize got = 0;
        try {
            in.read(pptr(), room);
            got = in.gcount();
        } catch (const std::ios_base::failure&) {
            got = in.gcount();
        }
        pbump(static_cast<int>(got));
        done += static_cast<size_t>(got);
        if (got < room) break;
    }
    flushBuffer();
    return static_cast<unsigned int>(done);
}

void VxMemStreamBuf::appendToString(std::string& out) {
    loadAll();
    out.reserve(out.size() + contentLength());
    for (size_t i = 0; i < chunks.size(); ++i) out.append(chunks[i].get(), usedOf(i));
}

bool VxMemStreamBuf::matchAt(size_t index, size_t offset, const char* bytes, size_t len) {
    size_t k = 0;
    while (k < len) {
        size_t used = usedOf(index);
        if (offset >= used) {
            if (index + 1 < chunks.size()) {
                ++index;
                offset = 0;
            } else if (!pull()) {
                return false;
            }
            continue;
        }
        size_t m = std::min(used - offset, len - k);
        if (std::memcmp(chunks[index].get() + offset, bytes + k, m) != 0) return false;
        k += m;
        offset += m;
    }
    return true;
}

bool VxMemStreamBuf::skipSeek(const char* bytes, unsigned int len) {
    if (!bytes) return false;
    size_t n = len ? len : std::strlen(bytes);
    if (n == 0) return false;
    flushBuffer();
    if (chunks.empty() && !pull()) return false;
    size_t index = eback() ? getChunk : 0;
    size_t offset = eback() ? size_t(gptr() - eback()) : 0;
    if (!matchAt(index, offset, bytes, n)) return false;
    // Land on the byte after the match, in the chunk that holds it.
    size_t pos = index * size_t(growBytes) + offset + n;
    index = pos / growBytes;
    offset = pos % growBytes;
    if (index == chunks.size()) {
        --index;
        offset = growBytes;
    }
    setGetAt(index, offset);
    return true;
}

bool VxMemStreamBuf::searchSeek(const char* bytes, unsigned int len) {
    if (!bytes) return false;
    size_t n = len ? len : std::strlen(bytes);
    if (n == 0) return false;
    flushBuffer();
    if (chunks.empty() && !pull()) return false;
    size_t index = eback() ? getChunk : 0;
    size_t offset = eback() ? size_t(gptr() - eback()) : 0;
    for (;;) {
        size_t used = usedOf(index);
        if (offset >= used) {
            if (index + 1 < chunks.size()) {
                ++index;
                offset = 0;
            } else if (!pull()) {
                return false;
            }
            continue;
        }
        const char* base = chunks[index].get();
        const void* hit = std::memchr(base + offset, bytes[0], used - offset);
        if (!hit) {
            offset = used;
            continue;
        }
        offset = size_t(static_cast<const char*>(hit) - base);
        if (matchAt(index, offset, bytes, n)) {
            setGetAt(index, offset);
            return true;
        }
        ++offset;
    }
}

void VxMemStreamBuf::seekEOL() {
    int_type c;
    while (!traits::eq_int_type(c = sgetc(), traits::eof()) && c != '\r' && c != '\n') sbumpc();
    while ((c = sgetc()) == '\r' || c == '\n') sbumpc();
}

void VxMemStreamBuf::abandonBuffer() {
    flushBuffer();
    if (eback() && getChunk > 0) dropFront(getChunk);
}

void VxMemStreamBuf::trim(unsigned int size) {
    loadAll();
    size_t len = contentLength();
    if (size >= len) return;
    bool hadGet = eback() != nullptr, hadPut = pbase() != nullptr;
    size_t gp = getPos(), pp = putPos();
    size_t keep = (size_t(size) + growBytes - 1) / growBytes;
    chunks.resize(keep);
    lastUsed = keep ? size - (keep - 1) * size_t(growBytes) : 0;
    currentChunk = 0;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    getChunk = putChunk = 0;
    if (keep == 0) return;
    auto place = [&](size_t pos, size_t& index, size_t& offset) {
        pos = std::min<size_t>(pos, size);
        index = pos / growBytes;
        offset = pos % growBytes;
        if (index == chunks.size()) {
            --index;
            offset = growBytes;
        }
    };
    size_t index, offset;
    if (hadGet) {
        place(gp, index, offset);
        setGetAt(index, offset);
    }
    if (hadPut) {
        place(pp, index, offset);
        setPutAt(index, offset);
    }
}

void VxMemStreamBuf::remove() {
    chunks.clear();
    while (!sources.empty()) popSource();
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    lastUsed = 0;
    currentChunk = 0;
    getChunk = putChunk = 0;
}

unsigned int VxMemStreamBuf::calcOTFTableChecksum() {
    loadAll();
    uint32_t sum = 0, word = 0;
    unsigned phase = 0; // bytes of a word carried over from the previous chunk
    for (size_t i = 0; i < chunks.size(); ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(chunks[i].get());
        size_t n = usedOf(i), j = 0;
        for (; phase != 0 && j < n; ++j) {
            word = (word << 8) | p[j];
            if (++phase == 4) {
                sum += word;
                word = 0;
                phase = 0;
            }
        }
        for (; j + 4 <= n; j += 4)
            sum += (uint32_t(p[j]) << 24) | (uint32_t(p[j + 1]) << 16) | (uint32_t(p[j + 2]) << 8) |
                   uint32_t(p[j + 3]);
        for (; j < n; ++j, ++phase) word = (word << 8) | p[j];
    }
    if (phase) sum += word << (8 * (4 - phase));
    return sum;
}

VxMemStreamBuf::int_type VxMemStreamBuf::underflow() {
    flushBuffer();
    if (!eback()) {
        if (chunks.empty()) {
            if (sources.empty()) return traits::eof();
            appendBuffer(keepMemory);
        }
        setGetAt(0, 0);
    }
    for (;;) {
        char* base = eback();
        size_t used = usedOf(getChunk);
        size_t offset = size_t(gptr() - base);
        if (offset < used) {
            setg(base, gptr(), base + used);
            return traits::to_int_type(*gptr());
        }
        if (getChunk + 1 < chunks.size()) {
            setGetAt(getChunk + 1, 0);
            continue;
        }
        if (sources.empty()) return traits::eof();
        if (lastUsed < growBytes)
            fillLast();
        else
            appendBuffer(keepMemory);
    }
}

VxMemStreamBuf::int_type VxMemStreamBuf::overflow(int_type c) {
    if (traits::eq_int_type(c, traits::eof())) return traits::not_eof(c);
    if (pptr() == epptr()) nextPutArea();
    *pptr() = traits::to_char_type(c);
    pbump(1);
    return c;
}

VxMemStreamBuf::int_type VxMemStreamBuf::pbackfail(int_type c) {
    if (!eback()) return traits::eof();
    if (gptr() == eback()) {
        // Step back into the previous chunk when it is still held.
        if (getChunk == 0) return traits::eof();
        setGetAt(getChunk - 1, growBytes);
    }
    gbump(-1);
    if (!traits::eq_int_type(c, traits::eof())) *gptr() = traits::to_char_type(c);
    return traits::to_int_type(*gptr());
}

VxMemStreamBuf::pos_type VxMemStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
    const pos_type fail = pos_type(off_type(-1));
    bool in = (which & std::ios_base::in) != 0, out = (which & std::ios_base::out) != 0;
    if (!in && !out) return fail;
    flushBuffer();
    off_type base;
    if (dir == std::ios_base::beg) {
        base = 0;
    } else if (dir == std::ios_base::cur) {
        if (in && out) return fail; // two independent positions: no single current one
        base = static_cast<off_type>(in ? getPos() : putPos());
    } else {
        loadAll();
        base = static_cast<off_type>(contentLength());
    }
    if (off < 0 && -off > base) return fail;
    return seekpos(pos_type(base + off), which);
}

VxMemStreamBuf::pos_type VxMemStreamBuf::seekpos(pos_type sp, std::ios_base::openmode which) {
    const pos_type fail = pos_type(off_type(-1));
    bool in = (which & std::ios_base::in) != 0, out = (which & std::ios_base::out) != 0;
    off_type raw = off_type(sp);
    if ((!in && !out) || raw < 0) return fail;
    flushBuffer();
    size_t pos = static_cast<size_t>(raw);
    while (pos > contentLength() && pull()) {
    }
    if (pos > contentLength()) return fail;
    size_t index = pos / growBytes, offset = pos % growBytes;
    if (!chunks.empty() && index == chunks.size()) {
        --index;
        offset = growBytes;
    }
    if (in) {
        if (chunks.empty()) {
            setg(nullptr, nullptr, nullptr);
            getChunk = 0;
        } else {
            setGetAt(index, offset);
        }
    }
    if (out) {
        if (chunks.empty()) {
            setp(nullptr, nullptr);
            putChunk = 0;
        } else {
            setPutAt(index, offset);
        }
    }
    return sp;
}

std::streamsize VxMemStreamBuf::xsgetn(char_type* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        std::streamsize avail = egptr() - gptr();
        if (avail <= 0) {
            if (traits::eq_int_type(underflow(), traits::eof())) break;
            continue;
        }
        std::streamsize k = std::min(avail, n - done);
        std::memcpy(s + done, gptr(), static_cast<size_t>(k));
        gbump(static_cast<int>(k));
        done += k;
    }
    return done;
}

std::streamsize VxMemStreamBuf::xsputn(const char_type* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr()) nextPutArea();
        std::streamsize k = std::min<std::streamsize>(epptr() - pptr(), n - done);
        std::memcpy(pptr(), s + done, static_cast<size_t>(k));
        pbump(static_cast<int>(k));
        done += k;
    }
    return done;
}

std::streamsize VxMemStreamBuf::showmanyc() {
    flushBuffer();
    size_t len = contentLength(), pos = getPos();
    if (len > pos) return static_cast<std::streamsize>(len - pos);
    return sources.empty() ? -1 : 0;
}

int VxMemStreamBuf::sync() {
    flushBuffer();
    return 0;
}

// ---- VxMemStream ----

VxMemStream::VxMemStream(std::istream* source, unsigned int grow, bool ownSource)
    : std::iostream(nullptr), buf(source, grow, ownSource) {
    std::ios::rdbuf(&buf);
}

VxMemStream::VxMemStream(const VxMemStream& other)
    : std::basic_ios<char>(), std::iostream(nullptr), buf(other.buf) {
    std::ios::rdbuf(&buf);
}

VxMemStream::~VxMemStream() = default;

void VxMemStream::remove() {
    buf.remove();
    clear(rdstate() & ~(std::ios_base::failbit | std::ios_base::eofbit));
}

VxMemStream& VxMemStream::begin() {
    clear();
    buf.pubseekpos(0, std::ios_base::in);
    return *this;
}

VxMemStream& VxMemStream::writeStr(const char* text) {
    if (text) write(text, static_cast<std::streamsize>(std::strlen(text)));
    return *this;
}

VxMemStream& VxMemStream::append(const std::string& text) {
    write(text.data(), static_cast<std::streamsize>(text.size()));
    return *this;
}

} // namespace VornCommon
