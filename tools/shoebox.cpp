// shoebox: packs, lists and extracts the runtime's Shoebox data archives.
//
//   shoebox pack ARCHIVE FILE...                a new archive, entries named by each file's name
//                                               (a path's folders are dropped, and said so)
//   shoebox pack --from-end TARGET FILE...      the archive appended to TARGET (e.g. the game's
//                                               own program), which is never cut short
//   shoebox list ARCHIVE                        name, unpacked size, stored size
//   shoebox extract ARCHIVE FOLDER [NAME...]    every entry, or the named ones in any case
//
// Archives and targets are written whole or not at all: a crash mid-pack leaves the old file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/save_failure_c.h"
#include "data/shoebox_c.h"
#include "platform/atomic_file.h"

using namespace kestrel;

namespace {

constexpr int kUsageStatus = 2;

const char* const kUsage =
    "usage: shoebox pack ARCHIVE FILE...              write a new archive of the files\n"
    "                                                 (stored under the file's own name)\n"
    "       shoebox pack --from-end TARGET FILE...    append an archive to TARGET (created if\n"
    "                                                 missing, never cut short), positions\n"
    "                                                 counted from its end: a game can carry\n"
    "                                                 its data inside its own program\n"
    "       shoebox list ARCHIVE                      name, unpacked size, stored size\n"
    "       shoebox extract ARCHIVE FOLDER [NAME...]  every entry, or the named ones (in any\n"
    "                                                 case); the folder is created when missing\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kUsageStatus;
}

int Help() {
    std::fputs(kUsage, stdout);
    return 0;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& data) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Says why a file could not be written, in the runtime's words for a failed save.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::string failure;
    if (platform::ReplaceFileContents(path, data.data(), data.size(), failure)) return true;
    std::fprintf(stderr, "shoebox: %s\n", SaveFailureLine(path, failure).c_str());
    return false;
}

// What the archive is written after: the target's own bytes with --from-end, else nothing.
bool ReadPrefix(const std::string& target, bool fromEnd, std::vector<uint8_t>& prefix) {
    prefix.clear();
    std::error_code error;
    if (!fromEnd || !std::filesystem::exists(target, error)) return true;
    return ReadFile(target, prefix);
}

// The runtime looks names up without regard to case, so such twins could never both be found.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Pack(int argc, char** argv) {
    int first = 0;
    bool fromEnd = argc > 0 && std::strcmp(argv[0], "--from-end") == 0;
    if (fromEnd) ++first;
    if (argc - first < 2) return Usage();
    std::vector<ShoeboxFile> files;
    for (int i = first + 1; i < argc; ++i) {
        ShoeboxFile file{BaseName(argv[i]), {}};
        if (!ReadFile(argv[i], file.data)) {
            std::fprintf(stderr, "shoebox: cannot read %s\n", argv[i]);
            return 1;
        }
        for (const ShoeboxFile& other : files)
            if (SameNameIgnoringCase(other.name, file.name)) {
                std::fprintf(stderr, "shoebox: %s given twice\n", file.name.c_str());
                return 1;
            }
        files.push_back(std::move(file));
    }
    std::vector<uint8_t> archive;
    if (!BuildShoeboxArchive(files, fromEnd, archive)) {
        std::fputs("shoebox: a name is not a plain file name of 1 to 255 bytes, or the archive "
                   "would reach 2 GB\n", stderr);
        return 1;
    }
    std::vector<uint8_t> whole;
    if (!ReadPrefix(argv[first], fromEnd, whole)) {
        std::fprintf(stderr, "shoebox: cannot read %s to append to it\n", argv[first]);
        return 1;
    }
    whole.insert(whole.end(), archive.begin(), archive.end());
    if (!WriteFile(argv[first], whole)) return 1;
    // The archive has no folders: a file from one keeps only its own name.
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name != argv[first + 1 + int(i)])
            std::printf("%s stored as %s\n", argv[first + 1 + int(i)], files[i].name.c_str());
    return 0;
}

// Says why an archive cannot be opened; false when it can.
bool CannotOpen(const FileSource& archive, const char* path) {
    if (archive.IsOpen()) return false;
    std::error_code error;
    bool exists = std::filesystem::exists(path, error);
    std::fprintf(stderr, "shoebox: %s %s\n", path, exists ? "cannot be read" : "does not exist");
    return true;
}

int List(int argc, char** argv) {
    if (argc != 1) return Usage();
    FileSource archive(argv[0]);
    if (CannotOpen(archive, argv[0])) return 1;
    bool intact = archive.IsOpen() && ForEachShoeboxEntry(archive, [&](const ShoeboxEntry& entry) {
        std::vector<uint8_t> data;
        bool complete = false;
        bool inside = UnpackShoeboxEntry(archive, entry, data, &complete);
        std::printf("%s\t%zu\t%d%s\n", entry.name.c_str(), data.size(), entry.storedSize,
                    !inside ? "\toutside the archive" : complete ? "" : "\tdamaged");
        return false;
    });
    if (!intact) std::fprintf(stderr, "shoebox: %s is not a Shoebox archive\n", argv[0]);
    return intact ? 0 : 1;
}

// Whether an entry is asked for, by its name in any case as the runtime finds it; marks the
// name that asked for it.
bool Wanted(const std::string& name, int argc, char** argv, std::vector<bool>& found) {
    if (argc == 0) return true;
    bool wanted = false;
    for (int i = 0; i < argc; ++i)
        if (SameNameIgnoringCase(name, argv[i])) found[size_t(i)] = wanted = true;
    return wanted;
}

int Extract(int argc, char** argv) {
    if (argc < 2) return Usage();
    FileSource archive(argv[0]);
    if (CannotOpen(archive, argv[0])) return 1;
    std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "shoebox: cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    int failures = 0;
    std::vector<bool> found(size_t(argc - 2), false);
    bool intact = ForEachShoeboxEntry(archive, [&](const ShoeboxEntry& entry) {
        if (!Wanted(entry.name, argc - 2, argv + 2, found)) return false;
        std::vector<uint8_t> data;
        bool complete = false;
        if (!IsPlainFileName(entry.name)) {
            std::fprintf(stderr, "shoebox: skipped unsafe name %s\n", entry.name.c_str());
            ++failures;
        } else if (!UnpackShoeboxEntry(archive, entry, data, &complete) || !complete) {
            std::fprintf(stderr, "shoebox: %s is damaged\n", entry.name.c_str());
            ++failures;
        } else if (!WriteFile(folder + "/" + entry.name, data)) {
            ++failures;
        }
        return false;
    });
    if (!intact) {
        std::fprintf(stderr, "shoebox: %s is not a Shoebox archive\n", argv[0]);
        return 1;
    }
    for (size_t i = 0; i < found.size(); ++i)
        if (!found[i]) {
            std::fprintf(stderr, "shoebox: %s has no entry %s\n", argv[0], argv[i + 2]);
            ++failures;
        }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") return Help();
    if (command == "pack") return Pack(argc - 2, argv + 2);
    if (command == "list") return List(argc - 2, argv + 2);
    if (command == "extract") return Extract(argc - 2, argv + 2);
    std::fprintf(stderr, "shoebox: unknown command %s\n", command.c_str());
    return Usage();
}
