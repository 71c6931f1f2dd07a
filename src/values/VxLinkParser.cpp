// Link targets and destination properties: URI fragment parameters, spreadsheet and PDF open
// parameters, destination types, internal destinations and XLink hrefs.
#include <vorncommon/values/VxParser.h>

#include <cmath>

#include <unicode/locid.h>

#include <vorncommon/uri/VxUri.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxTokenizer.h>

namespace VornCommon {

namespace {

// Lowers with the root locale, so keys such as "Page" match regardless of the default locale.
UnicodeString lower(const UnicodeString& s) {
    UnicodeString t(s);
    return t.toLower(icu::Locale::getRoot());
}

UnicodeString trimmed(const UnicodeString& s) {
    UnicodeString t(s);
    return t.trim();
}

// A coordinate: an absolute length in points, or a plain number taken as points.
bool readCoordinate(const UnicodeString& word, VxLength& out) {
    // "10mm" gives 28.35 pt and a bare "36" gives 36 pt. Relative lengths, percentages and
    // non-finite values are refused.
    if (word.isEmpty()) return false;
    VxValue v = VxParser::parse(word);
    float pts;
    if (v.isAbsoluteLength()) {
        pts = static_cast<float>(v.getLengthValue());
    } else if (v.isNumber()) {
        pts = v.getRealValue(VX_UNIT_NUMBER);
    } else {
        return false;
    }
    if (!std::isfinite(pts)) return false;
    out = VxLength(pts);
    return true;
}

// An unreadable word leaves the key unset rather than storing a default.
void setCoordinate(VxValue& result, VxNameEnum key, const UnicodeString& word) {
    VxLength len;
    if (readCoordinate(word, len)) result.setNamedItem(VxName(key), VxValue(len));
}

// A magnification: a number or a percentage (its percentage number), finite and above 0.
bool readZoom(const UnicodeString& word, float& zoom) {
    // The number is read in its own unit, so "150%" and "150" both give 150. Zero, negative and
    // non-finite values are refused.
    if (word.isEmpty()) return false;
    VxValue v = VxParser::parse(word);
    if (!v.isNumber() && !v.isPercentage()) return false;
    float z = v.getRealValue(v.getUnitType());
    if (!std::isfinite(z) || !(z > 0)) return false;
    zoom = z;
    return true;
}

// A page number: a plain integer of at least 1.
bool readPage(const UnicodeString& word, int& page) {
    // Any number passes the type check but is then read as an integer, and values below 1 are
    // refused.
    UnicodeString w = trimmed(word);
    if (w.isEmpty()) return false;
    VxValue v = VxParser::parse(w);
    if (!v.isNumber()) return false;
    int n = v.getIntegerValue();
    if (n < 1) return false;
    page = n;
    return true;
}

// True once a page or a named destination has been set; callers use it to decide whether a default
// page is needed.
bool hasPageOrDest(const VxValue& v) {
    return !v.getNamedItem(VxName(VxN::page)).isNull() ||
           !v.getNamedItem(VxName(VxN::nameddest)).isNull();
}

// "page=n" or "page=n-m".
void applyPage(VxValue& result, const UnicodeString& value) {
    // The dash is searched from index 1, so a leading sign stays with the number. "3-7" sets page
    // 3 and last_page 7. "7-3" sets only page 7, and "3-x" sets only page 3.
    UnicodeString v = trimmed(value);
    int dash = v.length() > 1 ? v.indexOf(u'-', 1) : -1;
    int first, last;
    if (dash < 0) {
        if (readPage(v, first)) result.setNamedItem(VxName(VxN::page), VxValue(first));
        return;
    }
    if (!readPage(v.tempSubString(0, dash), first)) return;
    result.setNamedItem(VxName(VxN::page), VxValue(first));
    if (readPage(v.tempSubString(dash + 1), last) && last >= first)
        result.setNamedItem(VxName(VxN::last_page), VxValue(last));
}

// "view=type,coordinate".
void applyView(VxValue& result, const UnicodeString& value) {
    // The type word is lowercased. A fith type followed by ",100" sets view fith and top 100 pt.
    // An unknown type leaves result untouched.
    VxTokenizer args(value);
    VxName type(lower(args.nextSeparatedValue(',')));
    switch (type.getValue()) {
    case VxN::fit:
    case VxN::fitb:
        result.setNamedItem(VxName(VxN::view), VxValue(type));
        break;
    case VxN::fith:
    case VxN::fitbh:
        result.setNamedItem(VxName(VxN::view), VxValue(type));
        setCoordinate(result, VxN::top, args.nextSeparatedValue(','));
        break;
    case VxN::fitv:
    case VxN::fitbv:
        result.setNamedItem(VxName(VxN::view), VxValue(type));
        setCoordinate(result, VxN::left, args.nextSeparatedValue(','));
        break;
    default:
        break;
    }
}

// "zoom=scale,left,top".
void applyZoom(VxValue& result, const UnicodeString& value) {
    // "200,10,20" sets zoom 200, left 10 pt and top 20 pt. Missing or bad parts are skipped, but
    // view xyz is set in every case.
    VxTokenizer args(value);
    float zoom;
    if (readZoom(args.nextSeparatedValue(','), zoom))
        result.setNamedItem(VxName(VxN::zoom), VxValue(zoom, VX_UNIT_NUMBER));
    setCoordinate(result, VxN::left, args.nextSeparatedValue(','));
    setCoordinate(result, VxN::top, args.nextSeparatedValue(','));
    result.setNamedItem(VxName(VxN::view), VxValue(VxName(VxN::xyz)));
}

// "viewrect=left,top,width,height".
void applyViewRect(VxValue& result, const UnicodeString& value) {
    // Sets view viewrect, then reads left, top, width and height in that order from the
    // comma-separated values.
    VxTokenizer args(value);
    result.setNamedItem(VxName(VxN::view), VxValue(VxName(VxN::viewrect)));
    for (VxNameEnum key : {VxN::left, VxN::top, VxN::width, VxN::height})
        setCoordinate(result, key, args.nextSeparatedValue(','));
}

// Adds the open parameters of a fragment to result. A fragment without "=" is the name of a
// destination when bareNameIsDest is set, else it carries nothing.
void applyOpenParameters(VxValue& result, const UnicodeString& fragment, bool bareNameIsDest) {
    // Without any '=', the whole fragment is one unescaped, trimmed name.
    if (fragment.indexOf(u'=') < 0) {
        UnicodeString name = trimmed(VxUri::unescape(fragment));
        if (bareNameIsDest && !name.isEmpty())
            result.setNamedItem(VxName(VxN::nameddest), VxValue(VxName(name)));
        return;
    }
    VxTokenizer items(fragment);
    for (;;) {
        UnicodeString item = items.nextSeparatedValue('&');
        // An empty item ends the scan.
        if (item.isEmpty()) break;
        int eq = item.indexOf(u'=');
        // Items with no '=', or with an empty key, are skipped.
        if (eq <= 0) continue;
        // Keys are lowercased, so "Page=3" and "page=3" act alike.
        VxName key(lower(trimmed(item.tempSubString(0, eq))));
        UnicodeString value = item.tempSubString(eq + 1);
        switch (key.getValue()) {
        case VxN::page:
            applyPage(result, value);
            break;
        case VxN::nameddest: {
            UnicodeString name = trimmed(VxUri::unescape(value));
            if (!name.isEmpty()) result.setNamedItem(VxName(VxN::nameddest), VxValue(VxName(name)));
            break;
        }
        case VxN::view:
            applyView(result, value);
            break;
        case VxN::zoom:
            applyZoom(result, value);
            break;
        case VxN::viewrect:
            applyViewRect(result, value);
            break;
        default:
            break; // other open parameters (pagemode, search, ...) carry no destination
        }
    }
}

} // namespace

// Without '#', the whole text becomes a plain string value. Otherwise the text before '#' is the
// unnamed component, and each key=value item after it becomes a named string item, with both sides
// unescaped and trimmed. "doc.html#A=1&b=%20x" with lowerCaseKeys gives "doc.html", a="1" and
// b="x".
VxValue VxParser::parseUriFragmentParameters(const UnicodeString& text, bool lowerCaseKeys) {
    int hash = text.indexOf(u'#');
    if (hash < 0) return VxValue(text, VX_UNIT_NONE);
    VxValue result;
    if (hash > 0) result = VxValue(text.tempSubString(0, hash), VX_UNIT_NONE);
    VxTokenizer items(text.tempSubString(hash + 1));
    for (;;) {
        UnicodeString item = items.nextSeparatedValue('&');
        if (item.isEmpty()) break;
        // Searching for '=' from index 1 skips items whose key would be empty before unescaping.
        int eq = item.length() > 1 ? item.indexOf(u'=', 1) : -1;
        if (eq < 0) continue;
        UnicodeString key = trimmed(VxUri::unescape(item.tempSubString(0, eq)));
        // An empty key would overwrite the text before "#" (the unnamed component).
        if (key.isEmpty()) continue;
        if (lowerCaseKeys) key = lower(key);
        UnicodeString value = trimmed(VxUri::unescape(item.tempSubString(eq + 1)));
        result.setNamedItem(VxName(key), VxValue(value, VX_UNIT_NONE));
    }
    return result;
}

// Without '#', the result is an empty value. Only sheet and chart keys with a non-negative integer
// are kept, so "#sheet=2&chart=x" gives sheet 2.
VxValue VxParser::parseExcelOpenParameters(const UnicodeString& text) {
    int hash = text.indexOf(u'#');
    if (hash < 0) return VxValue();
    VxValue result;
    VxTokenizer items(text.tempSubString(hash + 1));
    for (;;) {
        UnicodeString item = items.nextSeparatedValue('&');
        if (item.isEmpty()) break;
        int eq = item.indexOf(u'=');
        if (eq < 0) continue;
        VxName key(lower(trimmed(item.tempSubString(0, eq))));
        if (key != VxN::sheet && key != VxN::chart) continue;
        VxValue v = parse(trimmed(item.tempSubString(eq + 1)));
        if (!v.isNumber()) continue;
        int n = v.getIntegerValue();
        if (n >= 0) result.setNamedItem(key, VxValue(n));
    }
    return result;
}

// Reads the first space-separated word. A quoted word or an unrecognised keyword leaves the
// default xyz_top. A leading number or percentage becomes its zoom, so "150%" gives xyz_top with
// zoom 150.
VxValue VxParser::parseDestinationType(const UnicodeString& text) {
    VxTokenizer words(text);
    UnicodeString word = words.nextSeparatedValue(' ');
    VxValue result = VxValue(VxName(VxN::xyz_top));
    if (words.isQuoted()) return result; // a string, not a keyword
    VxValue first = parse(lower(word));
    if (first.isNumber() || first.isPercentage()) {
        float zoom = first.getRealValue(first.getUnitType());
        if (std::isfinite(zoom) && zoom > 0)
            result.setNamedItem(VxName(VxN::zoom), VxValue(zoom, VX_UNIT_NUMBER));
        return result;
    }
    VxName type = first.getNameValue();
    // Each call consumes the next word, so the order of the calls fixes the order of the
    // coordinates in the text.
    auto coord = [&](VxNameEnum key) { setCoordinate(result, key, words.nextSeparatedValue(' ')); };
    switch (type.getValue()) {
    case VxN::xyz:
    case VxN::xyz_left:
    case VxN::xyz_left_top:
    case VxN::xyz_top: {
        // Replacing result drops the default. The xyz family reads a zoom word first, then left,
        // top or both, as the type names.
        result = VxValue(type);
        float zoom;
        if (readZoom(words.nextSeparatedValue(' '), zoom))
            result.setNamedItem(VxName(VxN::zoom), VxValue(zoom, VX_UNIT_NUMBER));
        if (type == VxN::xyz_left || type == VxN::xyz_left_top) coord(VxN::left);
        if (type == VxN::xyz_left_top || type == VxN::xyz_top) coord(VxN::top);
        break;
    }
    case VxN::fith:
    case VxN::fitbh:
        result = VxValue(type);
        coord(VxN::top);
        break;
    case VxN::fitv:
    case VxN::fitbv:
        result = VxValue(type);
        coord(VxN::left);
        break;
    // fitr reads four coordinates in the order left, bottom, right, top.
    case VxN::fitr:
        result = VxValue(type);
        coord(VxN::left);
        coord(VxN::bottom);
        coord(VxN::right);
        coord(VxN::top);
        break;
    case VxN::fit:
    case VxN::fitb:
        result = VxValue(type);
        break;
    default:
        break;
    }
    return result;
}

// Without '#', the text is returned as a plain string value. Otherwise the part before '#' becomes
// the uri item and the fragment is read as open parameters. "doc.pdf#page=3&zoom=150" gives uri
// "doc.pdf", page 3, zoom 150 and view xyz.
VxValue VxParser::parsePDFOpenParameters(const UnicodeString& text, bool bareNameIsDest) {
    int hash = text.indexOf(u'#');
    if (hash < 0) return VxValue(text, VX_UNIT_NONE);
    VxValue result;
    if (hash > 0) result.setNamedItem(VxName(VxN::uri), VxValue(text.tempSubString(0, hash)));
    applyOpenParameters(result, text.tempSubString(hash + 1), bareNameIsDest);
    return result;
}

// The head before '#' is a page when numeric and a named destination otherwise; a numeric head
// that readPage refuses sets nothing. A bare fragment name counts as a destination only when there
// is no head, so "#intro" names a destination while "5#intro" keeps page 5 alone. defaultPage, if
// at least 1, is used only when neither a page nor a destination was found.
VxValue VxParser::parseInternalDestination(const UnicodeString& text, int defaultPage) {
    int hash = text.indexOf(u'#');
    UnicodeString head = trimmed(hash < 0 ? text : text.tempSubString(0, hash));
    VxValue result;
    if (!head.isEmpty()) {
        int page;
        VxValue v = parse(head);
        if (v.isNumeric()) {
            if (readPage(head, page)) result.setNamedItem(VxName(VxN::page), VxValue(page));
        } else {
            result.setNamedItem(VxName(VxN::nameddest), VxValue(VxName(head)));
        }
    }
    if (hash >= 0) applyOpenParameters(result, text.tempSubString(hash + 1), head.isEmpty());
    if (defaultPage >= 1 && !hasPageOrDest(result))
        result.setNamedItem(VxName(VxN::page), VxValue(defaultPage));
    return result;
}

// The part before '#' is kept as the uri when not empty, and a bare fragment name is always a
// destination. Page 1 is used when there is neither a page nor a destination, and view defaults to
// xyz. "#intro" gives nameddest intro and view xyz but no page.
VxValue VxParser::parseXlinkHref(const UnicodeString& text) {
    int hash = text.indexOf(u'#');
    UnicodeString uri = hash < 0 ? text : text.tempSubString(0, hash);
    VxValue result;
    if (!uri.isEmpty()) result.setNamedItem(VxName(VxN::uri), VxValue(uri));
    if (hash >= 0) applyOpenParameters(result, text.tempSubString(hash + 1), true);
    if (!hasPageOrDest(result)) result.setNamedItem(VxName(VxN::page), VxValue(1));
    if (result.getNamedItem(VxName(VxN::view)).isNull())
        result.setNamedItem(VxName(VxN::view), VxValue(VxName(VxN::xyz)));
    return result;
}

} // namespace VornCommon
