// The in-memory key/value table behind the key/value file commands, and its file format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "values/value_string.h"

namespace kestrel {

struct IniEntry {
    ValueString key;
    ValueString value;
};

struct IniSection {
    ValueString name;
    std::vector<IniEntry> entries;  // in file order
};

class IniTable {
public:
    void Open(const ValueString& path);     // saves when changed, clears, loads the resolved file
    void Clear();                           // no sections, no file, unchanged
    void Parse(std::string_view text);      // appends the sections of a file's text
    std::string WrittenForm() const;        // the text Save writes
    ValueString Read(const ValueString& section, const ValueString& key) const;  // value or "NO_DATA"
    void Write(const ValueString& section, const ValueString& key, const ValueString& value);
    void Save();                            // replaces the file when changed; silent on failure

    const std::vector<IniSection>& Sections() const { return sections; }
    const ValueString& FileName() const { return fileName; }
    bool Dirty() const { return dirty; }

private:
    std::vector<IniSection> sections;       // in file order
    ValueString fileName;                   // empty before the first open
    bool dirty = false;                     // changed since loaded or saved

    const IniSection* FindSection(const ValueString& name) const;  // first match, case ignored
    IniSection* FindSection(const ValueString& name);
    void ParseLine(std::string_view line, ValueString& sectionName, std::vector<IniEntry>& entries);
    void FlushSection(const ValueString& name, std::vector<IniEntry>& entries);
};

IniTable& GameIniTable();                   // the game's table

}  // namespace kestrel
