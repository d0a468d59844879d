// Text for an attached debugger.
#include "base/debugger_c.h"

#include <cstdio>

#include "platform/system.h"

namespace kestrel {

void TellDebugger(const char* text) {
    if (!platform::DebuggerAttached()) return;
    std::fprintf(stderr, "TX%s", text);
    std::fflush(stderr);
}

}  // namespace kestrel
