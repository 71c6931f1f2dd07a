// External DTDs: fetched through the URI layer, read by a parser of their own as a sequence of
// declarations, kept in the process-wide cache, and their entities copied into the document's
// external tables.
#include "XmlParserImpl.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <streambuf>

#include "common/VxSystemError.h"
#include "xml/XmlCatalog.h"
#include "xml/XmlChars.h"
#include "xml/XmlDtdCache.h"
#include "xml/XmlLimits.h"

namespace VornCommon {

namespace {

// The DTDs being read on this thread, by cache key: one that leads back to itself is reported,
// not followed.
thread_local std::vector<std::u16string> t_reading;

std::u16string u16(const UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// Passes on at most `cap` bytes of a stream and notes whether it had more, so that an external
// resource is never read further than the expansion budget allows (an endless device, a huge
// file): what is read stays bounded by the budget, not by the source.
class CappedStreamBuf : public std::streambuf {
public:
    CappedStreamBuf(std::istream& source, uint64_t cap) : m_source(source), m_cap(cap) {}
    bool exceeded() const { return m_exceeded; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (m_taken >= m_cap) {
            if (!m_exceeded && m_source.peek() != traits_type::eof()) m_exceeded = true;
            return traits_type::eof();
        }
        const uint64_t want = std::min<uint64_t>(sizeof m_block, m_cap - m_taken);
        m_source.read(m_block, static_cast<std::streamsize>(want));
        const std::streamsize n = m_source.gcount();
        if (n <= 0) return traits_type::eof();
        m_taken += static_cast<uint64_t>(n);
        setg(m_block, m_block, m_block + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::istream& m_source;
    const uint64_t m_cap;
    uint64_t m_taken = 0;
    bool m_exceeded = false;
    char m_block[16384];
};

/// What is left of a parser's expansion budget.
uint64_t budgetLeft(uint64_t inputBytes, uint64_t expanded) {
    const uint64_t limit = XmlLimits::expansionLimit(inputBytes);
    return expanded >= limit ? 0 : limit - expanded;
}

} // namespace

void XmlParserImpl::readTextDeclaration() {
    m_textDeclaration = true;
    detectEncoding();
    if (lookahead() == MK_PI && lookingAt(u"<?xml", 5) && ensure(6) >= 6 &&
        XmlChars::isSpace(m_cur[5])) {
        m_firstToken = false;
        const size_t mark = m_text.size();
        readProcessingInstruction(true);
        m_text.resize(mark);
    }
    m_firstToken = false;
    m_declPhase = false;
}

void XmlParserImpl::readExternalSubset() {
    readTextDeclaration();
    m_externalDecls = true;
    readInternalSubset(true);
    m_externalDecls = false;
}

bool XmlParserImpl::expandParameterReference(bool padded) {
    if (ensure(2) < 2 || !XmlChars::isNameStart(m_cur[1])) return false;
    ++m_cur; // '%'
    if (!readName(true)) return true;
    const VxName name = intern(m_nameBuf.data(), m_nameBuf.size());
    if (peek() == ';')
        ++m_cur;
    else
        report(XERR_ENTITY_REF_CHAR, name.toString());
    const EntityDef* d = findEntity(name, true);
    if (d == nullptr) {
        if (!m_features[FEATURE_IGNORE_UNDEFINED_ENTITY])
            report(XERR_W_UNDEFINED_PE, name.toString());
        return true;
    }
    if (entityActive(name, true)) {
        report(XERR_ENTITY_RECURSION, UnicodeString(u"%") + name.toString() + u";");
        return true;
    }
    const ExternalText* external = d->external ? externalEntityText(name, true, *d) : nullptr;
    if (d->external && external == nullptr) return true;
    const std::u16string& text = external ? external->text : d->text;
    if (!chargeExpansion(text.size(), name, true)) return true;
    pushFrame(name, true, padded ? u" " + text + u" " : text, external, padded ? 1 : 0);
    return true;
}

bool XmlParserImpl::readConditionalSection() {
    skipWhitespace();
    std::u16string keyword;
    if (peek() == '%') {
        // The keyword may come from a parameter entity.
        ++m_cur;
        if (readName(true)) {
            const VxName name = intern(m_nameBuf.data(), m_nameBuf.size());
            if (peek() == ';') ++m_cur;
            if (const EntityDef* d = findEntity(name, true)) keyword = d->text;
        }
        const size_t b = keyword.find_first_not_of(u" \t\r\n");
        const size_t e = keyword.find_last_not_of(u" \t\r\n");
        keyword = b == std::u16string::npos ? std::u16string() : keyword.substr(b, e - b + 1);
    } else if (readName(false)) {
        keyword = m_nameBuf;
    }
    skipWhitespace();
    if (peek() == '[') {
        ++m_cur;
    } else {
        const int32_t c = peek();
        report(XERR_UNEXPECTED_CHAR,
               c < 0 ? UnicodeString(u"end of input") : UnicodeString(static_cast<UChar32>(c)));
    }
    if (keyword == u"INCLUDE") return true;
    if (keyword != u"IGNORE") report(XERR_UNEXPECTED_SECTION, uniText(keyword));
    // Skip to the matching "]]>", over nested sections.
    for (int depth = 1; depth > 0;) {
        const int32_t c = peek();
        if (c < 0) {
            report(XERR_DECL_EOF, UnicodeString(u"IGNORE"));
            return false;
        }
        if (lookingAt(u"<![", 3)) {
            m_cur += 3;
            ++depth;
        } else if (lookingAt(u"]]>", 3)) {
            m_cur += 3;
            --depth;
        } else {
            ++m_cur;
        }
    }
    return false;
}

std::u16string XmlParserImpl::readExternalText(int& line, int& column) {
    readTextDeclaration();
    updateLines();
    line = m_line;
    column = m_column;
    std::u16string out;
    for (;;) {
        if (m_cur == m_end && !refill(1)) break;
        out.append(m_cur, m_end);
        m_cur = m_end;
    }
    if (m_bytes.streamFailed()) raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_PUSH_STREAM);
    return out;
}

const XmlParserImpl::ExternalText* XmlParserImpl::externalEntityText(VxName name, bool parameter,
                                                                     const EntityDef& def) {
    const int64_t key = parameter ? -int64_t(name.getValue()) : int64_t(name.getValue());
    auto it = m_externalTexts.find(key);
    if (it != m_externalTexts.end()) return &it->second;
    if (m_features[FEATURE_SKIP_DOCTYPE]) return nullptr;
    // Relative identifiers of the document's own declarations resolve against the document;
    // those of an external DTD were resolved against the DTD when it was read.
    const UnicodeString base = !m_inputUri.isEmpty() ? m_inputUri : m_baseUri;
    VxUri uri =
        base.isEmpty() ? VxUri(uniText(def.systemId)) : VxUri(VxUri(base), uniText(def.systemId));
    if (m_expansionExceeded) return nullptr;
    const uint64_t left = budgetLeft(m_bytes.bytesRead(), m_expanded);
    std::unique_ptr<CappedStreamBuf> capped;
    try {
        UnicodeString why;
        std::unique_ptr<std::istream> in(
            XmlCatalog::openExternal(uniText(def.publicId), uniText(def.systemId), uri, &why));
        if (!in)
            raiseIOError(IOERR_CANNOT_OPEN_FILE, LOC_PARSER_PUSH_STREAM, uri.describeFailure(why));
        if (in->peek() == std::char_traits<char>::eof() && !in->bad()) // an empty entity
            return &m_externalTexts.emplace(key, ExternalText{{}, uri.toString(), 1, 0})
                        .first->second;
        capped = std::make_unique<CappedStreamBuf>(*in, left);
        std::istream limited(capped.get());
        VxPtr<XmlParserImpl> reader(new XmlParserImpl());
        std::copy(std::begin(m_features), std::end(m_features), std::begin(reader->m_features));
        reader->setInput(limited, UnicodeString(), uri.toString());
        ExternalText text;
        text.text = reader->readExternalText(text.line, text.column);
        text.uri = uri.toString();
        reader->closeStream();
        if (!capped->exceeded()) {
            // A transfer cut short is not the entity's whole text.
            if (in->bad()) raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_PUSH_STREAM);
            return &m_externalTexts.emplace(key, std::move(text)).first->second;
        }
    } catch (const VxError&) {
        if (!capped || !capped->exceeded()) {
            if (m_features[FEATURE_IGNORE_DTD_FAILURE] ||
                m_features[FEATURE_IGNORE_UNDEFINED_ENTITY])
                return nullptr;
            throw;
        }
    }
    // More than the budget allows: reported like any expansion over the limit (never
    // swallowed by features 3 or 1).
    chargeExpansion(left + 1, name, parameter);
    return nullptr;
}

void XmlParserImpl::loadExternalDtd(const std::u16string& publicId,
                                    const std::u16string& systemId) {
    const UnicodeString base = !m_inputUri.isEmpty() ? m_inputUri : m_baseUri;
    VxUri uri = base.isEmpty() ? VxUri(uniText(systemId)) : VxUri(VxUri(base), uniText(systemId));
    const std::u16string key = u16(uri.toString()) + u'\n' + publicId;
    // The document's own parameter entities come first and may steer the DTD (conditional
    // sections): such a reading is the document's own and is not cached.
    // A DTD written into a data: URI belongs to its document alone: it is not kept either.
    const bool cacheable = m_parInt.empty() && !uri.isDataScheme();
    std::shared_ptr<const XmlDtdEntities> dtd = cacheable ? XmlDtdCache::find(key) : nullptr;
    if (!dtd) {
        if (std::find(t_reading.begin(), t_reading.end(), key) != t_reading.end()) {
            report(XERR_ENTITY_RECURSION, uri.toString());
            return;
        }
        std::unique_ptr<CappedStreamBuf> capped;
        try {
            UnicodeString why;
            std::unique_ptr<std::istream> in(
                XmlCatalog::openExternal(uniText(publicId), uniText(systemId), uri, &why));
            if (!in)
                raiseIOError(IOERR_CANNOT_OPEN_FILE, LOC_PARSER_PUSH_STREAM,
                             uri.describeFailure(why));
            auto entities = std::make_shared<XmlDtdEntities>();
            // An empty DTD declares nothing.
            if (in->peek() == std::char_traits<char>::eof() && !in->bad()) {
                copyDtdEntities(*entities);
                if (cacheable) XmlDtdCache::store(key, std::move(entities));
                return;
            }
            // A parser of its own reads the DTD, no further than the budget allows: errors in
            // it are thrown, not passed to this parser's callback.
            capped = std::make_unique<CappedStreamBuf>(
                *in, m_expansionExceeded ? 0 : budgetLeft(m_bytes.bytesRead(), m_expanded));
            std::istream limited(capped.get());
            VxPtr<XmlParserImpl> reader(new XmlParserImpl());
            std::copy(std::begin(m_features), std::end(m_features), std::begin(reader->m_features));
            t_reading.push_back(key);
            struct Pop {
                ~Pop() { t_reading.pop_back(); }
            } pop;
            reader->setInput(limited, UnicodeString(), uri.toString());
            reader->m_parInt = m_parInt;
            reader->readExternalSubset();
            if (capped->exceeded()) raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_PUSH_STREAM);
            // A DTD cut short in transfer is not the DTD: it fails, and is never kept.
            if (in->bad() || reader->m_bytes.streamFailed())
                raiseIOError(IOERR_INPUT_STREAM, LOC_PARSER_PUSH_STREAM);
            auto collect = [&](const EntityTable& table, std::vector<XmlDtdEntities::Entity>& out) {
                for (const auto& [name, def] : table) {
                    XmlDtdEntities::Entity e;
                    e.name = u16(VxName(name).toString());
                    e.text = def.text;
                    e.publicId = def.publicId;
                    e.external = def.external;
                    e.unparsed = def.unparsed;
                    // External entities of the DTD resolve against the DTD's own location.
                    if (def.external)
                        e.systemId = u16(VxUri(uri, uniText(def.systemId)).toString());
                    out.push_back(std::move(e));
                }
            };
            collect(reader->m_genInt, entities->general);
            collect(reader->m_genExt, entities->general);
            collect(reader->m_parInt, entities->parameter);
            collect(reader->m_parExt, entities->parameter);
            entities->attributes = reader->m_attrDefaults.declarations();
            reader->closeStream();
            dtd = cacheable ? XmlDtdCache::store(key, std::move(entities)) : std::move(entities);
        } catch (const VxError&) {
            if (!capped || !capped->exceeded()) {
                // Without the DTD, parsing goes on only when the caller asked for that.
                if (m_features[FEATURE_IGNORE_DTD_FAILURE] ||
                    m_features[FEATURE_IGNORE_UNDEFINED_ENTITY])
                    return;
                throw;
            }
        }
        if (!dtd) {
            // Larger than the budget allows: reported like an expansion over the limit (never
            // swallowed by features 3 or 1), and the document goes on without it.
            report(XERR_ENTITY_EXPANSION, uri.toString());
            return;
        }
    }
    copyDtdEntities(*dtd);
}

void XmlParserImpl::copyDtdEntities(const XmlDtdEntities& dtd) {
    // The document's own (internal) definitions come first; the DTD's fill the external tables.
    auto copy = [&](const std::vector<XmlDtdEntities::Entity>& from, EntityTable& to) {
        for (const XmlDtdEntities::Entity& e : from) {
            EntityDef def;
            def.text = e.text;
            def.systemId = e.systemId;
            def.publicId = e.publicId;
            def.external = e.external;
            def.unparsed = e.unparsed;
            to.emplace(intern(e.name.data(), e.name.size()).getValue(), std::move(def));
        }
    };
    copy(dtd.general, m_genExt);
    copy(dtd.parameter, m_parExt);
    // After the internal subset's: the first declaration of an attribute binds.
    if (m_features[FEATURE_DTD_ATTRIBUTE_DEFAULTS])
        for (const XmlAttrDecl& d : dtd.attributes) declareAttribute(d);
}

} // namespace VornCommon
