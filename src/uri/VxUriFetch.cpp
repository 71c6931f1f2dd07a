// Fetching the resource behind a VxUri: the host's resolver, local files, data: URIs, and
// jar: URIs (an entry of a zip archive reached by any of the others), and HTTP(S) through
// VxUriStream.
#include <vorncommon/uri/VxUri.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <vorncommon/archive/VxZipFile.h>
#include <vorncommon/streams/VxGzipStream.h>
#include <vorncommon/streams/VxMemStream.h>
#include <vorncommon/uri/VxDataUri.h>
#include <vorncommon/uri/VxUriStream.h>

#include "uri/VxUriText.h"

namespace VornCommon {

namespace {

std::string narrowPath(const UnicodeString& path) {
    std::string s;
    path.toUTF8String(s);
    return s;
}

bool isDirectoryPath(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void clearInfo(VxUri::ContentInfo* info) {
    if (!info) return;
    info->contentType.remove();
    info->charset.remove();
    info->contentLanguage.remove();
    info->contentLength = -1;
}

void appendToMemStream(size_t length, const void* bytes, void* context) {
    if (length > 0 && bytes)
        static_cast<VxMemStream*>(context)->write(static_cast<const char*>(bytes),
                                                  static_cast<std::streamsize>(length));
}

// Opens `entryPath` in the archive read from `archive` (taken over); a further "!/" in the path
// opens that entry as an archive in turn. Null when any step fails.
std::istream* openZipEntry(std::unique_ptr<std::istream> archive, bool seekable,
                           UnicodeString entryPath, UnicodeString* errorMessage) {
    const auto fail = [errorMessage](const char16_t* why, const UnicodeString& name) {
        if (errorMessage) *errorMessage = UnicodeString(why) + name;
        return nullptr;
    };
    for (;;) {
        if (!seekable) {
            // The entry table is read by seeking, so a fetched stream is held in memory first.
            auto mem = std::make_unique<VxMemStream>(archive.release(), 8192, true);
            mem->clear();
            mem->seekg(0);
            archive = std::move(mem);
        }
        const int nested = entryPath.indexOf(u"!/");
        const UnicodeString name = nested < 0 ? entryPath : UnicodeString(entryPath, 0, nested);
        if (!VxZipFile::isZipFile(archive.get()))
            return fail(u"Not a zip archive, looking for entry: ", name);
        VxZipFile zip(archive.get(), false);
        VxPtr<VxZipFileEntry> entry = zip.getFileEntry(name);
        // The URI's text escapes what a URI may not hold ("a b.xml" arrives as "a%20b.xml").
        if (!entry) entry = zip.getFileEntry(VxUri::unescape(name));
        if (!entry) return fail(u"No such entry in the zip archive: ", name);
        std::unique_ptr<std::istream> data(entry->getUncompressedStream(true));
        if (!data) return fail(u"Cannot read the zip archive's entry: ", name);
        if (nested < 0) return data.release();
        archive = std::move(data);
        seekable = false;
        entryPath = UnicodeString(entryPath, nested + 2);
    }
}

// Levels of a jar: URI opened at most, counted both ways: "jar:" prefixes (each opens the
// archive URI after it in turn) and "!/" separators (each opens an entry as an archive).
// Real documents use two or three; every level holds its URI text and often an archive in
// memory, so a URI of thousands of levels is refused before anything is opened.
constexpr int kMaxJarLevels = 16;

bool isJarNestedTooDeeply(const UnicodeString& uriText) {
    int prefixes = 0;
    for (int32_t at = 0; UriText::startsWithNoCase(UnicodeString(uriText, at, 4), "jar:"); at += 4)
        if (++prefixes > kMaxJarLevels) return true;
    int separators = 0;
    for (int32_t at = uriText.indexOf(u"!/"); at >= 0; at = uriText.indexOf(u"!/", at + 2))
        if (++separators > kMaxJarLevels) return true;
    return false;
}

// A jar: URI: the archive's URI up to the first "!/", the entry's path after it. Without "!/"
// the archive's own bytes are the result.
std::istream* openJar(const UnicodeString& uriText, UnicodeString* errorMessage) {
    if (isJarNestedTooDeeply(uriText)) {
        if (errorMessage)
            *errorMessage = UnicodeString("jar: URI nested too deeply (more than ", -1, US_INV) +
                            UnicodeString(std::to_string(kMaxJarLevels).c_str(), -1, US_INV) +
                            UnicodeString(" levels)", -1, US_INV);
        return nullptr;
    }
    const UnicodeString rest(uriText, 4); // after "jar:"
    const int sep = rest.indexOf(u"!/");
    VxUri archiveUri(sep < 0 ? rest : UnicodeString(rest, 0, sep));
    std::unique_ptr<std::istream> archive(archiveUri.getStream(nullptr, errorMessage, false));
    if (!archive || sep < 0) return archive.release();
    return openZipEntry(std::move(archive), archiveUri.isFile(), UnicodeString(rest, sep + 2),
                        errorMessage);
}

bool startsWithHttp(const UnicodeString& s) {
    return s.startsWith(u"http:") || s.startsWith(u"https:");
}

} // namespace

std::istream* VxUri::getStream(ContentInfo* info, UnicodeString* errorMessage,
                               bool followRedirection) {
    try {
        if (std::istream* resolved = getStreamFromResolver()) {
            clearInfo(info);
            return resolved;
        }
        if (isFile()) {
            const std::string path = narrowPath(getLocalPath());
            if (path.empty() || isDirectoryPath(path)) {
                if (errorMessage && !path.empty())
                    *errorMessage = UnicodeString::fromUTF8(std::strerror(EISDIR));
                return nullptr;
            }
            errno = 0;
            auto file = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
            if (!file->is_open()) {
                if (errorMessage && errno != 0)
                    *errorMessage = UnicodeString::fromUTF8(std::strerror(errno));
                return nullptr;
            }
            clearInfo(info);
            return file.release();
        }
        if (isDataScheme()) {
            // Shares this URI's text (no copy) unless the data holds escapes.
            const VxDataUri data(uriString);
            if (data.getDataPos() < 0) {
                if (errorMessage) *errorMessage = UnicodeString(u"Malformed data: URI");
                return nullptr;
            }
            auto stream = std::make_unique<VxMemStream>(nullptr, 8192);
            if (!data.writeData(*stream)) {
                if (errorMessage) *errorMessage = UnicodeString(u"Invalid base64 data");
                return nullptr;
            }
            stream->clear();
            stream->seekg(0);
            clearInfo(info);
            if (info) info->contentType = data.getMediaType();
            return stream.release();
        }
        if (isJarScheme()) {
            std::istream* entry = openJar(uriString, errorMessage);
            clearInfo(info);
            return entry;
        }

        auto stream = std::make_unique<VxUriStream>(uriString);
        const VxUriStreamBuf& buf = stream->getStreamBuf();
        if (errorMessage) *errorMessage = buf.getErrorMessage();
        if (!buf.isOpen()) return nullptr;
        if (info) {
            info->contentType = buf.getContentType();
            info->charset = buf.getCharset();
            info->contentLanguage = buf.getContentLanguage();
            info->contentLength = buf.getContentLength();
        }
        if (followRedirection && !buf.getFinalUri().isEmpty()) uriString = buf.getFinalUri();
        return stream.release();
    } catch (...) {
        if (errorMessage) *errorMessage = UnicodeString(u"Unknown exception");
        return nullptr;
    }
}

UnicodeString VxUri::describeFailure(const UnicodeString& reason) const {
    if (reason.isEmpty()) return uriString;
    constexpr int32_t kQuoted = 256; // what an error message quotes of its argument
    UnicodeString why(reason);
    if (why.length() > kQuoted / 2) {
        why.truncate(kQuoted / 2);
        why.append(u"...");
    }
    why.insert(0, u" (").append(u')');
    UnicodeString text(uriString);
    if (text.length() + why.length() > kQuoted) {
        int32_t keep = kQuoted - why.length() - 3;
        if (keep > 0 && U16_IS_LEAD(text[keep - 1])) --keep; // a surrogate pair stays whole
        text.truncate(keep);
        text.append(u"...");
    }
    return text + why;
}

std::istream* VxUri::getStreamFromResolver() const {
    VxUriReferenceResolver2* resolver = getUriReferenceResolver2();
    if (!resolver) return nullptr;
    auto stream = std::make_unique<VxMemStream>(nullptr, 8192);
    UnicodeString terminated(uriString); // getTerminatedBuffer may modify its string
    if (!resolver->resolve(terminated.getTerminatedBuffer(), &appendToMemStream, stream.get()))
        return nullptr;
    stream->clear();
    stream->seekg(0);
    return stream.release();
}

std::fstream* VxUri::getFStream() const {
    if (!isFile()) return nullptr;
    const std::string path = narrowPath(getLocalPath());
    if (path.empty() || isDirectoryPath(path)) return nullptr;
    auto f = std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::binary);
    return f->is_open() ? f.release() : nullptr;
}

std::ostream* VxUri::getOStream() const {
    if (!isFile()) return nullptr;
    const std::string path = narrowPath(getLocalPath());
    if (path.empty() || isDirectoryPath(path)) return nullptr;
    auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::binary);
    return f->is_open() ? f.release() : nullptr;
}

bool VxUri::checkRedirection() {
    if (!startsWithHttp(uriString)) return false;
    VxUriStreamBuf probe(uriString, true);
    if (probe.getFinalUri().isEmpty()) return false;
    uriString = probe.getFinalUri();
    return true;
}

bool VxUri::isGzip(std::istream& in) {
    try {
        in.clear();
        in.seekg(0);
        char magic[2] = {0, 0};
        in.read(magic, 2);
        const bool gzip = in.gcount() == 2 && static_cast<unsigned char>(magic[0]) == 0x1F &&
                          static_cast<unsigned char>(magic[1]) == 0x8B;
        // Leave the stream at its start again for whoever reads it next.
        in.clear();
        in.seekg(0);
        return gzip;
    } catch (...) {
        return false;
    }
}

bool VxUri::isGzip() {
    std::unique_ptr<std::istream> in(getStream());
    if (!in) return false;
    try {
        char magic[2] = {0, 0};
        in->read(magic, 2);
        return in->gcount() == 2 && static_cast<unsigned char>(magic[0]) == 0x1F &&
               static_cast<unsigned char>(magic[1]) == 0x8B;
    } catch (...) {
        return false;
    }
}

std::istream* VxUri::getGzipStream(std::istream& in) {
    in.clear();
    in.seekg(0);
    return new VxGzipStream(in);
}

std::istream* VxUri::getGzipStream() const {
    if (!isFile()) return nullptr;
    const std::string path = narrowPath(getLocalPath());
    if (path.empty() || isDirectoryPath(path)) return nullptr;
    auto stream = std::make_unique<VxGzipStream>(getLocalPath());
    return stream->is_open() ? stream.release() : nullptr;
}

} // namespace VornCommon
