// Resolving references against a base, removing dot segments, and the inverse: the shortest
// relative reference that leads from a base to a URI.
#include "uri/VxUriText.h"

#include <vector>

namespace VornCommon {
namespace UriText {

namespace {

bool isHttp(const UnicodeString& s) {
    return s.startsWith(u"http://") || s.startsWith(u"https://");
}

std::vector<UnicodeString> splitSegments(const UnicodeString& s) {
    std::vector<UnicodeString> segs;
    int32_t start = 0;
    for (;;) {
        int32_t slash = s.indexOf(char16_t('/'), start);
        if (slash < 0) {
            segs.emplace_back(s, start);
            return segs;
        }
        segs.emplace_back(s, start, slash - start);
        start = slash + 1;
    }
}

UnicodeString joinSegments(const std::vector<UnicodeString>& segs, size_t from = 0) {
    UnicodeString out;
    for (size_t i = from; i < segs.size(); ++i) {
        if (i > from) out.append(char16_t('/'));
        out.append(segs[i]);
    }
    return out;
}

/// The directory of a base path that references are appended to.
UnicodeString baseDirectory(const UnicodeString& path) {
    if (path.endsWith(u"/.")) return UnicodeString(path, 0, path.length() - 1);
    if (path.endsWith(u"/..")) return UnicodeString(path) + char16_t('/');
    if (path == u".") return UnicodeString();
    if (path == u"..") return UnicodeString(u"../");
    int32_t slash = path.lastIndexOf(char16_t('/'));
    return slash < 0 ? UnicodeString() : UnicodeString(path, 0, slash + 1);
}

/// Drops the fragment, and for http(s) the query, that a base never passes on.
UnicodeString trimBase(const UnicodeString& base) {
    if (!isHttp(base)) return base;
    int32_t q = base.indexOf(char16_t('?'));
    int32_t h = base.indexOf(char16_t('#'));
    int32_t cut = q < 0 ? h : (h < 0 ? q : (q < h ? q : h));
    return cut < 0 ? base : UnicodeString(base, 0, cut);
}

UnicodeString resolveOne(const UnicodeString& base, const UnicodeString& reference,
                         VxUri::URISTRTYPE type) {
    UnicodeString r = normalize(reference, type);
    if (r.isEmpty()) return base;
    if (schemeEnd(r) >= 0) {
        // "file:" followed by a relative path is relative to the base.
        if (startsWithNoCase(r, "file:") && (r.length() == 5 || r[5] != '/') && !isDriveAt(r, 5)) {
            if (base.isEmpty()) return r;
            r.remove(0, 5);
            if (r.isEmpty()) r = u"./";
        } else {
            return r;
        }
    }
    if (base.isEmpty()) return r;

    // Same-document and query-only references keep the base's path.
    if (r[0] == '#') {
        int32_t h = base.indexOf(char16_t('#'));
        return (h < 0 ? base : UnicodeString(base, 0, h)) + r;
    }
    if (r[0] == '?') {
        UnicodeString b(base);
        int32_t h = b.indexOf(char16_t('#'));
        if (h >= 0) b.truncate(h);
        int32_t q = b.indexOf(char16_t('?'));
        if (q >= 0) b.truncate(q);
        return b + r;
    }

    UnicodeString b = trimBase(base);
    const int32_t baseScheme = schemeEnd(b);
    // A network-path reference keeps only the base's scheme.
    if (r.startsWith(u"//") && baseScheme >= 0 && !startsWithNoCase(b, "jar:"))
        return UnicodeString(b, 0, baseScheme + 1) + r;

    Split sp = split(b);
    UnicodeString path = r[0] == '/' ? r : baseDirectory(sp.path) + r;
    return sp.prefix + removeDotSegments(path);
}

} // namespace

Split split(const UnicodeString& base) {
    Split sp;
    const int32_t se = schemeEnd(base);
    if (se < 0) {
        sp.path = base;
        return sp;
    }
    if (startsWithNoCase(base, "jar:")) {
        // The archive part stays; the entry path starts at the '/' of the last "!/".
        int32_t bang = base.lastIndexOf(u"!/");
        if (bang >= 0) {
            sp.prefix = UnicodeString(base, 0, bang + 1);
            sp.path = UnicodeString(base, bang + 1);
            return sp;
        }
    }
    if (base.length() >= se + 3 && base[se + 1] == '/' && base[se + 2] == '/') {
        int32_t slash = base.indexOf(char16_t('/'), se + 3);
        if (slash < 0) {
            sp.prefix = base;
            sp.path = u"/";
        } else {
            sp.prefix = UnicodeString(base, 0, slash);
            sp.path = UnicodeString(base, slash);
        }
    } else {
        sp.prefix = UnicodeString(base, 0, se + 1);
        sp.path = UnicodeString(base, se + 1);
    }
    // A drive letter belongs to the prefix so that "/x" stays on the same drive.
    if (startsWithNoCase(base, "file:")) {
        int32_t d = -1;
        if (sp.path.length() >= 3 && sp.path[0] == '/' && isDriveAt(sp.path, 1))
            d = 3;
        else if (isDriveAt(sp.path, 0))
            d = 2;
        if (d > 0 && (sp.path.length() == d || sp.path[d] == '/')) {
            sp.prefix.append(sp.path, 0, d);
            sp.path.remove(0, d);
            if (sp.path.isEmpty()) sp.path = u"/";
        }
    }
    return sp;
}

UnicodeString removeDotSegments(const UnicodeString& path) {
    int32_t end = path.length();
    for (int32_t i = 0; i < end; ++i) {
        if (path[i] == '?' || path[i] == '#') {
            end = i;
            break;
        }
    }
    UnicodeString head(path, 0, end);
    if (head.indexOf(char16_t('.')) < 0) return path;

    std::vector<UnicodeString> in = splitSegments(head);
    std::vector<UnicodeString> out;
    out.reserve(in.size());
    const bool absolute = !in.empty() && in[0].isEmpty() && in.size() > 1;
    for (size_t i = 0; i < in.size(); ++i) {
        const UnicodeString& seg = in[i];
        const bool last = i + 1 == in.size();
        if (i > 0 && seg == u".") {
            if (last) out.emplace_back();
            continue;
        }
        if (i > 0 && seg == u"..") {
            const bool atRoot = absolute && out.size() == 1;
            if (!out.empty() && !atRoot && out.back() != u".." && out.back() != u".") {
                out.pop_back();
                if (last) out.emplace_back();
                continue;
            }
        }
        out.push_back(seg);
    }
    // A relative path that collapsed completely keeps its leading "./" form.
    if (out.size() == 1 && out[0].isEmpty() && !absolute)
        return UnicodeString(u"./") + UnicodeString(path, end);
    return joinSegments(out) + UnicodeString(path, end);
}

UnicodeString resolve(const UnicodeString& base, const UnicodeString& reference,
                      VxUri::URISTRTYPE type) {
    UnicodeString ref(reference);
    ref.trim();
    if (ref.isEmpty()) return base;
    // Each "jar:" in front resolves the rest and is put back.
    int32_t pos = 0;
    while (startsWithNoCase(UnicodeString(ref, pos, 4), "jar:")) pos += 4;
    if (pos == 0) return resolveOne(base, ref, type);
    UnicodeString out(ref, 0, pos);
    UnicodeString rest(ref, pos);
    rest.trim();
    if (rest.isEmpty()) return out + base;
    // Only the archive's URI resolves; the entry path after "!/" is names inside the archive,
    // taken as written (a backslash there is part of a name).
    const int32_t entry = rest.indexOf(u"!/");
    if (entry < 0) return out + resolveOne(base, rest, VxUri::URISTR_AUTO);
    return out + resolveOne(base, UnicodeString(rest, 0, entry), VxUri::URISTR_AUTO) +
           UnicodeString(rest, entry);
}

namespace {

/// The shortest path-relative reference from the base directory `bdir` to `tpath`.
UnicodeString relativePath(const UnicodeString& bdir, const UnicodeString& tpath) {
    std::vector<UnicodeString> dirs;
    if (!bdir.isEmpty()) dirs = splitSegments(UnicodeString(bdir, 0, bdir.length() - 1));
    std::vector<UnicodeString> t = splitSegments(tpath);
    size_t k = 0;
    while (k < dirs.size() && k + 1 < t.size() && dirs[k] == t[k]) ++k;
    UnicodeString rel;
    for (size_t i = k; i < dirs.size(); ++i) rel.append(u"../");
    rel.append(joinSegments(t, k));
    if (rel.isEmpty()) return UnicodeString(u"./");
    // Keep the first segment from reading as a scheme, a drive or an authority.
    int32_t slash = rel.indexOf(char16_t('/'));
    int32_t colon = rel.indexOf(char16_t(':'));
    if (slash == 0 || (colon >= 0 && (slash < 0 || colon < slash))) rel.insert(0, u"./");
    return rel;
}

} // namespace

UnicodeString relative(const UnicodeString& target, const UnicodeString& base) {
    if (target.isEmpty() || base.isEmpty()) return target;

    UnicodeString best;
    auto consider = [&](const UnicodeString& candidate) {
        if (candidate.isEmpty()) return;
        if (!best.isEmpty() && best.length() <= candidate.length()) return;
        if (resolve(base, candidate, VxUri::URISTR_AUTO) == target) best = candidate;
    };

    // Same document, another fragment.
    int32_t th = target.indexOf(char16_t('#'));
    int32_t bh = base.indexOf(char16_t('#'));
    if (th >= 0 && target.compare(0, th, base, 0, bh < 0 ? base.length() : bh) == 0)
        consider(UnicodeString(target, th));

    // Path forms: the query and fragment of the target ride along unchanged.
    int32_t tq = target.indexOf(char16_t('?'));
    int32_t cut = tq < 0 ? th : (th < 0 ? tq : (tq < th ? tq : th));
    UnicodeString tmain = cut < 0 ? target : UnicodeString(target, 0, cut);
    UnicodeString tail = cut < 0 ? UnicodeString() : UnicodeString(target, cut);
    Split ts = split(tmain);
    Split bs = split(trimBase(base));
    if (ts.prefix == bs.prefix) {
        consider(relativePath(baseDirectory(bs.path), ts.path) + tail);
        if (!ts.prefix.isEmpty() && ts.path.startsWith(u"/") && !ts.path.startsWith(u"//"))
            consider(ts.path + tail);
    }
    return best.isEmpty() ? target : best;
}

} // namespace UriText
} // namespace VornCommon
