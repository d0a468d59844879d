// text-and-files: a round scored with Space, a name typed into the line, and the entry kept in
// the key/value table and the line-record file, which outlive the program.
#include <regex>

#include "example_fixture.h"

namespace kestrel::test {
namespace {

constexpr int kTitleLeft = 80, kTitleTop = 40, kTitleRight = 180, kTitleBottom = 54;
constexpr int kPromptLeft = 80, kPromptTop = 360, kPromptRight = 160, kPromptBottom = 374;
constexpr int kHighlightX = 74, kFirstRowY = 88, kRowPitch = 30;
constexpr Rgb kHighlight = {0x20, 0x50, 0x70};
constexpr int kPointsPerPress = 10, kPresses = 3;

class TextAndFiles : public ExampleGame {
protected:
    int Brightest(int x0, int y0, int x1, int y1) const {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) best = std::max(best, Pixel(x, y).r);
        return best;
    }
};

TEST_F(TextAndFiles, ANameTypedAfterARoundEntersTheTableAndTheBook) {
    Start("text-and-files", {"font.bmp", "scores.ini", "history.txt"});
    ASSERT_TRUE(ShowsSoon([&] { return Brightest(kTitleLeft, kTitleTop, kTitleRight, kTitleBottom) > 200; }))
        << "the title in the bitmap font";
    for (int i = 0; i < kPresses; ++i) Tap("space");
    Tap("Return");
    // Letters typed before the name line is up would go nowhere, as in any game.
    ASSERT_TRUE(ShowsSoon([&] { return Brightest(kPromptLeft, kPromptTop, kPromptRight, kPromptBottom) > 200; }));
    for (const char* key : {"a", "d", "a"}) Tap(key);
    Tap("Return");

    // The table is written at once; the book when the program ends.
    std::smatch place;
    const std::regex adaEntry("name([1-5])=ada\r\nscore\\1=([0-9]+)\r\n");
    std::string table;
    ASSERT_TRUE(HappensSoon([&] {
        table = ReadFile(dir.File("scores.ini"));
        return std::regex_search(table, place, adaEntry);
    })) << table;
    const int row = std::stoi(place[1]) - 1, score = std::stoi(place[2]);
    // A tap seen while another frame was late may merge with the next; none is invented.
    EXPECT_GT(score, 0);
    EXPECT_LE(score, kPresses * kPointsPerPress);
    EXPECT_TRUE(ShowsSoon([&] { return Near(Pixel(kHighlightX, kFirstRowY + row * kRowPitch), kHighlight); }))
        << "the new entry is highlighted in row " << row;

    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
    EXPECT_EQ(ReadFile(dir.File("history.txt")), "1\r\nada " + std::to_string(score) + "\r\n");
}

}  // namespace
}  // namespace kestrel::test
