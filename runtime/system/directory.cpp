// Listing the current folder: ListDirectory puts its folders and the files that match a
// wildcard pattern into a text array.
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/directory.h"
#include "system/services.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

constexpr double kFolderCountScale = 65536;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesOne(char patternChar, char nameChar) {
    if (patternChar == '?') return nameChar != '.';
    return patternChar != '\0' && LowerAscii(patternChar) == LowerAscii(nameChar);
}

}  // namespace

bool MatchesWildcard(const char* name, const char* pattern) {
    const char* afterStar = nullptr;  // the pattern just past its last star so far
    const char* retry = nullptr;      // the name position that star has taken up to
    while (*name) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            afterStar = pattern;
            retry = name;
        } else if (MatchesOne(*pattern, *name)) {
            ++pattern;
            ++name;
        } else if (afterStar) {
            pattern = afterStar;
            name = ++retry;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// Every folder of the current folder ("." and ".." too), then every file matching pattern,
// each group in the order the file system lists them. folders * 65536 + files. Names come in
// the game's code page; one it cannot hold comes as its bytes on disk, which open it as well.
double ListDirectory(const ValueString& pattern, TextArray& names) {
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(".", &entries);
    std::vector<std::string> folders, files;
    for (const platform::FolderEntry& entry : entries) {
        std::string name = platform::Cp1252NameFromUtf8(entry.name);
        if (entry.isFolder)
            folders.push_back(name);
        else if (MatchesWildcard(name.c_str(), pattern.CStr()))
            files.push_back(name);
    }
    DimTextArray(names, static_cast<double>(folders.size() + files.size()));
    int index = 0;
    for (const std::string& name : folders) names.At(index++) = name.c_str();
    for (const std::string& name : files) names.At(index++) = name.c_str();
    return static_cast<double>(folders.size()) * kFolderCountScale + static_cast<double>(files.size());
}

}  // namespace kestrel
