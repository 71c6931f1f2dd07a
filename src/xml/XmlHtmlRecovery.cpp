// The recovery rules of HTML reading: tag names, the two closing relations, void elements and
// the <meta> charset prescan.
#include "XmlHtmlRecovery.h"

#include <cstring>

namespace VornCommon {

namespace {

using Tag = XmlHtmlRecovery::Tag;
using Mask = uint64_t;

// Each Tag gets one bit of a 64-bit word, so a set of tags is one integer and a membership test is
// one AND; a tag past the 64th would not fit.
static_assert(XmlHtmlRecovery::TAG_COUNT <= 64, "one bit per tag");

// For example, P is the fourteenth Tag (value 13), so bit(Tag::P) is 1 << 13.
constexpr Mask bit(Tag t) {
    return Mask(1) << t;
}

// Indexed by Tag; OTHER first.
const char16_t* const kTagNames[XmlHtmlRecovery::TAG_COUNT] = {
    u"",        u"html",     u"head",   u"body",     u"li",         u"menu",     u"ol",
    u"ul",      u"marquee",  u"nobr",   u"optgroup", u"option",     u"colgroup", u"p",
    u"dl",      u"fieldset", u"h1",     u"h2",       u"h3",         u"h4",       u"h5",
    u"h6",      u"hr",       u"table",  u"address",  u"blockquote", u"div",      u"form",
    u"pre",     u"tbody",    u"tfoot",  u"thead",    u"td",         u"th",       u"tr",
    u"dd",      u"dt",       u"select", u"dialog",   u"meta",       u"object",   u"style",
    u"isindex", u"script",   u"base",   u"title",    u"link",       u"noscript", u"template",
    u"area",    u"br",       u"col",    u"embed",    u"img",        u"input",    u"param",
    u"source",  u"track",    u"wbr",    u"basefont", u"frame",      u"keygen"};

// Covers the same range META..TEMPLATE that belongsInHead tests; HEAD's closing set is its
// complement.
constexpr Mask kHeadContent =
    bit(Tag::META) | bit(Tag::OBJECT) | bit(Tag::STYLE) | bit(Tag::ISINDEX) | bit(Tag::SCRIPT) |
    bit(Tag::BASE) | bit(Tag::TITLE) | bit(Tag::LINK) | bit(Tag::NOSCRIPT) | bit(Tag::TEMPLATE);
constexpr Mask kTableSections = bit(Tag::TBODY) | bit(Tag::TFOOT) | bit(Tag::THEAD);

// The start tags that end an open element, by the open element's tag.
Mask closingStartTags(Tag open) {
    // A single switch keeps the rule table in one place; closedByStartTag only tests the result
    // against the started tag's bit.
    switch (open) {
    case Tag::LI:
    case Tag::MARQUEE:
    case Tag::NOBR:
    case Tag::OPTGROUP:
    case Tag::OPTION:
    case Tag::COLGROUP:
        // These end only at another start tag of their own name, so a second <li> ends an open li
        // but a <p> does not.
        return bit(open);
    // An open p ends at the start of any of these block-level elements.
    case Tag::P:
        return bit(Tag::P) | bit(Tag::UL) | bit(Tag::OL) | bit(Tag::DL) | bit(Tag::FIELDSET) |
               bit(Tag::H1) | bit(Tag::H2) | bit(Tag::H3) | bit(Tag::H4) | bit(Tag::H5) |
               bit(Tag::H6) | bit(Tag::HR) | bit(Tag::TABLE) | bit(Tag::ADDRESS) |
               bit(Tag::BLOCKQUOTE) | bit(Tag::DIV) | bit(Tag::FORM) | bit(Tag::MENU) |
               bit(Tag::PRE);
    case Tag::TBODY:
    case Tag::TFOOT:
    case Tag::THEAD:
        return kTableSections;
    case Tag::TD:
    case Tag::TH:
        // An open cell ends at the next cell, the next row, or a new table section.
        return bit(Tag::TD) | bit(Tag::TH) | bit(Tag::TR) | kTableSections;
    case Tag::TR:
        return bit(Tag::TR) | kTableSections;
    case Tag::DD:
    case Tag::DT:
        return bit(Tag::DD) | bit(Tag::DT);
    case Tag::HEAD:
        // The complement also holds bit 0, so an unknown start tag (OTHER) ends head, as does
        // <div>, while <title> or <script> leaves it open.
        return ~kHeadContent; // every other element, named or not
    // Tags not listed are never ended by a start tag.
    default:
        return 0;
    }
}

// The end tags of containers that end an open element inside them.
Mask closingEndTags(Tag open) {
    switch (open) {
    case Tag::LI:
        return bit(Tag::MENU) | bit(Tag::OL) | bit(Tag::UL);
    case Tag::OPTGROUP:
    case Tag::OPTION:
        return bit(Tag::SELECT);
    case Tag::P:
        // Every end tag, including one for an unknown name, ends an open p.
        return ~Mask(0); // any element
    case Tag::TBODY:
    case Tag::TFOOT:
    case Tag::THEAD:
        return bit(Tag::TABLE);
    case Tag::TD:
    case Tag::TH:
        // A cell ends at the end of its row, its section or its table.
        return bit(Tag::TR) | kTableSections | bit(Tag::TABLE);
    case Tag::TR:
        return kTableSections | bit(Tag::TABLE);
    case Tag::BODY:
    case Tag::HEAD:
        return bit(Tag::HTML);
    case Tag::DD:
        // dd also ends at </dialog>; dt ends only at </dl>.
        return bit(Tag::DIALOG) | bit(Tag::DL);
    case Tag::DT:
        return bit(Tag::DL);
    default:
        return 0;
    }
}

// Only ASCII A-Z is folded; every other byte, including UTF-8 bytes, passes through unchanged.
inline char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The five HTML whitespace characters; vertical tab is not among them.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Case-insensitive comparison of `n` bytes at `p` with the lower-case ASCII `word`.
bool startsWithWord(const char* p, const char* end, const char* word) {
    // Walks `word` to its terminating NUL and fails if the input ends first, so `p` need not be
    // NUL-terminated; "META " matches "meta".
    for (; *word; ++word, ++p)
        if (p >= end || lower(*p) != *word) return false;
    return true;
}

// The value of a charset parameter in `s` (after "charset", blanks, '=', blanks, an optional
// quote), lower-cased; empty when there is none.
template <typename Ch> std::string charsetParameter(const Ch* p, const Ch* end) {
    // Tries each position with at least 7 units left; units at or above 0x80 never match a letter.
    // The template serves both raw bytes and UTF-16 values.
    for (; p + 7 <= end; ++p) {
        bool match = true;
        for (int i = 0; i < 7 && match; ++i) {
            Ch c = p[i];
            match = c < 0x80 && lower(static_cast<char>(c)) == "charset"[i];
        }
        // A "charset" that is not followed by '=' only moves the scan on, so in "charset utf-8;
        // charset=x" the second one is found.
        if (!match) continue;
        const Ch* q = p + 7;
        while (q < end && q[0] < 0x80 && isBlank(static_cast<char>(q[0]))) ++q;
        if (q >= end || q[0] != '=') continue;
        ++q;
        while (q < end && q[0] < 0x80 && isBlank(static_cast<char>(q[0]))) ++q;
        Ch quote = 0;
        // The opening quote, if any, becomes the terminator; unquoted values also stop at a space
        // or tab.
        if (q < end && (q[0] == '"' || q[0] == '\'')) quote = *q++;
        std::string out;
        // For example, `text/html; charset="UTF-8"` gives "utf-8", and `charset=Shift_JIS ;x`
        // gives "shift_jis"; the value is cut at 64 units.
        while (q < end && *q != quote && *q != ';' && !(quote == 0 && (*q == ' ' || *q == '\t')) &&
               out.size() < 64) {
            // A non-ASCII unit empties the whole result rather than truncating it, and no later
            // "charset" is tried.
            if (*q >= 0x80) return std::string();
            out += lower(static_cast<char>(*q++));
        }
        // The first match is returned even when empty, as in "charset=;".
        return out;
    }
    return std::string();
}

// One attribute of a start tag in raw bytes: name and value (lower-cased name). Returns false at
// the tag's end.
bool nextAttribute(const char*& p, const char* end, std::string& name, std::string& value) {
    while (p < end && (isBlank(*p) || *p == '/')) ++p;
    // Leading blanks and '/' are skipped, so "/>" ends the tag. The '>' is not consumed.
    if (p >= end || *p == '>') return false;
    name.clear();
    value.clear();
    while (p < end && !isBlank(*p) && *p != '=' && *p != '>' && *p != '/') name += lower(*p++);
    while (p < end && isBlank(*p)) ++p;
    // An attribute without '=' still counts, with an empty value.
    if (p >= end || *p != '=') return true;
    ++p;
    while (p < end && isBlank(*p)) ++p;
    // A quoted value runs to the matching quote, which is consumed; an unquoted one runs to a
    // blank or '>'. The value keeps its case.
    if (p < end && (*p == '"' || *p == '\'')) {
        const char q = *p++;
        while (p < end && *p != q) value += *p++;
        if (p < end) ++p;
    } else {
        while (p < end && !isBlank(*p) && *p != '>') value += *p++;
    }
    return true;
}

// The charset a <meta> start tag's attributes declare.
std::string metaCharset(const char*& p, const char* end) {
    // Reads every attribute up to the tag's end, so a repeated attribute name keeps its last value
    // and `p` is left at the '>' or the end.
    std::string name, value, charset, content;
    bool contentType = false;
    while (nextAttribute(p, end, name, value)) {
        if (name == "charset") {
            charset = value;
        } else if (name == "http-equiv") {
            std::string v;
            for (char c : value) v += lower(c);
            contentType = v == "content-type";
        } else if (name == "content") {
            content = value;
        }
    }
    // A charset attribute wins over http-equiv/content whatever their order; blanks inside are
    // dropped, so " UTF-8 " gives "utf-8".
    if (!charset.empty()) {
        std::string out;
        for (char c : charset)
            if (!isBlank(c)) out += lower(c);
        return out;
    }
    // content counts only when the last http-equiv is content-type, compared case-insensitively.
    if (contentType) return charsetParameter(content.data(), content.data() + content.size());
    return std::string();
}

} // namespace

XmlHtmlRecovery::XmlHtmlRecovery()
    : htmlName(u"html"), headName(u"head"), bodyName(u"body"),
      xhtmlNamespace(u"http://www.w3.org/1999/xhtml") {}

// The name map is built on the first call from kTagNames, skipping OTHER's empty entry; a name not
// in it gives OTHER.
XmlHtmlRecovery::Tag XmlHtmlRecovery::tagOf(VxName local) {
    if (m_tags.empty()) {
        for (int t = OTHER + 1; t < TAG_COUNT; ++t)
            m_tags.emplace(VxName(kTagNames[t]).getValue(), static_cast<Tag>(t));
    }
    auto it = m_tags.find(local.getValue());
    return it == m_tags.end() ? OTHER : it->second;
}

// For example, with an open TD a started TR gives true, but with an open TR a started TD gives
// false.
bool XmlHtmlRecovery::closedByStartTag(Tag open, Tag started) {
    return (closingStartTags(open) & bit(started)) != 0;
}

bool XmlHtmlRecovery::closedByEndTag(Tag open, Tag ended) {
    return (closingEndTags(open) & bit(ended)) != 0;
}

// With inMetaTag, the rest of the current tag is read first; if it declares nothing, the scan goes
// on from where its attributes ended.
std::string XmlHtmlRecovery::prescanCharset(const char* p, size_t n, bool inMetaTag) {
    const char* end = p + n;
    if (inMetaTag) {
        std::string cs = metaCharset(p, end);
        if (!cs.empty()) return cs;
    }
    // The scan resumes just past each '<', so other tags are not skipped as a whole; a '<' inside
    // their attribute text is looked at too.
    while (p < end) {
        const char* lt =
            static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!lt) break;
        p = lt + 1;
        if (startsWithWord(p, end, "!--")) {
            // Comments may hold markup that does not count.
            const char* close = p + 3;
            while (close + 2 < end && !(close[0] == '-' && close[1] == '-' && close[2] == '>'))
                ++close;
            p = close + 3;
            continue;
        }
        // Checking p + 4 < end keeps p[4] readable; the blank-or-'/' test keeps "<metadata" from
        // matching.
        if (startsWithWord(p, end, "meta") && p + 4 < end && (isBlank(p[4]) || p[4] == '/')) {
            p += 4;
            std::string cs = metaCharset(p, end);
            if (!cs.empty()) return cs;
            // A <meta> that declares no charset does not end the scan.
            continue;
        }
        // Past the head, a declaration no longer counts.
        if (startsWithWord(p, end, "body") || startsWithWord(p, end, "/head")) break;
    }
    // Empty when the input holds no declaring <meta> before <body or </head.
    return std::string();
}

// charsetParameter returns only ASCII, so widening each char to one char16_t gives back the same
// text.
std::u16string XmlHtmlRecovery::charsetOfContentType(const std::u16string& value) {
    const std::string cs = charsetParameter(value.data(), value.data() + value.size());
    return std::u16string(cs.begin(), cs.end());
}

} // namespace VornCommon
