// The line-record cache behind the line-record file commands.
#pragma once

#include <string>
#include <vector>

#include "files/files_c.h"
#include "values/value_string.h"

namespace kestrel {

class LineFileCache {
public:
    static constexpr int kLineCount = 256;
    static constexpr size_t kLineBytes = 1023;  // longest text SetLine stores

    bool Select(const char* name);              // makes name the held file; false when unreadable
    ValueString Get(const char* file, double index);             // GetLineText
    void Set(const char* file, double index, const char* text);  // SetLine
    void WriteBack();                           // replaces the held file when changed; silent

private:
    std::string fileName;                       // empty when none is held
    // Lines stay in the file's encoding, so lines the game did not set are written back as read.
    std::vector<std::string> lines = std::vector<std::string>(kLineCount);
    std::string rest;                           // the file past line 255, written back unchanged
    TextEncoding encoding = TextEncoding::kBytes;
    int lastIndex = 0;                          // highest line index read or set
    bool dirty = false;

    void Clear();
    bool Load(const std::string& path);
};

LineFileCache& GameLineCache();                 // the game's cache

}  // namespace kestrel
