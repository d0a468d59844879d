// One fuzz input through the key/value parser and through the line-record cache, in memory,
// with the invariants every outcome must keep. Shared by the libFuzzer targets and by the
// corpus replay test.
//
// An input is a file's bytes, optionally followed by a NUL and an edit the game makes before
// the file is written back: a value for the key/value table, or for the line-record cache a
// byte naming the line (its value XOR 128, as a NUL cannot stand for line 0) and the line's
// text. Writing back and reading again must give the same table or lines (the edit read back
// as the file format stores it), and writing that again the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/files_c.h"
#include "files/ini_files_c.h"
#include "files/line_files_c.h"

namespace kestrel::fuzz {

constexpr int kLineByteFlip = 0x80;

struct FileAndEdit {
    std::string_view file;
    bool hasEdit = false;
    std::string edit;  // holds no NUL, so it passes as a raw text
};

inline FileAndEdit SplitAtLastNul(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t nul = all.rfind('\0');
    if (nul == std::string_view::npos) return {all, false, {}};
    return {all.substr(0, nul), true, std::string(all.substr(nul + 1))};
}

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

// A value as its file gives it back: the first line, blanks after "=" skipped, trailing
// control bytes dropped.
inline std::string IniValueAsRead(const std::string& value) {
    std::string_view line = UpToLineBreak(value.c_str());
    size_t start = line.find_first_not_of(" \t");
    line = start == std::string_view::npos ? std::string_view() : line.substr(start);
    return std::string(TrimTrailingControlBytes(line));
}

inline bool IniInput(const uint8_t* data, size_t size) {
    FileAndEdit input = SplitAtLastNul(data, size);
    IniTable first;
    first.ParseFile(input.file);
    std::string written = first.WrittenForm();
    IniTable second;
    second.ParseFile(written);
    if (!SameTables(first, second) || second.WrittenForm() != written) return false;
    if (!input.hasEdit) return true;

    first.Write("fuzz", "k", input.edit.c_str());
    // An empty value removes the entry, and a later duplicate key may answer.
    if (!input.edit.empty() && first.Read("fuzz", "k").CStr() != UpToLineBreak(input.edit.c_str()))
        return false;
    IniTable third;
    third.ParseFile(first.WrittenForm());
    std::string expected = IniValueAsRead(input.edit);
    // A line whose value reads as nothing is skipped, so a later duplicate key may answer.
    return expected.empty() || third.Read("fuzz", "k").CStr() == expected;
}

// The texts of the lines up to the last one as GetLineText answers them.
inline std::vector<std::string> LineTexts(const LineFileCache& cache) {
    std::vector<std::string> texts;
    texts.reserve(size_t(cache.LastLine()) + 1);
    for (int i = 0; i <= cache.LastLine(); ++i) texts.push_back(cache.LineText(i).CStr());
    return texts;
}

// A line set to a text as GetLineText gives it back: its first line, at most 1023 bytes,
// without trailing control bytes.
inline std::string LineAsRead(const char* text) {
    std::string_view line = UpToLineBreak(text).substr(0, LineFileCache::kLineBytes);
    line = TrimTrailingControlBytes(line);
    return line.empty() ? "NO_DATA" : std::string(line);
}

inline bool LineInput(const uint8_t* data, size_t size) {
    FileAndEdit input = SplitAtLastNul(data, size);
    LineFileCache cache;
    cache.Parse(input.file);
    std::vector<std::string> texts = LineTexts(cache);
    for (const std::string& text : texts)
        if (text.empty() || IsControlByte(text.back())) return false;
    if (input.hasEdit && !input.edit.empty()) {
        size_t line = static_cast<uint8_t>(input.edit[0]) ^ kLineByteFlip;
        cache.SetLineText(int(line), input.edit.c_str() + 1);
        if (texts.size() <= line) texts.resize(line + 1, "NO_DATA");
        texts[line] = LineAsRead(input.edit.c_str() + 1);
        if (LineTexts(cache) != texts) return false;
    }
    std::string written = cache.WrittenForm();
    LineFileCache again;
    again.Parse(written);
    return LineTexts(again) == texts && again.WrittenForm() == written;
}

}  // namespace kestrel::fuzz
