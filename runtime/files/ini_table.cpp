// The key/value table: parsing the file format, lookups, changes and the written form.
#include <cstring>

#include "base/paths_c.h"
#include "files/files_c.h"
#include "files/ini_files_c.h"
#include "platform/atomic_file.h"

namespace kestrel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsName(char c) { return IsBlank(c) || c == '='; }

size_t SkipBlanks(std::string_view line, size_t i) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    return i;
}

size_t SkipName(std::string_view line, size_t i) {
    while (i < line.size() && !EndsName(line[i])) ++i;
    return i;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

ValueString TextOf(std::string_view bytes) { return ValueString(std::string(bytes).c_str()); }

// Kept in memory as it will read back from the file: each item ends at its first line break.
ValueString OneLine(const ValueString& text) { return TextOf(UpToLineBreak(text.CStr())); }

}  // namespace

void IniTable::Clear() {
    sections.clear();
    fileName = "";
    dirty = false;
}

void IniTable::Open(const ValueString& path) {
    Save();
    Clear();
    std::string found = FindDataFile(path.CStr());
    fileName = found.empty() ? path : ValueString(found.c_str());
    std::string text;
    if (!found.empty() && ReadWholeFileText(found, text)) Parse(text);
}

void IniTable::Parse(std::string_view text) {
    ValueString sectionName;
    std::vector<IniEntry> entries;
    for (std::string_view line : SplitLines(text)) {
        // A line ends at its first NUL, as the line reader leaves it.
        line = line.substr(0, line.find('\0'));
        ParseLine(line, sectionName, entries);
    }
    FlushSection(sectionName, entries);
}

void IniTable::ParseLine(std::string_view line, ValueString& sectionName, std::vector<IniEntry>& entries) {
    size_t start = SkipBlanks(line, 0);
    if (start == line.size() || line[start] == ';') return;
    if (line[start] == '[') {
        start = SkipBlanks(line, start + 1);
        size_t end = SkipName(line, start);
        if (end > start && line[end - 1] == ']') --end;
        FlushSection(sectionName, entries);
        if (end > start) sectionName = TextOf(line.substr(start, end - start));
        return;
    }
    size_t keyEnd = SkipName(line, start);
    size_t equals = SkipBlanks(line, keyEnd);
    if (equals == line.size() || line[equals] != '=') return;
    size_t valueStart = SkipBlanks(line, equals + 1);
    std::string_view value = TrimTrailingControlBytes(line.substr(valueStart));
    if (value.empty()) return;
    entries.push_back({TextOf(line.substr(start, keyEnd - start)), TextOf(value)});
}

void IniTable::FlushSection(const ValueString& name, std::vector<IniEntry>& entries) {
    if (entries.empty()) return;
    sections.push_back({name, std::move(entries)});
    entries.clear();
}

std::string IniTable::WrittenForm() const {
    std::string text;
    for (const IniSection& section : sections) {
        text.append("[").append(section.name.CStr()).append("]\r\n");
        for (const IniEntry& entry : section.entries)
            text.append(entry.key.CStr()).append("=").append(entry.value.CStr()).append("\r\n");
    }
    return text;
}

const IniSection* IniTable::FindSection(const ValueString& name) const {
    for (const IniSection& section : sections)
        if (EqualIgnoringCase(section.name.CStr(), name.CStr())) return &section;
    return nullptr;
}

IniSection* IniTable::FindSection(const ValueString& name) {
    return const_cast<IniSection*>(static_cast<const IniTable*>(this)->FindSection(name));
}

ValueString IniTable::Read(const ValueString& sectionName, const ValueString& key) const {
    const IniSection* section = FindSection(sectionName);
    if (section)
        for (const IniEntry& entry : section->entries)
            if (EqualIgnoringCase(entry.key.CStr(), key.CStr())) return entry.value;
    return ValueString("NO_DATA");
}

void IniTable::Write(const ValueString& sectionName, const ValueString& key, const ValueString& value) {
    ValueString name = OneLine(sectionName);
    IniSection* section = FindSection(name);
    dirty = true;
    if (key.Length() == 0) {
        // Removal moves the last section into the gap.
        if (section) {
            if (section != &sections.back()) *section = std::move(sections.back());
            sections.pop_back();
        }
        return;
    }
    if (!section) {
        sections.push_back({name, {}});
        section = &sections.back();
    }
    ValueString keyLine = OneLine(key);
    for (IniEntry& entry : section->entries) {
        if (!EqualIgnoringCase(entry.key.CStr(), keyLine.CStr())) continue;
        if (value.Length() > 0) {
            entry.value = OneLine(value);
        } else {
            if (&entry != &section->entries.back()) entry = std::move(section->entries.back());
            section->entries.pop_back();
        }
        return;
    }
    section->entries.push_back({keyLine, OneLine(value)});
}

void IniTable::Save() {
    if (!dirty || fileName.Length() == 0) return;
    std::string text = WrittenForm();
    if (platform::ReplaceFileContents(NativePath(fileName.CStr()), text.data(), text.size()))
        dirty = false;
}

}  // namespace kestrel
