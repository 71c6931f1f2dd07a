// Parsing property-set streams held in memory, with every count and offset checked against
// the stream's size.
#include <vorncommon/archive/OleSummaryInformation.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleStream.h>
#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/values/VxValueArray.h>

namespace VornCommon {

namespace {

enum : uint32_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 0x1E,
    VT_LPWSTR = 0x1F,
    VT_FILETIME = 0x40,
    VT_BLOB = 0x41,
    VT_CF = 0x47,
    VT_CLSID = 0x48,
    VT_VECTOR = 0x1000,
};

constexpr unsigned CP_UTF16LE = 1200;
constexpr unsigned CP_UTF8 = 65001;
// The property-set header is 28 bytes, and each section entry after it is 20 bytes: a 16-byte
// format id, then a 4-byte offset. These are the offsets getPropHeader and getSummaryInformation
// read.
constexpr size_t kHeaderSize = 28;
constexpr size_t kSectionEntrySize = 20;

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8, and 0 stays 0.
size_t pad4(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}

// Only these property ids can be looked up. find returns null for any other id, so getProperty and
// getRealProperty report 0 even when the stream holds that property.
bool acceptedId(int id) {
    return (id >= 1 && id <= 9) || id == 14 || id == 15 || id == 16 || id == 18 || id == 19;
}

// Pairs bytes into UTF-16 units, low byte first unless bigEndian is set. An odd trailing byte is
// dropped, so five bytes give two units.
UnicodeString utf16(const std::string& bytes, bool bigEndian) {
    UnicodeString out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        out.append(static_cast<char16_t>(lo | hi << 8));
    }
    return out;
}

// Drops only trailing NUL units and keeps embedded ones. A string of nothing but NULs becomes
// empty.
void trimNuls(UnicodeString& s) {
    int32_t n = s.length();
    while (n > 0 && s.charAt(n - 1) == 0) --n;
    s.truncate(n);
}

// Windows code pages whose "cp" name the conversion does not know, by the names it does.
struct CodePageName {
    unsigned codePage;
    const char* name;
};
// encodingName searches this table front to back, so the first entry for a code page wins. Several
// code pages map to the same name.
constexpr CodePageName kCodePageNames[] = {
    {37, "IBM037"},         {500, "IBM500"},
    {708, "ASMO-708"},      {870, "IBM870"},
    {875, "IBM875"},        {1026, "IBM1026"},
    {1201, "UTF-16BE"},     {10000, "macintosh"},
    {10017, "MAC-UK"},      {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},      {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},    {20127, "US-ASCII"},
    {20273, "IBM273"},      {20277, "IBM277"},
    {20278, "IBM278"},      {20280, "IBM280"},
    {20284, "IBM284"},      {20285, "IBM285"},
    {20290, "IBM290"},      {20297, "IBM297"},
    {20420, "IBM420"},      {20423, "IBM423"},
    {20424, "IBM424"},      {20866, "KOI8-R"},
    {20871, "IBM871"},      {20880, "IBM880"},
    {20905, "IBM905"},      {20932, "EUC-JP"},
    {20936, "GB2312"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"}, {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {51932, "EUC-JP"},      {51936, "EUC-CN"},
    {51949, "EUC-KR"},      {54936, "GB18030"},
    {65000, "UTF-7"},
};

// Checked in this order: 0 maps to "cp932", the two Unicode code pages map to fixed names, then
// the table is searched, and anything else becomes "cp" plus the number, so 1252 gives "cp1252".
std::string encodingName(unsigned cp) {
    if (cp == 0) return "cp932";
    if (cp == CP_UTF8) return "UTF-8";
    if (cp == CP_UTF16LE) return "UTF-16LE";
    for (const CodePageName& n : kCodePageNames)
        if (n.codePage == cp) return n.name;
    return "cp" + std::to_string(cp);
}

// The code page a typed value gives: 16-bit values as unsigned (65001 is stored as -535),
// 32-bit ones when they fit 16 bits; 0 for anything else.
unsigned codePageOf(uint32_t type, int64_t number) {
    switch (type) {
    case VT_I2:
    case VT_UI2:
        // Masking to 16 bits turns a signed -535 back into 65001.
        return static_cast<unsigned>(number & 0xFFFF);
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        // A 32-bit value outside 1..65535 gives 0, which callers treat as no code page. So -535
        // stored as VT_I4 is rejected, not wrapped.
        return number > 0 && number <= 0xFFFF ? static_cast<unsigned>(number) : 0;
    default:
        return 0;
    }
}

// Bytes the conversion cannot take: through ICU's converter for the Windows code page when it
// has one, else ASCII as ASCII and any other byte as U+FFFD, so that the value is not lost.
UnicodeString decodeOtherwise(const std::string& bytes, unsigned cp) {
    UErrorCode err = U_ZERO_ERROR;
    // ICU is asked for "windows-" plus the number, so 1252 gives "windows-1252". If the open
    // fails, err is set and the byte-by-byte path below runs.
    UConverter* conv = ucnv_open(("windows-" + std::to_string(cp)).c_str(), &err);
    UnicodeString out;
    if (U_SUCCESS(err) && conv) {
        out = UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), conv, err);
        ucnv_close(conv);
        // A conversion error throws away the partial result, so the output always comes from a
        // single path.
        if (U_SUCCESS(err)) return out;
        out.remove();
    } else if (conv) {
        ucnv_close(conv);
    }
    // One unit per byte, so a multi-byte character becomes one U+FFFD for each of its high bytes.
    for (unsigned char c : bytes) out.append(c < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD');
    return out;
}

} // namespace

// Passes on init's result: -1 when no file is open, 0 when the stream is absent, else whatever
// initFromBytes returns.
int OleSummaryInformation::initSummaryInformation(OleCompFile* file) {
    return init(file, u"\u0005SummaryInformation");
}

int OleSummaryInformation::initDocumentSummaryInformation(OleCompFile* file) {
    return init(file, u"\u0005DocumentSummaryInformation");
}

int OleSummaryInformation::init(OleCompFile* file, const char16_t* streamName) {
    *this = OleSummaryInformation();
    if (!file || !file->isOpen()) return -1;
    OleDirPath path;
    path.add(UnicodeString(streamName));
    OleStream* stream = file->OLEopenStream(&path);
    // A missing stream gives 0, which differs from the -1 for a file that is not open. The object
    // stays in its reset state.
    if (!stream) return 0;
    // The size is capped by the stream's chain, which lies within the file.
    std::string bytes(static_cast<size_t>(stream->GetStreamSize()), '\0');
    // Shrinks the buffer to the count OLEread returns, so a short read is parsed as a shorter
    // stream instead of one padded with zeros.
    bytes.resize(static_cast<size_t>(stream->OLEread(&bytes[0], static_cast<long>(bytes.size()))));
    // The stream is closed before parsing, because parsing works only from the copied bytes.
    file->OLEcloseStream(stream);
    return initFromBytes(bytes);
}

int OleSummaryInformation::initFromBytes(const std::string& bytes) {
    *this = OleSummaryInformation();
    data = bytes;
    // Order matters: parsing fills sections, then fixCodePage chooses the object-wide code page
    // from them. fixCodePage runs even after a failure, using whatever sections were kept.
    const int result = getSummaryInformation();
    fixCodePage();
    return result;
}

bool OleSummaryInformation::getWORD(size_t at, uint32_t& v) const {
    // The bound is checked by subtraction, so an offset near the top of size_t cannot wrap.
    // reversed swaps which byte is the high one.
    if (at > data.size() || data.size() - at < 2) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    v = reversed ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    return true;
}

bool OleSummaryInformation::getDWORD(size_t at, uint32_t& v) const {
    uint32_t a, b;
    if (!getWORD(at, a) || !getWORD(at + 2, b)) return false;
    // With reversed, the first word is the high half. Bytes 12 34 56 78 read as 0x12345678 instead
    // of 0x78563412.
    v = reversed ? (a << 16 | b) : (b << 16 | a);
    return true;
}

bool OleSummaryInformation::getCLSID(size_t at, OLE_CLSID& id) const {
    if (at > data.size() || data.size() - at < sizeof id.bytes) return false;
    // The CLSID's bytes are copied as stored and are not swapped, even when reversed is set.
    std::memcpy(id.bytes, data.data() + at, sizeof id.bytes);
    return true;
}

bool OleSummaryInformation::getPropHeader() {
    if (!getWORD(0, byteOrder)) return false;
    // A byte-order mark that reads back to front means every later value does too.
    reversed = byteOrder == 0xFEFF;
    // Fails only when the data is shorter than the 28-byte header. The field values themselves are
    // not checked.
    return getWORD(2, formatVersion) && getDWORD(4, systemId) && getCLSID(8, clsid) &&
           getDWORD(24, sectionCount);
}

int OleSummaryInformation::getSummaryInformation() {
    if (!getPropHeader()) return -1;
    // Rejects a count whose entries could not all fit after the header: 68 bytes allow (68-28)/20
    // = 2 sections. Dividing instead of multiplying avoids overflow.
    if (sectionCount > (data.size() - kHeaderSize) / kSectionEntrySize) return -1;
    int result = 1;
    // Sections are parsed in order. A bad entry stops the loop with result -1, and the sections
    // already pushed are kept.
    for (uint32_t i = 0; i < sectionCount; ++i) {
        Section section;
        const size_t entry = kHeaderSize + i * kSectionEntrySize;
        uint32_t count = 0;
        if (!getCLSID(entry, section.formatId) || !getDWORD(entry + 16, section.offset) ||
            !getDWORD(section.offset, section.size) || !getDWORD(section.offset + 4, count)) {
            result = -1;
            break;
        }
        const size_t start = section.offset;
        // A size that claims more than the data is clipped to the end of the data, not rejected.
        // The sum is taken in size_t, so a 32-bit size cannot overflow it.
        const size_t end = std::min<size_t>(data.size(), start + size_t{section.size});
        // The 8-byte section header must fit, and so must an 8-byte id/offset pair per property: a
        // 40-byte section allows (40-8)/8 = 4 properties.
        if (end < start + 8 || count > (end - start - 8) / 8) {
            result = -1;
            break;
        }
        section.properties.resize(count);
        for (uint32_t k = 0; k < count; ++k) {
            // These reads cannot fail, because the count check above keeps every pair inside end.
            getDWORD(start + 8 + 8 * k, section.properties[k].id);
            getDWORD(start + 12 + 8 * k, section.properties[k].offset);
        }
        // The code page comes first: the dictionary's layout depends on it.
        for (const Property& p : section.properties) {
            const size_t at = start + size_t{p.offset};
            uint32_t type = 0;
            RawValue value;
            size_t next = 0;
            if (p.id == 1 && at < end && end - at >= 4 && getDWORD(at, type) &&
                readValue(at + 4, end, type, 0, 0, value, next)) {
                // For example, a VT_I2 value of -535 gives 65001 here.
                section.codePage = codePageOf(value.type, value.number);
                break;
            }
        }
        // A property that fails to read is dropped and sets result to -1, but the later properties
        // and sections are still parsed.
        std::vector<Property> kept;
        for (Property& p : section.properties) {
            const size_t at = start + size_t{p.offset};
            bool ok = at < end;
            // Id 0 is the dictionary. It goes into section.dictionary and is not kept as a
            // property. A dictionary that fails to read is counted as a failed property.
            if (ok && p.id == 0) {
                ok = readDictionary(at, end, section);
                if (ok) continue;
            } else if (ok) {
                uint32_t type = 0;
                size_t next = 0;
                // Values are read with the section's code page, starting at nesting depth 0.
                ok = end - at >= 4 && getDWORD(at, type) &&
                     readValue(at + 4, end, type, section.codePage, 0, p.value, next);
                if (ok && p.id == 1 && (p.value.type == VT_I2 || p.value.type == VT_UI2))
                    p.value.number &= 0xFFFF; // unsigned: 65001 is not -535
            }
            if (ok)
                kept.push_back(std::move(p));
            else
                result = -1;
        }
        section.properties = std::move(kept);
        // The section is kept even when some of its properties failed.
        sections.push_back(std::move(section));
    }
    return result;
}

// On success, next is set to the offset just after the value; vectors and sized values are padded
// to four bytes and clipped to end. Fails when a value would pass end or its type is unknown. A
// vector is allowed only at depth 0, and a variant is refused beyond depth 1.
bool OleSummaryInformation::readValue(size_t at, size_t end, uint32_t type, unsigned cp, int depth,
                                      RawValue& out, size_t& next) const {
    // Resetting out first means a failed read leaves nothing from an earlier value in it.
    out = RawValue();
    out.type = type;
    uint32_t w = 0, d = 0, d2 = 0;
    if (type & VT_VECTOR) {
        const uint32_t base = type & ~static_cast<uint32_t>(VT_VECTOR);
        uint32_t count = 0;
        // Elements of no size would let the count run on without reading anything.
        if (depth > 0 || base == VT_EMPTY || base == VT_NULL || !getDWORD(at, count)) return false;
        at += 4;
        for (uint32_t i = 0; i < count; ++i) {
            // Every element takes at least one byte, so the count cannot outrun the data.
            if (at >= end) return false;
            RawValue item;
            uint32_t itemType = base;
            // In a vector of variants, each element carries its own 4-byte type tag before its
            // data.
            if (base == VT_VARIANT) {
                if (!getDWORD(at, itemType)) return false;
                at += 4;
            }
            // at is also passed as next, so each element starts where the previous one ended.
            if (!readValue(at, end, itemType, cp, depth + 1, item, at)) return false;
            out.items.push_back(std::move(item));
        }
        // The vector's end is padded to four bytes, but never past end.
        next = std::min(pad4(at), end);
        return true;
    }
    // A 32-bit count of units, the units, then padding to a multiple of four bytes.
    auto sized = [&](size_t units) {
        // d counts units of one or two bytes. Dividing the room left, instead of multiplying d,
        // stops a huge d from overflowing: with 10 bytes after the count and 2-byte units, d may
        // be at most 5.
        if (at > end || end - at < 4 || !getDWORD(at, d) || d > (end - at - 4) / units)
            return false;
        // The bytes are kept raw, terminator included. Decoding waits for toValue.
        out.bytes.assign(data, at + 4, size_t{d} * units);
        next = std::min(pad4(at + 4 + size_t{d} * units), end);
        return true;
    };
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
        // Empty and null values take no bytes.
        next = at;
        return true;
    case VT_I1:
    case VT_UI1:
        if (at >= end) return false;
        out.number = type == VT_I1 ? static_cast<signed char>(data[at])
                                   : static_cast<unsigned char>(data[at]);
        next = at + 1;
        return true;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        if (end - at < 2 || !getWORD(at, w)) return false;
        // Only VT_I2 is sign-extended. VT_UI2 and VT_BOOL stay in 0..65535, so a VT_BOOL stored as
        // 0xFFFF reads 65535, which toValue turns into true because it is nonzero.
        out.number = type == VT_I2 ? static_cast<int16_t>(w) : static_cast<int64_t>(w);
        next = at + 2;
        return true;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
    case VT_UI4:
    case VT_UINT:
    case VT_R4:
        if (end - at < 4 || !getDWORD(at, d)) return false;
        // VT_I4 and VT_INT are sign-extended. The other types, VT_ERROR and VT_R4 included, keep
        // their raw unsigned bits in number.
        out.number =
            (type == VT_I4 || type == VT_INT) ? static_cast<int32_t>(d) : static_cast<int64_t>(d);
        if (type == VT_R4) {
            float f;
            // The float's bits are copied, not converted, so real holds the stored float value.
            std::memcpy(&f, &d, sizeof f);
            out.real = f;
        }
        next = at + 4;
        return true;
    case VT_R8:
    // For VT_CY, a stored 123456 gives real 12.3456.
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_FILETIME:
        if (end - at < 8 || !getDWORD(at, d) || !getDWORD(at + 4, d2)) return false;
        // The 8 bytes are read as two 32-bit halves, lower half first, whatever the byte order; d2
        // becomes the high 32 bits.
        out.number = static_cast<int64_t>(static_cast<uint64_t>(d2) << 32 | d);
        if (type == VT_R8 || type == VT_DATE) {
            const auto bits = static_cast<uint64_t>(out.number);
            // VT_R8 and VT_DATE are stored as double bits. For a date, real is that raw double,
            // not a calendar value.
            std::memcpy(&out.real, &bits, sizeof out.real);
        } else if (type == VT_CY) {
            out.real = static_cast<double>(out.number) / 10000.0; // fixed point, 4 decimals
        }
        next = at + 8;
        return true;
    case VT_CLSID:
        if (end - at < 16) return false;
        // The CLSID's value bytes are kept as stored.
        out.bytes.assign(data, at, 16);
        next = at + 16;
        return true;
    case VT_LPSTR:
        return sized(1);
    case VT_LPWSTR:
        return sized(2);
    // Blobs and clipboard data are counted in bytes, as VT_LPSTR is, and kept raw. toValue gives
    // them no value.
    case VT_BLOB:
    case VT_CF:
        return sized(1);
    case VT_VARIANT: {
        uint32_t inner = 0;
        // The inner type may not be a vector. It is read in place of the variant, so out.type
        // becomes the inner type.
        if (depth > 1 || end - at < 4 || !getDWORD(at, inner) || (inner & VT_VECTOR)) return false;
        return readValue(at + 4, end, inner, cp, depth + 1, out, next);
    }
    default:
        return false; // the size of an unknown type cannot be told
    }
}

// Each entry is an id, a length, then the name. The length counts characters, two bytes each when
// the section's code page is 1200. Only wide names are padded to four bytes; narrow ones follow
// each other directly.
bool OleSummaryInformation::readDictionary(size_t at, size_t end, Section& section) const {
    uint32_t count = 0;
    // The caller only passes at < end, so end - at cannot wrap.
    if (end - at < 4 || !getDWORD(at, count)) return false;
    at += 4;
    const bool wide = section.codePage == CP_UTF16LE;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, length = 0;
        if (at > end || end - at < 8 || !getDWORD(at, id) || !getDWORD(at + 4, length))
            return false;
        at += 8;
        const size_t bytes = size_t{length} * (wide ? 2 : 1);
        // A name longer than what remains fails the whole dictionary. Entries added before the
        // failure stay in section.dictionary.
        if (length > end - at || bytes > end - at) return false;
        // Wide names follow the stream's byte order. Narrow names go through decode with the
        // section's code page.
        UnicodeString name = wide ? utf16(data.substr(at, bytes), reversed)
                                  : decode(data.substr(at, bytes), section.codePage);
        trimNuls(name);
        section.dictionary.emplace_back(id, name);
        at += wide ? pad4(bytes) : bytes;
    }
    return true;
}

void OleSummaryInformation::fixCodePage() {
    // The first section that names a code page, read the way the sections read it.
    codePage = 0;
    for (const Section& s : sections) {
        if (s.codePage) {
            codePage = s.codePage;
            break;
        }
    }
    codePageName = encodingName(codePage);
}

// Code page 1200 is read directly as UTF-16. Any other code page goes through VxConvStream under
// the name encodingName gives, and its output is read as little-endian two-byte units. If the
// stream cannot open, decodeOtherwise handles the bytes.
UnicodeString OleSummaryInformation::decode(const std::string& bytes, unsigned cp) const {
    UnicodeString out;
    if (cp == CP_UTF16LE) {
        out = utf16(bytes, reversed);
    } else {
        std::istringstream source(bytes);
        VxConvStream conv(&source, encodingName(cp).c_str(), true);
        if (conv.is_open()) {
            std::string units;
            char buf[4096];
            // Keeps reading until a read returns nothing. The gcount test keeps the final partial
            // buffer, which is the read that fails.
            while (conv.read(buf, sizeof buf) || conv.gcount() > 0)
                units.append(buf, static_cast<size_t>(conv.gcount()));
            out = utf16(units, false);
        } else {
            out = decodeOtherwise(bytes, cp);
        }
    }
    trimNuls(out); // the terminator, in whatever width the encoding has
    return out;
}

// A vector becomes an array, built element by element with the same code page. Strings are
// decoded. Blobs, clipboard data, CLSIDs, empty and null give an empty value, and every other type
// gives an integer from number.
VxValue OleSummaryInformation::toValue(const RawValue& raw, unsigned cp) const {
    if (raw.type & VT_VECTOR) {
        VxPtr<VxValueArray> array(new VxValueArray());
        for (const RawValue& item : raw.items) array->addItem(toValue(item, cp));
        return VxValue(array.get());
    }
    switch (raw.type) {
    case VT_LPSTR:
        // The code page here is the one find reports: the section's own, else the object-wide one.
        return VxValue(decode(raw.bytes, cp));
    case VT_LPWSTR: {
        UnicodeString s = utf16(raw.bytes, reversed);
        trimNuls(s);
        return VxValue(s);
    }
    case VT_BOOL:
        return VxValue(raw.number != 0);
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        // A value holds no more than a float; getRealProperty gives the double.
        return VxValue(static_cast<float>(raw.real), VX_UNIT_NUMBER);
    case VT_EMPTY:
    case VT_NULL:
    case VT_BLOB:
    case VT_CF:
    case VT_CLSID:
        return VxValue();
    default:
        return VxValue(static_cast<long long>(raw.number));
    }
}

// Sections and their properties are searched in order, and the first property with the id wins.
const OleSummaryInformation::RawValue*
OleSummaryInformation::find(int id, unsigned* sectionCodePage) const {
    if (!acceptedId(id)) return nullptr;
    for (const Section& s : sections) {
        for (const Property& p : s.properties) {
            if (p.id == static_cast<uint32_t>(id)) {
                if (sectionCodePage) *sectionCodePage = s.codePage ? s.codePage : codePage;
                return &p.value;
            }
        }
    }
    return nullptr;
}

int OleSummaryInformation::getProperty(int id, VxValue& value) const {
    unsigned cp = 0;
    const RawValue* raw = find(id, &cp);
    if (!raw) return 0;
    value = toValue(*raw, cp);
    return 1;
}

// Real types come from real and integer types from number. VT_UI8 goes through uint64_t, so values
// at or above 2^63 stay positive. Booleans, strings, blobs and vectors give 0.
int OleSummaryInformation::getRealProperty(int id, double& value) const {
    const RawValue* raw = find(id, nullptr);
    if (!raw) return 0;
    switch (raw->type) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        value = raw->real;
        return 1;
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_ERROR:
        value = raw->type == VT_UI8 ? static_cast<double>(static_cast<uint64_t>(raw->number))
                                    : static_cast<double>(raw->number);
        return 1;
    default:
        return 0;
    }
}

// The blob is a VT_BLOB property whose id a dictionary entry names _PID_HLINKS, compared ignoring
// case. Returns -1 when there is none, else the number of links read.
int OleSummaryInformation::getHyperLinks(std::vector<UnicodeString>& links) const {
    links.clear();
    const RawValue* blob = nullptr;
    for (const Section& s : sections) {
        for (const auto& entry : s.dictionary) {
            // caseCompare returns nonzero for a mismatch, so every other name is skipped.
            if (entry.second.caseCompare(UnicodeString(u"_PID_HLINKS"), U_FOLD_CASE_DEFAULT))
                continue;
            for (const Property& p : s.properties)
                if (p.id == entry.first && p.value.type == VT_BLOB) blob = &p.value;
        }
        if (blob) break;
    }
    if (!blob) return -1;
    // A vector of variants, six per link: four 32-bit values, then the address and the
    // location as wide strings.
    const std::string& b = blob->bytes;
    auto le32 = [&b](size_t at, uint32_t& v) {
        if (at > b.size() || b.size() - at < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
        // The blob's contents are read little-endian, whatever the stream's byte order.
        v = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3])
                                                                       << 24;
        return true;
    };
    auto wide = [&](size_t& at, UnicodeString& s) {
        uint32_t type = 0, cch = 0;
        // Each string must be tagged VT_LPWSTR, with a character count that fits in the blob. Once
        // the read at at + 4 succeeds, at + 8 is known to fit, so the subtraction cannot wrap.
        if (!le32(at, type) || type != VT_LPWSTR || !le32(at + 4, cch) ||
            cch > (b.size() - at - 8) / 2)
            return false;
        s = utf16(b.substr(at + 8, size_t{cch} * 2), false);
        trimNuls(s);
        // A 5-character string takes 8 + 10 = 18 bytes, rounded up to 20.
        at = pad4(at + 8 + size_t{cch} * 2);
        return true;
    };
    uint32_t elements = 0;
    // A blob too short to hold a count yields 0 links, not -1.
    if (!le32(0, elements)) return 0;
    size_t at = 4;
    // Elements come in sixes, so 13 elements give 2 links and the extra one is ignored.
    for (uint32_t i = 0; i < elements / 6; ++i) {
        UnicodeString address, location;
        // Skips the first four elements, each a 4-byte type tag plus 4 bytes of data: 4 × 8 = 32
        // bytes.
        at += 32;
        // A malformed link ends the walk, but the links already read are kept.
        if (!wide(at, address) || !wide(at, location)) break;
        // An address "a.doc" with location "Sheet1" gives "a.doc#Sheet1".
        if (!location.isEmpty()) address.append(u'#').append(location);
        links.push_back(address);
    }
    return static_cast<int>(links.size());
}

int OlePropertySet::init(OleCompFile* file) {
    // The fields are cleared first, so a failure leaves them empty. Any error from the parse, or a
    // missing stream, returns 0. Properties 2 to 5 fill title, subject, author and keywords in
    // that order, and a non-string value leaves its field empty.
    title = subject = author = keywords = UnicodeString();
    OleSummaryInformation info;
    if (info.initSummaryInformation(file) <= 0) return 0;
    UnicodeString* fields[] = {&title, &subject, &author, &keywords};
    for (int id = 2; id <= 5; ++id) {
        VxValue v;
        if (info.getProperty(id, v) > 0 && v.isString()) *fields[id - 2] = v.getStringValue();
    }
    return 1;
}

} // namespace VornCommon
