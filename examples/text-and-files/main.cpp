// text-and-files: a bitmap font, a typed name, a high-score table in a key/value file and a
// book of rounds in a line-record file. Keys: Space scores, Enter ends the round, Escape ends.
#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: text-and-files"};

namespace {

constexpr double kBigFont = 1, kSmallFont = 0;
constexpr int kPlaces = 5;
constexpr double kPointsPerPress = 10;
constexpr int kMaxNameLength = 12;
constexpr int kLastLine = 255;                   // line files hold lines 0 .. 255
const char* const kScores = "scores.ini";        // [scores] name1..name5, score1..score5
const char* const kHistory = "history.txt";      // line 0: rounds played; then one line a round

ValueString Key(const char* stem, int place) { return ValueString(stem) + ValueString(place); }

struct Entry {
    ValueString name;
    double score = 0;
};

void ReadTable(Entry (&table)[kPlaces]) {
    OpenIniFile(kScores);
    for (int place = 1; place <= kPlaces; ++place) {
        ValueString name = ReadIniValue("scores", Key("name", place));
        table[place - 1].name = CompareEqual(name, "NO_DATA") ? ValueString("---") : name;
        table[place - 1].score = TextToNumber(ReadIniValue("scores", Key("score", place)));
    }
}

// Puts the entry in its place (a tie goes below the older score) and writes the table back.
int Enter(Entry (&table)[kPlaces], const Entry& entry) {
    int place = 0;
    while (place < kPlaces && table[place].score >= entry.score) ++place;
    if (place == kPlaces) return -1;
    for (int i = kPlaces - 1; i > place; --i) table[i] = table[i - 1];
    table[place] = entry;
    for (int i = 0; i < kPlaces; ++i) {
        WriteIniValue("scores", Key("name", i + 1), table[i].name);
        WriteIniValue("scores", Key("score", i + 1), ValueString(table[i].score));
    }
    SaveIniFile();
    return place;
}

// The visitors' book: one line a round after the count in line 0, wrapping after line 255.
void Remember(const Entry& entry) {
    double rounds = 0;
    GetLineNumber(kHistory, 0, rounds);
    SetLine(kHistory, 1 + int(rounds) % kLastLine, entry.name + " " + ValueString(entry.score));
    SetLine(kHistory, 0, rounds + 1);
}

void DrawTable(const Entry (&table)[kPlaces], int highlighted, double score) {
    DrawRect(0, 0, 640, 480, 0x301A10);
    SetFont(kBigFont);
    PrintText("HIGH SCORES", 80, 40);
    for (int i = 0; i < kPlaces; ++i) {
        if (i == highlighted) DrawRect(72, 86 + i * 30, 300, 22, 0x705020);
        PrintText(ValueString(i + 1) + ".  " + table[i].name, 80, 90 + i * 30);
        PrintText(FormatNumber(6, 0, table[i].score), 300, 90 + i * 30);
    }
    PrintText("SCORE " + FormatNumber(5, 0, score), 80, 280);
    double rounds = 0;
    GetLineNumber(kHistory, 0, rounds);
    SetFont(kSmallFont);
    ValueString played = "Rounds played: " + ValueString(rounds);
    if (rounds > 0) played += "    last: " + GetLineText(kHistory, 1 + (int(rounds) - 1) % kLastLine);
    PrintText(played, 80, 320);
    PrintText("Space: score    Enter: enter your name    Esc: end", 80, 440);
}

// The name line starts once Enter is up, or it would end on the press that opened it.
ValueString AskName(const Entry (&table)[kPlaces], double score) {
    while (KeyState(kScanEnter)) {
        DrawTable(table, -1, score);
        PresentFrame();
    }
    DrawTable(table, -1, score);
    SetFont(kBigFont);
    PrintText("YOUR NAME:", 80, 360);
    ValueString name;
    InputText(name, 240, 360);
    name = MidText(name, 0, kMaxNameLength);
    return name.Length() > 0 ? name : ValueString("ANON");
}

}  // namespace

void GameMain() {
    LoadFont("font.bmp", kBigFont);
    Entry table[kPlaces];
    ReadTable(table);
    double score = 0;
    int highlighted = -1;
    bool spaceWasDown = false, enterWasDown = false;
    for (;;) {
        bool spaceDown = KeyState(kScanSpace) != 0, enterDown = KeyState(kScanEnter) != 0;
        if (spaceDown && !spaceWasDown) score += kPointsPerPress;
        if (enterDown && !enterWasDown) {
            Entry entry{AskName(table, score), score};
            highlighted = Enter(table, entry);
            Remember(entry);
            score = 0;
        }
        spaceWasDown = spaceDown;
        enterWasDown = enterDown;
        DrawTable(table, highlighted, score);
        PresentFrame();
    }
}

}  // namespace kestrel
