// example_data EXAMPLE OUTPUT_FOLDER
//
// Writes the data files of one example (sprites, text-and-files, surfaces, paths, sound or scene)
// into OUTPUT_FOLDER, which is made when it does not exist.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "example_data.h"

namespace example_data {
namespace {

constexpr const char* kUsage =
    "usage: example_data EXAMPLE OUTPUT_FOLDER\n"
    "  EXAMPLE: sprites, text-and-files, surfaces, paths, sound or scene\n";

// The high-score table and the visitors' book the text-and-files example starts from.
constexpr const char* kScores =
    "[scores]\r\nname1=KES\r\nscore1=100\r\nname2=TRL\r\nscore2=80\r\nname3=VEL\r\nscore3=60\r\n"
    "name4=MOR\r\nscore4=40\r\nname5=ANA\r\nscore5=5\r\n";
constexpr const char* kHistory = "0\r\n";

// Pairs an output file name with a writer that receives the full path and reports whether the
// write succeeded.
struct File {
    const char* name;
    std::function<bool(const std::string&)> write;
};

// The picture is made only when the writer runs, so an example's pictures are built one at a time
// as each file is written.
File Bmp(const char* name, Picture (*make)()) {
    return {name, [make](const std::string& path) { return velmora_data::WriteBmp(path, make()); }};
}

// Writes the text's bytes up to its NUL, without a terminator, keeping the CRLF line ends as
// given.
File Text(const char* name, const char* text) {
    return {name, [text](const std::string& path) {
                return WriteBytes(path, std::vector<uint8_t>(text, text + std::strlen(text)));
            }};
}

File Written(const char* name, std::vector<uint8_t> (*make)()) {
    return {name, [make](const std::string& path) { return WriteBytes(path, make()); }};
}

// These adapt Landscape to the argument-free function pointer that Bmp takes.
Picture Day() { return Landscape(false); }
Picture Dusk() { return Landscape(true); }

// An unknown example name yields an empty list, which Run reports as a usage error.
std::vector<File> FilesOf(const std::string& example) {
    if (example == "sprites")
        return {Bmp("walk.bmp", WalkSheet), Bmp("rock.bmp", Rock), Bmp("star.bmp", Star)};
    if (example == "text-and-files")
        return {Bmp("font.bmp", FontSheet), Text("scores.ini", kScores), Text("history.txt", kHistory)};
    if (example == "surfaces")
        return {Bmp("day.bmp", Day), Bmp("dusk.bmp", Dusk), Bmp("star.bmp", Star)};
    if (example == "paths") return {Bmp("tiles.bmp", Tiles), Bmp("token.bmp", Token)};
    if (example == "sound") return {Written("blip.wav", Blip), Written("tune.wav", Tune)};
    if (example == "scene")
        return {Written("crate.obj", CrateObj), Written("crate.mtl", CrateMtl), Bmp("crate.bmp", CrateTexture),
                Written("ball.gltf", BallGltf), Written("ball.bin", BallBuffer), Written("floor.obj", FloorObj)};
    return {};
}

// Exits with 0 for help or when every file was written, 2 for bad arguments, and 1 if any write
// failed.
int Run(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::vector<File> files = argc == 3 ? FilesOf(argv[1]) : std::vector<File>();
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code error;
    // A failure to make the folder is not reported here; it shows up as failed writes below.
    std::filesystem::create_directories(argv[2], error);
    int failures = 0;
    // A failed file is counted and the loop goes on, so every file of the example is attempted.
    for (const File& file : files) {
        const std::string path = std::string(argv[2]) + "/" + file.name;
        if (file.write(path)) continue;
        std::fprintf(stderr, "example_data: cannot write %s\n", path.c_str());
        ++failures;
    }
    return failures ? 1 : 0;
}

}  // namespace
}  // namespace example_data

int main(int argc, char** argv) { return example_data::Run(argc, argv); }
