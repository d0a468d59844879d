// Shared libraries on POSIX: dlopen, dlsym, dlclose.
#include "platform/library.h"

#include <dlfcn.h>

namespace kestrel::platform {

void* LoadLibrary(const char* name) {
    if (!name || !*name) return nullptr;
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* LibraryFunction(void* library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void UnloadLibrary(void* library) {
    if (library) dlclose(library);
}

}  // namespace kestrel::platform
