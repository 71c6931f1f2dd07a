// URI references: normalising URIs, local paths and CSS url() tokens into one URI text,
// resolving references against a base, and the questions callers ask about a URI.
#ifndef VORNCOMMON_URI_VXURI_H
#define VORNCOMMON_URI_VXURI_H

#include <atomic>
#include <cstddef>
#include <iosfwd>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// Host hook stored for the host's own use; the library keeps it and hands it back.
/// The host owns the object; the library never deletes it.
class VxUriReferenceResolver {
public:
    virtual ~VxUriReferenceResolver() = default;
    /// Resolves `reference` against `base` the host's way and returns the resulting URI text.
    virtual UnicodeString resolveReference(const UnicodeString& base,
                                           const UnicodeString& reference) = 0;
};

/// Host hook that supplies the bytes of a resource in place of the library's own access.
/// The host owns the object; the library never deletes it.
class VxUriReferenceResolver2 {
public:
    /// Receives `length` bytes at `bytes`; `context` is the value passed to `resolve`.
    using WriteFunction = void (*)(size_t length, const void* bytes, void* context);

    virtual ~VxUriReferenceResolver2() = default;
    /// Writes the bytes of the resource named by `uri` (null-terminated UTF-16) through
    /// `write` and returns true, or returns false to let the library fetch it itself.
    virtual bool resolve(const char16_t* uri, WriteFunction write, void* context) = 0;
};

/// A normalised URI reference held as text. A value class: copy freely, one object per thread.
/// No operation throws for bad text: characters that are not allowed are percent-escaped.
class VxUri {
public:
    /// How the constructors read their input text.
    enum URISTRTYPE {
        /// A URI, unless it looks like a Windows path (drive letter or a backslash).
        URISTR_AUTO = 0,
        /// A local path unless it starts with a scheme.
        URISTR_PATH = 1,
        /// As URISTR_AUTO, and a CSS url(...) token or quoted text is unwrapped.
        URISTR_CSS_AUTO = 2,
        /// As URISTR_PATH, and a CSS url(...) token or quoted text is unwrapped.
        URISTR_CSS_PATH = 3,
    };

    /// What a fetch learnt about a resource.
    struct ContentInfo {
        UnicodeString contentType;     ///< media type without parameters
        UnicodeString charset;         ///< the charset parameter, empty when absent
        UnicodeString contentLanguage; ///< empty when absent
        int contentLength = -1;        ///< announced length in bytes, -1 when unknown
    };

    /// An empty URI.
    VxUri() = default;
    /// Normalises `text` read as `type`.
    VxUri(const UnicodeString& text, URISTRTYPE type = URISTR_AUTO);
    /// Resolves `reference` (read as `type`) against `base`.
    VxUri(const VxUri& base, const UnicodeString& reference, URISTRTYPE type = URISTR_AUTO);
    VxUri(const VxUri&) = default;
    VxUri& operator=(const VxUri&) = default;
    virtual ~VxUri() = default;

    /// Code-unit order of the texts.
    bool operator<(const VxUri& other) const { return uriString < other.uriString; }
    bool operator==(const VxUri& other) const { return uriString == other.uriString; }
    bool operator!=(const VxUri& other) const { return uriString != other.uriString; }

    const UnicodeString& toString() const { return uriString; }
    operator const UnicodeString&() const { return uriString; }

    bool isEmpty() const { return uriString.isEmpty(); }
    /// True when the text starts with a scheme (a single drive letter is not one).
    bool isAbsolute() const;
    /// The scheme without its colon, or empty.
    UnicodeString getScheme() const;
    /// True for a "file:" URI or a text without scheme.
    bool isFile() const;
    bool isDataScheme() const;
    bool isJarScheme() const;
    /// True for "http:" and "https:" (lower case only).
    bool isHttpScheme() const;

    /// True when the text ends with '/'.
    bool isDirectory() const;
    /// The text with a '/' appended unless it already ends with one.
    UnicodeString toDirectory() const;
    /// Appends `separator` to `text` unless it already ends with it.
    static void toDirectory(UnicodeString& text, wchar_t separator);

    /// The extension with its dot (".xml") of the last segment; empty when there is none, for
    /// a directory and for a data: URI.
    UnicodeString getExtension() const;
    /// Replaces the extension by `extension` (dot included; null removes it) and returns the
    /// old one. For a directory nothing changes and the bogus string is returned.
    UnicodeString setExtension(const UnicodeString* extension);
    UnicodeString setExtension(const UnicodeString& extension) { return setExtension(&extension); }
    /// Removes everything from the first '#' and returns it (empty when there is none).
    UnicodeString removeFragment();

    /// The last segment: of the local path for a file URI, of the text otherwise.
    UnicodeString getFileName() const;
    /// The local-path form of the directory part (up to the last '/', or "./"); empty for data:.
    UnicodeString getBaseString() const;
    /// The local path of a file URI ("/a/b", "//server/share/x", "C:/x"), the unescaped text of
    /// a reference without scheme, or the text itself for other schemes.
    UnicodeString getLocalPath() const;
    /// Decodes %XX sequences as UTF-8 bytes; a text without '%' is returned as it is.
    static UnicodeString unescape(const UnicodeString& text);

    /// True when the URI is a file URI or path and its local path exists.
    bool isFileExists() const;
    /// True when the path (UTF-8) exists.
    static bool isFileExists(const char* path);
    static bool isFileExists(const wchar_t* path);
    /// True when the local path lies on a network file system (or is a UNC path); false for
    /// other schemes.
    bool isRemote() const;
    /// True when both are file URIs or paths naming the same file.
    bool isSameFile(const VxUri& other) const;
    /// The shortest reference that resolves against `base` (read as URISTR_AUTO) back to this
    /// URI; this URI's text when scheme or authority differ or no relative form exists.
    UnicodeString getRelativeUri(const UnicodeString& base) const;
    /// The same against a base that is already a URI (used as it is).
    UnicodeString getRelativeUri(const VxUri& base) const;

    /// The directory of `environmentVariable`'s file (or the directory it names) when set and
    /// existing, else of the loaded module `moduleName` (the executable when null), joined
    /// with `relativePath`. Empty when the module is not loaded.
    static VxUri getModuleUri(const char* moduleName, const char* relativePath,
                              const char* environmentVariable);
    /// Loads the shared library at the local path; null on failure or for non-file URIs.
    /// Release the handle with freeLibrary.
    void* loadLibrary() const;
    /// The address of `name` in a loaded module, or null.
    static void* getProcAddress(void* module, const char* name);
    /// Releases a handle from loadLibrary; true on success.
    static bool freeLibrary(void* module);

    /// Installs the host's resolver and returns the previous one (null by default).
    static VxUriReferenceResolver* setUriReferenceResolver(VxUriReferenceResolver* resolver);
    static VxUriReferenceResolver* getUriReferenceResolver();
    /// Installs the host's resource resolver and returns the previous one (null by default).
    static VxUriReferenceResolver2* setUriReferenceResolver2(VxUriReferenceResolver2* resolver);
    static VxUriReferenceResolver2* getUriReferenceResolver2();

    // ---- Fetching (src/uri/VxUriFetch.cpp) ----

    /// Opens the resource: the host's resolver first, then a local file, a data: URI (its bytes
    /// in a VxMemStream; the content type is its media type; null when malformed or its base64
    /// is invalid), a jar: URI (an entry of a zip archive; at most 16 levels), then HTTP(S).
    /// The caller owns and deletes the stream; null when it cannot be opened, with the reason
    /// in `errorMessage` (the HTTP failure with libcurl's account of it, the system's reason
    /// for a local file, what is wrong with a data: or jar: URI). `info` and `errorMessage`
    /// may be null. With `followRedirection`, an HTTP redirection makes the final URL this
    /// URI's text. Never throws.
    std::istream* getStream(ContentInfo* info, UnicodeString* errorMessage, bool followRedirection);
    std::istream* getStream() { return getStream(nullptr, nullptr, false); }
    /// The argument of a "Cannot open file" error: this URI's text and, when given, `reason`
    /// (getStream's error text) in parentheses. A long URI is cut ("...") so that the reason
    /// stays whole within the 256 units an error message quotes.
    UnicodeString describeFailure(const UnicodeString& reason) const;
    /// The bytes the installed VxUriReferenceResolver2 supplies, in a new VxMemStream (owned by
    /// the caller); null when there is no resolver or it declines.
    std::istream* getStreamFromResolver() const;
    /// The local file opened for binary reading and writing; null for other schemes or when it
    /// cannot be opened. Owned by the caller.
    std::fstream* getFStream() const;
    /// The local file opened (truncated) for binary writing; null as above. Owned by the caller.
    std::ostream* getOStream() const;
    /// For http: and https: URIs, asks the server and takes the URL reached through
    /// redirections as this URI's text; true when there was a redirection.
    bool checkRedirection();
    /// Rewinds `in` and tests for the gzip signature 1F 8B (false on any failure); the stream
    /// is left at its start.
    static bool isGzip(std::istream& in);
    /// Opens the resource and tests its first two bytes for the gzip signature.
    bool isGzip();
    /// Rewinds `in` and returns a new VxGzipStream reading it (gzip data decompressed, other
    /// data passed through); `in` is not owned and must outlive the result. Owned by the caller.
    static std::istream* getGzipStream(std::istream& in);
    /// A VxGzipStream opened on the local path; null for other schemes or when the file cannot
    /// be opened. Owned by the caller.
    std::istream* getGzipStream() const;

    // ---- end of fetching ----

protected:
    UnicodeString uriString;

private:
    static std::atomic<VxUriReferenceResolver*> s_resolver;
    static std::atomic<VxUriReferenceResolver2*> s_resolver2;
};

} // namespace VornCommon

#endif
