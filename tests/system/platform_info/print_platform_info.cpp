// Prints GetPlatformInfo's answer for each key on the command line, one a line, so that tests
// can run it under a fixed wall clock.
#include <cstdio>

#include "system/platform_info.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        kestrel::ValueString key(argv[i]);
        std::printf("%s\n", kestrel::GetPlatformInfo(key).CStr());
    }
    return 0;
}
