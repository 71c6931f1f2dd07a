// A program built against an installed copy of the library.
#include <vorncommon/vorncommon.h>

#include <cstdio>

int main() {
    int v = VornCommon::getLibVersion();
    std::printf("consumer: VornCommon interface version %d\n", v);
    return v == 503 ? 0 : 1;
}
