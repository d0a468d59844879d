// The key/value table: parsing the file format, lookups, changes and the written form.
#include <cstring>

#include "base/paths_c.h"
#include "base/save_failure_c.h"
#include "files/files_c.h"
#include "files/ini_files_c.h"
#include "platform/atomic_file.h"

namespace kestrel {

namespace {

// Carriage return and line feed count as blanks with space and tab, so they never become part of a
// name, key or leading space.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A section name or key runs until the first blank or '=', so it never holds a space: "[My
// Section]" gives the section "My".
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

// Only A to Z are folded. The result is true only when both strings end together, so "Key" against
// "KEYS" is false, because 'S' is still left in the second string.
bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

// Items hold no NUL: a line ends at its first one.
ValueString TextOf(std::string_view bytes) {
    return ValueString::Join(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0);
}

// Kept in memory as it will read back from the file: each item ends at its first line break.
ValueString OneLine(const ValueString& text) { return TextOf(UpToLineBreak(text.CStr())); }

}  // namespace

// Afterwards the table is empty and unnamed and is not dirty, so a Save right after Clear writes
// nothing.
void IniTable::Clear() {
    sections.clear();
    fileName = "";
    dirty = false;
    encoding = TextEncoding::kBytes;
}

void IniTable::Open(const ValueString& path) {
    // Pending changes go to the file that was open before, because Clear drops them next.
    Save();
    Clear();
    std::string found = FindDataFile(path.CStr());
    // The name is kept even when no file was found, so a later Write and Save creates the file
    // under the requested path.
    fileName = found.empty() ? path : ValueString(found.c_str());
    std::string bytes;
    if (found.empty() || !ReadWholeFileText(found, bytes)) return;
    ParseFile(bytes);
}

void IniTable::ParseFile(std::string_view fileBytes) {
    TextEncoding detected = DetectTextEncoding(fileBytes);
    // The detected encoding is remembered, so WrittenForm writes the same mark and encoding back.
    Parse(WithoutMark(fileBytes, detected), detected);
}

// The structure of a line is all ASCII, so a UTF-8 file is parsed on its own bytes and only
// names, keys and values are converted.
void IniTable::Parse(std::string_view fileBytes, TextEncoding fileEncoding) {
    // This must be set before any line is parsed, because ParseLine and TextOfFile read it.
    encoding = fileEncoding;
    // Entries before the first header collect under an empty section name.
    IniSection current;
    for (std::string_view line : SplitLines(fileBytes)) {
        // A line ends at its first NUL, as the line reader leaves it.
        line = line.substr(0, line.find('\0'));
        ParseLine(line, current);
    }
    // Only a following header flushes a section, so the last one is flushed here.
    FlushSection(current);
}

ValueString IniTable::TextOfFile(std::string_view fileBytes) const {
    if (encoding == TextEncoding::kBytes) return TextOf(fileBytes);
    return TextOf(TextFromFile(fileBytes, encoding));
}

void IniTable::ParseLine(std::string_view line, IniSection& current) {
    // For converted encodings the raw bytes are kept, so names and entries that Write never
    // touches go back to the file byte for byte.
    const bool keepSource = encoding != TextEncoding::kBytes;
    size_t start = SkipBlanks(line, 0);
    // Blank lines and lines starting with ';' are dropped and are not written back.
    if (start == line.size() || line[start] == ';') return;
    if (line[start] == '[') {
        start = SkipBlanks(line, start + 1);
        size_t end = SkipName(line, start);
        if (end > start && line[end - 1] == ']') --end;
        // Any header ends the section before it. A header with no name leaves current.name as it
        // was, so the entries after it form another section under that earlier name.
        FlushSection(current);
        if (end == start) return;
        std::string_view name = line.substr(start, end - start);
        current.name = TextOfFile(name);
        current.sourceName = keepSource ? std::string(name) : std::string();
        return;
    }
    size_t keyEnd = SkipName(line, start);
    size_t equals = SkipBlanks(line, keyEnd);
    // Blanks may surround '=', as in "key = value". A line with no '=' after its key is ignored.
    if (equals == line.size() || line[equals] != '=') return;
    size_t valueStart = SkipBlanks(line, equals + 1);
    std::string_view value = TrimTrailingControlBytes(line.substr(valueStart));
    // Entries with empty values are dropped, just as Write removes a key given an empty value.
    if (value.empty()) return;
    std::string_view key = line.substr(start, keyEnd - start);
    // The kept source omits the blanks around '=' and the trailing control bytes, so "a = b" is
    // written back as "a=b".
    std::string source = keepSource ? std::string(key) + "=" + std::string(value) : std::string();
    current.entries.push_back({TextOfFile(key), TextOfFile(value), std::move(source)});
}

void IniTable::FlushSection(IniSection& current) {
    // A header with no entries never becomes a section and disappears when the file is rewritten.
    if (current.entries.empty()) return;
    sections.push_back({current.name, std::move(current.entries), current.sourceName});
    current.entries.clear();
}

std::string IniTable::WrittenForm() const {
    std::string text(FileMark(encoding));
    auto file = [this](const ValueString& item) { return FileFromText(item.CStr(), encoding); };
    for (const IniSection& section : sections) {
        // The name as read from the file is used when it was kept. Otherwise the name is converted
        // into the file's encoding.
        const std::string name = section.sourceName.empty() ? file(section.name) : section.sourceName;
        text.append("[").append(name).append("]\r\n");
        for (const IniEntry& entry : section.entries) {
            // Write clears sourceLine on any entry it changes, so the entry is converted anew
            // here.
            if (entry.sourceLine.empty())
                text.append(file(entry.key)).append("=").append(file(entry.value));
            else
                text.append(entry.sourceLine);
            text.append("\r\n");
        }
    }
    return encoding == TextEncoding::kBytes ? BytesThatReadBack(std::move(text)) : text;
}

const IniSection* IniTable::FindSection(const ValueString& name) const {
    // The first match ignoring ASCII case wins, so a later section with a duplicate name is never
    // found.
    for (const IniSection& section : sections)
        if (EqualIgnoringCase(section.name.CStr(), name.CStr())) return &section;
    return nullptr;
}

IniSection* IniTable::FindSection(const ValueString& name) {
    return const_cast<IniSection*>(static_cast<const IniTable*>(this)->FindSection(name));
}

ValueString IniTable::Read(const ValueString& sectionName, const ValueString& key) const {
    const IniSection* section = FindSection(sectionName);
    // The answer "NO_DATA" for a missing section or key cannot be told apart from a stored value
    // "NO_DATA".
    if (section)
        for (const IniEntry& entry : section->entries)
            if (EqualIgnoringCase(entry.key.CStr(), key.CStr())) return entry.value;
    return ValueString("NO_DATA");
}

void IniTable::Write(const ValueString& sectionName, const ValueString& key, const ValueString& value) {
    ValueString name = OneLine(sectionName);
    IniSection* section = FindSection(name);
    // The table is marked changed even when nothing changes, such as removing an absent section,
    // so Save still rewrites the file.
    dirty = true;
    // An empty key removes the whole section. Swapping with the last section changes the order:
    // removing A from [A][B][C] leaves [C][B].
    if (key.Length() == 0) {
        // Removal moves the last section into the gap.
        if (section) {
            if (section != &sections.back()) *section = std::move(sections.back());
            sections.pop_back();
        }
        return;
    }
    if (!section) {
        sections.push_back({name, {}, {}});
        section = &sections.back();
    }
    ValueString keyLine = OneLine(key);
    for (IniEntry& entry : section->entries) {
        if (!EqualIgnoringCase(entry.key.CStr(), keyLine.CStr())) continue;
        // A non-empty value replaces the old one and drops its source line. An empty value removes
        // the key, again by swapping in the last entry.
        if (value.Length() > 0) {
            entry.value = OneLine(value);
            entry.sourceLine.clear();
        } else {
            if (&entry != &section->entries.back()) entry = std::move(section->entries.back());
            section->entries.pop_back();
        }
        return;
    }
    section->entries.push_back({keyLine, OneLine(value), {}});
}

void IniTable::Save() {
    // On failure dirty stays set, so a later Save, including the one in Open, tries again.
    if (!dirty || fileName.Length() == 0) return;
    std::string text = WrittenForm();
    std::string native = NativePath(fileName.CStr()), failure;
    if (platform::ReplaceFileContents(native, text.data(), text.size(), failure))
        dirty = false;
    else
        LogSaveFailure(native, failure);
}

}  // namespace kestrel
