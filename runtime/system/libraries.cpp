// Library functions: BindLibraryFunction finds a function exported by a shared library, by
// library name and function name. Libraries stay loaded, one load per name, until the end.
#include <string>
#include <vector>

#include "base/paths_c.h"
#include "platform/library.h"
#include "system/services.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

struct LoadedLibrary {
    std::string name;  // lower-cased, as the cache compares it
    void* handle;
};

// Never destroyed, so that it is still there when the libraries are released at exit.
std::vector<LoadedLibrary>& Cache() {
    static auto* cache = new std::vector<LoadedLibrary>;
    return *cache;
}

DebugFlagReader debugFlagReader = nullptr;

void* CachedHandle(const std::string& name) {
    for (const LoadedLibrary& library : Cache())
        if (library.name == name) return library.handle;
    return nullptr;
}

// The name as written, lower-cased first (the file system tells case apart), and for a bare
// name such as "z" also the usual file name, "libz.so".
std::vector<std::string> NamesToTry(const std::string& lowered, const std::string& given) {
    std::vector<std::string> names = {NativePath(lowered.c_str())};
    if (given != lowered) names.push_back(NativePath(given.c_str()));
    for (size_t i = 0, spelled = names.size(); i < spelled; ++i)
        if (names[i].find('/') == std::string::npos && names[i].find(".so") == std::string::npos)
            names.push_back("lib" + names[i] + ".so");
    return names;
}

void* Load(const std::string& lowered, const std::string& given) {
    for (const std::string& name : NamesToTry(lowered, given))
        if (void* handle = platform::LoadLibrary(name.c_str())) return handle;
    return nullptr;
}

}  // namespace

void SetDebugFlagReader(DebugFlagReader reader) { debugFlagReader = reader; }

size_t LoadedLibraryCount() { return Cache().size(); }

void ReleaseLoadedLibraries() {
    for (const LoadedLibrary& library : Cache()) platform::UnloadLibrary(library.handle);
    Cache().clear();
}

// Lower-cases library in place, loads it once (later calls with the same name reuse it) and
// sets pointer to its export named function; null when either is missing. A failed load is
// reported to DebugOutput in debug builds.
void BindLibraryFunction(ValueString& library, const ValueString& function, void*& pointer) {
    pointer = nullptr;
    std::string given = library.CStr();
    library = library.Lower();
    std::string name = library.CStr();
    void* handle = CachedHandle(name);
    if (!handle) {
        handle = Load(name, given);
        if (!handle) {
            if (debugFlagReader && debugFlagReader())
                DebugOutput(ValueString(("Failed to load: " + name).c_str()));
            return;
        }
        Cache().push_back({name, handle});
    }
    pointer = platform::LibraryFunction(handle, function.CStr());
}

}  // namespace kestrel
