// Finding data files, line splitting and text encodings for the file families.
#include "data/data_files_c.h"
#include "files/files_c.h"
#include "platform/code_page.h"

namespace kestrel {

// An empty result stands for no file found, since ResolveDataFile's path is returned only on
// success.
std::string FindDataFile(const char* name) {
    std::string path;
    return ResolveDataFile(ImageShoebox, name, path) ? path : std::string();
}

int64_t OpenFileSize(std::FILE* file) {
    long here = std::ftell(file);
    // Returns 0 if the current position cannot be read or the seek fails; otherwise it restores
    // the original position before returning.
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < 0 ? 0 : end;
}

// "a\r\nb\n" gives "a" and "b"; "a\n\nb" keeps the empty middle line; a CR is dropped only when an
// LF follows it, so "a\r" stays "a\r".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    }
    return lines;
}

bool IsControlByte(char c) { return static_cast<unsigned char>(c) <= 31; }

std::string_view TrimTrailingControlBytes(std::string_view text) {
    while (!text.empty() && IsControlByte(text.back())) text.remove_suffix(1);
    return text;
}

// A null pointer gives an empty view; "ab\r\ncd" gives "ab".
std::string_view UpToLineBreak(const char* text) {
    std::string_view view = text ? text : "";
    return view.substr(0, view.find_first_of("\r\n"));
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool HasHighByte(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F) return true;
    return false;
}

}  // namespace

// Well-formedness is checked first, so a malformed file with a mark is still kBytes; a well-formed
// ASCII file without a mark is also kBytes, since both readings give the same text.
TextEncoding DetectTextEncoding(std::string_view fileBytes) {
    if (!platform::IsWellFormedUtf8(fileBytes)) return TextEncoding::kBytes;
    if (fileBytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) return TextEncoding::kUtf8WithMark;
    return HasHighByte(fileBytes) ? TextEncoding::kUtf8 : TextEncoding::kBytes;
}

std::string_view FileMark(TextEncoding encoding) {
    return encoding == TextEncoding::kUtf8WithMark ? kUtf8Mark : std::string_view();
}

// Only kUtf8WithMark has a nonempty mark, so other encodings return the bytes unchanged.
std::string_view WithoutMark(std::string_view fileBytes, TextEncoding encoding) {
    return fileBytes.substr(FileMark(encoding).size());
}

std::string TextFromFile(std::string_view fileBytes, TextEncoding encoding) {
    if (encoding == TextEncoding::kBytes) return std::string(fileBytes);
    return platform::Cp1252FromUtf8Bytes(fileBytes);
}

std::string FileFromText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::kBytes) return std::string(text);
    return platform::Utf8FromCp1252Bytes(text);
}

// Windows-1252 text whose bytes happen to be valid UTF-8 with a high byte would read back as
// different characters if written raw, so it is converted to UTF-8, which detection then decodes
// back to the same text.
std::string BytesThatReadBack(std::string windows1252) {
    if (DetectTextEncoding(windows1252) == TextEncoding::kBytes) return windows1252;
    return platform::Utf8FromCp1252Bytes(windows1252);
}

}  // namespace kestrel
