// The network commands between this process and net_peer games on 127.0.0.1: messages both
// ways, joins and leaves, refusals, the ending, and what bad input from a peer gets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <random>

#include "network_fixture.h"

namespace kestrel::test {
namespace {

// Quiet NaN, fed to the commands below to check that a non-finite port, peer count, peer number or
// index is refused like any other out-of-range value.
constexpr double kNaN = NAN;

// Runs without the fixture, because it checks what the commands return both before StartNetwork
// and after it.
TEST(NetworkCommands, GiveSoftFailuresBeforeStartAndForBadArguments) {
    EXPECT_EQ(HostGame(0, 4), 0) << "not started";
    EXPECT_EQ(FindGames(4000), 0);
    StartNetwork();
    struct HostCase {
        double port, peers;
    };
    // Port -1, 65536 and NaN are refused, and so are peer limits 0, 65, NaN and -3. The limits 4
    // and 2 used elsewhere are accepted.
    for (HostCase c : {HostCase{-1, 4}, {65536, 4}, {kNaN, 4}, {0, 0}, {0, 65}, {0, kNaN}, {0, -3}})
        EXPECT_EQ(HostGame(c.port, c.peers), 0) << c.port << " " << c.peers;
    // None of the refused calls above may leave a session behind, so the state is still 0.
    EXPECT_EQ(NetworkState(), 0);
    // The explicit length 10 keeps the bytes after the NUL, and Bytes passes that length on, so
    // JoinGame sees the embedded NUL rather than a shortened "local".
    const std::string withNul("local\0host", 10);
    EXPECT_EQ(JoinGame("", 4000), 0);
    EXPECT_EQ(JoinGame(Bytes(withNul), 4000), 0);
    EXPECT_EQ(JoinGame(Bytes(std::string(256, 'a')), 4000), 0);
    for (double port : {0.0, -1.0, 65536.0, kNaN}) EXPECT_EQ(JoinGame("127.0.0.1", port), 0) << port;
    EXPECT_EQ(FindGames(0), 0);
    // One byte past kMaxAdvertBytes, so the refusal falls exactly at the cap.
    EXPECT_EQ(AdvertiseGame(Bytes(std::string(kMaxAdvertBytes + 1, 'x'))), 0);
    EXPECT_EQ(SendNetText(0, "x", kReliable), 0) << "no session";
    EXPECT_EQ(SendNetNumber(1, 1, kUnreliable), 0);
    EXPECT_EQ(ReceiveNet(), 0);
    // "NO_DATA" is the text every query below expects when there is no event, peer or found game
    // to report.
    EXPECT_EQ(NetEventText(), "NO_DATA");
    for (double peer : {0.0, 1.0, -1.0, 99.0, kNaN}) {
        EXPECT_EQ(PeerAddress(peer), "NO_DATA") << peer;
        EXPECT_EQ(PeerRoundTrip(peer), -1) << peer;
    }
    for (double index : {0.0, -1.0, kNaN}) {
        EXPECT_EQ(FoundGameAddress(index), "NO_DATA");
        EXPECT_EQ(FoundGamePort(index), -1);
        EXPECT_EQ(FoundGameText(index), "NO_DATA");
    }
    // Hosting for 2 peers makes peer number 3 out of range. Peer 0 addresses everyone, and it
    // still fails while nobody has joined.
    ASSERT_EQ(HostGame(0, 2), 1);
    EXPECT_EQ(HostGame(0, 2), 0) << "hosting already";
    EXPECT_EQ(JoinGame("127.0.0.1", 4000), 0) << "hosting already";
    EXPECT_EQ(SendNetText(3, "x", kReliable), 0) << "beyond the peer limit";
    EXPECT_EQ(SendNetText(0, "x", kReliable), 0) << "nobody joined";
    // Released here rather than by a fixture, so the test also checks that release brings the
    // state back to 0.
    ReleaseNetwork();
    EXPECT_EQ(NetworkState(), 0);
}

// Host returns 0 on failure, and the first peer to join is numbered 1.
TEST_F(NetworkTest, TwoGamesExchangeTextsInOrderBothWays) {
    int port = Host(4);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    Event joined = NextEvent();
    ASSERT_EQ(joined.kind, 1) << peer->Output();
    EXPECT_EQ(joined.peer, 1);
    EXPECT_EQ(PeerAddress(1), "127.0.0.1");
    EXPECT_GE(PeerRoundTrip(1), 0);
    // The edge cases are an empty text, NULs inside a text, and the largest reliable text made of
    // 0xFF bytes. They come first, ahead of the 100 numbered texts.
    std::vector<std::string> texts = {"", std::string("nul\0inside\0", 11), std::string(kMaxReliableTextBytes, '\xff')};
    for (int i = 0; i < 100; ++i) texts.push_back("text " + std::to_string(i));
    // Everything is sent before any echo is read, so the order is checked across a full queue
    // rather than one message at a time.
    for (const std::string& text : texts) ASSERT_EQ(SendNetText(1, Bytes(text), kReliable), 1);
    for (const std::string& text : texts) {
        Event echo = NextEvent();
        ASSERT_EQ(echo.kind, 3) << peer->Output();
        EXPECT_EQ(echo.peer, 1);
        ASSERT_EQ(echo.text, text);
    }
    // Sent to peer 0, meaning every peer. net_peer answers "!quit" by ending, which the host then
    // reads as a leave (kind 2).
    ASSERT_EQ(SendNetText(0, "!quit", kReliable), 1);
    Event left = NextEvent();
    EXPECT_EQ(left.kind, 2);
    EXPECT_EQ(left.peer, 1);
    EXPECT_EQ(peer->WaitExit(), 0);
}

TEST_F(NetworkTest, OversizeMessagesAreRefusedAtTheirCaps) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    EXPECT_EQ(SendNetText(1, Bytes(std::string(kMaxReliableTextBytes + 1, 'r')), kReliable), 0);
    EXPECT_EQ(SendNetText(1, Bytes(std::string(kMaxUnreliableTextBytes + 1, 'u')), kUnreliable), 0);
    // The largest unreliable text fits one datagram; the echo comes back reliably.
    const std::string largest(kMaxUnreliableTextBytes, 'u');
    std::string echoed;
    // An unreliable datagram may be lost, so the send is repeated, with 0.1 s waits, until an echo
    // arrives. net_peer echoes texts reliably as kind 3.
    ASSERT_TRUE(WaitUntil([&] {
        if (SendNetText(1, Bytes(largest), kUnreliable) != 1) return false;
        Event echo = NextEvent(0.1);
        if (echo.kind == 3) echoed = echo.text;
        return echo.kind == 3;
    }));
    EXPECT_EQ(echoed, largest);
}

// Unreliable numbers come back rising, never an older after a newer, and the newest arrives
// (it is sent again until its echo is seen).
TEST_F(NetworkTest, UnreliableNumbersNeverGoBackAndTheNewestArrives) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    constexpr int kLast = 300;
    std::vector<double> seen;
    for (int i = 1; i <= kLast; ++i) ASSERT_EQ(SendNetNumber(1, i, kUnreliable), 1);
    ASSERT_TRUE(WaitUntil([&] {
        Event echo;
        while ((echo = NextEvent(0.01)).kind == 4)
            if (seen.empty() || echo.number != seen.back() || echo.number != kLast) seen.push_back(echo.number);
        if (!seen.empty() && seen.back() == kLast) return true;
        // Resent every round until its echo is seen, within WaitUntil's default 20 s cap.
        SendNetNumber(1, kLast, kUnreliable);
        return false;
    }));
    for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]) << "at " << i;
}

// A host for one peer refuses the second; a number is free again only once its leave is read.
TEST_F(NetworkTest, AFullHostRefusesAndReusesANumberOnlyAfterItsLeaveIsRead) {
    // Host(1) allows a single peer, so the second join ends in net_peer's "state 6 failure 3".
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto first = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << first->Output();
    auto second = JoinPeer(port);
    EXPECT_TRUE(second->Says("state 6 failure 3")) << second->Output();
    ASSERT_EQ(SendNetText(1, "!quit", kReliable), 1);
    ASSERT_EQ(first->WaitExit(), 0);
    // PeerAddress already reports the peer gone, yet number 1 stays taken until the leave event is
    // read, which is why the third join is still refused.
    ASSERT_TRUE(WaitUntil([] { return PeerAddress(1) == "NO_DATA"; }));
    auto third = JoinPeer(port);
    EXPECT_TRUE(third->Says("state 6 failure 3")) << "the leave is unread: " << third->Output();
    Event left = NextEvent();
    EXPECT_EQ(left.kind, 2);
    EXPECT_EQ(left.peer, 1);
    // With the leave read, the fourth peer gets number 1 again.
    auto fourth = JoinPeer(port);
    Event joined = NextEvent();
    EXPECT_EQ(joined.kind, 1) << fourth->Output();
    EXPECT_EQ(joined.peer, 1);
}

// Events are read in batches; a leave behind messages in one still frees its number the moment
// it is read, with no further ReceiveNet before the next peer comes.
TEST_F(NetworkTest, ALeaveReadBehindMessagesFreesItsNumberAtOnce) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto first = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << first->Output();
    // Asks for 50 reliable texts of 10 bytes, after which net_peer ends at once.
    ASSERT_EQ(SendNetText(1, "!burst 50 10", kReliable), 1);
    // Waiting for the exit means the whole batch, leave included, is pending before the first
    // read.
    ASSERT_EQ(first->WaitExit(), 0) << first->Output();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(NextEvent().kind, 3) << "message " << i;
    ASSERT_EQ(NextEvent().kind, 2);
    // No ReceiveNet call comes between reading the leave and this join. The join must still
    // succeed, shown by net_peer reaching state 3.
    auto second = JoinPeer(port);
    EXPECT_TRUE(second->Says("state 3")) << second->Output();
    Event joined = NextEvent();
    EXPECT_EQ(joined.kind, 1);
    EXPECT_EQ(joined.peer, 1);
}

TEST_F(NetworkTest, APeerOfAnotherGameIsRefused) {
    int port = Host(4, "racer 1.2");
    ASSERT_NE(port, 0);
    // The identities differ only in their version part, and that is enough for the host to refuse
    // the peer with failure 4.
    auto peer = JoinPeer(port, "racer 1.3");
    EXPECT_TRUE(peer->Says("state 6 failure 4")) << peer->Output();
    EXPECT_EQ(peer->WaitExit(), 0);
    // A refused peer produces no event on the host.
    EXPECT_EQ(ReceiveNet(), 0);
    auto same = JoinPeer(port, "racer 1.2");
    EXPECT_EQ(NextEvent().kind, 1) << same->Output();
}

TEST_F(NetworkTest, AKilledPeerLeavesByTimeOut) {
    int port = Host(2);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    // SIGKILL sends no disconnect, so the leave can only come from ENet's time-out. That is why
    // the wait uses the longer 40 s cap.
    kill(peer->Process().pid(), SIGKILL);
    Event left = NextEvent(kTimeOutCapSeconds);
    EXPECT_EQ(left.kind, 2);
    EXPECT_EQ(left.peer, 1);
    EXPECT_EQ(NetworkState(), 4) << "still hosting";
}

// The peer sends a burst and ends at once: its ending waits until the burst has arrived.
TEST_F(NetworkTest, MessagesSentRightBeforeTheEndArrive) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    constexpr int kBurst = 300;
    ASSERT_EQ(SendNetText(1, "!burst 300 2000", kReliable), 1);
    for (int i = 0; i < kBurst; ++i) {
        Event message = NextEvent();
        ASSERT_EQ(message.kind, 3) << "message " << i << ": " << peer->Output();
        ASSERT_EQ(message.text.size(), 2000u);
        // Burst pads each text with '.' after its index. The prefix before the first '.' must
        // therefore equal i, which proves the texts arrived in order.
        ASSERT_EQ(message.text.substr(0, message.text.find('.')), std::to_string(i));
    }
    EXPECT_EQ(NextEvent().kind, 2);
    EXPECT_EQ(peer->WaitExit(), 0);
}

// The other way: this game sends and closes; the peer reads all before the host's leave.
TEST_F(NetworkTest, MessagesSentRightBeforeCloseArrive) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(SendNetText(1, Bytes(std::string(2000, 'c')), kReliable), 1);
    // Called right after queueing 300 texts of 2000 bytes. net_peer prints its count of texts only
    // when it sees the leave, so all 300 must arrive first.
    CloseNetwork();
    EXPECT_TRUE(peer->Says("left 1 after 300 texts")) << peer->Output();
    EXPECT_TRUE(WaitUntil([] { return NetworkState() == 0; }));
}

TEST_F(NetworkTest, MalformedMessagesAreDroppedAndAPersistentSenderCutOff) {
    int port = Host(2);
    ASSERT_NE(port, 0);
    // Rogue sends "before", then 3 malformed messages, then "after". The 3 malformed ones must be
    // dropped and counted, while both good texts still arrive.
    Peer rogue({"rogue", std::to_string(port), "net test"});
    ASSERT_EQ(NextEvent().kind, 1) << rogue.Output();
    Event before = NextEvent(), after = NextEvent();
    EXPECT_EQ(before.text, "before");
    EXPECT_EQ(after.text, "after");
    EXPECT_EQ(NetDropped(), 3);
    // On "!more" the rogue sends kMalformedLimit malformed messages. The host cuts it off with
    // disconnect data 4, and the test expects the dropped total to equal kMalformedLimit.
    ASSERT_EQ(SendNetText(1, "!more", kReliable), 1);
    EXPECT_EQ(NextEvent().kind, 2);
    EXPECT_TRUE(rogue.Says("disconnected 4")) << rogue.Output();
    EXPECT_EQ(NetDropped(), kMalformedLimit);
}

// Reliable messages beyond a peer's queue limit would break the order: that peer is cut off
// after the messages that fitted.
TEST_F(NetworkTest, AReliableFloodCutsItsPeerOffAfterWhatFitted) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    // Asks for 1100 reliable numbers at once, which is more than one peer's queue may hold unread.
    ASSERT_EQ(SendNetText(1, "!flood 1100 1", kReliable), 1);
    // Nothing is read until the peer is gone, so the queue holds exactly what fitted. Those
    // numbers run from 1 to kMaxPeerQueuedMessages in order, followed by the leave.
    ASSERT_TRUE(WaitUntil([] { return PeerAddress(1) == "NO_DATA"; })) << peer->Output();
    for (size_t i = 1; i <= kMaxPeerQueuedMessages; ++i) {
        Event message = NextEvent();
        ASSERT_EQ(message.kind, 4);
        ASSERT_EQ(message.number, static_cast<double>(i));
    }
    EXPECT_EQ(NextEvent().kind, 2);
    EXPECT_GE(NetDropped(), 1);
}

TEST_F(NetworkTest, AnUnreliableFloodIsDroppedAndCountedAndThePeerStays) {
    int port = Host(1);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    // Asks for 3000 unreliable numbers, which are dropped and counted instead of cutting the peer
    // off.
    ASSERT_EQ(SendNetText(1, "!flood 3000 0", kReliable), 1);
    ASSERT_TRUE(WaitUntil([] { return NetDropped() > 0; })) << peer->Output();
    {
        // Nothing was read: the drops began with the peer's share of the queue full.
        std::lock_guard<std::mutex> lock(Network().lock);
        // The lock is held while peer number 1's queue count is read, because peers[0] is that
        // peer's slot.
        EXPECT_EQ(Network().peers[0].queuedMessages, kMaxPeerQueuedMessages);
    }
    EXPECT_EQ(PeerAddress(1), "127.0.0.1");
    ASSERT_EQ(SendNetText(1, "still there", kReliable), 1);
    Event message;
    while ((message = NextEvent()).kind == 4) continue;
    EXPECT_EQ(message.text, "still there");
}

// Random datagrams and cut-off ENet headers, sent only to 127.0.0.1, from a thread of this
// process while a real peer keeps exchanging messages with the host.
void Spray(int port, const std::atomic<bool>& stop) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A fixed seed makes the spray the same on every run.
    std::mt19937 random(26);
    unsigned char datagram[1500];
    while (!stop) {
        // Sizes from 0 to 1499 bytes.
        size_t size = random() % sizeof datagram;
        for (size_t i = 0; i < size; ++i) datagram[i] = static_cast<unsigned char>(random());
        if (random() % 2) {
            // An ENet header: peer id with flags, sent time, then a command byte of a known kind.
            size = 1 + random() % 12;
            datagram[0] = static_cast<unsigned char>(random() % 2 ? 0xFF : 0x80);
            datagram[4] = static_cast<unsigned char>(0x80 | (1 + random() % 12));
        }
        sendto(sock, datagram, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Pausing 100 µs between datagrams caps the spray at about 10,000 per second.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    close(sock);
}

// Each round waits for its own echo, so a single lost or garbled message stops the test.
TEST_F(NetworkTest, HostileDatagramsNeitherStopNorCrashTheHost) {
    int port = Host(2);
    ASSERT_NE(port, 0);
    auto peer = JoinPeer(port);
    ASSERT_EQ(NextEvent().kind, 1) << peer->Output();
    std::atomic<bool> stop{false};
    std::thread sprayer(Spray, port, std::cref(stop));
    for (int i = 0; i < 300; ++i) {
        std::string text = "round " + std::to_string(i);
        ASSERT_EQ(SendNetText(1, Bytes(text), kReliable), 1);
        Event echo = NextEvent();
        if (echo.kind != 3 || echo.text != text) {
            // The sprayer is stopped and joined before FAIL returns. Otherwise a joinable
            // std::thread would be destroyed, which calls std::terminate.
            stop = true;
            sprayer.join();
            FAIL() << "round " << i << ": kind " << echo.kind << " " << echo.text;
        }
    }
    stop = true;
    sprayer.join();
    // The host is still hosting (state 4) after the spray.
    EXPECT_EQ(NetworkState(), 4);
    // None of the sprayed datagrams was taken as a new peer joining.
    EXPECT_EQ(ReceiveNet(), 0) << "no other peer joined";
}

}  // namespace
}  // namespace kestrel::test
