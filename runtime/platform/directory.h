// Platform folder listing: the entries of a folder in the order the file system gives them.
#pragma once

#include <string>
#include <vector>

namespace kestrel::platform {

struct FolderEntry {
    std::string name;
    bool isFolder = false;   // a symbolic link counts as what it points to; a broken one is no folder
};

// Every entry, "." and ".." included; false (and no entries) when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

}  // namespace kestrel::platform
