// The archive's entry table and the office package view on top of it.
#include <vorncommon/archive/VxZipFile.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "archive/VxZipCentralDirectory.h"

namespace VornCommon {

namespace {

// walk treats this signature like the central header and end record signatures: it ends the walk
// through local headers.
constexpr unsigned int ZIP64_END_SIGNATURE = 0x06064B50u;

const char16_t CONTENT_TYPES_PART[] = u"[Content_Types].xml";
const char16_t CONTENT_TYPES_NS[] = u"http://schemas.openxmlformats.org/package/2006/content-types";
const char16_t RELATIONSHIPS_NS[] = u"http://schemas.openxmlformats.org/package/2006/relationships";
const char16_t OFFICE_DOCUMENT_REL[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Entry i is reported as enum value i + 1 by detectOOXDocument, so the order must follow
// OOXDOCUMENT_TYPE and the count must match the loop bound of 16 there.
const char16_t* const OOX_CONTENT_TYPES[16] = {
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    u"application/vnd.ms-word.document.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    u"application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    u"application/vnd.ms-excel.sheet.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
    u"application/vnd.ms-excel.template.macroEnabled.main+xml",
    u"application/vnd.ms-excel.sheet.binary.macroEnabled.main",
    u"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
    u"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
    u"application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
    u"application/vnd.ms-powerpoint.template.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.themeManager+xml",
};

std::string toUtf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Un-prefixed attribute `name` of the current start tag, or empty.
UnicodeString attribute(VxXmlParser& parser, const char16_t* name) {
    // Only attributes without a namespace match, so a prefixed attribute with the same local name
    // is ignored; the first match wins, and an empty result means absent to every caller.
    const int n = parser.getAttributeCount();
    for (int i = 0; i < n; ++i) {
        if (parser.getAttributeNamespace(i).toString().isEmpty() &&
            parser.getAttributeName(i).toString() == UnicodeString(name))
            return parser.getAttributeValue(i);
    }
    return UnicodeString();
}

// Walks the start tags of a package part in namespace `ns`, calling `onElement` with the
// local name. A malformed part keeps what was read before the fault.
template <class F> void walkPart(std::istream& in, const char16_t* ns, F onElement) {
    // Any VxError from creating the parser or from parsing is swallowed after the callback may
    // already have run for earlier elements, so callers keep a partial result and get no warning.
    try {
        VxPtr<VxXmlParser> parser = VxXmlUtil::createXmlParser();
        // Package parts never need a DTD: nothing is fetched on their behalf.
        parser->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
        parser->setFeature(VxXmlParser::FEATURE_IGNORE_UNDEFINED_ENTITY, true);
        parser->setFeature(VxXmlParser::FEATURE_IGNORE_UNDECLARED_PREFIX, true);
        parser->setInput(in, UnicodeString(), UnicodeString());
        const UnicodeString nsName(ns);
        for (int ev = parser->next(); ev != VxXmlParser::END_DOCUMENT; ev = parser->next()) {
            // Only start tags are reported and depth is not tracked, so a matching element
            // anywhere in the part reaches onElement.
            if (ev == VxXmlParser::START_TAG && parser->getNamespace().toString() == nsName)
                onElement(*parser, parser->getName().toString());
        }
    } catch (const VxError&) {
    }
}

} // namespace

VxZipFile::VxZipFile() = default;

VxZipFile::VxZipFile(const UnicodeString& fileName) {
    open(fileName);
}

VxZipFile::VxZipFile(const char* fileName) {
    open(fileName);
}

VxZipFile::VxZipFile(std::istream* in, bool own) {
    open(in, own);
}

VxZipFile::~VxZipFile() {
    close();
}

void VxZipFile::close() {
    // Entries may outlive the archive; one whose bytes were never read must not touch the
    // stream after it has gone.
    for (auto& e : entries) e->source = nullptr;
    entries.clear();
    nameMap.clear();
    relIdMap.clear();
    relTypeMap.clear();
    relModeMap.clear();
    defaultTypes.clear();
    // Resetting these flags makes content types and relationships be parsed again, lazily, for the
    // next archive.
    contentTypesRead = false;
    packageRelationshipsRead = false;
    complete = false;
    centralDirectory = false;
    warnings.clear();
    // The stream is deleted only when open took ownership; close runs at every open and in the
    // destructor, and because source and ownsSource are reset here a second call does nothing.
    if (ownsSource) delete source;
    source = nullptr;
    ownsSource = false;
}

void VxZipFile::open(const UnicodeString& fileName) {
    open(toUtf8(fileName).c_str());
}

void VxZipFile::open(const char* fileName) {
    close();
    // A null name or a file that cannot be opened leaves the archive closed with no entries and no
    // warning, since init is never reached.
    if (!fileName) return;
    auto file = std::make_unique<std::ifstream>(fileName, std::ios::in | std::ios::binary);
    if (!file->is_open()) return;
    // Ownership is released only after the file opened; from here close deletes it.
    open(file.release(), true);
}

void VxZipFile::open(std::istream* in, bool own) {
    close();
    source = in;
    // A null stream is never owned, and init returns at once without entries.
    ownsSource = own && in;
    init();
}

void VxZipFile::addEntry(const VxPtr<VxZipFileEntry>& entry) {
    entries.push_back(entry);
    // emplace keeps the first entry under a duplicated name, so name lookup finds it while every
    // duplicate stays reachable by index.
    nameMap.emplace(entry->getFileName(), entry);
    if (!entry->getProblem().isEmpty())
        warnings.push_back(entry->getFileName() + u": " + entry->getProblem());
}

void VxZipFile::init() {
    complete = false;
    centralDirectory = false;
    warnings.clear();
    if (!source) return;
    source->clear();
    // The archive is taken to begin at the current position, not at byte 0. A stream at offset 100
    // of a 5000-byte file gives start 100 and sourceEnd 5000, the range handed to the directory
    // reader and to walk; a negative tellg marks a stream that cannot seek.
    const std::streamoff start = source->tellg();
    source->seekg(0, std::ios::end);
    const std::streamoff sourceEnd = source->tellg();
    source->clear();
    if (start < 0 || sourceEnd < start) {
        warnings.push_back(u"the source cannot seek: no entry can be read");
        return;
    }
    source->seekg(start);

    const VxZipCentralDirectory dir = VxZipCentralDirectory::read(source, start, sourceEnd);
    if (!dir.found) {
        if (dir.damaged) warnings.push_back(dir.problem);
        // Without a directory the local headers are the only index, so complete stays false.
        walk(start, sourceEnd, sourceEnd, false);
        return;
    }
    centralDirectory = true;
    complete = !dir.damaged;
    for (const VxZipCentralRecord& record : dir.records) {
        source->clear();
        // The stream is positioned at the record's local header before the entry is built from it.
        source->seekg(record.localOffset);
        addEntry(VxPtr<VxZipFileEntry>::fromNew(
            new VxZipFileEntry(source, sourceEnd, dir.start, record)));
    }
    warnings.insert(warnings.end(), dir.remarks.begin(), dir.remarks.end());
    if (dir.damaged) {
        warnings.push_back(dir.problem);
        // Entries after the last one the directory could name may still have their local
        // headers before it.
        std::streamoff from = start;
        // Recovery resumes after the furthest data end among entries with readable headers,
        // counting only the bytes actually available: dataOffset 200 with compressedSize 1000 but
        // available 300 gives 500. The walk then stops at the directory and does not warn on
        // meeting it.
        for (const auto& e : entries) {
            if (!e->headerComplete) continue;
            const uint64_t length = std::min(e->compressedSize, e->available);
            from = std::max(from, e->dataOffset + static_cast<std::streamoff>(length));
        }
        walk(from, dir.start, sourceEnd, true);
    }
    source->clear();
}

// Reads local headers and data descriptors from `from` until `to` or the first other record.
// Without a central directory the walk is the index, and it cannot tell that it saw everything.
void VxZipFile::walk(std::streamoff from, std::streamoff to, std::streamoff sourceEnd,
                     bool afterDirectory) {
    source->clear();
    source->seekg(from);
    // A streamed entry (flag bit 8) is held here until its data descriptor arrives; it is listed
    // at the descriptor, at the next local header or after the loop, so it is never lost.
    VxPtr<VxZipFileEntry> last; // the walk's own latest entry
    UnicodeString stop;
    for (;;) {
        const std::streamoff pos = source->tellg();
        // Reaching `to` is warned about only when `to` is the end of the source; a walk after a
        // damaged directory ends at the directory's start.
        if (pos >= to) {
            if (to == sourceEnd) stop = u"the archive ends without a central directory";
            break;
        }
        const unsigned int sig = VxZipEntry::getSignature(source);
        if (sig == VxZipEntry::LOCAL_HEADER_SIGNATURE) {
            if (last) addEntry(last); // its descriptor was not where it belongs
            last = nullptr;
            VxPtr<VxZipFileEntry> entry =
                VxPtr<VxZipFileEntry>::fromNew(new VxZipFileEntry(source, sourceEnd));
            // An entry with a cut header is not listed, and the walk stops because the next record
            // cannot be located.
            if (!entry->headerComplete) {
                stop = u"the local header at offset " +
                       UnicodeString::fromUTF8(std::to_string(pos)) +
                       u" runs past the end of the archive";
                break;
            }
            // A cut entry is still listed so its available bytes stay readable, but nothing after
            // it can be found.
            if (entry->compressedSize > entry->available) {
                // Its data is cut: what follows cannot be found.
                addEntry(entry);
                stop = entry->getFileName() + u": the archive ends inside its data";
                break;
            }
            // A streamed entry waits for its descriptor before it is listed.
            if (entry->getFlags() & 8u)
                last = entry;
            else
                addEntry(entry);
        } else if (sig == VxZipEntry::DATA_DESCRIPTOR_SIGNATURE) {
            VxPtr<VxZipExtheaderEntry> descriptor = VxPtr<VxZipExtheaderEntry>::fromNew(
                new VxZipExtheaderEntry(source, last && last->isZip64()));
            if (last) {
                last->setExtHeader(*descriptor);
                addEntry(last);
                last = nullptr;
            }
        } else if (sig == VxZipEntry::CENTRAL_HEADER_SIGNATURE ||
                   sig == VxZipEntry::END_RECORD_SIGNATURE || sig == ZIP64_END_SIGNATURE) {
            // In a walk without a directory, meeting directory records means the end record could
            // not be used, so the walk says so.
            if (!afterDirectory)
                stop = u"the end of central directory record is missing or damaged";
            break;
        } else {
            stop = pos >= sourceEnd ? UnicodeString(u"the archive ends without a central directory")
                                    : u"unknown bytes at offset " +
                                          UnicodeString::fromUTF8(std::to_string(pos)) +
                                          u" end the walk through the local headers";
            break;
        }
        source->clear();
        // If reading a record failed to move the stream forward, the loop ends instead of
        // repeating at the same offset.
        if (source->tellg() <= pos) break;
    }
    if (last) addEntry(last); // a streamed entry without its descriptor
    // A walk adds at most one stop warning, after the entries it listed.
    if (!stop.isEmpty()) warnings.push_back(stop);
    source->clear();
}

bool VxZipFile::isZipFile(std::istream* in) {
    const unsigned int sig = VxZipEntry::getSignature(in);
    if (sig == VxZipEntry::LOCAL_HEADER_SIGNATURE || sig == VxZipEntry::CENTRAL_HEADER_SIGNATURE ||
        sig == VxZipEntry::END_RECORD_SIGNATURE)
        return true;
    // A null stream is rejected only after the signature test.
    if (!in) return false;
    // Leading bytes (a self-extracting stub): a central directory found from the end.
    in->clear();
    const std::streamoff start = in->tellg();
    if (start < 0) return false;
    in->seekg(0, std::ios::end);
    const std::streamoff end = in->tellg();
    in->clear();
    const bool found = end > start && VxZipCentralDirectory::read(in, start, end).found;
    in->clear();
    in->seekg(start);
    return found;
}

bool VxZipFile::isZipFile(const char* fileName) {
    if (!fileName) return false;
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    return file.is_open() && isZipFile(&file);
}

bool VxZipFile::isZipFile(const UnicodeString& fileName) {
    return isZipFile(toUtf8(fileName).c_str());
}

VxPtr<VxZipFileEntry> VxZipFile::getFileEntry(int index) const {
    // An index out of range gives null instead of failing.
    if (index < 0 || index >= getFileEntryCount()) return nullptr;
    return entries[static_cast<size_t>(index)];
}

VxPtr<VxZipFileEntry> VxZipFile::getFileEntry(const UnicodeString& name) const {
    auto it = nameMap.find(name);
    return it == nameMap.end() ? VxPtr<VxZipFileEntry>() : it->second;
}

void VxZipFile::setContentType() {
    // Set first, so a missing or malformed part is read only once.
    contentTypesRead = true;
    VxPtr<VxZipFileEntry> part = getFileEntry(UnicodeString(CONTENT_TYPES_PART));
    if (part) {
        std::unique_ptr<std::istream> in(part->getUncompressedStream(true));
        if (in) {
            walkPart(*in, CONTENT_TYPES_NS, [this](VxXmlParser& p, const UnicodeString& name) {
                if (name == u"Default") {
                    UnicodeString ext = attribute(p, u"Extension");
                    const UnicodeString type = attribute(p, u"ContentType");
                    if (ext.isEmpty() || type.isEmpty()) return;
                    // Default extensions are stored with a leading dot ("xml" becomes ".xml") so
                    // they compare with the suffix taken at the last dot of a name.
                    if (!ext.startsWith(u".")) ext.insert(0, u'.');
                    defaultTypes[ext] = type;
                } else if (name == u"Override") {
                    UnicodeString partName = attribute(p, u"PartName");
                    const UnicodeString type = attribute(p, u"ContentType");
                    if (partName.isEmpty() || type.isEmpty()) return;
                    // Override part names drop their leading slash to match entry names; overrides
                    // for absent entries are ignored.
                    if (partName.startsWith(u"/")) partName.remove(0, 1);
                    if (VxPtr<VxZipFileEntry> e = getFileEntry(partName)) e->setContentType(type);
                }
            });
        }
    }
    for (auto& e : entries) {
        // Types from overrides are kept, because defaults fill only entries still without a type.
        if (!e->getContentType().isEmpty()) continue;
        const UnicodeString& name = e->getFileName();
        const int dot = name.lastIndexOf(u'.');
        if (dot < 0) continue;
        // The key runs from the last dot to the end: "word/document.xml" gives ".xml". The lookup
        // is case-sensitive, and "a.b/c" gives ".b/c", which matches no default.
        auto it = defaultTypes.find(UnicodeString(name, dot));
        if (it != defaultTypes.end()) e->setContentType(it->second);
    }
}

UnicodeString VxZipFile::getContentType(VxZipFileEntry* entry) {
    if (!entry) return UnicodeString();
    // Entries still untyped after the single parse stay empty; the part is never read again.
    if (entry->getContentType().isEmpty() && !contentTypesRead) setContentType();
    return entry->getContentType();
}

void VxZipFile::makeRelationships(VxZipFileEntry* entry) {
    // A null entry means the package's own relationships; the flag is set before parsing, so a
    // missing or broken part is not retried.
    bool& done = entry ? entry->relationshipsRead : packageRelationshipsRead;
    if (done) return;
    done = true;
    const UnicodeString source = entry ? entry->getFileName() : UnicodeString();
    UnicodeString partName;
    const int slash = source.lastIndexOf(u'/');
    // Package level: the empty source gives "_rels/.rels". "word/document.xml" has its slash at 4
    // and gives "word" + "/_rels" + "/document.xml" + ".rels".
    if (slash < 0)
        partName = UnicodeString(u"_rels/") + source + u".rels";
    else
        partName =
            UnicodeString(source, 0, slash) + u"/_rels" + UnicodeString(source, slash) + u".rels";
    VxPtr<VxZipFileEntry> part = getFileEntry(partName);
    if (!part) return;
    std::unique_ptr<std::istream> in(part->getUncompressedStream(true));
    if (!in) return;
    auto& ids = entry ? entry->relIdMap : relIdMap;
    auto& types = entry ? entry->relTypeMap : relTypeMap;
    auto& modes = entry ? entry->relModeMap : relModeMap;
    walkPart(*in, RELATIONSHIPS_NS, [&](VxXmlParser& p, const UnicodeString& name) {
        if (name != u"Relationship") return;
        const UnicodeString id = attribute(p, u"Id");
        const UnicodeString type = attribute(p, u"Type");
        UnicodeString target = attribute(p, u"Target");
        const UnicodeString mode = attribute(p, u"TargetMode");
        if (id.isEmpty() || type.isEmpty() || target.isEmpty()) return;
        // Internal targets of a part's relationships are resolved against the part's name; package
        // targets and external ones stay as written.
        if ((mode.isEmpty() || mode == u"Internal") && entry)
            target = VxUri(VxUri(source), target).toString(); // relative to the source part
        // A later relationship with the same Id overwrites the earlier one, and the type map keeps
        // only the last target of each type.
        ids[id] = target;
        types[type] = target;
        modes[id] = mode;
    });
}

UnicodeString VxZipFile::getRelationshipTargetFromId(const UnicodeString& id,
                                                     VxZipFileEntry* entry) {
    makeRelationships(entry);
    const auto& map = entry ? entry->relIdMap : relIdMap;
    auto it = map.find(id);
    return it == map.end() ? UnicodeString() : it->second;
}

UnicodeString VxZipFile::getRelationshipTargetFromType(const UnicodeString& type,
                                                       VxZipFileEntry* entry) {
    makeRelationships(entry);
    const auto& map = entry ? entry->relTypeMap : relTypeMap;
    auto it = map.find(type);
    return it == map.end() ? UnicodeString() : it->second;
}

UnicodeString VxZipFile::getRelationshipTargetMode(const UnicodeString& id, VxZipFileEntry* entry) {
    makeRelationships(entry);
    const auto& map = entry ? entry->relModeMap : relModeMap;
    auto it = map.find(id);
    // An unknown id and an empty mode both read as "Internal".
    if (it == map.end() || it->second.isEmpty()) return UnicodeString(u"Internal");
    return it->second;
}

VxPtr<VxZipFileEntry> VxZipFile::getOfficeDocument() {
    const UnicodeString target =
        getRelationshipTargetFromType(UnicodeString(OFFICE_DOCUMENT_REL), nullptr);
    if (target.isEmpty()) return nullptr;
    VxPtr<VxZipFileEntry> e = getFileEntry(target);
    // Package relationships may name the part from the package root ("/word/document.xml").
    if (!e && target.startsWith(u"/")) e = getFileEntry(UnicodeString(target, 1));
    return e;
}

VxZipFile::OOXDOCUMENT_TYPE VxZipFile::detectOOXDocument() {
    VxPtr<VxZipFileEntry> doc = getOfficeDocument();
    if (!doc) return OOX_NONE;
    const UnicodeString type = getContentType(doc.get());
    // The comparison is exact and case-sensitive.
    for (int i = 0; i < 16; ++i) {
        if (type == UnicodeString(OOX_CONTENT_TYPES[i]))
            return static_cast<OOXDOCUMENT_TYPE>(i + 1);
    }
    return OOX_NONE;
}

VxZipFile::OOXDOCUMENT_TYPE VxZipFile::detectOOXDocument(const UnicodeString& fileName) {
    VxZipFile zip(fileName);
    return zip.detectOOXDocument();
}

VxZipFile::OOXDOCUMENT_TYPE VxZipFile::detectOOXDocument(const char* fileName) {
    VxZipFile zip(fileName);
    return zip.detectOOXDocument();
}

VxZipFile::OOXDOCUMENT_TYPE VxZipFile::detectOOXDocument(std::istream* in) {
    // The stream is borrowed, not owned, so it stays open for the caller after the temporary
    // archive closes.
    VxZipFile zip(in, false);
    return zip.detectOOXDocument();
}

} // namespace VornCommon
