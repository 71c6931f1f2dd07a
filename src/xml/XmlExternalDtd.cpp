// External DTDs: fetched through the URI layer, read by a parser of their own as a sequence of
// declarations, kept in the process-wide cache, and their entities copied into the document's
// external tables.
#include "XmlParserImpl.h"

#include <algorithm>
#include <memory>

#include "common/VxSystemError.h"
#include "xml/XmlChars.h"
#include "xml/XmlDtdCache.h"

namespace VornCommon {

namespace {

// The DTDs being read on this thread, by cache key: one that leads back to itself is reported,
// not followed.
thread_local std::vector<std::u16string> t_reading;

std::u16string u16(const UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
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
    try {
        std::unique_ptr<std::istream> in(uri.getStream(nullptr, nullptr, true));
        if (!in) raiseIOError(IOERR_CANNOT_OPEN_FILE, LOC_PARSER_PUSH_STREAM, uri.toString());
        if (in->peek() == std::char_traits<char>::eof() && !in->bad()) // an empty entity
            return &m_externalTexts.emplace(key, ExternalText{{}, uri.toString(), 1, 0})
                        .first->second;
        VxPtr<XmlParserImpl> reader(new XmlParserImpl());
        std::copy(std::begin(m_features), std::end(m_features), std::begin(reader->m_features));
        reader->setInput(*in, UnicodeString(), uri.toString());
        ExternalText text;
        text.text = reader->readExternalText(text.line, text.column);
        text.uri = uri.toString();
        reader->closeStream();
        return &m_externalTexts.emplace(key, std::move(text)).first->second;
    } catch (const VxError&) {
        if (m_features[FEATURE_IGNORE_DTD_FAILURE] || m_features[FEATURE_IGNORE_UNDEFINED_ENTITY])
            return nullptr;
        throw;
    }
}

void XmlParserImpl::loadExternalDtd(const std::u16string& publicId,
                                    const std::u16string& systemId) {
    const UnicodeString base = !m_inputUri.isEmpty() ? m_inputUri : m_baseUri;
    VxUri uri = base.isEmpty() ? VxUri(uniText(systemId)) : VxUri(VxUri(base), uniText(systemId));
    const std::u16string key = u16(uri.toString()) + u'\n' + publicId;
    // The document's own parameter entities come first and may steer the DTD (conditional
    // sections): such a reading is the document's own and is not cached.
    const bool cacheable = m_parInt.empty();
    std::shared_ptr<const XmlDtdEntities> dtd = cacheable ? XmlDtdCache::find(key) : nullptr;
    if (!dtd) {
        if (std::find(t_reading.begin(), t_reading.end(), key) != t_reading.end()) {
            report(XERR_ENTITY_RECURSION, uri.toString());
            return;
        }
        try {
            std::unique_ptr<std::istream> in(uri.getStream(nullptr, nullptr, true));
            if (!in) raiseIOError(IOERR_CANNOT_OPEN_FILE, LOC_PARSER_PUSH_STREAM, uri.toString());
            auto entities = std::make_shared<XmlDtdEntities>();
            // An empty DTD declares nothing.
            if (in->peek() == std::char_traits<char>::eof() && !in->bad()) {
                copyDtdEntities(*entities);
                if (cacheable) XmlDtdCache::store(key, std::move(entities));
                return;
            }
            // A parser of its own reads the DTD: errors in it are thrown, not passed to this
            // parser's callback.
            VxPtr<XmlParserImpl> reader(new XmlParserImpl());
            std::copy(std::begin(m_features), std::end(m_features), std::begin(reader->m_features));
            t_reading.push_back(key);
            struct Pop {
                ~Pop() { t_reading.pop_back(); }
            } pop;
            reader->setInput(*in, UnicodeString(), uri.toString());
            reader->m_parInt = m_parInt;
            reader->readExternalSubset();
            auto collect = [&](const EntityTable& table, std::vector<XmlDtdEntities::Entity>& out) {
                for (const auto& [name, def] : table) {
                    XmlDtdEntities::Entity e;
                    e.name = u16(VxName(name).toString());
                    e.text = def.text;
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
            // Without the DTD, parsing goes on only when the caller asked for that.
            if (m_features[FEATURE_IGNORE_DTD_FAILURE] ||
                m_features[FEATURE_IGNORE_UNDEFINED_ENTITY])
                return;
            throw;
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
