// DebugOutput: text for an attached debugger, which reads it from standard error.
#include <cstdio>

#include "platform/system.h"
#include "values/arrays.h"

namespace kestrel {

// "TX" and the text to an attached debugger; nothing happens without one.
void DebugOutput(const ValueString& text) {
    if (!platform::DebuggerAttached()) return;
    std::fprintf(stderr, "TX%s", text.CStr());
    std::fflush(stderr);
}

}  // namespace kestrel
