#include <vorncommon/xml/VxMSXmlParser.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <libxml/tree.h>

#include <vorncommon/common/VxString.h>
#include <vorncommon/streams/VxGzipStream.h>

#include "common/VxSystemError.h"
#include "platform/VxXmlComponent.h"
#include <vorncommon/uri/VxTempFile.h>

namespace VornCommon {

namespace {

const char16_t kSource[] = u"VornCommon::VxMSXmlParser";
const char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";

// The components the parser can use, best first: off Windows, the one DOM-building XML
// component the library links.
const VxMSXmlParser::Component kComponents[] = {
    {"libxml2", 1},
};

UnicodeString fromXml(const xmlChar* s) {
    return s ? UnicodeString::fromUTF8(reinterpret_cast<const char*>(s)) : UnicodeString();
}

VxName nameOf(const xmlChar* s) {
    return s ? VxName(fromXml(s)) : VxName();
}

std::string toUtf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A document stored gzip'd is loaded decompressed (the component holds the whole text anyway).
// False for corrupt or truncated data: a failed load, never a shorter document.
bool gunzip(std::string& bytes) {
    if (bytes.size() < 2 || bytes[0] != '\x1f' || bytes[1] != '\x8b') return true;
    std::istringstream in(bytes);
    VxGzipStream z(in);
    std::string out((std::istreambuf_iterator<char>(z)), std::istreambuf_iterator<char>());
    if (z.rdbuf()->hasError()) return false;
    bytes.swap(out);
    return true;
}

const char16_t kCorruptCompressedData[] = u"Corrupt or truncated compressed data";

} // namespace

// The tree the component built for the current input (freed with it) and the temporary copy
// of a stream input (removed with it).
struct VxMSXmlParser::Loaded {
    xmlDocPtr document = nullptr;
    VxTempFile tempFile;
    ~Loaded() { VxXmlComponent::freeDocument(document); }
};

const VxMSXmlParser::Component* VxMSXmlParser::searchMSXml(int level) {
    for (const Component& c : kComponents)
        if (c.level <= level && VxXmlComponent::available()) return &c;
    return nullptr;
}

VxMSXmlParser::VxMSXmlParser() : namespaces(new NamespaceManager()) {}

VxMSXmlParser::~VxMSXmlParser() {
    closeStream();
}

void VxMSXmlParser::setFeature(Feature feature, bool value) {
    if (feature == FEATURE_SKIP_DOCTYPE) featureSkipDocType = value;
    if (feature == FEATURE_IGNORE_DTD_FAILURE) featureIgnoreDtdFailure = value;
    if (feature == FEATURE_DTD_ATTRIBUTE_DEFAULTS) featureAttributeDefaults = value;
}

bool VxMSXmlParser::getFeature(Feature feature) {
    if (feature == FEATURE_SKIP_DOCTYPE) return featureSkipDocType;
    if (feature == FEATURE_IGNORE_DTD_FAILURE) return featureIgnoreDtdFailure;
    if (feature == FEATURE_DTD_ATTRIBUTE_DEFAULTS) return featureAttributeDefaults;
    return false;
}

void VxMSXmlParser::throwError(unsigned short code, const UnicodeString& detail) {
    UnicodeString message;
    switch (code) {
    case 0x1881:
        message = u"MSXML CreateInstance is failed.";
        break;
    case 0x1882:
        message = u"MSXML COM interfase exception.";
        if (!detail.isEmpty()) message += UnicodeString(u"\nDescription :") + detail;
        break;
    case 0x1883:
        message = u"MSXML parse error.";
        if (!detail.isEmpty()) message += UnicodeString(u"\nReason :") + detail;
        break;
    default:
        message = u"MSXML parser error.";
        break;
    }
    message += u'\n';
    message += getPositionDescription();
    throw VxError(code, message, UnicodeString(kSource), -1, -1, UnicodeString());
}

void VxMSXmlParser::failLoad(const UnicodeString& reason, int line, int column) {
    // A load that fails leaves the parser without input.
    errorLine = line;
    errorColumn = column;
    loaded.reset();
    document = nullptr;
    inputUri.remove();
    inputIsTempFile = false;
    eventType = END_DOCUMENT;
    throwError(0x1883, reason);
}

void VxMSXmlParser::load(const UnicodeString& uriText, const std::string& bytes,
                         const std::string& url) {
    if (searchMSXml(2) == nullptr) throwError(0x1881, UnicodeString());
    VxXmlComponent::LoadError error;
    xmlDocPtr doc =
        VxXmlComponent::load(bytes, url, !featureSkipDocType, error, featureAttributeDefaults);
    // A document that needs an external resource that cannot be fetched is tried once more
    // without any external resources.
    if (doc == nullptr && !featureSkipDocType && featureIgnoreDtdFailure)
        doc = VxXmlComponent::load(bytes, url, false, error, featureAttributeDefaults);
    if (doc == nullptr) failLoad(UnicodeString::fromUTF8(error.reason), error.line, error.column);
    loaded->document = doc;
    document = doc;
    inputUri = uriText;
    eventType = START_DOCUMENT;
}

void VxMSXmlParser::setInput(VxUri& uri, const UnicodeString& encoding, const UnicodeString& base) {
    (void)encoding; // the component detects the encoding itself
    closeStream();
    baseUri = base.isEmpty() ? uri.getBaseString() : base;
    // The resource is read from where a redirection leads (relative references resolve there);
    // the caller's URI stays as it was given.
    VxUri fetched(uri);
    UnicodeString why;
    std::unique_ptr<std::istream> in(fetched.getStream(nullptr, &why, true));
    if (!in)
        failLoad(UnicodeString(u"Cannot open '") + uri.toString() + u"'" +
                     (why.isEmpty() ? UnicodeString() : u" (" + why + u")"),
                 -1, -1);
    std::string bytes((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    if (in->bad())
        failLoad(UnicodeString(u"Cannot read '") + uri.toString() + u"'" +
                     (why.isEmpty() ? UnicodeString() : u" (" + why + u")"),
                 -1, -1);
    if (!gunzip(bytes))
        failLoad(UnicodeString(u"Cannot read '") + uri.toString() + u"' (" +
                     kCorruptCompressedData + u")",
                 -1, -1);
    loaded.reset(new Loaded());
    load(uri.toString(), bytes, toUtf8(fetched.toString()));
}

void VxMSXmlParser::setInput(std::istream& stream, const UnicodeString& encoding,
                             const UnicodeString& base) {
    (void)encoding;
    closeStream();
    baseUri = base;
    // The stream is copied to a temporary file, which is what is loaded; the file goes when the
    // input is closed.
    auto owner = std::make_unique<Loaded>();
    const UnicodeString path = owner->tempFile.setFileName(
        UnicodeString(), UnicodeString(u"vxmsxml-"), UnicodeString(u".xml"));
    std::string bytes;
    {
        std::ofstream out(toUtf8(path), std::ios::binary | std::ios::trunc);
        std::ostringstream copy;
        copy << stream.rdbuf();
        bytes = copy.str();
        if (!stream.bad() && !gunzip(bytes))
            failLoad(UnicodeString(u"Cannot read the input stream (") + kCorruptCompressedData +
                         u")",
                     -1, -1);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) raiseIOError(IOERR_OUTPUT_STREAM, LOC_MSXML_PARSER);
    }
    if (stream.bad()) failLoad(UnicodeString(u"Cannot read the input stream"), -1, -1);
    loaded = std::move(owner);
    inputIsTempFile = true;
    // Relative external references resolve against the caller's base URI when there is one.
    VxUri file(path);
    load(file.toString(), bytes, toUtf8(base.isEmpty() ? file.toString() : VxUri(base).toString()));
}

void VxMSXmlParser::setInput(_xmlDoc* doc) {
    closeStream();
    document = doc;
    eventType = START_DOCUMENT;
}

void VxMSXmlParser::closeStream() {
    loaded.reset();
    document = nullptr;
    inputUri.remove();
    inputIsTempFile = false;
    rewind();
    eventType = END_DOCUMENT;
}

void VxMSXmlParser::rewind() {
    currentNode = nullptr;
    hasPending = false;
    text.remove();
    attributes.clear();
    namespaces->reset();
    errorLine = errorColumn = -1;
    eventType = START_DOCUMENT;
}

// ---- the walk ----

namespace {

// Climbs from `node` to the first following sibling, or to the end of the enclosing element, or
// to the end of the document.
VxXmlParser::EventType following(xmlNodePtr& node) {
    while (node->next == nullptr) {
        node = node->parent;
        if (node == nullptr || node->type == XML_DOCUMENT_NODE) {
            node = nullptr;
            return VxXmlParser::END_DOCUMENT;
        }
        if (node->type == XML_ELEMENT_NODE) return VxXmlParser::END_TAG;
    }
    node = node->next;
    return VxXmlParser::START_DOCUMENT; // "a node to enter"
}

// The event `node` gives; a node of a kind that gives none is walked through at once, into
// its content when it has some, else on to what follows it.
VxXmlParser::EventType enter(xmlNodePtr& node) {
    while (node != nullptr) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
            return VxXmlParser::START_TAG;
        case XML_TEXT_NODE:
            return VxXmlParser::TEXT;
        case XML_CDATA_SECTION_NODE:
            return VxXmlParser::CDSECT;
        case XML_PI_NODE:
            return VxXmlParser::PROCESSING_INSTRUCTION;
        case XML_COMMENT_NODE:
            return VxXmlParser::COMMENT;
        default:
            break;
        }
        if (node->children != nullptr && node->type != XML_DTD_NODE &&
            node->type != XML_ENTITY_DECL) {
            node = node->children;
            continue;
        }
        const VxXmlParser::EventType e = following(node);
        if (e != VxXmlParser::START_DOCUMENT) return e;
    }
    return VxXmlParser::END_DOCUMENT;
}

} // namespace

VxXmlParser::EventType VxMSXmlParser::step(_xmlNode*& node) const {
    node = currentNode;
    if (document == nullptr) return END_DOCUMENT;
    switch (eventType) {
    case START_DOCUMENT:
        // Nodes in front of the root element are not visited.
        node = xmlDocGetRootElement(document);
        return enter(node);
    case END_DOCUMENT:
        return END_DOCUMENT;
    case START_TAG:
        if (node->children != nullptr) {
            node = node->children;
            return enter(node);
        }
        return END_TAG; // an element without content ends at once
    default: {
        if (node == nullptr) return END_DOCUMENT;
        const EventType e = following(node);
        return e == START_DOCUMENT ? enter(node) : e;
    }
    }
}

void VxMSXmlParser::makeCurrent(_xmlNode* node, EventType e) {
    if (eventType == END_TAG) namespaces->popScope();
    currentNode = node;
    eventType = e;
    text.remove();
    attributes.clear();
    if (e == START_TAG) {
        startElement(node);
    } else if (e == TEXT || e == CDSECT || e == COMMENT) {
        text = fromXml(node->content);
    } else if (e == PROCESSING_INSTRUCTION) {
        text = fromXml(node->name);
        if (node->content != nullptr && *node->content != 0) {
            text += u' ';
            text += fromXml(node->content);
        }
    }
}

void VxMSXmlParser::startElement(_xmlNode* element) {
    const VxName xmlnsName(UnicodeString(u"xmlns"));
    const VxName xmlnsNamespace{UnicodeString(kXmlnsNamespace)};
    namespaces->pushScope(nameOf(element->ns ? element->ns->prefix : nullptr),
                          nameOf(element->name), nameOf(element->ns ? element->ns->href : nullptr));
    // Namespace declarations are attributes too, as the document wrote them.
    for (xmlNsPtr ns = element->nsDef; ns != nullptr; ns = ns->next) {
        const VxName prefix = nameOf(ns->prefix);
        const VxName uri = nameOf(ns->href);
        namespaces->declareNamespace(prefix, uri);
        Attribute a;
        a.prefix = prefix.isEmpty() ? VxName() : xmlnsName;
        a.local = prefix.isEmpty() ? xmlnsName : prefix;
        a.ns = xmlnsNamespace;
        a.value = fromXml(ns->href);
        attributes.push_back(a);
    }
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
        Attribute a;
        a.prefix = nameOf(attr->ns ? attr->ns->prefix : nullptr);
        a.local = nameOf(attr->name);
        a.ns = nameOf(attr->ns ? attr->ns->href : nullptr);
        xmlChar* value = xmlNodeListGetString(document, attr->children, 1);
        a.value = fromXml(value);
        xmlFree(value);
        attributes.push_back(a);
    }
}

VxXmlParser::EventType VxMSXmlParser::nextToken() {
    if (hasPending) {
        hasPending = false;
        makeCurrent(pendingNode, pendingEvent);
        return eventType;
    }
    if (eventType == END_DOCUMENT) return END_DOCUMENT;
    xmlNodePtr node = nullptr;
    const EventType e = step(node);
    makeCurrent(node, e);
    return e;
}

VxXmlParser::EventType VxMSXmlParser::next() {
    // Text and CDATA sections in a row make one TEXT event. Comments and processing
    // instructions are skipped while no text was gathered, and end a run of text.
    UnicodeString gathered;
    bool haveText = false;
    for (;;) {
        xmlNodePtr node = nullptr;
        EventType e;
        if (hasPending) {
            hasPending = false;
            node = pendingNode;
            e = pendingEvent;
        } else if (eventType == END_DOCUMENT) {
            e = END_DOCUMENT;
        } else {
            e = step(node);
        }
        if (e == TEXT || e == CDSECT) {
            makeCurrent(node, e);
            gathered += text;
            haveText = true;
            continue;
        }
        if (e == PROCESSING_INSTRUCTION || e == COMMENT) {
            makeCurrent(node, e);
            if (!haveText) continue;
        } else if (haveText) {
            // The markup after the text is the next event.
            hasPending = true;
            pendingNode = node;
            pendingEvent = e;
        } else {
            makeCurrent(node, e);
            return e;
        }
        eventType = TEXT;
        text = gathered;
        return TEXT;
    }
}

// ---- accessors ----

int VxMSXmlParser::getNamespaceCount(int depth) {
    return namespaces->getNamespaceCount(depth);
}

VxName VxMSXmlParser::getNamespacePrefix(int index) {
    return namespaces->getNamespacePrefix(index);
}

VxName VxMSXmlParser::getNamespaceUri(int index) {
    return namespaces->getNamespaceUri(index);
}

VxName VxMSXmlParser::getNamespace() {
    if ((eventType != START_TAG && eventType != END_TAG) || currentNode == nullptr) return VxName();
    return nameOf(currentNode->ns ? currentNode->ns->href : nullptr);
}

VxName VxMSXmlParser::getNamespace(VxName prefix) {
    return namespaces->getNamespace(prefix);
}

int VxMSXmlParser::getDepth() {
    return namespaces->getDepth();
}

UnicodeString VxMSXmlParser::getPositionDescription() {
    UnicodeString d = getEventTypeName(eventType);
    if (document != nullptr && !inputIsTempFile && !inputUri.isEmpty()) {
        d += u", '";
        d += quoteInput(inputUri);
        d += u"'";
    }
    d += u".";
    return d;
}

int VxMSXmlParser::getLineNumber() {
    return errorLine;
}

int VxMSXmlParser::getColumnNumber() {
    return errorColumn;
}

bool VxMSXmlParser::isWhitespace() {
    if (eventType != TEXT) raiseSystemError(SYSERR_CANNOT_SET_VALUE, LOC_MSXML_PARSER);
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text[i];
        if (c != 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
    }
    return true;
}

UnicodeString VxMSXmlParser::getText() {
    return text;
}

VxName VxMSXmlParser::getName() {
    if ((eventType != START_TAG && eventType != END_TAG) || currentNode == nullptr) return VxName();
    return nameOf(currentNode->name);
}

VxName VxMSXmlParser::getPrefix() {
    if ((eventType != START_TAG && eventType != END_TAG) || currentNode == nullptr) return VxName();
    return nameOf(currentNode->ns ? currentNode->ns->prefix : nullptr);
}

bool VxMSXmlParser::isEmptyElementTag() {
    if (eventType != START_TAG) raiseSystemError(SYSERR_CANNOT_SET_VALUE, LOC_MSXML_PARSER);
    return currentNode->children == nullptr;
}

int VxMSXmlParser::getAttributeCount() {
    return eventType == START_TAG ? static_cast<int>(attributes.size()) : -1;
}

const VxMSXmlParser::Attribute& VxMSXmlParser::attributeAt(int index) {
    if (eventType != START_TAG || index < 0 || index >= static_cast<int>(attributes.size()))
        raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_MSXML_PARSER);
    return attributes[static_cast<size_t>(index)];
}

VxName VxMSXmlParser::getAttributeNamespace(int index) {
    return attributeAt(index).ns;
}

VxName VxMSXmlParser::getAttributeName(int index) {
    return attributeAt(index).local;
}

VxName VxMSXmlParser::getAttributePrefix(int index) {
    return attributeAt(index).prefix;
}

UnicodeString VxMSXmlParser::getAttributeValue(int index) {
    return attributeAt(index).value;
}

UnicodeString VxMSXmlParser::getAttributeValue(VxName ns, VxName name) {
    if (eventType != START_TAG) raiseSystemError(SYSERR_OUT_OF_RANGE, LOC_MSXML_PARSER);
    for (const Attribute& a : attributes)
        if (a.local == name && a.ns == ns) return a.value;
    return VxBogusString::BOGUS_VALUE;
}

} // namespace VornCommon
