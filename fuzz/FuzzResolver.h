// The external-resource answer of the parser fuzz targets: every DTD or entity request gets the
// same text from memory, so external resources are exercised without any file or network I/O.
#ifndef VORNCOMMON_FUZZ_FUZZRESOLVER_H
#define VORNCOMMON_FUZZ_FUZZRESOLVER_H

#include <cstring>

#include <vorncommon/uri/VxUri.h>

namespace fuzzing {

struct InMemoryResolver : VornCommon::VxUriReferenceResolver2 {
    explicit InMemoryResolver(const char* answer) : text(answer) {}
    bool resolve(const char16_t*, WriteFunction write, void* context) override {
        write(std::strlen(text), text, context);
        return true;
    }
    const char* text;
};

/// Installs a resolver answering every request with `answer` (a literal), once per process.
inline void installResolver(const char* answer) {
    static InMemoryResolver resolver(answer);
    static const bool installed = (VornCommon::VxUri::setUriReferenceResolver2(&resolver), true);
    (void)installed;
}

} // namespace fuzzing

#endif
