// How the parser reads HTML as a well-nested element tree: the element names the recovery rules
// know, the two closing relations between them, the void elements, the charset a document's
// <meta> declares, and the recovery in progress (a start or end tag the parser has read but not
// yet delivered, while it reports the end or start tags the rules imply first).
#ifndef VORNCOMMON_SRC_XML_XMLHTMLRECOVERY_H
#define VORNCOMMON_SRC_XML_XMLHTMLRECOVERY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <vorncommon/values/VxName.h>

namespace VornCommon {

class XmlHtmlRecovery {
public:
    /// The element names the rules mention; OTHER for every other name.
    enum Tag : uint8_t {
        OTHER,
        HTML,
        HEAD,
        BODY,
        LI,
        MENU,
        OL,
        UL,
        MARQUEE,
        NOBR,
        OPTGROUP,
        OPTION,
        COLGROUP,
        P,
        DL,
        FIELDSET,
        H1,
        H2,
        H3,
        H4,
        H5,
        H6,
        HR,
        TABLE,
        ADDRESS,
        BLOCKQUOTE,
        DIV,
        FORM,
        PRE,
        TBODY,
        TFOOT,
        THEAD,
        TD,
        TH,
        TR,
        DD,
        DT,
        SELECT,
        DIALOG,
        META,
        OBJECT,
        STYLE,
        ISINDEX,
        SCRIPT,
        BASE,
        TITLE,
        LINK,
        NOSCRIPT,
        TEMPLATE,
        AREA,
        BR,
        COL,
        EMBED,
        IMG,
        INPUT,
        PARAM,
        SOURCE,
        TRACK,
        WBR,
        BASEFONT,
        FRAME,
        KEYGEN,
        TAG_COUNT
    };

    /// What the parser holds back while it reports implied tags.
    enum Pending : uint8_t {
        NONE,
        START, // a start tag whose name is read; its attributes follow in the input
        END,   // a whole end tag
    };

    XmlHtmlRecovery();

    /// The tag of a lower-case local name.
    Tag tagOf(VxName local);

    /// True when a start tag of `started` implicitly ends an open `open` element.
    static bool closedByStartTag(Tag open, Tag started);
    /// True when the end tag of `ended` implicitly ends an open `open` element inside it.
    static bool closedByEndTag(Tag open, Tag ended);
    /// Elements that never have content: their start tag is the whole element.
    static bool isVoid(Tag tag) {
        return tag >= AREA || tag == HR || tag == META || tag == BASE || tag == LINK ||
               tag == ISINDEX;
    }
    /// Elements that belong in `head`; any other element starts the body.
    static bool belongsInHead(Tag tag) { return tag >= META && tag <= TEMPLATE; }

    /// The charset a <meta> element declares (a `charset` attribute, or a Content-Type
    /// `http-equiv` whose `content` names one) among the bytes `p`..`p + n` of an ASCII-compatible
    /// document, lower-cased; empty when none is found before the body starts. With
    /// `inMetaTag` the bytes begin inside a <meta> start tag, after its name.
    static std::string prescanCharset(const char* p, size_t n, bool inMetaTag);
    /// The charset parameter of a Content-Type value ("text/html; charset=utf-8"), lower-cased.
    static std::u16string charsetOfContentType(const std::u16string& value);

    /// Clears the recovery state for a new document.
    void reset() {
        pending = NONE;
        endFoundOpen = false;
        headStarted = false;
        merged.clear();
        m_open.clear();
    }

    /// Open elements by local name, so that an end tag whose element is not open costs no walk
    /// of the element stack.
    void opened(VxName local) {
        ++m_open[local.getValue()];
        if (local == headName) headStarted = true;
    }
    void closed(VxName local) {
        auto it = m_open.find(local.getValue());
        if (it != m_open.end() && it->second > 0) --it->second;
    }
    bool isOpen(VxName local) const {
        auto it = m_open.find(local.getValue());
        return it != m_open.end() && it->second > 0;
    }

    // Names the recovery supplies, interned once.
    const VxName htmlName, headName, bodyName, xhtmlNamespace;

    Pending pending = NONE;
    // The held tag's name.
    VxName prefix;
    VxName local;
    std::u16string qname;
    // For a held end tag: an element of its name is open further out.
    bool endFoundOpen = false;
    // The document has had its head (written or supplied): another head start tag is dropped.
    bool headStarted = false;

    /// An attribute of a repeated html, head or body start tag, for the element of that name
    /// already open at `depth` (1 for the root). Its start tag was reported before, so only a
    /// document loader can add it; one reading events alone never sees it.
    struct MergedAttribute {
        int depth;
        VxName ns;
        VxName prefix;
        VxName local;
        std::u16string value;
    };
    std::vector<MergedAttribute> merged;

private:
    std::unordered_map<VxNameEnum, Tag> m_tags; // filled on first use
    std::unordered_map<VxNameEnum, uint32_t> m_open;
};

} // namespace VornCommon

#endif
