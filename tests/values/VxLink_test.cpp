// Link targets and destinations: fragment parameters, spreadsheet and PDF open parameters,
// destination types, internal destinations and XLink hrefs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxValue.h>
#include <vorncommon/values/VxValueArray.h>

#include "support/VxTestSupport.h"

using namespace VornCommon;
using vxtest::utf8;

namespace {

// The compound's components as "key=kind:text" joined by "; " in name order, with the
// unnamed component shown as ".". A plain value shows as ".=kind:text"; null as "".
std::string describe(const VxValue& v) {
    // Marks each component with a type letter: i integer, r real, n name, s string, ? anything
    // else.
    auto one = [](const UnicodeString& key, const VxValue& c) {
        const char* kind = c.isInteger()  ? "i"
                           : c.isReal()   ? "r"
                           : c.isName()   ? "n"
                           : c.isString() ? "s"
                                          : "?";
        return utf8(key) + "=" + kind + ":" + utf8(c.toString());
    };
    if (v.isNull()) return "";
    if (!v.isCompound()) return one(u".", v);
    // Fixed key order for readable expectations.
    static const VxNameEnum order[] = {
        0,           VxN::uri,   VxN::page,   VxN::last_page, VxN::nameddest,
        VxN::view,   VxN::zoom,  VxN::left,   VxN::top,       VxN::right,
        VxN::bottom, VxN::width, VxN::height, VxN::sheet,     VxN::chart};
    std::string out;
    int seen = 0;
    for (VxNameEnum k : order) {
        VxValue c = v.getNamedItem(VxName(k));
        if (c.isNull()) continue;
        ++seen;
        if (!out.empty()) out += "; ";
        out += one(k == 0 ? UnicodeString(u".") : VxName(k).toString(), c);
    }
    // Counts every non-null component, so any key outside the order list shows up as " (+N other)"
    // and fails the comparison instead of being hidden.
    VxNamedValueMapIterator it(v.getNamedValueMap());
    int total = 0;
    while (it.hasNext()) {
        VxNamedValue c = it.next();
        if (!c.isNull()) ++total;
    }
    if (total != seen) out += " (+" + std::to_string(total - seen) + " other)";
    return out;
}

struct Case {
    const char16_t* text;
    const char* expect;
};

} // namespace

TEST(VxLink, UriFragmentParameters) {
    // With the second argument true, keys are lowercased ("B" becomes "b") and values are
    // unescaped ("%20" becomes a space). Values stay unknown strings, and the text before '#' is
    // stored under the unnamed key.
    VxValue v = VxParser::parseUriFragmentParameters(u"doc.html#a=1&B=x%20y", true);
    ASSERT_TRUE(v.isCompound());
    EXPECT_EQ(utf8(v.getNamedItem(VxName()).toString()), "doc.html");
    EXPECT_TRUE(v.getNamedItem(VxName(u"a")).isUnknownString());
    EXPECT_EQ(utf8(v.getNamedItem(VxName(u"a")).toString()), "1");
    EXPECT_EQ(utf8(v.getNamedItem(VxName(u"b")).toString()), "x y");
    EXPECT_TRUE(v.getNamedItem(VxName(u"B")).isNull());

    VxValue keep = VxParser::parseUriFragmentParameters(u"doc.html#a=1&B=x%20y", false);
    EXPECT_EQ(utf8(keep.getNamedItem(VxName(u"B")).toString()), "x y");

    // With no '#' there are no parameters, and the whole text comes back as an unknown string.
    VxValue plain = VxParser::parseUriFragmentParameters(u"doc.html?q=1", true);
    EXPECT_TRUE(plain.isUnknownString());
    EXPECT_EQ(utf8(plain.toString()), "doc.html?q=1");

    // No text before "#": only the parameters. Repeated keys keep the last value; items
    // without "=" (or with "=" first) are skipped; an empty item ends the list.
    VxValue w = VxParser::parseUriFragmentParameters(u"#k=1&flag&=x&k=2&&z=9", true);
    EXPECT_TRUE(w.getNamedItem(VxName()).isNull());
    EXPECT_EQ(utf8(w.getNamedItem(VxName(u"k")).toString()), "2");
    EXPECT_TRUE(w.getNamedItem(VxName(u"flag")).isNull());
    EXPECT_TRUE(w.getNamedItem(VxName(u"z")).isNull());

    // A key that unescapes to nothing does not replace the text before "#".
    VxValue e = VxParser::parseUriFragmentParameters(u"doc#%20=x", true);
    EXPECT_EQ(utf8(e.toString()), "doc");

    // A lone '#' gives no parameters and no text, and so a null value.
    EXPECT_TRUE(VxParser::parseUriFragmentParameters(u"#", true).isNull());
}

TEST(VxLink, ExcelOpenParameters) {
    // Only sheet and chart are kept, with keys matched in any case. A negative chart is dropped,
    // 2.6 rounds to 3, and a sheet that is not a number leaves nothing at all.
    const Case cases[] = {
        {u"book.xls#sheet=2&chart=-1", "sheet=i:2"},
        {u"book.xls#Sheet=0&CHART=3", "sheet=i:0; chart=i:3"},
        {u"book.xls#sheet=2.6", "sheet=i:3"},
        {u"book.xls#sheet=abc&other=1", ""},
        {u"book.xls", ""},
        {u"book.xls#", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(describe(VxParser::parseExcelOpenParameters(c.text)), c.expect);
    }
}

TEST(VxLink, DestinationType) {
    // fitr takes its lengths as left, bottom, right, top. A bare number or percentage is a zoom
    // for xyz-top, and zero or a negative value is dropped. Lengths turn into points: 1in = 72pt,
    // 1pc = 12pt, 1cm = 28.3465pt, and a plain number counts as points. An em length is dropped,
    // and plain xyz keeps only its zoom. Empty text, an unknown keyword or a quoted string falls
    // back to xyz-top.
    const Case cases[] = {
        {u"fitr 10pt 20pt 30pt 40pt",
         ".=n:fitr; left=r:10pt; top=r:40pt; right=r:30pt; bottom=r:20pt"},
        {u"150%", ".=n:xyz-top; zoom=r:150"},
        {u"2.5", ".=n:xyz-top; zoom=r:2.5"},
        {u"0", ".=n:xyz-top"},
        {u"-50%", ".=n:xyz-top"},
        {u"fitv 3em", ".=n:fitv"},
        {u"FitV 1in", ".=n:fitv; left=r:72pt"},
        {u"fith 12", ".=n:fith; top=r:12pt"},
        {u"fitbh 1pc", ".=n:fitbh; top=r:12pt"},
        {u"fitbv", ".=n:fitbv"},
        {u"fit 10pt", ".=n:fit"},
        {u"fitb", ".=n:fitb"},
        {u"xyz 200% 1 2", ".=n:xyz; zoom=r:200"},
        {u"xyz-left 0 1cm", ".=n:xyz-left; left=r:28.3465pt"},
        {u"xyz-left-top 1.5 10pt 20pt", ".=n:xyz-left-top; zoom=r:1.5; left=r:10pt; top=r:20pt"},
        {u"xyz-top auto 5pt", ".=n:xyz-top; top=r:5pt"},
        {u"", ".=n:xyz-top"},
        {u"nonsense 1 2", ".=n:xyz-top"},
        {u"'fit'", ".=n:xyz-top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(describe(VxParser::parseDestinationType(c.text)), c.expect);
    }
}

TEST(VxLink, PDFOpenParameters) {
    // With no '#', the result is a plain string. A reversed page range keeps only the first page,
    // and page 0 or a page that is not a number is dropped. View keywords are lowercased.
    // zoom=150,10,20 means view xyz with left 10 and top 20. viewrect turns lengths into points
    // (3in = 216pt, 4mm = 11.3386pt). Unknown keys such as pagemode are ignored. With bare true, a
    // fragment without '=' becomes a named destination.
    struct PdfCase {
        const char16_t* text;
        bool bare;
        const char* expect;
    } cases[] = {
        {u"doc.pdf", false, ".=s:doc.pdf"},
        {u"doc.pdf#page=3", false, "uri=s:doc.pdf; page=i:3"},
        {u"doc.pdf#page=3-7", false, "uri=s:doc.pdf; page=i:3; last-page=i:7"},
        {u"doc.pdf#page=7-3", false, "uri=s:doc.pdf; page=i:7"},
        {u"doc.pdf#page=0", false, "uri=s:doc.pdf"},
        {u"doc.pdf#page=x", false, "uri=s:doc.pdf"},
        {u"doc.pdf#nameddest=Chapter%201", false, "uri=s:doc.pdf; nameddest=n:Chapter 1"},
        {u"doc.pdf#view=FitH,100", false, "uri=s:doc.pdf; view=n:fith; top=r:100pt"},
        {u"doc.pdf#view=fitv,1in", false, "uri=s:doc.pdf; view=n:fitv; left=r:72pt"},
        {u"doc.pdf#view=Fit", false, "uri=s:doc.pdf; view=n:fit"},
        {u"doc.pdf#view=fitbh,5", false, "uri=s:doc.pdf; view=n:fitbh; top=r:5pt"},
        {u"doc.pdf#view=xyz", false, "uri=s:doc.pdf"},
        {u"doc.pdf#zoom=150,10,20", false,
         "uri=s:doc.pdf; view=n:xyz; zoom=r:150; left=r:10pt; top=r:20pt"},
        {u"doc.pdf#zoom=50", false, "uri=s:doc.pdf; view=n:xyz; zoom=r:50"},
        {u"doc.pdf#viewrect=1,2,3in,4mm", false,
         "uri=s:doc.pdf; view=n:viewrect; left=r:1pt; top=r:2pt; width=r:216pt; "
         "height=r:11.3386pt"},
        {u"doc.pdf#page=2&zoom=200&pagemode=bookmarks", false,
         "uri=s:doc.pdf; page=i:2; view=n:xyz; zoom=r:200"},
        {u"doc.pdf#PAGE=4", false, "uri=s:doc.pdf; page=i:4"},
        {u"doc.pdf#chapter1", false, "uri=s:doc.pdf"},
        {u"doc.pdf#chapter1", true, "uri=s:doc.pdf; nameddest=n:chapter1"},
        {u"#page=5", false, "page=i:5"},
        {u"#", true, ""},
    };
    for (const PdfCase& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(describe(VxParser::parsePDFOpenParameters(c.text, c.bare)), c.expect);
    }
}

TEST(VxLink, InternalDestination) {
    // Text before '#' counts as a page when it is a number (spaces are trimmed) and as a named
    // destination otherwise. A non-zero defaultPage fills in a page only when neither is given.
    // "-3" yields nothing.
    struct IntCase {
        const char16_t* text;
        int defaultPage;
        const char* expect;
    } cases[] = {
        {u"chapter1", 0, "nameddest=n:chapter1"},
        {u"12", 0, "page=i:12"},
        {u" 12 #zoom=50", 0, "page=i:12; view=n:xyz; zoom=r:50"},
        {u"intro#view=fith,30", 0, "nameddest=n:intro; view=n:fith; top=r:30pt"},
        {u"#intro", 0, "nameddest=n:intro"},
        {u"#page=3-4", 0, "page=i:3; last-page=i:4"},
        {u"#zoom=50", 1, "page=i:1; view=n:xyz; zoom=r:50"},
        {u"", 0, ""},
        {u"", 5, "page=i:5"},
        {u"-3", 0, ""},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(describe(VxParser::parseInternalDestination(c.text, c.defaultPage)), c.expect);
    }
}

TEST(VxLink, XlinkHref) {
    // Unlike the other parsers, view xyz is always added when no view is given, and page 1 is
    // added when neither a page nor a named destination is given.
    const Case cases[] = {
        {u"doc.pdf", "uri=s:doc.pdf; page=i:1; view=n:xyz"},
        {u"doc.pdf#chapter2", "uri=s:doc.pdf; nameddest=n:chapter2; view=n:xyz"},
        {u"doc.pdf#page=4&view=fitv,10", "uri=s:doc.pdf; page=i:4; view=n:fitv; left=r:10pt"},
        {u"doc.pdf#page=2-9", "uri=s:doc.pdf; page=i:2; last-page=i:9; view=n:xyz"},
        {u"doc.pdf#zoom=300", "uri=s:doc.pdf; page=i:1; view=n:xyz; zoom=r:300"},
        {u"#nameddest=x", "nameddest=n:x; view=n:xyz"},
        {u"", "page=i:1; view=n:xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(describe(VxParser::parseXlinkHref(c.text)), c.expect);
    }
}
