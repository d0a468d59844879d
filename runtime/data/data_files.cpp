// Data files: finding a file the game names, on disk or inside one of the two archives, and
// the SetShoebox command.
//
// A file missing on disk is unpacked from the archive into the temporary directory under a
// temporary name and then renamed; each archive keeps at most one such copy, deleted at the
// next look-up and at shut-down.
#include "data/data_files.h"

#include <cstdio>
#include <filesystem>

#include "base/log.h"
#include "base/paths_c.h"
#include "base/save_failure_c.h"
#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "platform/code_page.h"
#include "platform/system.h"

namespace kestrel {

Shoebox ImageShoebox;
Shoebox DataShoebox;

namespace {

void DropCopy(Shoebox& box) {
    if (box.extractedPath.empty()) return;
    platform::RemoveFile(box.extractedPath);
    box.extractedPath.clear();
}

bool IsReadableFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

std::string LastComponent(const char* name) {
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') last = p + 1;
    return last;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

// The copy is written under a temporary name and renamed; a failure leaves neither behind and
// logs the system's reason.
bool WriteCopy(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string part = path + ".part";
    platform::RemoveFile(part);
    std::FILE* file = std::fopen(part.c_str(), "wbx");
    if (!file) {
        LogSaveFailure(path, platform::LastSystemError());
        return false;
    }
    std::string failure;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        failure = platform::LastSystemError();
    if (std::fclose(file) != 0 && failure.empty()) failure = platform::LastSystemError();
    platform::RemoveFile(path);
    if (failure.empty() && std::rename(part.c_str(), path.c_str()) != 0) failure = platform::LastSystemError();
    if (failure.empty()) return true;
    platform::RemoveFile(part);
    LogSaveFailure(path, failure);
    return false;
}

}  // namespace

Shoebox::~Shoebox() { DropCopy(*this); }

void SetShoeboxPath(Shoebox& box, const char* path) {
    box.active = true;
    DropCopy(box);
    box.archivePath = path ? path : "";
    if (box.archivePath.size() > kMaxPathBytes) box.archivePath.resize(kMaxPathBytes);
}

void ReleaseShoeboxes() {
    DropCopy(DataShoebox);
    DropCopy(ImageShoebox);
}

namespace {

// Looks the name up in an archive that opens; an archive that does not is not consulted
// again until SetShoebox names one. Sets `searched` when the archive's entries were read, and
// `logged` when the entry was found but its copy failed (WriteCopy said why).
bool FindInArchive(Shoebox& box, const char* name, std::string& outPath, bool& searched, bool& logged) {
    searched = logged = false;
    if (!box.active) return false;
    FileSource archive(box.archivePath.c_str());
    std::string wanted = LastComponent(name);
    ShoeboxEntry found;
    bool hit = false;
    bool intact = archive.IsOpen() && ForEachShoeboxEntry(archive, [&](const ShoeboxEntry& entry) {
        hit = IsPlainFileName(entry.name) && SameNameIgnoringCase(entry.name, wanted);
        if (hit) found = entry;
        return hit;
    });
    if (!intact) {
        box.active = false;
        return false;
    }
    searched = true;
    std::vector<uint8_t> bytes;
    if (!hit || !UnpackShoeboxEntry(archive, found, bytes)) return false;
    std::string path = platform::TempDirectory() + platform::Utf8FromCp1252Bytes(ShoeboxCopyName(found));
    if (!WriteCopy(path, bytes)) {
        logged = true;
        return false;
    }
    box.extractedPath = path;
    outPath = path;
    return true;
}

// The folder a relative name is looked for in is the current one, the program's folder; in
// the game's code page, as the rest of the log line.
std::string FolderLookedIn(const std::string& native) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(native, error);
    return platform::Cp1252NameFromUtf8(error ? native : full.parent_path().string() + "/");
}

// The name as the game gave it, with control bytes shown as "?" so the log keeps one line.
std::string LoggableName(const char* name) {
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return out;
}

void SayNotFound(const Shoebox& box, const char* name, const std::string& native, bool archiveSearched) {
    std::error_code error;
    bool onDisk = std::filesystem::exists(native, error);
    std::string line = std::string(onDisk ? "File cannot be read: " : "File not found: ") +
                       LoggableName(name) + " (looked in " + FolderLookedIn(native);
    if (archiveSearched) line += " and in the archive " + box.archivePath;
    AppendErrorLogLine((line + ")").c_str());
}

}  // namespace

bool ResolveDataFile(Shoebox& box, const char* name, std::string& outPath, IfMissing ifMissing) {
    DropCopy(box);
    outPath.clear();
    if (!name || !*name) return false;
    std::string native = NativePath(name);
    if (IsReadableFile(native)) {
        outPath = native;
        return true;
    }
    bool archiveSearched = false, logged = false;
    if (FindInArchive(box, name, outPath, archiveSearched, logged)) return true;
    if (ifMissing == IfMissing::kSay && !logged) SayNotFound(box, name, native, archiveSearched);
    return false;
}

// Points both archive records at new archive files.
void SetShoebox(const ValueString& imageArchive, const ValueString& dataArchive) {
    SetShoeboxPath(ImageShoebox, imageArchive.CStr());
    SetShoeboxPath(DataShoebox, dataArchive.CStr());
}

}  // namespace kestrel
