// Helpers shared by the test suites: UTF-8 views of ICU strings and running vxtool.
#ifndef VORNCOMMON_TESTS_VXTESTSUPPORT_H
#define VORNCOMMON_TESTS_VXTESTSUPPORT_H

#include <cstdio>
#include <ostream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <unicode/unistr.h>

namespace vxtest {

inline std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

struct ToolRun {
    int status = -1;    ///< exit code, -1 when vxtool did not exit normally
    std::string output; ///< standard output (and standard error when merged)
};

/// Runs `vxtool <args>` through the shell; `args` is shell text, so quote it as needed.
/// Standard error is merged into the output unless `mergeStderr` is false (then discarded).
inline ToolRun runVxtool(const std::string& args, bool mergeStderr = true) {
    std::string command =
        std::string("'") + VXTOOL_PATH + "' " + args + (mergeStderr ? " 2>&1" : " 2>/dev/null");
    ToolRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool vxtoolBuilt() {
    return access(VXTOOL_PATH, X_OK) == 0;
}

} // namespace vxtest

U_NAMESPACE_BEGIN
// Readable gtest failure messages for ICU strings.
inline void PrintTo(const UnicodeString& s, std::ostream* os) {
    *os << '"' << vxtest::utf8(s) << '"';
}
U_NAMESPACE_END

#endif
