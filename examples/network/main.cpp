// network: a two-player game over the local network. One player hosts, the other finds the game
// on the network or joins it by address; each steers a square, and the host, who keeps the
// score, moves the coin whoever touches it. Keys: H hosts, F finds games, 1-9 join a found one,
// J joins by address, the arrows move; Escape ends.
#include <cmath>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: network"};

namespace {

constexpr double kPort = 42424;
const char* const kIdentity = "kestrel example: network 1";   // another game or version is refused
constexpr double kReliable = 1, kUnreliable = 0;
constexpr double kSide = 24, kCoinSide = 16, kStep = 4;
constexpr double kFieldWidth = 640, kFieldTop = 24, kFieldBottom = 440;
constexpr double kColours[2] = {0xF07030, 0x3080F0};   // 0xBBGGRR: the host's blue square, the guest's orange
constexpr double kCoinColour = 0x40E0F0;               // yellow
constexpr double kFieldColour = 0x182010, kEdgeColour = 0x506050;
constexpr double kStartX[2] = {80, 536}, kStartY = 208;
constexpr double kFirstCoinX = 312, kFirstCoinY = 212;
constexpr double kPacking = 1000;               // a position travels as one number: x * 1000 + y
constexpr double kSearchMs = 1600;              // FindGames listens 1.5 s
constexpr int kMaxPips = 24;

struct Box {
    double x = 0, y = 0;
};

struct Game {
    bool playing = false, hosting = false;
    double peer = 0;                            // the other player's peer number
    Box squares[2], coin;                       // [0] the host's, [1] the guest's
    double scores[2] = {0, 0};
    double searchEndMs = -1;
    ValueString status = "H: host a game    F: find games    J: join by address";

    int Me() const { return hosting ? 0 : 1; }
};

void StartRound(Game& game) {
    for (int i = 0; i < 2; ++i) game.squares[i] = {kStartX[i], kStartY};
    game.coin = {kFirstCoinX, kFirstCoinY};
    game.scores[0] = game.scores[1] = 0;
    game.playing = true;
}

// The host tells the guest where the coin is and what the score is, reliably and in order.
void SendCoin(const Game& game) {
    SendNetText(game.peer, "coin " + NumberToText(game.coin.x) + " " + NumberToText(game.coin.y) + " " +
                               NumberToText(game.scores[0]) + " " + NumberToText(game.scores[1]), kReliable);
}

void TakeCoin(Game& game, const ValueString& text) {
    TextArray words;
    if (SplitText(text, words, " ") != 5 || !CompareEqual(words.At(0), "coin")) return;
    game.coin = {TextToNumber(words.At(1)), TextToNumber(words.At(2))};
    game.scores[0] = TextToNumber(words.At(3));
    game.scores[1] = TextToNumber(words.At(4));
}

// The host scores a touch of the coin and puts it somewhere else.
void JudgeCoin(Game& game) {
    for (int i = 0; i < 2; ++i) {
        const Box& s = game.squares[i];
        if (!BoxesOverlap(s.x, s.y, kSide, kSide, game.coin.x, game.coin.y, kCoinSide, kCoinSide)) continue;
        game.scores[i] += 1;
        game.coin = {RandomInteger(kFieldWidth - kCoinSide), kFieldTop + RandomInteger(kFieldBottom - kFieldTop - kCoinSide)};
        SendCoin(game);
    }
}

void ReadNetwork(Game& game) {
    for (double kind; (kind = ReceiveNet()) != 0;) {
        if (kind == 1) {
            game.peer = NetEventPeer();
            StartRound(game);
            if (game.hosting) SendCoin(game);
        } else if (kind == 2) {
            game.playing = false;
            game.status = game.hosting ? "The other player left: waiting for another" : "The host ended the game";
        } else if (kind == 3) {
            TakeCoin(game, NetEventText());
        } else if (kind == 4) {
            double packed = NetEventNumber();
            game.squares[1 - game.Me()] = {std::trunc(packed / kPacking), IntegerRemainder(packed, kPacking)};
        }
    }
}

void Move(Box& square) {
    square.x = std::fmin(std::fmax(square.x + kStep * (KeyState(kScanRight) - KeyState(kScanLeft)), 0),
                         kFieldWidth - kSide);
    square.y = std::fmin(std::fmax(square.y + kStep * (KeyState(kScanDown) - KeyState(kScanUp)), kFieldTop),
                         kFieldBottom - kSide);
}

void Host(Game& game) {
    AdvertiseGame("a game of coins, one player waiting");
    game.hosting = HostGame(kPort, 1) == 1;
    game.status = game.hosting ? "Hosting on port 42424: waiting for a player" : "Port 42424 is taken";
}

void Join(Game& game, const ValueString& address, double port) {
    game.hosting = false;
    game.status = JoinGame(address, port) == 1 ? "Joining " + address : ValueString("That is no address");
}

const char* const kFailures[] = {"", "no such host", "no answer", "the game is full", "another game", "lost"};

void Menu(Game& game) {
    double state = NetworkState();
    if (state == 6) game.status = ValueString("Could not play: ") + kFailures[int(NetworkFailure())];
    if (state != 0 && state != 6) return;
    double c = KeyChar();
    if (c == 'h') Host(game);
    if (c == 'f' && FindGames(kPort) == 1) game.searchEndMs = GetTimerMs() + kSearchMs;
    if (c >= '1' && c < '1' + GamesFound()) Join(game, FoundGameAddress(c - '1'), FoundGamePort(c - '1'));
    if (c == 'j') {
        PrintText("Address of the host, then Enter:", 40, 300);
        ValueString address;
        InputText(address, 40, 320);
        Join(game, address, kPort);
    }
}

void DrawMenu(const Game& game) {
    PrintText("Two players, one coin: whoever touches it scores.", 40, 40);
    PrintText("H: host a game on this machine", 40, 80);
    PrintText("F: find games on the local network", 40, 100);
    PrintText("J: join a game by its address", 40, 120);
    if (GetTimerMs() < game.searchEndMs) PrintText("Searching...", 40, 160);
    for (int i = 0; i < GamesFound(); ++i)
        PrintText(ValueString(i + 1) + ": " + FoundGameAddress(i) + "  " + FoundGameText(i), 40, 180 + i * 20);
}

void DrawPlay(const Game& game) {
    DrawLine(0, kFieldTop - 1, kFieldWidth, kFieldTop - 1, kEdgeColour);
    DrawLine(0, kFieldBottom, kFieldWidth, kFieldBottom, kEdgeColour);
    DrawRect(game.coin.x, game.coin.y, kCoinSide, kCoinSide, kCoinColour);
    for (int i = 0; i < 2; ++i) {
        DrawRect(game.squares[i].x, game.squares[i].y, kSide, kSide, kColours[i]);
        for (int pip = 0; pip < game.scores[i] && pip < kMaxPips; ++pip)
            DrawRect(i == 0 ? 8 + pip * 12 : kFieldWidth - 16 - pip * 12, 8, 8, 8, kColours[i]);
    }
}

}  // namespace

void GameMain() {
    SetAutoPause(0);   // the other player plays on while this window is in the background
    SetGameIdentity(kIdentity);
    Game game;
    for (;;) {
        ReadNetwork(game);
        if (game.playing) {
            Box& mine = game.squares[game.Me()];
            Move(mine);
            SendNetNumber(game.peer, mine.x * kPacking + mine.y, kUnreliable);
            if (game.hosting) JudgeCoin(game);
            game.status = ValueString(game.hosting ? "You are blue, the host" : "You are orange, the guest") +
                          "    round trip " + FormatNumber(0, 0, PeerRoundTrip(game.peer)) + " ms";
        }
        DrawRect(0, 0, kFieldWidth, 480, kFieldColour);
        if (game.playing) DrawPlay(game);
        else if (NetworkState() == 0 || NetworkState() == 6) DrawMenu(game);
        PrintText(game.status, 8, 456);
        if (!game.playing) Menu(game);   // after the drawing: the address line is typed over the menu
        PresentFrame();
    }
}

}  // namespace kestrel
