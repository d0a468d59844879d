// The context's extension entry points, and the one check of an extension list.
#include "render/gl_functions_c.h"

#include "platform/window.h"

namespace kestrel {

namespace {

GlFunctions functions;

template <typename F>
void Load(F& pointer, const char* name) {
    // F is deduced from the member, so the address is cast to that entry point's exact signature.
    pointer = reinterpret_cast<F>(platform::GlProcAddress(name));
}

}  // namespace

const GlFunctions& Gl() { return functions; }

bool GlFunctions::Complete(std::string_view extension) const {
    bool listed = false;
// An extension may own several rows: one null pointer among them gives false, and `listed` stays
// false when no row names it, so an unknown name is never complete.
#define KESTREL_GL_FOUND(listedFor, result, name, parameters) \
    if (extension == #listedFor) {                            \
        if (!name) return false;                              \
        listed = true;                                        \
    }
    KESTREL_GL_FUNCTIONS(KESTREL_GL_FOUND)
#undef KESTREL_GL_FOUND
    return listed;
}

void LoadGlFunctions() {
    // Cleared first so no pointer from an earlier context survives; when the context gives no
    // extension string, every pointer stays null.
    functions = GlFunctions{};
    const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!names) return;
#define KESTREL_GL_LOAD(extension, result, name, parameters) \
    if (ExtensionListHas(names, #extension)) Load(functions.name, #name);
    KESTREL_GL_FUNCTIONS(KESTREL_GL_LOAD)
#undef KESTREL_GL_LOAD
}

void ForgetGlFunctions() { functions = GlFunctions{}; }

bool ExtensionListHas(std::string_view list, std::string_view name) {
    if (name.empty()) return false;
    // Searching again from at + 1 gets past a hit inside a longer name: in "X_ext X" the first "X"
    // fails endsWord and the second match is accepted.
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const size_t end = at + name.size();
        const bool startsWord = at == 0 || list[at - 1] == ' ';
        const bool endsWord = end == list.size() || list[end] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace kestrel
