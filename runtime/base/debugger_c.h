// Text for an attached debugger, which reads it from standard error. Shared by DebugOutput and
// by the runtime's own messages (CallByName's failures), which sit on different floors.
#pragma once

namespace kestrel {

void TellDebugger(const char* text);  // "TX" and the text to an attached debugger; nothing without one

}  // namespace kestrel
