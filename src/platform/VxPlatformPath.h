// File-system and module services behind VxUri: existence, network file systems, module
// paths and dynamic loading. Paths are UTF-8 with '/' separators.
#ifndef VORNCOMMON_SRC_PLATFORM_VXPLATFORMPATH_H
#define VORNCOMMON_SRC_PLATFORM_VXPLATFORMPATH_H

#include <string>

namespace VornCommon {
namespace PlatformPath {

/// True when the path exists (a path holding a NUL byte never does).
bool exists(const std::string& path);

/// True when the path, or its nearest existing parent, lies on a network file system.
bool isOnNetworkFileSystem(const std::string& path);

/// True when both paths exist and name the same file (same device and inode).
bool isSameExistingFile(const std::string& a, const std::string& b);

/// The file of the loaded module whose file name is `name` (or begins with `name` followed by
/// a '.', as with versioned shared libraries) or whose path is `name`; the executable when
/// `name` is null. Empty when no such module is loaded.
std::string modulePath(const char* name);

/// True when the path names a directory.
bool isDirectory(const std::string& path);

void* loadLibrary(const std::string& path);
void* getSymbol(void* module, const char* name);
bool freeLibrary(void* module);

} // namespace PlatformPath
} // namespace VornCommon

#endif
