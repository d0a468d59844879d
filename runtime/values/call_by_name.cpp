// CallByName: calls one of the program's routines, found by name in a table it provides.
#include <cstring>

#include "base/debugger_c.h"
#include "values/arrays.h"

namespace kestrel {

namespace {

const CallableRoutine* routines = nullptr;

}  // namespace

// Sets the table that CallByName searches.
void SetCallableRoutines(const CallableRoutine* table) { routines = table; }

// Calls the first routine of that name; tells an attached debugger when there is none.
double CallByName(const ValueString& name) {
    for (const CallableRoutine* entry = routines; entry && entry->function; ++entry) {
        if (entry->name && std::strcmp(entry->name, name.CStr()) == 0) {
            entry->function();
            return 1.0;
        }
    }
    ValueString message("CALLBYNAME \"");
    message += name;
    message += "\" *** failed ***\n";
    TellDebugger(message.CStr());
    return 0.0;
}

}  // namespace kestrel
