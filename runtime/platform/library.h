// Platform dynamic libraries: loading a shared library by name or path, looking up its
// exported functions, and unloading it.
#pragma once

namespace kestrel::platform {

void* LoadLibrary(const char* name);                 // a handle, or null when it cannot be loaded
void* LibraryFunction(void* library, const char* name);  // the export's address, or null
void UnloadLibrary(void* library);                   // the handle is invalid afterwards

}  // namespace kestrel::platform
