// Path spelling shared by every command that opens a file: game code may write "\" or "/",
// the file system here wants "/", and names on disk are found whatever their ASCII case.
// Paths are cut at 1023 bytes, the runtime's path limit.
#pragma once

#include <string>

#include "base/path_case_c.h"

namespace kestrel {

constexpr size_t kMaxPathBytes = 1023;

// The path as the file system takes it: "\" turned into "/", at most kMaxPathBytes bytes,
// and spelt as on disk where a name there differs only in ASCII case (see SpeltAsOnDisk).
inline std::string NativePath(const char* path) {
    std::string out = path ? path : "";
    if (out.size() > kMaxPathBytes) out.resize(kMaxPathBytes);
    for (char& c : out)
        if (c == '\\') c = '/';
    return SpeltAsOnDisk(out);
}

}  // namespace kestrel
