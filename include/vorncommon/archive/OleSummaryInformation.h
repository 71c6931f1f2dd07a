// Property-set streams of compound files: the summary and document summary information, and
// the title, subject, author and keywords of a document.
#ifndef VORNCOMMON_ARCHIVE_OLESUMMARYINFORMATION_H
#define VORNCOMMON_ARCHIVE_OLESUMMARYINFORMATION_H

#include <cstdint>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include <vorncommon/values/VxValue.h>

namespace VornCommon {

using icu::UnicodeString;

class OleCompFile;

/// A class identifier or format identifier as stored (16 bytes).
struct OLE_CLSID {
    unsigned char bytes[16];
};

/// One property-set stream read into memory and parsed. Every count and offset is checked
/// against the stream's size; a property whose value does not fit is left out. Nothing is
/// thrown for bad input.
class OleSummaryInformation {
public:
    /// The summary information stream (U+0005 "SummaryInformation") at the root of `file`:
    /// > 0 when it was found and parsed, else <= 0.
    int initSummaryInformation(OleCompFile* file);
    /// The same for U+0005 "DocumentSummaryInformation".
    int initDocumentSummaryInformation(OleCompFile* file);
    /// The same for property-set bytes already in memory.
    int initFromBytes(const std::string& bytes);

    /// Property `id` (1-9, 14, 15, 16, 18 or 19) of the first section that has it: > 0 and
    /// `value` set when present, else <= 0. 8-bit strings are decoded with the section's code
    /// page, wide strings as UTF-16LE; integers and booleans become integer and boolean
    /// values; reals, dates (days since 1899-12-30) and currency become reals, which a value
    /// holds as a float; vectors become a VxValueArray of their elements. The code page (1) is
    /// unsigned.
    int getProperty(int id, VxValue& value) const;
    /// The same property as a double, with a real's full precision (integers of more than 53
    /// bits are rounded): > 0 for numeric types (reals, dates, currency, integers), else <= 0.
    int getRealProperty(int id, double& value) const;
    /// The hyperlinks of the "_PID_HLINKS" property (document summary information): each the
    /// target address, followed by "#" and the location within it when there is one. The
    /// number of links, or -1 when there is no such property.
    int getHyperLinks(std::vector<UnicodeString>& links) const;

    /// The code page's value (0 when the property is absent) and the name of the encoding used
    /// for 8-bit strings: "cp932" when absent, "UTF-8" for 65001, "UTF-16LE" for 1200, the
    /// conversion's name for code pages it knows by another ("macintosh" for 10000, ...),
    /// else "cp" and the number. The code page may be stored as a 16- or 32-bit integer. Code
    /// pages the conversion does not know are decoded through ICU's Windows converters, or
    /// failing that as ASCII with any other byte as U+FFFD.
    unsigned getCodePage() const { return codePage; }
    const std::string& getCodePageName() const { return codePageName; }
    int getSectionCount() const { return static_cast<int>(sections.size()); }
    bool isReversed() const { return reversed; }

    /// A value as stored: its type, integer value (the bits of reals), real value (reals,
    /// dates and currency), bytes (strings and blobs) or elements.
    struct RawValue {
        uint32_t type = 0;
        int64_t number = 0;
        double real = 0;
        std::string bytes;
        std::vector<RawValue> items;
    };
    /// A property of a section: identifier, offset in the section and value.
    struct Property {
        uint32_t id = 0;
        uint32_t offset = 0;
        RawValue value;
    };
    /// A section: format identifier, place, code page (0 when it names none), properties and
    /// dictionary.
    struct Section {
        OLE_CLSID formatId{};
        uint32_t offset = 0;
        uint32_t size = 0;
        unsigned codePage = 0;
        std::vector<Property> properties;
        /// Names of the dictionary (property 0): id and name.
        std::vector<std::pair<uint32_t, UnicodeString>> dictionary;
    };
    /// The sections read, in stream order.
    const std::vector<Section>& getSections() const { return sections; }

private:
    int init(OleCompFile* file, const char16_t* streamName);
    int getSummaryInformation();
    void fixCodePage();
    bool getWORD(size_t at, uint32_t& v) const;
    bool getDWORD(size_t at, uint32_t& v) const;
    bool getCLSID(size_t at, OLE_CLSID& id) const;
    bool getPropHeader();
    bool readValue(size_t at, size_t end, uint32_t type, unsigned sectionCodePage, int depth,
                   RawValue& out, size_t& next) const;
    bool readDictionary(size_t at, size_t end, Section& section) const;
    UnicodeString decode(const std::string& bytes, unsigned cp) const;
    VxValue toValue(const RawValue& raw, unsigned cp) const;
    /// Property `id` of the first section that has it, and the code page its strings use.
    const RawValue* find(int id, unsigned* sectionCodePage) const;

    std::string data;
    uint32_t byteOrder = 0;
    uint32_t formatVersion = 0;
    uint32_t systemId = 0;
    OLE_CLSID clsid{};
    uint32_t sectionCount = 0;
    std::vector<Section> sections;
    std::string codePageName = "cp932";
    unsigned codePage = 0;
    bool reversed = false;
};

/// The title, subject, author and keywords of a compound file's summary information.
class OlePropertySet {
public:
    /// Reads the four properties; they stay empty when the stream or a property is missing.
    /// > 0 on success.
    int init(OleCompFile* file);

    const UnicodeString& getTitle() const { return title; }
    const UnicodeString& getSubject() const { return subject; }
    const UnicodeString& getAuthor() const { return author; }
    const UnicodeString& getKeywords() const { return keywords; }

private:
    UnicodeString title;
    UnicodeString subject;
    UnicodeString author;
    UnicodeString keywords;
};

} // namespace VornCommon

#endif
