// The key/value parser's round trip: reading any bytes as a file is read (UTF-8 when they are
// UTF-8), writing the table and reading that text again gives the same table, and writing it
// again gives the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "files/ini_files_c.h"

namespace kestrel::test {

inline bool SameText(const ValueString& a, const ValueString& b) {
    return a.Length() == b.Length() && std::memcmp(a.CStr(), b.CStr(), a.Length()) == 0;
}

inline bool SameTables(const IniTable& a, const IniTable& b) {
    if (a.Sections().size() != b.Sections().size()) return false;
    for (size_t s = 0; s < a.Sections().size(); ++s) {
        const IniSection& x = a.Sections()[s];
        const IniSection& y = b.Sections()[s];
        if (!SameText(x.name, y.name) || x.entries.size() != y.entries.size()) return false;
        for (size_t e = 0; e < x.entries.size(); ++e)
            if (!SameText(x.entries[e].key, y.entries[e].key) ||
                !SameText(x.entries[e].value, y.entries[e].value))
                return false;
    }
    return true;
}

inline void ParseAsFile(IniTable& table, std::string_view bytes) {
    TextEncoding encoding = DetectTextEncoding(bytes);
    table.Parse(WithoutMark(bytes, encoding), encoding);
}

inline bool IniRoundTripHolds(const uint8_t* data, size_t size) {
    IniTable first;
    ParseAsFile(first, std::string_view(reinterpret_cast<const char*>(data), size));
    std::string written = first.WrittenForm();
    IniTable second;
    ParseAsFile(second, written);
    return SameTables(first, second) && second.WrittenForm() == written;
}

}  // namespace kestrel::test
