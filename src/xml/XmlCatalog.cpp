// XML catalogs: reading catalog files with the library's own parser, and the OASIS resolution
// order for external identifiers and URIs.
#include <vorncommon/xml/VxXmlCatalog.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <cstring>
#include <string>

#include <vorncommon/common/VxError.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>

#include "xml/XmlCatalog.h"
#include "xml/XmlDtdCache.h"

namespace VornCommon {

namespace {

// The namespace a catalog's root and entry elements must carry; an element of any other namespace
// is skipped, and so are all of its descendants.
const char16_t kCatalogNamespace[] = u"urn:oasis:names:tc:entity:xmlns:xml:catalog";
const char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";
// Read only when no host list and no XML_CATALOG_FILES are set, and then only if the file exists
// (see getSystemCatalog).
const char kSystemCatalog[] = "/etc/xml/catalog";

// Delegation and nextCatalog chains deeper than this are cut: real catalogs chain a few levels.
constexpr int kMaxDepth = 32;
// A catalog set reads at most this many files: chains that name ever new files are cut.
constexpr size_t kMaxFiles = 1000;

// One kind per catalog element that makes an entry; externalIn consults the system kinds, then the
// public kinds, then NEXT_CATALOG, while uriIn consults the URI kinds and then NEXT_CATALOG.
enum class Kind {
    PUBLIC,
    SYSTEM,
    REWRITE_SYSTEM,
    SYSTEM_SUFFIX,
    DELEGATE_PUBLIC,
    DELEGATE_SYSTEM,
    URI,
    REWRITE_URI,
    URI_SUFFIX,
    DELEGATE_URI,
    NEXT_CATALOG,
};

struct Entry {
    Kind kind;
    UnicodeString match;  // the identifier, prefix or suffix matched
    UnicodeString target; // the URI, rewrite prefix or catalog named (absolute)
    // Copied from the prefer in force where the entry stands; a PUBLIC or DELEGATE_PUBLIC entry
    // with false answers only look-ups that carry no system identifier.
    bool preferPublic = true;
};

// Entries stay in document order, which settles ties between equally long matches and the order in
// which nextCatalog chains are tried.
struct CatalogFile {
    std::vector<Entry> entries;
};

// Case-insensitive prefix test; false whenever s is shorter than prefix.
bool startsWithNoCase(const UnicodeString& s, const char16_t* prefix) {
    const UnicodeString p(prefix);
    return s.length() >= p.length() && s.caseCompare(0, p.length(), p, 0) == 0;
}

// Public identifiers compare with their whitespace runs made one space and trimmed.
UnicodeString normalizePublic(const UnicodeString& id) {
    UnicodeString out;
    bool space = false;
    for (int32_t i = 0; i < id.length(); ++i) {
        const char16_t c = id.charAt(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A whitespace run only sets a flag; the single space is written before the next other
            // character and never while out is still empty, so leading and trailing runs vanish: "
            // -//A \t B\n" becomes "-//A B".
            space = !out.isEmpty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += c;
    }
    return out;
}

// System identifiers and URIs compare with the characters that a URI may not hold escaped
// as UTF-8 percent escapes, so that a written and an escaped form meet.
UnicodeString normalizeSystem(const UnicodeString& id) {
    // Works on UTF-8 bytes, so a non-ASCII character becomes one escape per byte, e.g. U+00E9
    // becomes "%C3%A9".
    std::string utf8;
    id.toUTF8String(utf8);
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        // Escapes controls, space, DEL, every byte from 0x80 up, and the listed ASCII characters;
        // '%' itself is kept, so an already escaped "a%20b" stays as it is and equals the escaped
        // form of "a b".
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return UnicodeString::fromUTF8(out);
}

// "urn:publicid:" identifiers carry a public identifier in URN form.
bool isPublicIdUrn(const UnicodeString& id) {
    return startsWithNoCase(id, u"urn:publicid:");
}

// Turns the URN form back into a public identifier: "urn:publicid:-:A+B:DTD+X:EN" becomes "-//A
// B//DTD X//EN".
UnicodeString unwrapUrn(const UnicodeString& urn) {
    UnicodeString out;
    static const struct {
        const char16_t* from;
        const char16_t* to;
    } escapes[] = {{u"%2B", u"+"}, {u"%3A", u":"}, {u"%2F", u"/"}, {u"%3B", u";"},
                   {u"%27", u"'"}, {u"%3F", u"?"}, {u"%23", u"#"}, {u"%25", u"%"}};
    // Starts at 13, the length of "urn:publicid:"; callers check that prefix first with
    // isPublicIdUrn.
    for (int32_t i = 13; i < urn.length();) {
        const char16_t c = urn.charAt(i);
        if (c == '+') {
            out += u' ';
        } else if (c == ':') {
            out += u"//";
        } else if (c == ';') {
            out += u"::";
        } else if (c == '%' && i + 2 < urn.length()) {
            bool done = false;
            for (const auto& e : escapes) {
                if (urn.caseCompare(i, 3, UnicodeString(e.from), 0) == 0) {
                    out += e.to;
                    done = true;
                    break;
                }
            }
            if (!done) out += c;
            i += done ? 3 : 1;
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

// Resolves ref against base, or only parses ref when no base is known; every entry target and
// every file key is stored in this form.
UnicodeString absolute(const UnicodeString& base, const UnicodeString& ref) {
    return base.isEmpty() ? VxUri(ref).toString() : VxUri(VxUri(base), ref).toString();
}

} // namespace

// Holds every catalog of the set already parsed, so look-ups only walk entries in memory.
struct VxXmlCatalog::Impl {
    // Consulted in this order by resolveExternal and resolveUri; the first file that answers wins.
    std::vector<UnicodeString> top;             // the files asked for, as URIs
    // A file that failed or was cut holds no entries, and its key keeps load from trying it again.
    std::map<UnicodeString, CatalogFile> files; // every catalog read, by URI
    // One line per skipped file, returned by getWarnings.
    std::vector<UnicodeString> warnings;

    void load(const UnicodeString& uri, int depth);
    bool read(const UnicodeString& uri, CatalogFile& out, UnicodeString& why);

    using Visited = std::set<UnicodeString>;
    UnicodeString external(const std::vector<UnicodeString>& list, const UnicodeString& pub,
                           const UnicodeString& sys, Visited& visited, int depth) const;
    UnicodeString externalIn(const UnicodeString& file, const UnicodeString& pub,
                             const UnicodeString& sys, Visited& visited, int depth) const;
    UnicodeString uriIn(const UnicodeString& file, const UnicodeString& uri, Visited& visited,
                        int depth) const;
    UnicodeString uriList(const std::vector<UnicodeString>& list, const UnicodeString& uri,
                          Visited& visited, int depth) const;
};

// Reads uri and then, depth first, every catalog it names through nextCatalog or delegation; depth
// counts the links from a file in top.
void VxXmlCatalog::Impl::load(const UnicodeString& uri, int depth) {
    if (files.count(uri) != 0) return;
    // Once kMaxFiles names are held, each further name still gets an empty entry, so the size
    // grows past the limit and only the first such name is warned about.
    if (files.size() >= kMaxFiles) {
        if (files.size() == kMaxFiles)
            warnings.push_back(UnicodeString(u"XML catalog skipped: ") + uri +
                               u" (too many catalog files)");
        files[uri]; // an empty entry: reported once, never read
        return;
    }
    CatalogFile& file = files[uri];
    // A file first reached beyond kMaxDepth keeps an empty entry, and the check at the top returns
    // early for it on every later visit.
    if (depth > kMaxDepth) return;
    UnicodeString why;
    if (!read(uri, file, why)) {
        warnings.push_back(UnicodeString(u"XML catalog skipped: ") + uri + u" (" + why + u")");
        // A file that fails part way through may already have entries; they are dropped so that it
        // answers nothing.
        file.entries.clear();
        return;
    }
    // The catalogs this one chains to are read now, so that look-ups never touch files.
    for (const Entry& e : std::vector<Entry>(file.entries)) {
        if (e.kind == Kind::NEXT_CATALOG || e.kind == Kind::DELEGATE_PUBLIC ||
            e.kind == Kind::DELEGATE_SYSTEM || e.kind == Kind::DELEGATE_URI)
            load(e.target, depth + 1);
    }
}

// Walks the parser's events with a scope stack that parallels the open elements; each recognised
// element with its required attributes appends one Entry. Returns false with why set when the file
// doesn't parse or its root isn't a catalog.
bool VxXmlCatalog::Impl::read(const UnicodeString& uri, CatalogFile& out, UnicodeString& why) {
    try {
        // The library's own parser, fetching nothing a catalog's DOCTYPE names.
        VxPtr<VxXmlParser> p = VxXmlUtil::createXmlParser();
        p->setFeature(VxXmlParser::FEATURE_SKIP_DOCTYPE, true);
        VxUri u(uri);
        p->setInput(u, UnicodeString(), UnicodeString());
        // Per open element: the base that relative URIs resolve against, the prefer in force, and
        // whether the element lies in another vocabulary.
        struct Scope {
            UnicodeString base;
            bool preferPublic;
            bool ignored; // inside an element of another vocabulary
        };
        std::vector<Scope> scopes;
        bool root = true;
        for (VxXmlParser::EventType t = p->next(); t != VxXmlParser::END_DOCUMENT; t = p->next()) {
            if (t == VxXmlParser::END_TAG) {
                // Pops the scope of the element that just closed; the guard covers an END_TAG with
                // no scope pushed.
                if (!scopes.empty()) scopes.pop_back();
                continue;
            }
            if (t != VxXmlParser::START_TAG) continue;
            // Namespace and local name compare exactly, so a catalog element in no namespace fails
            // at the root.
            const bool ours = p->getNamespace().toString() == kCatalogNamespace;
            const UnicodeString name = p->getName().toString();
            if (root) {
                root = false;
                if (!ours || name != u"catalog") {
                    why = u"not an XML catalog";
                    return false;
                }
                // The root scope starts from the file's own URI and from prefer public.
                scopes.push_back({uri, true, false});
            } else {
                // A child starts from a copy of its parent's scope, which is how xml:base, prefer
                // and the ignored flag are inherited.
                scopes.push_back(scopes.back());
            }
            Scope& s = scopes.back();
            if (!ours) s.ignored = true;
            if (s.ignored) continue;
            std::map<UnicodeString, UnicodeString> attrs;
            for (int i = 0, n = p->getAttributeCount(); i < n; ++i) {
                const UnicodeString ns = p->getAttributeNamespace(i).toString();
                const UnicodeString local = p->getAttributeName(i).toString();
                // xml:base resolves against the parent's base before this element's own targets
                // are made absolute, so it also applies to the element that carries it; other
                // namespaced attributes are dropped.
                if (ns == kXmlNamespace || p->getAttributePrefix(i).toString() == u"xml") {
                    if (local == u"base") s.base = absolute(s.base, p->getAttributeValue(i));
                } else if (ns.isEmpty()) {
                    attrs[local] = p->getAttributeValue(i);
                }
            }
            auto attr = [&](const char16_t* n) {
                auto it = attrs.find(UnicodeString(n));
                return it == attrs.end() ? UnicodeString() : it->second;
            };
            // Values other than "public" and "system" leave the inherited prefer unchanged; a
            // catalog-namespace element outside the table makes no entry but still passes prefer
            // and xml:base on to its children.
            if (attrs.count(u"prefer")) {
                const UnicodeString prefer = attr(u"prefer");
                if (prefer == u"public") s.preferPublic = true;
                if (prefer == u"system") s.preferPublic = false;
            }
            // Each row gives the element name, its kind, the attribute holding the match (none for
            // nextCatalog), the attribute holding the target, and whether the match is a public
            // identifier.
            static const struct {
                const char16_t* element;
                Kind kind;
                const char16_t* match;
                const char16_t* target;
                bool publicMatch;
            } kinds[] = {
                {u"public", Kind::PUBLIC, u"publicId", u"uri", true},
                {u"system", Kind::SYSTEM, u"systemId", u"uri", false},
                {u"rewriteSystem", Kind::REWRITE_SYSTEM, u"systemIdStartString", u"rewritePrefix",
                 false},
                {u"systemSuffix", Kind::SYSTEM_SUFFIX, u"systemIdSuffix", u"uri", false},
                {u"delegatePublic", Kind::DELEGATE_PUBLIC, u"publicIdStartString", u"catalog",
                 true},
                {u"delegateSystem", Kind::DELEGATE_SYSTEM, u"systemIdStartString", u"catalog",
                 false},
                {u"uri", Kind::URI, u"name", u"uri", false},
                {u"rewriteURI", Kind::REWRITE_URI, u"uriStartString", u"rewritePrefix", false},
                {u"uriSuffix", Kind::URI_SUFFIX, u"uriSuffix", u"uri", false},
                {u"delegateURI", Kind::DELEGATE_URI, u"uriStartString", u"catalog", false},
                {u"nextCatalog", Kind::NEXT_CATALOG, nullptr, u"catalog", false},
            };
            // At most one row matches a name; an element missing its match or target attribute is
            // skipped without a warning.
            for (const auto& k : kinds) {
                if (name != k.element) continue;
                Entry e;
                e.kind = k.kind;
                e.preferPublic = s.preferPublic;
                if (k.match != nullptr) {
                    if (!attrs.count(k.match)) break;
                    e.match = attr(k.match);
                    // Public matches in URN form are unwrapped and normalized exactly as
                    // resolveExternal treats the identifiers it is asked for, so both sides
                    // compare equal.
                    if (k.publicMatch)
                        e.match =
                            normalizePublic(isPublicIdUrn(e.match) ? unwrapUrn(e.match) : e.match);
                    else
                        e.match = normalizeSystem(e.match);
                }
                if (!attrs.count(k.target)) break;
                e.target = absolute(s.base, attr(k.target));
                out.entries.push_back(std::move(e));
                break;
            }
        }
        // Still true only when the stream ended without a single start tag.
        if (root) {
            why = u"no root element";
            return false;
        }
        return true;
    } catch (const VxError& e) {
        why = e.getMessage();
        // The message's position line names the same file again.
        const int32_t nl = why.indexOf(char16_t(0x0A));
        // Keeps only the first line of the message.
        if (nl >= 0) why.truncate(nl);
        return false;
    }
}

// Tries each catalog of list in order and returns the first non-empty answer; an empty result
// means none answered.
UnicodeString VxXmlCatalog::Impl::external(const std::vector<UnicodeString>& list,
                                           const UnicodeString& pub, const UnicodeString& sys,
                                           Visited& visited, int depth) const {
    for (const UnicodeString& f : list) {
        UnicodeString r = externalIn(f, pub, sys, visited, depth);
        if (!r.isEmpty()) return r;
    }
    return UnicodeString();
}

namespace {

// The delegate catalogs whose prefix matches `id`, longest prefix first.
std::vector<UnicodeString> delegates(const std::vector<Entry>& entries, Kind kind,
                                     const UnicodeString& id) {
    // The pointers stay valid because entries doesn't change while they live.
    std::vector<const Entry*> hits;
    for (const Entry& e : entries)
        if (e.kind == kind && id.startsWith(e.match)) hits.push_back(&e);
    // Stable, so delegates with prefixes of equal length keep document order.
    std::stable_sort(hits.begin(), hits.end(), [](const Entry* a, const Entry* b) {
        return a->match.length() > b->match.length();
    });
    std::vector<UnicodeString> out;
    // Each catalog is named once, at its first (longest) place: entries "a/"→C1, "a/b/"→C2 and
    // "a/"→C2 with id "a/b/c" give C2, C1.
    for (const Entry* e : hits)
        if (std::find(out.begin(), out.end(), e->target) == out.end()) out.push_back(e->target);
    return out;
}

// The longest-prefix rewrite or longest-suffix entry of a kind that matches `id`.
const Entry* longest(const std::vector<Entry>& entries, Kind kind, const UnicodeString& id,
                     bool suffix) {
    // For prefixes "abc/" and "ab", id "abc/x" picks "abc/"; of two equally long matches the first
    // in document order stays, since only a strictly longer match replaces it.
    const Entry* best = nullptr;
    for (const Entry& e : entries) {
        if (e.kind != kind) continue;
        const bool hit = suffix ? id.endsWith(e.match) : id.startsWith(e.match);
        if (hit && (best == nullptr || e.match.length() > best->match.length())) best = &e;
    }
    return best;
}

} // namespace

UnicodeString VxXmlCatalog::Impl::externalIn(const UnicodeString& file, const UnicodeString& pub,
                                             const UnicodeString& sys, Visited& visited,
                                             int depth) const {
    // Resolves pub and sys within one catalog in the OASIS order: system entries, then public
    // ones, then nextCatalog chains, returning the first target found or an empty string.
    auto it = files.find(file);
    // A catalog is consulted once per look-up for each combination of identifiers, so that
    // loops and diamonds of chains cost no more than the catalogs they hold.
    const UnicodeString key =
        file + (pub.isEmpty() ? u"\n-" : u"\np") + (sys.isEmpty() ? u"-" : u"s");
    // A file not in the set, one too deep, or one already visited with the same pair of
    // identifiers answers nothing.
    if (it == files.end() || depth > kMaxDepth || !visited.insert(key).second)
        return UnicodeString();
    const std::vector<Entry>& entries = it->second.entries;
    // Both identifiers arrive already normalized, just like the entries' matches.
    if (!sys.isEmpty()) {
        for (const Entry& e : entries)
            if (e.kind == Kind::SYSTEM && e.match == sys) return e.target;
        // The matched prefix is replaced by the target: match "abc/", target "T/" and sys
        // "abc/x.dtd" give "T/x.dtd".
        if (const Entry* e = longest(entries, Kind::REWRITE_SYSTEM, sys, false))
            return e->target + UnicodeString(sys, e->match.length());
        // Matches the end of sys, e.g. suffix "x.dtd" for "abc/x.dtd"; the target is returned
        // unchanged.
        if (const Entry* e = longest(entries, Kind::SYSTEM_SUFFIX, sys, true)) return e->target;
        const std::vector<UnicodeString> d = delegates(entries, Kind::DELEGATE_SYSTEM, sys);
        if (!d.empty()) {
            // Delegation is final: only the delegate catalogs answer, for the system id alone.
            return external(d, UnicodeString(), sys, visited, depth + 1);
        }
    }
    if (!pub.isEmpty()) {
        // When a system identifier was given, prefer="system" entries stay silent and the system
        // identifier alone decides.
        for (const Entry& e : entries)
            if (e.kind == Kind::PUBLIC && e.match == pub && (e.preferPublic || sys.isEmpty()))
                return e.target;
        // Delegates are filtered by prefer before delegates() sorts them, so a prefer="system"
        // delegate can't take the longest-prefix place.
        std::vector<Entry> usable;
        for (const Entry& e : entries)
            if (e.kind == Kind::DELEGATE_PUBLIC && (e.preferPublic || sys.isEmpty()))
                usable.push_back(e);
        const std::vector<UnicodeString> d = delegates(usable, Kind::DELEGATE_PUBLIC, pub);
        // As with system delegation, the delegated search is final and carries only the public
        // identifier.
        if (!d.empty()) return external(d, pub, UnicodeString(), visited, depth + 1);
    }
    // nextCatalog chains are tried in document order, and only when nothing above matched or
    // delegated.
    for (const Entry& e : entries) {
        if (e.kind != Kind::NEXT_CATALOG) continue;
        UnicodeString r = externalIn(e.target, pub, sys, visited, depth + 1);
        if (!r.isEmpty()) return r;
    }
    return UnicodeString();
}

UnicodeString VxXmlCatalog::Impl::uriList(const std::vector<UnicodeString>& list,
                                          const UnicodeString& uri, Visited& visited,
                                          int depth) const {
    for (const UnicodeString& f : list) {
        UnicodeString r = uriIn(f, uri, visited, depth);
        if (!r.isEmpty()) return r;
    }
    return UnicodeString();
}

UnicodeString VxXmlCatalog::Impl::uriIn(const UnicodeString& file, const UnicodeString& uri,
                                        Visited& visited, int depth) const {
    auto it = files.find(file);
    // Unlike externalIn, the visited key is the file alone, since a URI look-up carries a single
    // identifier.
    if (it == files.end() || depth > kMaxDepth || !visited.insert(file).second)
        return UnicodeString();
    const std::vector<Entry>& entries = it->second.entries;
    // The same order as the system branch of externalIn: exact match, longest rewrite, longest
    // suffix, final delegation, then nextCatalog.
    for (const Entry& e : entries)
        if (e.kind == Kind::URI && e.match == uri) return e.target;
    if (const Entry* e = longest(entries, Kind::REWRITE_URI, uri, false))
        return e->target + UnicodeString(uri, e->match.length());
    if (const Entry* e = longest(entries, Kind::URI_SUFFIX, uri, true)) return e->target;
    const std::vector<UnicodeString> d = delegates(entries, Kind::DELEGATE_URI, uri);
    if (!d.empty()) return uriList(d, uri, visited, depth + 1);
    for (const Entry& e : entries) {
        if (e.kind != Kind::NEXT_CATALOG) continue;
        UnicodeString r = uriIn(e.target, uri, visited, depth + 1);
        if (!r.isEmpty()) return r;
    }
    return UnicodeString();
}

// Each non-empty name becomes a URI key and is read at once with its chains, so the constructor
// does all the file access; unreadable files only add warnings.
VxXmlCatalog::VxXmlCatalog(const std::vector<UnicodeString>& files) : m(new Impl()) {
    for (const UnicodeString& f : files) {
        if (f.isEmpty()) continue;
        // Written in the same form as the file keys and entry targets, so a chain that leads back
        // to a top file finds its entry.
        const UnicodeString uri = VxUri(f).toString();
        m->top.push_back(uri);
        m->load(uri, 0);
    }
}

VxXmlCatalog::~VxXmlCatalog() = default;

UnicodeString VxXmlCatalog::resolveExternal(const UnicodeString& publicId,
                                            const UnicodeString& systemId) const {
    // Copies, because both identifiers are rewritten before the search.
    UnicodeString pub = publicId, sys = systemId;
    if (isPublicIdUrn(pub)) pub = unwrapUrn(pub);
    if (isPublicIdUrn(sys)) {
        // A system identifier in public-identifier form stands for that public identifier;
        // one that contradicts the given public identifier is dropped.
        const UnicodeString unwrapped = unwrapUrn(sys);
        // The unwrapped URN fills pub only when no public identifier was given; the system
        // identifier is dropped either way.
        if (pub.isEmpty()) pub = unwrapped;
        sys.remove();
    }
    // Normalized the same way as the entries' matches, so the searches can compare exactly.
    pub = normalizePublic(pub);
    sys = normalizeSystem(sys);
    // E.g. a public identifier of whitespace alone and no system identifier: nothing is searched.
    if (pub.isEmpty() && sys.isEmpty()) return UnicodeString();
    Impl::Visited visited;
    // Each look-up has its own visited set.
    return m->external(m->top, pub, sys, visited, 0);
}

UnicodeString VxXmlCatalog::resolveUri(const UnicodeString& uri) const {
    if (uri.isEmpty()) return UnicodeString();
    // A URN public identifier is looked up among the public entries, not the URI entries.
    if (isPublicIdUrn(uri)) return resolveExternal(uri, UnicodeString());
    Impl::Visited visited;
    return m->uriList(m->top, normalizeSystem(uri), visited, 0);
}

// A reference into the catalog, valid for as long as the catalog lives.
const std::vector<UnicodeString>& VxXmlCatalog::getWarnings() const {
    return m->warnings;
}

// ---- the process-wide catalog ----

namespace {

// Process-wide settings and the catalog built from them, all guarded by lock.
struct Process {
    std::mutex lock;
    bool enabled = true;
    // Set by setCatalogFiles; while true, hostFiles wins over the environment.
    bool hostList = false;
    std::vector<UnicodeString> hostFiles;
    // Bumped by each change of the file list; loaded is rebuilt whenever loadedGeneration differs,
    // and starting the two apart makes the first getSystemCatalog build it.
    unsigned generation = 1;
    unsigned loadedGeneration = 0;
    // Shared with callers, so one that holds this catalog keeps using it after a rebuild replaces
    // it here.
    std::shared_ptr<const VxXmlCatalog> loaded;
};

Process& process() {
    static Process* p = new Process(); // outlives every static destructor that might look up
    return *p;
}

std::vector<UnicodeString> filesInForce(const Process& p) {
    // A host list is used as given; an empty one means no catalogs.
    if (p.hostList) return p.hostFiles;
    std::vector<UnicodeString> out;
    const char* env = std::getenv("XML_CATALOG_FILES");
    // Only an unset variable falls back to the system catalog; a set but blank one yields no
    // files.
    if (env == nullptr) {
        out.push_back(UnicodeString::fromUTF8(kSystemCatalog));
        return out;
    }
    // Splits on spaces, tabs and line breaks: "a.xml  b.xml" gives two names, and empty pieces are
    // never added.
    std::string s(env);
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        size_t j = i;
        while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
        if (j > i) out.push_back(UnicodeString::fromUTF8(s.substr(i, j - i)));
        i = j;
    }
    return out;
}

} // namespace

// A copy, taken under the lock.
std::vector<UnicodeString> VxXmlCatalog::getCatalogFiles() {
    Process& p = process();
    std::lock_guard<std::mutex> guard(p.lock);
    return filesInForce(p);
}

void VxXmlCatalog::setCatalogFiles(const std::vector<UnicodeString>& files) {
    Process& p = process();
    std::lock_guard<std::mutex> guard(p.lock);
    // Takes effect at the next getSystemCatalog, which sees the new generation.
    p.hostList = true;
    p.hostFiles = files;
    ++p.generation;
    // DTDs read through the catalogs in force so far may not be what the new ones name.
    XmlDtdCache::clear();
}

void VxXmlCatalog::useDefaultCatalogFiles() {
    Process& p = process();
    std::lock_guard<std::mutex> guard(p.lock);
    p.hostList = false;
    p.hostFiles.clear();
    ++p.generation;
    // DTDs read through the catalogs in force so far may not be what the new ones name.
    XmlDtdCache::clear();
}

// Leaves generation alone: re-enabling returns the catalog loaded before, unless the file list
// changed in the meantime.
void VxXmlCatalog::setEnabled(bool enabled) {
    Process& p = process();
    std::lock_guard<std::mutex> guard(p.lock);
    // Nothing is cleared when the state doesn't change.
    if (p.enabled == enabled) return;
    p.enabled = enabled;
    // DTDs read through the catalogs in force so far may not be what the new ones name.
    XmlDtdCache::clear();
}

bool VxXmlCatalog::isEnabled() {
    Process& p = process();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.enabled;
}

// Null when disabled; otherwise the catalog for the current file list, built under the lock at
// most once per generation, so concurrent callers wait and then share it.
std::shared_ptr<const VxXmlCatalog> VxXmlCatalog::getSystemCatalog() {
    Process& p = process();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.enabled) return nullptr;
    if (p.loaded && p.loadedGeneration == p.generation) return p.loaded;
    // Reading a catalog parses with FEATURE_SKIP_DOCTYPE, which never comes back here.
    std::vector<UnicodeString> files = filesInForce(p);
    // The system catalog that a system does not have is no fault worth a warning.
    if (!p.hostList && std::getenv("XML_CATALOG_FILES") == nullptr &&
        !VxUri::isFileExists(kSystemCatalog))
        files.clear();
    // Building reads every file now; a missing or broken one only adds to the new catalog's
    // warnings.
    p.loaded = std::make_shared<const VxXmlCatalog>(files);
    p.loadedGeneration = p.generation;
    return p.loaded;
}

// ---- opening external resources ----

std::istream* XmlCatalog::openExternal(const UnicodeString& publicId, const UnicodeString& systemId,
                                       VxUri& uri, UnicodeString* errorMessage) {
    // A stream from the host's resolver wins, and then no catalog is consulted.
    if (std::istream* resolved = uri.getStreamFromResolver()) return resolved;
    if (std::shared_ptr<const VxXmlCatalog> catalog = VxXmlCatalog::getSystemCatalog()) {
        // First with both identifiers as written.
        UnicodeString mapped = catalog->resolveExternal(publicId, systemId);
        // Then with the system identifier resolved against its base, alone, when that differs from
        // the written form.
        if (mapped.isEmpty() && uri.toString() != systemId)
            mapped = catalog->resolveExternal(UnicodeString(), uri.toString());
        if (!mapped.isEmpty()) {
            VxUri target(mapped);
            // uri is replaced only when the mapped resource opens; otherwise the original is
            // opened below.
            if (std::istream* in = target.getStream(nullptr, errorMessage, true)) {
                uri = target;
                return in;
            }
        }
    }
    // Also reached when catalogs are disabled or nothing matched.
    return uri.getStream(nullptr, errorMessage, true);
}

} // namespace VornCommon
