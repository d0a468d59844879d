// Folder listing on POSIX: readdir, with stat for entries whose type the listing leaves open.
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

namespace kestrel::platform {

namespace {

bool IsFolder(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info;
    return stat((folder + "/" + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
    entries->clear();
    DIR* folder = opendir(path.c_str());
    if (!folder) return false;
    while (const dirent* entry = readdir(folder)) entries->push_back({entry->d_name, IsFolder(path, *entry)});
    closedir(folder);
    return true;
}

}  // namespace kestrel::platform
