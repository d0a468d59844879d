// shoebox: packs, lists and extracts the runtime's Shoebox data archives.
//
//   shoebox pack [--from-end] ARCHIVE FILE...   entries named by each file's own name
//   shoebox list ARCHIVE                        name, unpacked size, stored size
//   shoebox extract ARCHIVE FOLDER [NAME...]    every entry, or the named ones
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/shoebox_c.h"

using namespace kestrel;

namespace {

int Usage() {
    std::fputs("usage: shoebox pack [--from-end] ARCHIVE FILE...\n"
               "       shoebox list ARCHIVE\n"
               "       shoebox extract ARCHIVE FOLDER [NAME...]\n", stderr);
    return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& data) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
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
    if (!WriteFile(argv[first], archive)) {
        std::fprintf(stderr, "shoebox: cannot write %s\n", argv[first]);
        return 1;
    }
    return 0;
}

int List(int argc, char** argv) {
    if (argc != 1) return Usage();
    FileSource archive(argv[0]);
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

bool Wanted(const std::string& name, int argc, char** argv) {
    if (argc == 0) return true;
    for (int i = 0; i < argc; ++i)
        if (name == argv[i]) return true;
    return false;
}

int Extract(int argc, char** argv) {
    if (argc < 2) return Usage();
    FileSource archive(argv[0]);
    std::string folder = argv[1];
    int failures = 0;
    bool intact = archive.IsOpen() && ForEachShoeboxEntry(archive, [&](const ShoeboxEntry& entry) {
        if (!Wanted(entry.name, argc - 2, argv + 2)) return false;
        std::vector<uint8_t> data;
        bool complete = false;
        if (!IsPlainFileName(entry.name)) {
            std::fprintf(stderr, "shoebox: skipped unsafe name %s\n", entry.name.c_str());
            ++failures;
        } else if (!UnpackShoeboxEntry(archive, entry, data, &complete) || !complete ||
                   !WriteFile(folder + "/" + entry.name, data)) {
            std::fprintf(stderr, "shoebox: %s is damaged or cannot be written\n", entry.name.c_str());
            ++failures;
        }
        return false;
    });
    if (!intact) std::fprintf(stderr, "shoebox: %s is not a Shoebox archive\n", argv[0]);
    return intact && failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "pack") return Pack(argc - 2, argv + 2);
    if (command == "list") return List(argc - 2, argv + 2);
    if (command == "extract") return Extract(argc - 2, argv + 2);
    return Usage();
}
