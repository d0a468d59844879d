// Line-record file commands and their cache.
#include "files/line_files.h"

#include <algorithm>
#include <cmath>

#include "base/paths_c.h"
#include "base/save_failure_c.h"
#include "base/errors.h"
#include "files/files_c.h"
#include "files/line_files_c.h"
#include "platform/atomic_file.h"

namespace kestrel {

namespace {

// The line number truncated, or -1 when outside 0..255 (NaN included).
int LineIndex(double index) {
    double whole = std::trunc(index);
    return whole >= 0 && whole < LineFileCache::kLineCount ? static_cast<int>(whole) : -1;
}

}  // namespace

LineFileCache& GameLineCache() {
    static LineFileCache* cache = new LineFileCache;  // never destroyed: the exit write-back needs it
    EnsureExitWriteBack();
    return *cache;
}

void LineFileCache::Clear() {
    ClearLines();
    fileName.clear();
}

void LineFileCache::ClearLines() {
    for (std::string& line : lines) line.clear();
    rest.clear();
    encoding = TextEncoding::kBytes;
    lastIndex = 0;
    dirty = false;
}

bool LineFileCache::Select(const char* name) {
    std::string requested = name ? name : "";
    if (requested == fileName) return true;
    if (!fileName.empty() && dirty) WriteBack();
    Clear();
    fileName = requested;
    std::string found = FindDataFile(requested.c_str());
    if (found.empty() || !Load(found)) {
        SetErrorCode(kErrorFileAccess);
        return false;
    }
    return true;
}

bool LineFileCache::Load(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFileText(path, bytes)) return false;
    Parse(bytes);
    return true;
}

void LineFileCache::Parse(std::string_view fileBytes) {
    ClearLines();
    encoding = DetectTextEncoding(fileBytes);
    std::string_view text = WithoutMark(fileBytes, encoding);
    std::vector<std::string_view> fileLines = SplitLines(text);
    size_t count = std::min<size_t>(fileLines.size(), kLineCount);
    for (size_t i = 0; i < count; ++i) {
        lines[i] = std::string(fileLines[i]);
        lastIndex = static_cast<int>(i);
    }
    if (fileLines.size() > count) {
        const char* tail = fileLines[count].data();
        rest.assign(tail, static_cast<size_t>(text.data() + text.size() - tail));
    }
}

std::string LineFileCache::WrittenForm() const {
    std::string text(FileMark(encoding));
    for (int i = 0; i <= lastIndex; ++i) text.append(lines[i]).append("\r\n");
    text += rest;
    return encoding == TextEncoding::kBytes ? BytesThatReadBack(std::move(text)) : text;
}

void LineFileCache::WriteBack() {
    if (fileName.empty() || !dirty) return;
    std::string text = WrittenForm();
    std::string native = NativePath(fileName.c_str()), failure;
    if (platform::ReplaceFileContents(native, text.data(), text.size(), failure))
        dirty = false;
    else
        LogSaveFailure(native, failure);
}

ValueString LineFileCache::LineText(int line) const {
    std::string converted;
    std::string_view slot = lines[line];
    if (encoding != TextEncoding::kBytes) slot = converted = TextFromFile(slot, encoding);
    std::string_view text = TrimTrailingControlBytes(slot.substr(0, slot.find('\0')));
    if (text.empty()) return ValueString("NO_DATA");
    return ValueString::Join(text.data(), static_cast<uint32_t>(text.size()), nullptr, 0);
}

void LineFileCache::SetLineText(int line, const char* text) {
    lines[line] = FileFromText(UpToLineBreak(text).substr(0, kLineBytes), encoding);
    if (line > lastIndex) lastIndex = line;
    dirty = true;
}

ValueString LineFileCache::Get(const char* file, double index) {
    int line = LineIndex(index);
    if (line < 0) {
        SetErrorCode(kErrorNoStorage);
        return ValueString("NO_DATA");
    }
    if (!Select(file)) return ValueString("NO_FILE");
    return LineText(line);
}

void LineFileCache::Set(const char* file, double index, const char* text) {
    int line = LineIndex(index);
    if (line < 0) {
        SetErrorCode(kErrorNoStorage);
        return;
    }
    // A file that cannot be read yet is still written when it is left.
    Select(file);
    SetLineText(line, text);
}

// The line's text without trailing control bytes; "NO_DATA" or "NO_FILE" when there is none.
ValueString GetLineText(const ValueString& file, double index) {
    return GameLineCache().Get(file.CStr(), index);
}

// The line read as a number (0 when missing).
void GetLineNumber(const ValueString& file, double index, double& value) {
    value = GetLineText(file, index).ToNumber();
}

// Sets a line of the file; lines between the old last line and this one become empty.
void SetLine(const ValueString& file, double index, const ValueString& text) {
    GameLineCache().Set(file.CStr(), index, text.CStr());
}

// Sets a line to the number written as text.
void SetLine(const ValueString& file, double index, double value) {
    SetLine(file, index, ValueString(value));
}

}  // namespace kestrel
