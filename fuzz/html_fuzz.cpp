// Fuzz target: HTML reading over arbitrary bytes. The page is read in HTML syntax as events and
// loaded into a document; a document that loads and saves must come out as well-formed XML,
// which the parser reads back in XML syntax. The first byte picks the mode.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/dom/VxDocument.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

using namespace VornCommon;

namespace {

// Warnings (what the recovery mended) are passed over; errors stop reading.
void stopOnErrors(const VxError& e, void*) {
    if (!(e.getErrorCode() & VX_ERROR_WARNING_BIT)) throw e;
}

void setUp(VxXmlParser& p, uint8_t mode) {
    p.setParserType(VxName(u"html"), VxName(u"html"));
    if (mode & 1) p.setCallbackError(&stopOnErrors, nullptr);
    if (mode & 4) p.setHtmlDefaultCharset(UnicodeString(u"windows-1252"));
    if (mode & 8) p.setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::istringstream in(bytes);
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        setUp(*p, mode);
        try {
            p->setInput(in, UnicodeString(), UnicodeString());
            // Every event consumes input or closes an element the input opened.
            for (size_t n = 0; n < 64 * size + 1024; ++n) {
                VxXmlParser::EventType t = (mode & 2) ? p->nextToken() : p->next();
                if (t == VxXmlParser::END_DOCUMENT) break;
                (void)p->getText();
                (void)p->getName();
                for (int i = 0; i < p->getAttributeCount(); ++i) (void)p->getAttributeValue(i);
            }
        } catch (const VxError&) {
        }
    }
    std::string saved;
    try {
        VxPtr<VxDocument> doc(new VxDocument());
        setUp(*doc->getParser(), static_cast<uint8_t>(mode | 1));
        std::istringstream in(bytes);
        doc->load(in);
        std::ostringstream out;
        doc->save(out, nullptr, UnicodeString(u"UTF-8"));
        saved = out.str();
    } catch (const VxError&) {
        return 0;
    }
    // What was saved reads back as XML.
    std::istringstream back(saved);
    VxPtr<VxXmlParser> x = VxXmlUtil::createXmlParser();
    x->setParserType(VxName(u"xml"), VxName(u"xml"));
    x->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
    try {
        x->setInput(back, UnicodeString(), UnicodeString());
        while (x->next() != VxXmlParser::END_DOCUMENT) {
        }
    } catch (const VxError& e) {
        std::string msg;
        e.getMessage().toUTF8String(msg);
        std::fprintf(stderr, "saved document is not well-formed: %s\n%s\n", msg.c_str(),
                     saved.c_str());
        std::abort();
    }
    return 0;
}
