// Helper program for the file tests.
//   crash_writer loop <folder>  saves a key/value file, a line file and a copy over and over,
//                               each round with new content, until it is killed
//   crash_writer end <folder>   changes a key/value file and a line file, then ends the program
#include <cstdio>
#include <cstring>
#include <string>

#include "kestrel.h"

using namespace kestrel;

namespace {

constexpr int kIniEntries = 300;
constexpr int kLines = 256;

void SaveRound(const std::string& folder, int round) {
    std::string tag = std::to_string(round) + "-" + std::string(150, 'a' + round % 26);
    OpenIniFile((folder + "/table.ini").c_str());
    for (int i = 0; i < kIniEntries; ++i)
        WriteIniValue("round", ("k" + std::to_string(i)).c_str(), tag.c_str());
    SaveIniFile();

    ValueString lines((folder + "/lines.txt").c_str());
    for (int i = 0; i < kLines; ++i) SetLine(lines, i, tag.c_str());
    GetLineText((folder + "/elsewhere.txt").c_str(), 0);  // leaving the file writes it back

    std::string source = folder + (round % 2 ? "/source1" : "/source0");
    CopyFileContents(source.c_str(), (folder + "/copy.bin").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string folder = argv[2];
    if (std::strcmp(argv[1], "loop") == 0) {
        for (int round = 0;; ++round) {
            SaveRound(folder, round);
            if (round == 0) {
                std::puts("ready");
                std::fflush(stdout);
            }
        }
    }
    if (std::strcmp(argv[1], "end") == 0) {
        OpenIniFile((folder + "/end.ini").c_str());
        WriteIniValue("S", "k", "v");
        SetLine((folder + "/end.txt").c_str(), 2, "x");
        EndProgram();
    }
    return 2;
}
