// POSIX implementation of the path and module services.
#include "platform/VxPlatformPath.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace VornCommon {
namespace PlatformPath {

namespace {

bool hasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

/// Magic numbers of the network file systems statfs reports.
bool isNetworkMagic(unsigned long magic) {
    switch (magic) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x564CUL:     // NCP
    case 0x73757245UL: // Coda
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x0BD00BD0UL: // Lustre
    case 0x13661366UL: // OrangeFS
        return true;
    default:
        return false;
    }
}

std::string executablePath() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

struct ModuleSearch {
    const char* name;
    std::string found;
};

bool matchesModule(const char* path, const char* name) {
    if (std::strcmp(path, name) == 0) return true;
    const char* slash = std::strrchr(path, '/');
    const char* file = slash ? slash + 1 : path;
    size_t n = std::strlen(name);
    return std::strncmp(file, name, n) == 0 && (file[n] == '\0' || file[n] == '.');
}

int findModule(struct dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    if (info->dlpi_name && *info->dlpi_name && matchesModule(info->dlpi_name, search->name)) {
        search->found = info->dlpi_name;
        return 1;
    }
    return 0;
}

} // namespace

bool exists(const std::string& path) {
    return !path.empty() && !hasNul(path) && access(path.c_str(), F_OK) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && !hasNul(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isOnNetworkFileSystem(const std::string& path) {
    if (path.empty() || hasNul(path)) return false;
    std::string p = path;
    for (;;) {
        struct statfs fs;
        if (statfs(p.c_str(), &fs) == 0)
            return isNetworkMagic(static_cast<unsigned long>(fs.f_type));
        // Ask the nearest existing parent for a path not yet created.
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        size_t slash = p.rfind('/');
        if (slash == std::string::npos)
            p = ".";
        else if (slash == 0)
            p = "/";
        else
            p.resize(slash);
        if (p == "/" || p == ".") {
            if (statfs(p.c_str(), &fs) != 0) return false;
            return isNetworkMagic(static_cast<unsigned long>(fs.f_type));
        }
    }
}

bool isSameExistingFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || hasNul(a) || hasNul(b)) return false;
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string modulePath(const char* name) {
    if (!name) return executablePath();
    if (!*name) return std::string();
    // A module already loaded under this name or path: its link map gives the file.
    if (void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) {
        std::string found;
        struct link_map* map = nullptr;
        if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
            found = map->l_name;
        else if (map && map->l_name && !*map->l_name)
            found = executablePath();
        dlclose(h);
        if (!found.empty()) return found;
    }
    ModuleSearch search{name, std::string()};
    dl_iterate_phdr(&findModule, &search);
    return search.found;
}

void* loadLibrary(const std::string& path) {
    if (path.empty() || hasNul(path)) return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* getSymbol(void* module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

bool freeLibrary(void* module) {
    return module && dlclose(module) == 0;
}

} // namespace PlatformPath
} // namespace VornCommon
