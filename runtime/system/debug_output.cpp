// DebugOutput: text for an attached debugger, which reads it from standard error.
#include "base/debugger_c.h"
#include "system/services.h"

namespace kestrel {

// "TX" and the text to an attached debugger; nothing happens without one.
void DebugOutput(const ValueString& text) { TellDebugger(text.CStr()); }

}  // namespace kestrel
