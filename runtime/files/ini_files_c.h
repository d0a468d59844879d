// The in-memory key/value table behind the key/value file commands, and its file format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/files_c.h"
#include "values/value_string.h"

namespace kestrel {

// The source texts keep a UTF-8 file's own bytes for what the game has not changed, so its
// characters beyond Windows-1252 survive a write-back.
struct IniEntry {
    ValueString key;
    ValueString value;
    std::string sourceLine;         // "key=value" as read from a UTF-8 file; empty once changed
};

struct IniSection {
    ValueString name;
    std::vector<IniEntry> entries;  // in file order
    std::string sourceName;         // the name as read from a UTF-8 file
};

class IniTable {
public:
    void Open(const ValueString& path);     // saves when changed, clears, loads the resolved file
    void Clear();                           // no sections, no file, unchanged
    // Appends the sections of a file's bytes (without its mark) read in that encoding.
    void Parse(std::string_view fileBytes, TextEncoding encoding = TextEncoding::kBytes);
    // Appends the sections of a whole file's bytes as Open reads them: encoding detected, mark dropped.
    void ParseFile(std::string_view fileBytes);
    std::string WrittenForm() const;        // the bytes Save writes, in the loaded file's encoding
    ValueString Read(const ValueString& section, const ValueString& key) const;  // value or "NO_DATA"
    void Write(const ValueString& section, const ValueString& key, const ValueString& value);
    void Save();                            // replaces the file when changed; a failure is logged

    const std::vector<IniSection>& Sections() const { return sections; }
    const ValueString& FileName() const { return fileName; }
    bool Dirty() const { return dirty; }

private:
    std::vector<IniSection> sections;       // in file order
    ValueString fileName;                   // empty before the first open
    bool dirty = false;                     // changed since loaded or saved
    TextEncoding encoding = TextEncoding::kBytes;  // of the loaded file, kept for the write-back

    const IniSection* FindSection(const ValueString& name) const;  // first match, case ignored
    IniSection* FindSection(const ValueString& name);
    void ParseLine(std::string_view line, IniSection& current);
    void FlushSection(IniSection& current);
    ValueString TextOfFile(std::string_view fileBytes) const;
};

IniTable& GameIniTable();                   // the game's table

}  // namespace kestrel
