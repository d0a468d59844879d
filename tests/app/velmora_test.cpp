// velmora end to end, as a new user meets it: the real program with its data files under a
// virtual display at a frozen local time, looked at through screenshots of its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "gfx2d/image_c.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

const char* const kDataFiles[] = {"iso.bmp",      "iso.2.bmp", "font.1.bmp",  "font.3.bmp",
                                  "smalfont.bmp", "text.txt",  "text.de.txt", "text.en.txt"};
const char* const kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The calendar's places in the side panel with the built data files (a clock 151 pixels high
// above it): the first cell's corner, and 22 pixels from one cell to the next.
constexpr int kGridLeft = 478, kGridTop = 206, kCellPitch = 22;
constexpr int kRows = 6, kColumns = 7;
// A day cell is grey (frame and fill); an empty place shows the coloured landscape through
// the panel. Today's frame is far brighter than the others.
constexpr int kGreyChroma = 15;
constexpr int kTodayFrameBrightness = 180;
constexpr double kSettleSeconds = 60, kShotInterval = 0.5;
// The month's title spans the grid's width two rows above the first week; the weekday labels
// stand in the row between. Texts are centred in their boxes in font 1 (cells of 8 x 13).
constexpr int kGridRight = kGridLeft + 6 * kCellPitch + 20;
constexpr int kTitleCentreX = (kGridLeft + kGridRight) / 2, kTitleCentreY = kGridTop - 2 * kCellPitch + 10;
constexpr int kLabelCentreY = kGridTop - kCellPitch + 10;
constexpr int kGlyphWidth = 8, kGlyphHeight = 13;

// What the calendar shows: which places hold a day, and where today's frame is.
struct CalendarReading {
    std::vector<bool> days;  // row by row, seven to a row
    int today = -1;          // the place of today's frame; -1 when there is none
    bool operator==(const CalendarReading& other) const {
        return days == other.days && today == other.today;
    }
    int FirstDayColumn() const {
        for (int column = 0; column < kColumns && column < int(days.size()); ++column)
            if (days[column]) return column;
        return -1;
    }
    // Rows of "#" for a day, "@" for today and "." for an empty place, for failure messages.
    std::string Drawing() const {
        std::string text;
        for (size_t place = 0; place < days.size(); ++place)
            text += std::string(place % kColumns ? "" : "\n") +
                    (int(place) == today ? '@' : days[place] ? '#' : '.');
        return text;
    }
};

struct Rgb {
    int r, g, b;
    int Brightness() const { return (r + g + b) / 3; }
};

class Velmora : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        RunCommand("cp " + std::string(VELMORA_PROGRAM) + " " + dir.path() + "/");
        for (const char* file : kDataFiles)
            RunCommand("cp " + std::string(VELMORA_DATA_DIR) + "/" + file + " " + dir.path() + "/");
    }

    // Starts the program with the local clock standing still at `time` (by default Sunday,
    // 6 December 2026, 20:53:05). The time library is preloaded into the program itself, so
    // the child's process id is the program's.
    // The language comes from `lang` alone (LC_ALL and LC_TIME are emptied).
    void Start(const std::string& time = "2026-12-06 20:53:05", const std::string& lang = "C") {
        game = std::make_unique<ChildProcess>(
            std::vector<std::string>{dir.File("velmora")},
            std::vector<std::string>{std::string("LD_PRELOAD=") + kFakeTimeLibrary, "FAKETIME=" + time,
                                     "LC_ALL=", "LC_TIME=", "LANG=" + lang,
                                     "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC",
                                     "TMPDIR=" + dir.path(), "SDL_AUDIODRIVER=dummy",
                                     // the time library comes before a sanitizer runtime
                                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
            dir.File("output.txt"));
        window = FindWindow(game->pid(), 20);
        ASSERT_FALSE(window.empty()) << game->Output();
        // The window exists before it is shown; a screenshot of an unmapped window fails.
        ASSERT_TRUE(game->WaitForOutput("Init OK", 20)) << game->Output();
        bool viewable = false;
        for (int tries = 0; tries < 200 && !viewable; ++tries) {
            viewable = RunCommand("xwininfo -id " + window).find("IsViewable") != std::string::npos;
            if (!viewable) SleepSeconds(0.1);
        }
        ASSERT_TRUE(viewable) << "velmora's window never showed";
    }

    // A screenshot of the window, decoded.
    void Shoot() {
        std::string file = dir.File("shot.png");
        RunCommand(std::string(X_SCREENSHOT_PATH) + " " + file + " " + window);
        ASSERT_TRUE(ReadImageFile(file.c_str(), kNoColourKey, shot));
        ASSERT_EQ(shot.width, 640);
        ASSERT_EQ(shot.height, 480);
    }

    static Rgb At(const ImageBuffer& image, int x, int y) {
        const uint8_t* p = image.Row(y) + x * 4;
        return {p[0], p[1], p[2]};
    }
    Rgb Screen(int x, int y) const { return At(shot, x, y); }

    // The brightest pixel of a rectangle of the screenshot.
    int Brightest(int x0, int y0, int x1, int y1) const {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) best = std::max(best, Screen(x, y).Brightness());
        return best;
    }

    double GreyChroma(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = Screen(x, y);
                sum += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
            }
        return sum / ((x1 - x0) * (y1 - y0));
    }

    double AverageBrightness(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += Screen(x, y).Brightness();
        return sum / ((x1 - x0) * (y1 - y0));
    }

    // Looks at each place through its left edge and the two pixel columns inside it, where no
    // digit reaches.
    CalendarReading ReadCalendar() const {
        CalendarReading reading;
        for (int place = 0; place < kRows * kColumns; ++place) {
            const int left = kGridLeft + place % kColumns * kCellPitch;
            const int top = kGridTop + place / kColumns * kCellPitch;
            reading.days.push_back(GreyChroma(left + 1, top + 2, left + 3, top + 19) < kGreyChroma);
            if (AverageBrightness(left, top + 3, left + 1, top + 18) > kTodayFrameBrightness)
                reading.today = place;
        }
        return reading;
    }

    // Shoots until the cells have faded in: today's frame shows and two shots agree.
    CalendarReading SettledCalendar() {
        CalendarReading last;
        for (double waited = 0; waited < kSettleSeconds; waited += kShotInterval) {
            Shoot();
            if (HasFatalFailure()) break;
            CalendarReading now = ReadCalendar();
            if (now.today >= 0 && now == last) break;
            last = now;
            SleepSeconds(kShotInterval);
        }
        return last;
    }

    // How plainly `text` in font 1 stands on the screen from its top-left corner (x, y): the
    // mean brightness of the pixels its glyphs ink less that of the others in its box. Only the
    // `count` characters from `first` on count.
    double InkContrast(const std::string& text, int x0, int y0, size_t first = 0,
                       size_t count = std::string::npos) const {
        ImageBuffer font;
        EXPECT_TRUE(ReadImageFile(dir.File("font.1.bmp").c_str(), kNoColourKey, font));
        if (font.width != 16 * kGlyphWidth) return 0;
        double ink = 0, paper = 0;
        int inked = 0, plain = 0;
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = int(first) * kGlyphWidth; x < kGlyphWidth * int(std::min(text.size(), first + count)); ++x) {
                const unsigned char code = text[x / kGlyphWidth];
                const bool glyph =
                    At(font, code % 16 * kGlyphWidth + x % kGlyphWidth, code / 16 * kGlyphHeight + y).Brightness() > 0;
                (glyph ? ink : paper) += Screen(x0 + x, y0 + y).Brightness();
                ++(glyph ? inked : plain);
            }
        return inked && plain ? ink / inked - paper / plain : 0;
    }

    // The top-left corner where `text`, centred at (x, y), stands out most: within two pixels
    // of the centre's, where the runtime rounds half pixels.
    std::pair<int, int> TextCorner(const std::string& text, int centreX, int centreY) const {
        std::pair<int, int> best;
        double bestContrast = -255;
        const int x0 = centreX - kGlyphWidth * int(text.size()) / 2, y0 = centreY - kGlyphHeight / 2;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (double c = InkContrast(text, x0 + dx, y0 + dy); c > bestContrast) {
                    bestContrast = c;
                    best = {x0 + dx, y0 + dy};
                }
        return best;
    }

    // The month's title fades in last of all the cells: shoots until it no longer changes.
    void WaitForTitle(const std::string& title) {
        double last = -1;
        for (double waited = 0; waited < kSettleSeconds; waited += kShotInterval) {
            auto [x, y] = TextCorner(title, kTitleCentreX, kTitleCentreY);
            const double now = InkContrast(title, x, y);
            if (now > 0 && std::abs(now - last) < 0.5) return;
            last = now;
            SleepSeconds(kShotInterval);
            Shoot();
            if (HasFatalFailure()) return;
        }
    }

    // `text` stands there, and plainly more so than `other` of the same length: compared at
    // the first character where the two differ.
    void ExpectText(const std::string& text, const std::string& other, int centreX, int centreY) const {
        ASSERT_EQ(text.size(), other.size());
        auto [x, y] = TextCorner(text, centreX, centreY);
        EXPECT_GT(InkContrast(text, x, y), 40) << text << " is not where it should be";
        size_t differ = 0;
        while (differ < text.size() && text[differ] == other[differ]) ++differ;
        EXPECT_GT(InkContrast(text, x, y, differ, 1), InkContrast(other, x, y, differ, 1) + 10)
            << text << " against " << other;
    }

    // Escape, held a moment as a person presses it.
    void Keys() {
        RunCommand("xdotool windowfocus --sync " + window + " keydown Escape");
        SleepSeconds(0.15);
        RunCommand("xdotool keyup Escape");
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> game;
    std::string window;
    ImageBuffer shot;
};

TEST_F(Velmora, ShowsBackgroundPanelClockCalendarAndLegendThenEndsOnEscape) {
    Start();
    SleepSeconds(8);  // the hands spin for about three seconds before they meet the time
    Shoot();
    ImageBuffer background;
    ASSERT_TRUE(ReadImageFile(dir.File("iso.2.bmp").c_str(), kNoColourKey, background));

    // The background covers the left part untouched.
    Rgb expected = At(background, 100, 100), seen = Screen(100, 100);
    EXPECT_NEAR(seen.r, expected.r, 3);
    EXPECT_NEAR(seen.g, expected.g, 3);
    EXPECT_NEAR(seen.b, expected.b, 3);

    // The panel on the right darkens the background under it.
    EXPECT_LT(Screen(636, 300).Brightness(), At(background, 636, 300).Brightness() * 0.8);

    // The clock stands in the panel: its box differs from the background almost everywhere.
    int changed = 0;
    for (int y = 20; y < 150; y += 5)
        for (int x = 490; x < 620; x += 5)
            if (std::abs(Screen(x, y).Brightness() - At(background, x, y).Brightness()) > 12) ++changed;
    EXPECT_GT(changed, 27 * 27 / 2);

    // Today, Sunday the 6th, ends the first calendar row in the panel, framed brighter than
    // the 5th beside it.
    EXPECT_GT(Brightest(609, 210, 612, 222), 200);
    EXPECT_LT(Brightest(587, 210, 590, 222), 140);

    // The legend's text lies over the bottom-left corner.
    EXPECT_GT(Brightest(16, 441, 130, 467), Brightest(16, 380, 130, 400) + 60);

    Keys();
    EXPECT_EQ(game->WaitExit(10), 0);
}

// The month of the frozen date, read off the screen: where its first day stands, how many days
// follow, and today's frame. The data file holds 2020 to 2029; the program makes other years.
TEST_F(Velmora, ShowsTheRightMonthInAnyYear) {
    const struct {
        const char* time;
        bool utf8DataFile;
        int firstColumn, days, day;
        const char* what;
    } cases[] = {
        {"2026-03-31 12:00:00", false, 6, 31, 31, "from the data file: starts on a Sunday, six rows"},
        {"2027-03-17 12:00:00", true, 0, 31, 17, "data file saved as UTF-8: starts on a Monday"},
        {"2019-12-31 12:00:00", false, 6, 31, 31, "the year before the file's decade"},
        {"2030-01-15 12:00:00", false, 1, 31, 15, "the year after it"},
        {"2100-02-28 12:00:00", false, 0, 28, 28, "a century year without 29 February"},
        {"2400-02-29 12:00:00", false, 1, 29, 29, "a fourth century year with it"},
    };
    const std::string windows1252 = ReadFile(dir.File("text.txt"));
    RunCommand("iconv -f WINDOWS-1252 -t UTF-8 " + dir.File("text.txt") + " > " + dir.File("utf8.txt"));
    const std::string utf8 = ReadFile(dir.File("utf8.txt"));
    ASSERT_FALSE(utf8.empty());
    ASSERT_NE(utf8, windows1252);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.time) + ", " + c.what);
        WriteFile(dir.File("text.txt"), c.utf8DataFile ? utf8 : windows1252);
        Start(c.time);
        if (HasFatalFailure()) return;
        const CalendarReading seen = SettledCalendar();
        if (HasFatalFailure()) return;
        std::vector<bool> expected(kRows * kColumns, false);
        for (int d = 0; d < c.days; ++d) expected[c.firstColumn + d] = true;
        EXPECT_EQ(seen.FirstDayColumn(), c.firstColumn) << seen.Drawing();
        EXPECT_EQ(seen.today, c.firstColumn + c.day - 1) << seen.Drawing();
        EXPECT_TRUE(seen.days == expected) << seen.Drawing();
        game.reset();
    }
}

// The language comes from the locale: month name, weekday labels and the week's first day.
// Sunday, 6 December 2026: the 1st is a Tuesday.
TEST_F(Velmora, SpeaksTheLanguageOfTheLocale) {
    const struct {
        const char* lang;
        const char* title;
        const char* firstLabel;
        int firstColumn;
    } cases[] = {
        {"en_US.UTF-8", "December 2026", "su", 2},
        {"de_DE.UTF-8", "Dezember 2026", "mo", 1},
        {"de_AT.ISO-8859-1@euro", "Dezember 2026", "mo", 1},
        {"C", "Dezember 2026", "mo", 1},
        {"fr_FR.UTF-8", "Dezember 2026", "mo", 1},
        {"../../etc/x", "Dezember 2026", "mo", 1},
    };
    const std::string titles[] = {"December 2026", "Dezember 2026"};
    const std::string labels[] = {"su", "mo"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Start("2026-12-06 20:53:05", c.lang);
        if (HasFatalFailure()) return;
        const CalendarReading seen = SettledCalendar();
        if (HasFatalFailure()) return;
        EXPECT_EQ(seen.FirstDayColumn(), c.firstColumn) << seen.Drawing();
        EXPECT_EQ(seen.today, c.firstColumn + 5) << seen.Drawing();
        WaitForTitle(c.title);
        if (HasFatalFailure()) return;
        for (const std::string& other : titles)
            if (other != c.title) ExpectText(c.title, other, kTitleCentreX, kTitleCentreY);
        for (const std::string& other : labels)
            if (other != c.firstLabel) ExpectText(c.firstLabel, other, kGridLeft + 10, kLabelCentreY);
        game.reset();
    }
}

TEST_F(Velmora, WithoutTheBackgroundPictureTheClearedColourShows) {
    RunCommand("rm " + dir.File("iso.2.bmp"));
    Start();
    SleepSeconds(3);
    Shoot();
    Rgb seen = Screen(100, 100);
    EXPECT_EQ(seen.r + seen.g + seen.b, 0);
    EXPECT_GT(Brightest(609, 210, 612, 222), 200) << "the calendar is still there";
    Keys();
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(Velmora, WithoutItsDataFileItEndsOnTheFirstFrameWithTheError) {
    RunCommand("rm " + dir.File("text.txt"));
    game = std::make_unique<ChildProcess>(std::vector<std::string>{dir.File("velmora")},
                                          std::vector<std::string>{"TMPDIR=" + dir.path(), "LC_ALL=C"},
                                          dir.File("output.txt"));
    EXPECT_EQ(game->WaitExit(20), 9) << game->Output();
    EXPECT_NE(game->Output().find("Runtime error 9 (array index out of range)"), std::string::npos)
        << game->Output();
    // The file is named with the folder it was looked for in, on standard error and in the log.
    const std::string named = "velmora: " + dir.path() + "/text.txt is missing or damaged";
    EXPECT_NE(game->Output().find(named), std::string::npos) << game->Output();
    EXPECT_NE(ReadFile(dir.File("ErrorLog.txt")).find(named), std::string::npos);
}

}  // namespace
}  // namespace kestrel::test
