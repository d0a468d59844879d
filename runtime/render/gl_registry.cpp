// Whether the current OpenGL context offers a function. Drivers hand out an entry point for any
// name at all, so the answer comes from the registry's table of which GL version or extension
// provides each function, checked against the context's version, profile and extensions.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/window.h"
#include "render/gl_functions_c.h"
#include "render/gl_registry_c.h"

#ifndef GL_NUM_EXTENSIONS
// These three are defined here only when the GL header lacks them.
#define GL_NUM_EXTENSIONS 0x821D
#endif
#ifndef GL_CONTEXT_PROFILE_MASK
#define GL_CONTEXT_PROFILE_MASK 0x9126
#endif
#ifndef GL_CONTEXT_CORE_PROFILE_BIT
#define GL_CONTEXT_CORE_PROFILE_BIT 0x00000001
#endif

namespace kestrel {

namespace {

// FindGlFunction binary-searches this table, so its rows must stay sorted by name in strcmp order.
const GlFunctionEntry kGlFunctions[] = {
#include "render/gl_registry_table.inc"
};

using GetStringiProc = const GLubyte* (*)(GLenum name, GLuint index);

// "4.5 (Compatibility Profile) Mesa 22.3.6" gives 45; OpenGL ES and unreadable texts give 0.
int ParseGlVersion(const char* text) {
    // Needs digit, '.', digit at the start: "3.3 ..." gives 33, while "OpenGL ES 3.2" fails on 'O'
    // and gives 0.
    if (!text || text[0] < '1' || text[0] > '9' || text[1] != '.' || text[2] < '0' || text[2] > '9')
        return 0;
    return (text[0] - '0') * 10 + (text[2] - '0');
}

void ReadExtensions(GlContextFacts* facts) {
    // Begins with one space and each name adds a trailing one, so every name has a space on both
    // sides; with no names the list is just " ".
    facts->extensions.assign(1, ' ');
    auto getStringi = reinterpret_cast<GetStringiProc>(platform::GlProcAddress("glGetStringi"));
    // The indexed query is used only from 3.0 on and only when glGetStringi resolves; otherwise
    // the single extension string is read.
    if (facts->version >= 30 && getStringi) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (!name) continue;
            facts->extensions += reinterpret_cast<const char*>(name);
            facts->extensions += ' ';
        }
        return;
    }
    const GLubyte* all = glGetString(GL_EXTENSIONS);
    if (all) facts->extensions += reinterpret_cast<const char*>(all);
    facts->extensions += ' ';
}

}  // namespace

const GlFunctionEntry* FindGlFunction(const char* name) {
    if (!name) return nullptr;
    const GlFunctionEntry* end = kGlFunctions + sizeof kGlFunctions / sizeof kGlFunctions[0];
    const GlFunctionEntry* it = std::lower_bound(
        kGlFunctions, end, name,
        [](const GlFunctionEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    // lower_bound gives the first name not less than `name`, so only an exact strcmp match counts
    // as found.
    return it != end && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

bool GlFunctionProvided(const GlFunctionEntry& entry, const GlContextFacts& context) {
    // The profile picks the column; 0 means no version provides it. For example, coreVersion 31 on
    // a 3.3 core context gives true here.
    int since = context.coreProfile ? entry.coreVersion : entry.compatVersion;
    if (since != 0 && context.version >= since) return true;
    for (const char* e = entry.extensions; *e;) {
        // strcspn measures one name up to the next space; doubled spaces give length 0 and are
        // skipped one at a time.
        size_t length = std::strcspn(e, " ");
        if (length != 0 && ExtensionListHas(context.extensions, std::string_view(e, length))) return true;
        e += length;
        if (*e == ' ') ++e;
    }
    return false;
}

bool CurrentGlContextFacts(GlContextFacts* facts) {
    *facts = GlContextFacts();
    // facts was reset first, so a false return leaves version 0, no core profile and an empty
    // list.
    if (!platform::WindowIsOpen()) return false;
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) return false;
    facts->version = ParseGlVersion(reinterpret_cast<const char*>(version));
    // The profile mask is read only from 3.2 on; older contexts keep coreProfile false.
    if (facts->version >= 32) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        facts->coreProfile = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    }
    ReadExtensions(facts);
    return true;
}

bool GlFunctionAvailable(const char* name) {
    const GlFunctionEntry* entry = FindGlFunction(name);
    if (!entry) return false;
    GlContextFacts context;
    if (!CurrentGlContextFacts(&context)) return false;
    // A name counts only when the driver returns an address and the registry row is provided by
    // this context.
    return platform::GlProcAddress(name) != nullptr && GlFunctionProvided(*entry, context);
}

}  // namespace kestrel
