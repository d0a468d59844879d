// Tests that need network namespaces of their own: the search for games, whose broadcasts must
// stay off the machine's real interfaces, and a name server that holds its answer, so that a
// look-up is seen blocked while frames go on. Each test makes its namespaces (and a veth pair
// between two of them) and removes them on every path; where it cannot, it says so and skips.
#include <regex>

#include "network_fixture.h"
#include "support/namespaces.h"

namespace kestrel::test {
namespace {

constexpr int kGamePort = 27960;

#define SKIP_WITHOUT(namespaces, what) \
    if (!(what)) GTEST_SKIP() << "cannot make network namespaces here (needs root and ip netns)"

TEST(NetworkSearch, ListsEveryHostThatAnsweredAndJoinsOne) {
    Namespaces namespaces(2);
    SKIP_WITHOUT(namespaces, namespaces.ready && namespaces.Link());
    const std::string port = std::to_string(kGamePort);
    Peer near({"host", port, "4", "search test", "near game"}, namespaces.In(0));
    Peer far({"host", port, "4", "search test", "far game"}, namespaces.In(1));
    Peer other({"host", std::to_string(kGamePort + 1), "4", "search test", "other port"}, namespaces.In(1));
    ASSERT_TRUE(near.Says("hosting") && far.Says("hosting") && other.Says("hosting"))
        << near.Output() << far.Output() << other.Output();
    Peer stranger({"find", port, "another game", "far game"}, namespaces.In(0));
    EXPECT_TRUE(stranger.Says("found 0\n")) << "hosts answer their own game only: " << stranger.Output();
    Peer finder({"find", port, "search test", "far game"}, namespaces.In(0));
    ASSERT_TRUE(finder.Says("found 2\n")) << finder.Output();
    EXPECT_NE(finder.Output().find("found 10.213.0.1 27960 near game\n"), std::string::npos) << finder.Output();
    EXPECT_NE(finder.Output().find("found 10.213.0.2 27960 far game\n"), std::string::npos) << finder.Output();
    EXPECT_TRUE(far.Says("joined 1")) << far.Output();
    EXPECT_TRUE(finder.Says("joined 1")) << finder.Output();
}

// The name server takes the query and holds its answer: the game presents frame after frame
// meanwhile, and fails with "no such host" once the answer comes.
TEST(NetworkLookup, AFailingLookupKeepsFramesComing) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    Namespaces namespaces(1);
    SKIP_WITHOUT(namespaces, namespaces.ready && namespaces.LocalNameServer(0));
    TempDir folder;
    const std::string flag = folder.File("answer");
    Peer nameServer({"dns-hold", flag}, namespaces.In(0));
    ASSERT_TRUE(nameServer.Says("listening")) << nameServer.Output();
    Peer game({"lookup", "nowhere.example"}, namespaces.In(0));
    ASSERT_TRUE(nameServer.Says("query")) << nameServer.Output() << game.Output();
    // Frames counted from the moment the query was seen, while the look-up stays blocked.
    static const std::regex framesLine("frames (\\d+) state (\\d+)\\n");
    auto lastFrames = [&game](int& state) {
        std::string output = game.Output();
        long frames = -1;
        for (std::sregex_iterator it(output.begin(), output.end(), framesLine), end; it != end; ++it) {
            frames = std::stol((*it)[1]);
            state = std::stoi((*it)[2]);
        }
        return frames;
    };
    int state = -1;
    long atQuery = lastFrames(state);
    ASSERT_TRUE(WaitUntil([&] { return lastFrames(state) >= atQuery + 60; })) << game.Output();
    EXPECT_EQ(state, 1) << "still looking up";
    WriteFile(flag, "");
    EXPECT_TRUE(game.Says("failed 1 ")) << game.Output();
    RecordProperty("game_output_tail", game.Output().substr(game.Output().rfind("failed")));
}

}  // namespace
}  // namespace kestrel::test
