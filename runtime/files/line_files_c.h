// The line-record cache behind the line-record file commands.
#pragma once

#include <string>
#include <string_view>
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
    void WriteBack();                           // replaces the held file when changed; logs a failure

    // The held lines alone, as the commands see them once a file is selected; no file is touched.
    void Parse(std::string_view fileBytes);     // the lines of a whole file's bytes, encoding detected
    ValueString LineText(int line) const;       // line 0..255 without trailing control bytes, or "NO_DATA"
    void SetLineText(int line, const char* text);  // line 0..255 set (first line, 1023 bytes); changed
    std::string WrittenForm() const;            // the bytes WriteBack writes
    int LastLine() const { return lastIndex; }  // highest line index read or set

private:
    std::string fileName;                       // empty when none is held
    // Lines stay in the file's encoding, so lines the game did not set are written back as read.
    std::vector<std::string> lines = std::vector<std::string>(kLineCount);
    std::string rest;                           // the file past line 255, written back unchanged
    TextEncoding encoding = TextEncoding::kBytes;
    int lastIndex = 0;                          // highest line index read or set
    bool dirty = false;

    void Clear();
    void ClearLines();
    bool Load(const std::string& path);
};

LineFileCache& GameLineCache();                 // the game's cache

}  // namespace kestrel
