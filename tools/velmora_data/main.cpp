// velmora_data [--decade YEAR] OUTPUT_FOLDER
//
// Writes velmora's data files into OUTPUT_FOLDER: the clock sheet "iso.bmp", the background
// "iso.2.bmp", the font sheets "font.1.bmp", "font.3.bmp" and "smalfont.bmp", the data file
// "text.<language>.txt" for each language it knows with the calendars of the decade that holds
// YEAR (2020 to 2029 by default), "text.txt" as the German one, the icon "velmora.png" and
// its other sizes for the desktop's icon theme, "velmora-<side>.png".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "velmora_data.h"

namespace velmora_data {
namespace {

constexpr int kIconSide = 128;
constexpr int kThemeIconSides[] = {16, 24, 32, 48, 64, 256};

constexpr const char* kUsage =
    "usage: velmora_data [--decade YEAR] OUTPUT_FOLDER\n"
    "  YEAR: a four-digit year (1600 to 9999); its decade is written\n"
    "  OUTPUT_FOLDER is made when it does not exist\n";

int Usage() {
    // Errors print the usage to stderr and exit with 2; --help prints it to stdout and exits with
    // 0.
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    return 0;
}

// A year of four digits and nothing else.
bool ParseYear(const char* text, int& year) {
    // Exactly four characters, so the largest year is 9999. For example, "2034" gives 2034 and
    // "999" fails.
    if (std::strlen(text) != 4) return false;
    year = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        year = year * 10 + (*p - '0');
    }
    return year >= 1600;
}

bool WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the CR LF line ends exactly as written.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

int Run(int argc, char** argv) {
    int year = 2020;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return Help();
        if (std::strcmp(argv[i], "--decade") == 0) {
            // --decade consumes the next argument; a missing or malformed year ends the run with
            // the usage text.
            if (i + 1 >= argc || !ParseYear(argv[i + 1], year)) return Usage();
            ++i;
        } else if (argv[i][0] == '-' || folder) {
            return Usage();
        } else {
            folder = argv[i];
        }
    }
    // An empty folder argument is rejected as well.
    if (!folder || !*folder) return Usage();
    std::error_code error;
    // The error_code overload does not throw; whether the folder is usable is judged only by the
    // is_directory check.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "velmora_data: cannot make the folder %s\n", folder);
        return 1;
    }
    const std::string out = std::string(folder) + "/";
    const SheetLayout layout = ClockLayout();
    const FontStyle plain = {{240, 244, 252}, {178, 196, 228}, {14, 14, 26}};
    const FontStyle sunday = {{255, 150, 128}, {228, 84, 76}, {26, 10, 14}};
    const FontStyle small = {{220, 220, 220}, {190, 190, 196}, {12, 12, 12}};
    // Computed once for velmora.png; the theme sizes are drawn again at their own sizes.
    const std::vector<uint8_t> icon = MakeIconRgba(kIconSide);
    struct Output {
        const char* name;
        bool written;
    } outputs[] = {
        {"iso.bmp", WriteBmp(out + "iso.bmp", MakeClockSheet())},
        {"iso.2.bmp", WriteBmp(out + "iso.2.bmp", MakeLandscape(640, 480))},
        {"font.1.bmp", WriteBmp(out + "font.1.bmp", MakeFontSheet(plain))},
        {"font.3.bmp", WriteBmp(out + "font.3.bmp", MakeFontSheet(sunday))},
        {"smalfont.bmp", WriteBmp(out + "smalfont.bmp", MakeFontSheet(small))},
        {"text.txt", WriteText(out + "text.txt", MakeTextFile(year - year % 10, layout, DefaultLanguage()))},
        {"velmora.png", WritePngRgba(out + "velmora.png", kIconSide, kIconSide, icon)},
    };
    int failures = 0;
    for (const Output& o : outputs) {
        if (o.written) continue;
        std::fprintf(stderr, "velmora_data: cannot write %s%s\n", out.c_str(), o.name);
        ++failures;
    }
    for (int side : kThemeIconSides) {
        std::string name = "velmora-" + std::to_string(side) + ".png";
        if (WritePngRgba(out + name, side, side, MakeIconRgba(side))) continue;
        std::fprintf(stderr, "velmora_data: cannot write %s%s\n", out.c_str(), name.c_str());
        ++failures;
    }
    for (const Language& language : Languages()) {
        std::string name = "text." + std::string(language.code) + ".txt";
        if (WriteText(out + name, MakeTextFile(year - year % 10, layout, language))) continue;
        std::fprintf(stderr, "velmora_data: cannot write %s%s\n", out.c_str(), name.c_str());
        ++failures;
    }
    // Every failed file has been reported; the exit code is 1 if any failed.
    return failures ? 1 : 0;
}

}  // namespace
}  // namespace velmora_data

int main(int argc, char** argv) { return velmora_data::Run(argc, argv); }
