// Helper program for the file tests.
//   crash_writer ini <folder>    saves a key/value file over and over, each round with new
//   crash_writer lines <folder>  content (a line-record file, or a copy of one of two sources),
//   crash_writer copy <folder>   saying "ready" once the first round is on disk, until killed
//   crash_writer end <folder>    changes a key/value file and a line file, then ends the program
#include <cstdio>
#include <string>

#include "kestrel.h"

using namespace kestrel;

namespace {

constexpr int kIniEntries = 300;
constexpr int kLines = 256;
constexpr int kTagLetters = 150;

std::string RoundTag(int round) {
    return std::to_string(round) + "-" + std::string(kTagLetters, static_cast<char>('a' + round % 26));
}

void SaveIniRound(const std::string& folder, int round) {
    std::string tag = RoundTag(round);
    OpenIniFile((folder + "/table.ini").c_str());
    for (int i = 0; i < kIniEntries; ++i)
        WriteIniValue("round", ("k" + std::to_string(i)).c_str(), tag.c_str());
    SaveIniFile();
}

void SaveLinesRound(const std::string& folder, int round) {
    std::string tag = RoundTag(round);
    ValueString lines((folder + "/lines.txt").c_str());
    for (int i = 0; i < kLines; ++i) SetLine(lines, i, tag.c_str());
    GetLineText((folder + "/elsewhere.txt").c_str(), 0);  // leaving the file writes it back
}

void CopyRound(const std::string& folder, int round) {
    std::string source = folder + (round % 2 ? "/source1" : "/source0");
    CopyFileContents(source.c_str(), (folder + "/copy.bin").c_str());
}

void SaveForEver(const std::string& folder, void (*saveRound)(const std::string&, int)) {
    for (int round = 0;; ++round) {
        saveRound(folder, round);
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string mode = argv[1], folder = argv[2];
    if (mode == "ini") SaveForEver(folder, SaveIniRound);
    if (mode == "lines") SaveForEver(folder, SaveLinesRound);
    if (mode == "copy") SaveForEver(folder, CopyRound);
    if (mode == "end") {
        OpenIniFile((folder + "/end.ini").c_str());
        WriteIniValue("S", "k", "v");
        SetLine((folder + "/end.txt").c_str(), 2, "x");
        EndProgram();
    }
    return 2;
}
