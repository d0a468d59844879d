// velmora_data: the data files of velmora, checked as the program and runtime read them.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "gfx2d/image_c.h"
#include "kestrel.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

// These are the files the tool writes for one decade; the run test wants each one non-empty and
// byte for byte the same in two runs.
const char* const kOutputs[] = {"iso.bmp",  "iso.2.bmp",   "font.1.bmp",  "font.3.bmp", "smalfont.bmp",
                                "text.txt", "text.de.txt", "text.en.txt", "velmora.png"};
constexpr int32_t kSpriteKey = 0x8000FF;  // red 255, green 0, blue 128

// Runs the tool with the given arguments, keeps its output in scratch's tool-output.txt, and
// answers with the exit code WaitExit gives.
int RunTool(const std::vector<std::string>& args, const TempDir& scratch) {
    std::vector<std::string> argv = {VELMORA_DATA_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, {}, scratch.File("tool-output.txt"));
    return child.WaitExit(60);
}

// Starts with one empty piece, so empty pieces are kept: "a,,b" gives a, empty, b, and "" gives
// one empty piece; n separators always give n + 1 pieces.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    for (const std::string& piece : Split(text, ',')) numbers.push_back(std::stoi(piece));
    return numbers;
}

// "0" for each day before the first (weeks start on Monday), then 1 .. days.
std::string Cells(int leadingZeros, int days) {
    std::string cells;
    for (int i = 0; i < leadingZeros; ++i) cells += "0,";
    for (int d = 1; d <= days; ++d) cells += std::to_string(d) + (d < days ? "," : "");
    return cells;
}

std::string Read(const char* section, const char* key) {
    // Reads from whichever INI file OpenIniFile opened last, so each test must open its file
    // first.
    return ReadIniValue(ValueString(section), ValueString(key)).CStr();
}

// The files of the default decade, made once for all tests below.
class VelmoraData : public ::testing::Test {
protected:
    static std::unique_ptr<TempDir> out;

    static void SetUpTestSuite() {
        out = std::make_unique<TempDir>();
        // Only the output folder is given, so the default decade is made, which KnownMonths checks
        // is 2020.
        ASSERT_EQ(RunTool({out->path()}, *out), 0);
    }
    static void TearDownTestSuite() { out.reset(); }

    // The file is opened before every test because EveryMonthOfTheDecadeInEachLanguage and
    // OtherDecadeOnRequest leave another file open.
    void SetUp() override { OpenIniFile(ValueString(out->File("text.txt").c_str())); }

    static ImageBuffer Image(const char* name, int32_t key) {
        ImageBuffer image;
        // With kNoColourKey the pixels come raw; with a key, pixels of that colour get alpha 0.
        // EXPECT is used rather than ASSERT, so a failed read still returns the empty image.
        EXPECT_TRUE(ReadImageFile(out->File(name).c_str(), key, image)) << name;
        return image;
    }
};

std::unique_ptr<TempDir> VelmoraData::out;

bool IsKey(const ImageBuffer& image, int x, int y) {
    // Each pixel takes four bytes in red, green, blue, alpha order, and the key is red 255, green
    // 0, blue 128.
    const uint8_t* p = image.Row(y) + x * 4;
    return p[0] == 255 && p[1] == 0 && p[2] == 128;
}

TEST(VelmoraDataRuns, SameBytesEveryRun) {
    TempDir first, second;
    ASSERT_EQ(RunTool({first.path()}, first), 0);
    ASSERT_EQ(RunTool({second.path()}, second), 0);
    for (const char* name : kOutputs) {
        const std::string bytes = ReadFile(first.File(name));
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, ReadFile(second.File(name))) << name;
    }
}

TEST(VelmoraDataRuns, RefusesBadArguments) {
    TempDir dir;
    // The cases are no arguments, --decade without a value, a decade that is not a number or has 3
    // or 5 digits, an unknown option, two folders, and a folder below a file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--decade"},
        {"--decade", "20x0", dir.path()},
        {"--decade", "999", dir.path()},
        {"--decade", "20200", dir.path()},
        {"--colour", dir.path()},
        {dir.path(), dir.path()},
        {dir.File("plain-file/folder")},  // a folder cannot be made below a file
    };
    WriteFile(dir.File("plain-file"), "not a folder");
    for (const auto& args : cases) {
        const int code = RunTool(args, dir);
        EXPECT_TRUE(code == 1 || code == 2) << (args.empty() ? "(none)" : args[0]) << " gave " << code;
    }
    // No refused run left its text file in dir.
    EXPECT_FALSE(FileExists(dir.File("text.txt")));
}

TEST(VelmoraDataRuns, MakesAMissingFolderAndPrintsHelpToStandardOutput) {
    TempDir dir;
    ASSERT_EQ(RunTool({dir.File("new/deeper")}, dir), 0);
    EXPECT_TRUE(FileExists(dir.File("new/deeper/text.txt")));
    // Standard error is discarded, so usage: must come on standard output, and echo $? puts the
    // tool's exit status, expected to be 0, after it.
    std::string help = RunCommand(std::string(VELMORA_DATA_TOOL) + " --help 2>/dev/null; echo $?");
    EXPECT_EQ(help.substr(0, 6), "usage:");
    EXPECT_EQ(help.substr(help.size() - 2), "\n0");
}

TEST(VelmoraDataRuns, OtherDecadeOnRequest) {
    TempDir dir;
    // 2034 is taken as the decade 2030; keys are the month's first three letters and the last
    // digit of the year, so Feb.2 is February 2032.
    ASSERT_EQ(RunTool({"--decade", "2034", dir.path()}, dir), 0);
    OpenIniFile(ValueString(dir.File("text.txt").c_str()));
    EXPECT_EQ(Read("me", "decade"), "2030");
    EXPECT_EQ(Read("me", "Jan.0"), Cells(1, 31));  // 2030-01-01 is a Tuesday
    EXPECT_EQ(Read("me", "Feb.2"), Cells(6, 29));  // 2032 is a leap year, Feb 1 a Sunday
}

TEST_F(VelmoraData, MonthNamesFromItemOne) {
    const std::vector<std::string> names = Split(Read("me", "me"), ',');
    ASSERT_EQ(names.size(), 13u);
    EXPECT_FALSE(names[0].empty());  // an empty item 0 would vanish when the list is split
    EXPECT_EQ(names[1], "Januar");
    EXPECT_EQ(names[3], "M\xE4rz");
    EXPECT_EQ(names[12], "Dezember");
}

TEST_F(VelmoraData, KnownMonths) {
    const struct {
        const char* key;
        std::string cells;
    } cases[] = {
        {"Dez.6", Cells(1, 31)},       // 2026-12-01 Tuesday
        {"Feb.4", Cells(3, 29)},       // 2024: leap year, Thursday
        {"Feb.1", Cells(0, 28)},       // 2021-02-01 Monday: no leading cell
        {"M\xE4r.0", Cells(6, 31)},    // 2020-03-01 Sunday
        {"Sep.9", Cells(5, 30)},       // 2029-09-01 Saturday
    };
    // Leading cells count the days before Monday: a month starting on a Tuesday gets 1, one
    // starting on a Sunday gets 6.
    for (const auto& c : cases) EXPECT_EQ(Read("me", c.key), c.cells) << c.key;
    EXPECT_EQ(Read("me", "decade"), "2020");
}

// Each language's file against the C library's calendar, its weeks from the day it names.
TEST_F(VelmoraData, EveryMonthOfTheDecadeInEachLanguage) {
    const struct {
        const char* file;
        const char* december;
        const char* days;
        int firstDay;  // 1 Monday .. 7 Sunday
    } languages[] = {
        {"text.txt", "Dezember", "mo,di,mi,do,fr,sa,so", 1},
        {"text.de.txt", "Dezember", "mo,di,mi,do,fr,sa,so", 1},
        {"text.en.txt", "December", "mo,tu,we,th,fr,sa,su", 7},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.file);
        OpenIniFile(ValueString(out->File(language.file).c_str()));
        const std::vector<std::string> names = Split(Read("me", "me"), ',');
        ASSERT_EQ(names.size(), 13u);
        EXPECT_EQ(names[12], language.december);
        EXPECT_EQ(Read("me", "days"), language.days);
        EXPECT_EQ(Read("me", "firstday"), std::to_string(language.firstDay));
        // tm_wday counts from Sunday = 0; firstDay 1 gives shift 1 and 7 gives 0. So a Tuesday (2)
        // leads with 1 cell in the Monday-first files and with 2 in the English one.
        const int shift = language.firstDay % 7;  // from Sunday-based weekdays to the first column
        for (int year = 2020; year <= 2029; ++year) {
            for (int month = 1; month <= 12; ++month) {
                std::tm first = {};
                first.tm_year = year - 1900;
                first.tm_mon = month - 1;
                first.tm_mday = 1;
                std::tm last = first;
                last.tm_mon = month;
                last.tm_mday = 0;  // the day before the next month's first
                const time_t t = timegm(&first);
                // timegm normalises each struct in place: it fills first's tm_wday, and for last
                // it turns day 0 of the next month into the month's last day, so tm_mday is the
                // month's length. For December, tm_mon 12 with day 0 gives 31 December of the same
                // year.
                timegm(&last);
                ASSERT_NE(t, time_t(-1));
                // The key is the first three bytes of the file's own month name plus the year's
                // last digit, such as Dez.6 or Dec.6; M\xE4r stays three bytes.
                const std::string key = names[month].substr(0, 3) + "." + std::to_string(year % 10);
                EXPECT_EQ(Read("me", key.c_str()), Cells((first.tm_wday + 7 - shift) % 7, last.tm_mday)) << key;
            }
        }
    }
}

TEST_F(VelmoraData, ClockSheetMatchesItsRectangles) {
    const ImageBuffer sheet = Image("iso.bmp", kNoColourKey);
    ASSERT_EQ(sheet.width, 640);
    ASSERT_EQ(sheet.height, 480);
    // Rectangles are x1,y1,x2,y2 with the right and bottom edges counted in, as the lengths below
    // show; one is for the face, and the hands come as three rectangles in a row of twelve
    // numbers.
    const std::vector<int> face = Numbers(Read("vremja", "pos"));
    const std::vector<int> hands = Numbers(Read("strelka", "pos"));
    ASSERT_EQ(face.size(), 4u);
    ASSERT_EQ(hands.size(), 12u);
    std::vector<std::vector<int>> rects = {face};
    for (int k = 0; k < 3; ++k) rects.emplace_back(hands.begin() + 4 * k, hands.begin() + 4 * k + 4);

    // The program grabs each rectangle with a one-pixel margin: all of it on the sheet, no
    // two grabs overlapping, and the margins in the key colour.
    for (size_t i = 0; i < rects.size(); ++i) {
        const std::vector<int>& r = rects[i];
        // The limits are 1 at the low end and 638 and 478 at the high end, so the one-pixel margin
        // stays on the 640 by 480 sheet; each rectangle must also have positive width and height.
        ASSERT_TRUE(r[0] >= 1 && r[1] >= 1 && r[2] <= 638 && r[3] <= 478 && r[0] < r[2] && r[1] < r[3]) << i;
        for (size_t j = 0; j < i; ++j) {
            const std::vector<int>& o = rects[j];
            // Two grabs, each widened by its margin, must be clear of each other on some side;
            // their margins may be adjacent but never share a pixel.
            EXPECT_TRUE(r[2] + 1 < o[0] - 1 || o[2] + 1 < r[0] - 1 || r[3] + 1 < o[1] - 1 || o[3] + 1 < r[1] - 1)
                << i << " overlaps " << j;
        }
        for (int x = r[0] - 1; x <= r[2] + 1; ++x)
            EXPECT_TRUE(IsKey(sheet, x, r[1] - 1) && IsKey(sheet, x, r[3] + 1)) << i << " x " << x;
        for (int y = r[1] - 1; y <= r[3] + 1; ++y)
            EXPECT_TRUE(IsKey(sheet, r[0] - 1, y) && IsKey(sheet, r[2] + 1, y)) << i << " y " << y;
    }

    // A round face: painted centre, key-coloured corners.
    const int cx = (face[0] + face[2]) / 2, cy = (face[1] + face[3]) / 2;
    EXPECT_FALSE(IsKey(sheet, cx, cy));
    // The face's own corners, inside the grab, must be key-coloured, as a round face leaves them.
    EXPECT_TRUE(IsKey(sheet, face[0], face[1]) && IsKey(sheet, face[2], face[1]) &&
                IsKey(sheet, face[0], face[3]) && IsKey(sheet, face[2], face[3]));

    // Hands point to the right from their centre end at the left edge, on the middle row,
    // and fit inside the face: hour shortest, second longest.
    int previousLength = 0;
    for (int k = 0; k < 3; ++k) {
        const std::vector<int>& h = rects[k + 1];
        const int middle = (h[1] + h[3]) / 2;
        // A hand is painted at its left edge and at the last column but one on the middle row,
        // while the top and bottom of its right edge are key.
        EXPECT_FALSE(IsKey(sheet, h[0], middle)) << "hand " << k;
        EXPECT_FALSE(IsKey(sheet, h[2] - 1, middle)) << "hand " << k;
        EXPECT_TRUE(IsKey(sheet, h[2], h[1]) && IsKey(sheet, h[2], h[3])) << "hand " << k;
        const int length = h[2] - h[0] + 1;
        // Lengths rise from the hour hand to the minute hand to the second hand, and none exceeds
        // half the face width, the radius.
        EXPECT_GT(length, previousLength);
        EXPECT_LE(length, (face[2] - face[0] + 1) / 2);
        previousLength = length;
    }

    // Loaded with the runtime's default sprite key, the surroundings are transparent.
    const ImageBuffer keyed = Image("iso.bmp", kSpriteKey);
    // Byte 3 is alpha: the face's corner becomes transparent, while its centre stays opaque.
    EXPECT_EQ(keyed.Row(face[1])[face[0] * 4 + 3], 0);
    EXPECT_EQ(keyed.Row(cy)[cx * 4 + 3], 255);
}

TEST_F(VelmoraData, BackgroundFillsTheWindow) {
    const ImageBuffer background = Image("iso.2.bmp", kNoColourKey);
    EXPECT_EQ(background.width, 640);
    EXPECT_EQ(background.height, 480);
}

TEST_F(VelmoraData, FontSheetsCoverAllCodes) {
    // Control codes 0 and 10, space, 127 and 0xA0 must draw nothing.
    const int emptyCells[] = {0, 10, ' ', 127, 0xA0};
    const int cellsWithInk[] = {'0', '9', 'A', 'Z', 'a', 'z', '!', '~', 0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC, 0x80};
    double red[2] = {}, blue[2] = {};
    int sheet = 0;
    for (const char* name : {"font.1.bmp", "font.3.bmp", "smalfont.bmp"}) {
        const ImageBuffer font = Image(name, 0);  // fonts are keyed black
        ASSERT_GT(font.height, font.width) << name;  // taller than wide: 16 rows of 256 codes
        ASSERT_EQ(font.width % 16, 0);
        ASSERT_EQ(font.height % 16, 0);
        // A sheet is 16 by 16 cells, so cw and ch are the size of one cell.
        const int cw = font.width / 16, ch = font.height / 16;
        auto inkIn = [&](int code) {
            int ink = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    // Code c sits in row c / 16 and column c % 16, so 'A' (65) is in row 4, column
                    // 1.
                    const uint8_t* p = font.Row(code / 16 * ch + y) + (code % 16 * cw + x) * 4;
                    // Black is the key, so alpha 0 means no ink.
                    if (p[3] == 0) continue;
                    ++ink;
                    // Colour is summed over the ink of 'A' only, for the first two sheets: index 0
                    // for font.1.bmp and 1 for font.3.bmp.
                    if (sheet < 2 && code == 'A') {
                        red[sheet] += p[0];
                        blue[sheet] += p[2];
                    }
                }
            return ink;
        };
        for (int code = 33; code < 127; ++code) EXPECT_GT(inkIn(code), 0) << name << " code " << code;
        for (int code : cellsWithInk) EXPECT_GT(inkIn(code), 0) << name << " code " << code;
        for (int code : emptyCells) EXPECT_EQ(inkIn(code), 0) << name << " code " << code;
        EXPECT_NE(inkIn(0xE4), inkIn('a')) << name;  // the umlaut has its dots
        ++sheet;
    }
    // Sunday's font is reddish, the plain one is not.
    EXPECT_GT(red[1], blue[1] * 1.5);
    EXPECT_LT(red[0], blue[0] * 1.2);
}

}  // namespace
}  // namespace kestrel::test
