// Temporary files: unique creation, shared ownership between copies, deletion by the last owner,
// and random UUIDs for private directories.
#include <vorncommon/uri/VxTempFile.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/VxSystemError.h"
#include "platform/VxPlatformTemp.h"

namespace VornCommon {

namespace {

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

const std::string& cachedTempDirectory() {
    static const std::string dir = PlatformTemp::tempDirectory();
    return dir;
}

/// The naming counter starts at a random value so that processes sharing a directory rarely
/// meet, and without touching the C library's generator, which belongs to the host program.
std::atomic<unsigned>& nameCounter() {
    static std::atomic<unsigned> counter([] {
        unsigned start = 0;
        PlatformTemp::randomBytes(&start, sizeof start);
        return start;
    }());
    return counter;
}

UnicodeString errorArg(const std::string& path, const char* what, int error) {
    return UnicodeString::fromUTF8(path + what + PlatformTemp::errorText(error));
}

std::string tempFilePath(const std::string& directory, const std::string& prefix,
                         const std::string& suffix) {
    const std::string base = directory.empty() ? cachedTempDirectory() : directory;
    const unsigned pid = PlatformTemp::processId();
    int failures = 0;
    // Names already taken are skipped; this bounds the walk if something takes every name.
    for (unsigned attempt = 0;; ++attempt) {
        char middle[32];
        std::snprintf(middle, sizeof middle, "%03x_%04x", pid, nameCounter().fetch_add(1));
        const std::string candidate = base + prefix + middle + suffix;
        int error = 0;
        switch (PlatformTemp::createExclusive(candidate, &error)) {
        case PlatformTemp::CREATED:
            return candidate;
        case PlatformTemp::EXISTS:
            if (attempt < 100000) continue;
            break;
        case PlatformTemp::FAILED:
            break;
        }
        if (++failures >= 100 || attempt >= 100000)
            raiseIOError(IOERR_CANNOT_CREATE_TEMP, LOC_TEMP_FILE,
                         errorArg(candidate, " (cannot create)\n", error));
    }
}

} // namespace

/// The file and directory shared by the copies of one VxTempFile.
struct VxTempFile::Owned {
    UnicodeString fileName;
    UnicodeString uuidDirectory;

    Owned() = default;
    explicit Owned(const UnicodeString& name) : fileName(name) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        // Runs during destruction: failures are not reported.
        if (!fileName.isEmpty()) VxTempFile::removeTempFile(fileName);
        if (!uuidDirectory.isEmpty()) PlatformTemp::removeDirectory(utf8(uuidDirectory));
    }
};

VxUUID::VxUUID() {
    PlatformTemp::randomBytes(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
}

UnicodeString VxUUID::toString(bool withDashes) const {
    static const char16_t digits[] = u"0123456789ABCDEF";
    UnicodeString s;
    for (int i = 0; i < 16; ++i) {
        if (withDashes && (i == 4 || i == 6 || i == 8 || i == 10)) s.append(u'-');
        s.append(digits[bytes[i] >> 4]);
        s.append(digits[bytes[i] & 15]);
    }
    return s;
}

VxTempFile::VxTempFile(const char* directory, const char* prefix, const char* suffix) {
    setFileName(directory, prefix, suffix);
}

VxTempFile::VxTempFile(const UnicodeString& directory, const UnicodeString& prefix,
                       const UnicodeString& suffix) {
    setFileName(directory, prefix, suffix);
}

VxCStr VxTempFile::getTempDirectory() {
    return VxUtfStr(cachedTempDirectory().c_str());
}

VxCStr VxTempFile::getTempFile(const char* directory, const char* prefix, const char* suffix) {
    return VxUtfStr(
        tempFilePath(directory ? directory : "", prefix ? prefix : "", suffix ? suffix : "")
            .c_str());
}

VxCStr VxTempFile::getTempFile(const UnicodeString& directory, const UnicodeString& prefix,
                               const UnicodeString& suffix) {
    return VxUtfStr(tempFilePath(utf8(directory), utf8(prefix), utf8(suffix)).c_str());
}

UnicodeString VxTempFile::setFileName(const char* path) {
    return setFileName(UnicodeString::fromUTF8(path ? path : ""));
}

UnicodeString VxTempFile::setFileName(const UnicodeString& path) {
    remove();
    if (!path.isEmpty()) owned = std::make_shared<Owned>(path);
    return path;
}

UnicodeString VxTempFile::setFileName(const char* directory, const char* prefix,
                                      const char* suffix) {
    remove();
    owned = std::make_shared<Owned>(getTempFile(directory, prefix, suffix));
    return owned->fileName;
}

UnicodeString VxTempFile::setFileName(const UnicodeString& directory, const UnicodeString& prefix,
                                      const UnicodeString& suffix) {
    remove();
    owned = std::make_shared<Owned>(getTempFile(directory, prefix, suffix));
    return owned->fileName;
}

UnicodeString VxTempFile::getTempFileInUUIDDirectory(const UnicodeString& name) {
    // A file owned in an earlier private directory is let go first, so that its directory
    // goes with it rather than being left behind when the new one takes its place.
    if (owned && !owned->uuidDirectory.isEmpty()) remove();
    const std::string dir = cachedTempDirectory() + utf8(VxUUID().toString(false)) + "/";
    int error = 0;
    if (!PlatformTemp::makePrivateDirectory(dir, &error))
        raiseIOError(IOERR_CANNOT_CREATE_TEMP, LOC_TEMP_FILE,
                     errorArg(dir, " (cannot create)\n", error));
    const std::string path = dir + utf8(name);
    if (PlatformTemp::createExclusive(path, &error) != PlatformTemp::CREATED) {
        PlatformTemp::removeDirectory(dir);
        raiseIOError(IOERR_CANNOT_CREATE_TEMP, LOC_TEMP_FILE,
                     errorArg(path, " (cannot create)\n", error));
    }
    if (!owned) owned = std::make_shared<Owned>();
    owned->uuidDirectory = UnicodeString::fromUTF8(dir);
    return UnicodeString::fromUTF8(path);
}

UnicodeString VxTempFile::setFileNameInUUIDDirectory(const UnicodeString& name) {
    remove();
    const UnicodeString path = getTempFileInUUIDDirectory(name);
    owned->fileName = path;
    return path;
}

const UnicodeString& VxTempFile::getFileName() const {
    if (!owned) return VxEmptyString::EMPTY_VALUE;
    return owned->fileName;
}

const UnicodeString& VxTempFile::getUUIDDirectory() const {
    if (!owned) return VxEmptyString::EMPTY_VALUE;
    return owned->uuidDirectory;
}

UnicodeString VxTempFile::releaseFileName() {
    if (!owned) return UnicodeString();
    UnicodeString name = owned->fileName;
    owned->fileName.remove(); // for the copies too: the caller has the file now
    return name;
}

bool VxTempFile::isTempFile() const {
    return owned && !owned->fileName.isEmpty();
}

void VxTempFile::remove() {
    if (!owned) return;
    if (owned.use_count() > 1) {
        owned.reset(); // the other copies still use the file
        return;
    }
    if (!owned->fileName.isEmpty()) {
        const std::string path = utf8(owned->fileName);
        int error = 0;
        bool gone = false;
        for (int i = 0; i < 10 && !gone; ++i) gone = PlatformTemp::removeFile(path, &error);
        if (!gone)
            raiseIOError(IOERR_CANNOT_REMOVE_TEMP, LOC_TEMP_FILE,
                         UnicodeString::fromUTF8(path + "\n" + PlatformTemp::errorText(error)));
        owned->fileName.remove();
    }
    owned.reset(); // removes the private directory, ignoring errors
}

bool VxTempFile::removeTempFile(const char* path) {
    if (!path) return true;
    int error = 0;
    for (int i = 0; i < 10; ++i)
        if (PlatformTemp::removeFile(path, &error)) return true;
    return false;
}

bool VxTempFile::removeTempFile(const UnicodeString& path) {
    return removeTempFile(utf8(path).c_str());
}

} // namespace VornCommon
