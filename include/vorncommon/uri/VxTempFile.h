// Temporary files that disappear with their owner, and the random UUIDs that name their
// private directories.
#ifndef VORNCOMMON_URI_VXTEMPFILE_H
#define VORNCOMMON_URI_VXTEMPFILE_H

#include <iosfwd>
#include <memory>

#include <unicode/unistr.h>

#include <vorncommon/common/VxString.h>

namespace VornCommon {

using icu::UnicodeString;

/// A random (version 4) UUID drawn from the kernel's random source.
class VxUUID {
public:
    VxUUID();
    VxUUID(const VxUUID&) = default;
    VxUUID& operator=(const VxUUID&) = default;

    /// The 16 bytes in memory order as upper-case hexadecimal digits; with dashes in groups of
    /// 4, 2, 2, 2 and 6 bytes (36 characters), else 32 characters.
    UnicodeString toString(bool withDashes) const;
    const unsigned char* getBytes() const { return bytes; }

private:
    unsigned char bytes[16];
};

/// Owner of one temporary file (and of the private directory made for it), deleted when the
/// last owner goes. Copies share the file: the file stays until every copy has let go of it.
/// Paths are UTF-8 on the narrow interface. One object per thread; naming is thread-safe.
class VxTempFile {
public:
    /// Owns nothing.
    VxTempFile() = default;
    /// Owns a new file made by getTempFile(directory, prefix, suffix). Throws VxError 0x100E.
    VxTempFile(const char* directory, const char* prefix, const char* suffix);
    VxTempFile(const UnicodeString& directory, const UnicodeString& prefix,
               const UnicodeString& suffix);
    /// Shares the other's file.
    VxTempFile(const VxTempFile& other) = default;
    VxTempFile& operator=(const VxTempFile& other) = default;
    /// Deletes the file and its private directory when this was the last owner. Never throws:
    /// a failed deletion is ignored here (call remove() to learn about it).
    ~VxTempFile() = default;

    /// The temporary directory ($TMPDIR, else /tmp), ending with '/'.
    static VxCStr getTempDirectory();
    /// Creates a new empty file (mode 0600) named directory + prefix + "<pid>_<counter>" +
    /// suffix and returns its path. A null or empty directory means the temporary directory;
    /// null prefix or suffix mean none. A name that already exists is skipped, never touched.
    /// Throws VxError 0x100E when no file can be created.
    static VxCStr getTempFile(const char* directory, const char* prefix, const char* suffix);
    static VxCStr getTempFile(const UnicodeString& directory, const UnicodeString& prefix,
                              const UnicodeString& suffix);

    /// Lets go of the owned file (see remove()), then owns `path` (no file is created).
    /// Returns the new name.
    UnicodeString setFileName(const char* path);
    UnicodeString setFileName(const UnicodeString& path);
    /// Lets go of the owned file, then owns a new getTempFile(directory, prefix, suffix).
    UnicodeString setFileName(const char* directory, const char* prefix, const char* suffix);
    UnicodeString setFileName(const UnicodeString& directory, const UnicodeString& prefix,
                              const UnicodeString& suffix);

    /// Creates a private directory (mode 0700) named by a new UUID in the temporary directory,
    /// records it as this object's directory (removed with the owned file) and creates the
    /// empty file `name` (mode 0600) in it. Returns the file's path; throws VxError 0x100E.
    /// A file this object owns in an earlier private directory is let go first (remove()).
    UnicodeString getTempFileInUUIDDirectory(const UnicodeString& name);
    /// Lets go of the owned file, then owns getTempFileInUUIDDirectory(name).
    UnicodeString setFileNameInUUIDDirectory(const UnicodeString& name);

    /// The owned path; empty when nothing is owned.
    const UnicodeString& getFileName() const;
    /// The private directory (ending with '/'); empty when none.
    const UnicodeString& getUUIDDirectory() const;
    /// Returns the owned path and stops owning it for every copy: the file is left on disk.
    UnicodeString releaseFileName();
    /// True when a path is owned.
    bool isTempFile() const;

    /// Lets go of the owned file. When no copy shares it, the file is deleted (a failure
    /// throws VxError 0x100D with the path and the system's reason) and then the private
    /// directory is removed (errors ignored); a shared file stays for the other copies.
    void remove();
    /// Deletes the file, retrying up to 10 times in all; true when it is gone (or never was).
    static bool removeTempFile(const char* path);
    static bool removeTempFile(const UnicodeString& path);

    /// Inflates the raw deflate block into `out` until its end; false on corrupt or truncated
    /// data, on a failing output stream or when zlib cannot start. Never throws.
    static bool inflate(std::ostream& out, const unsigned char* data, unsigned size);
    /// The same into this object's file, opened (truncated) as binary output; false also when
    /// the file cannot be opened or written.
    bool inflate(const unsigned char* data, unsigned size) const;

private:
    struct Owned;
    std::shared_ptr<Owned> owned;
};

} // namespace VornCommon

#endif
