// The OpenGL function registry: which GL versions and extensions provide each function, and
// whether the current context offers one.
#pragma once

#include <string>

namespace kestrel {

// One OpenGL function: versions are major * 10 + minor, 0 for none.
struct GlFunctionEntry {
    const char* name;
    int compatVersion;       // first version whose compatibility profile has it
    int coreVersion;         // the core profile has it from this version on
    const char* extensions;  // space-separated extensions that offer it
};

// What a context offers.
struct GlContextFacts {
    int version = 0;          // major * 10 + minor of desktop OpenGL; 0 for none
    bool coreProfile = false;
    std::string extensions;   // the extension names, each with a space on both sides
};

const GlFunctionEntry* FindGlFunction(const char* name);  // null for a name no GL version or extension has
bool GlFunctionProvided(const GlFunctionEntry& entry, const GlContextFacts& context);
bool CurrentGlContextFacts(GlContextFacts* facts);  // false without a current context
bool GlFunctionAvailable(const char* name);         // offered by the current context

}  // namespace kestrel
