// Network internals: the family's state behind one lock, and its worker thread.
//
// ENet is serviced by the worker, which sleeps on the sockets and handles every datagram as it
// arrives, so acknowledgements, pings and time-outs keep going while the game loads or waits;
// ReceiveNet services too when its queue is empty, so a game polling for an answer gets it
// without waiting for the worker's turn. While the game polls so (it serviced the host since the
// worker last looked, kGameServiceSpanMs ago at most), the worker leaves the host to it: both
// waking for every datagram would only make them take turns for the lock and the processor.
// Every ENet call is made under the family's lock. Hosts and sockets are created by the commands
// but destroyed only by the worker (or by the release after the worker has ended), so a socket
// never closes under the worker's wait. The worker also looks names up, without the lock, so
// that a frame never waits for a name server.
#pragma once

#include <enet/enet.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "network/network_lifecycle_c.h"
#include "values/value_string.h"

namespace kestrel {

using NetClock = std::chrono::steady_clock;

constexpr int kMaxNetPeers = 64;
constexpr int kNetChannels = 2;              // 0 reliable and ordered, 1 unreliable and sequenced
constexpr int kSpareConnectSlots = 4;        // ENet slots for refusing peers beyond the limit
constexpr size_t kMaxQueuedMessages = 4096;
constexpr size_t kMaxQueuedBytes = 4 * 1024 * 1024;
constexpr size_t kMaxPeerQueuedMessages = 1024;
constexpr size_t kMaxPeerQueuedBytes = 1024 * 1024;
constexpr size_t kHandOverEvents = 64;     // events the game thread takes from the queue under one lock
constexpr int kMalformedLimit = 8;           // malformed messages a peer may send before it is cut off
constexpr size_t kMaxEnetPacketBytes = 65 * 1024;
constexpr size_t kMaxEnetWaitingBytes = 1024 * 1024;
constexpr uint32_t kPeerTimeoutMinMs = 5000;  // ENet's default
constexpr uint32_t kPeerTimeoutMaxMs = 10000; // a third of ENet's default: a dead game leaves sooner
constexpr int kCloseWaitMs = 1500;           // the longest the ending waits for peers to confirm
constexpr int kServiceWaitMs = 5;            // the worker's longest sleep while sockets are open
constexpr int kGameServiceSpanMs = 2;        // the worker's look at whether the game still services the host
constexpr int kSearchProbeTimesMs[] = {0, 300, 900};
constexpr int kSearchWindowMs = 1500;
constexpr size_t kAddressTextBytes = 16;

enum class NetPhase { Idle = 0, LookingUp = 1, Connecting = 2, Joined = 3, Hosting = 4, Closing = 5, Failed = 6 };
enum class NetFailure { None = 0, NoSuchHost = 1, NoAnswer = 2, HostFull = 3, OtherGame = 4, Lost = 5 };
enum class NetEventKind { None = 0, Joined = 1, Left = 2, Text = 3, Number = 4 };

// The reason a disconnection carries (ENet's event data); a time-out carries 0.
enum NetDisconnectReason : uint32_t { kTimedOut = 0, kRefusedFull = 1, kRefusedOtherGame = 2, kClosed = 3, kCutOff = 4 };

struct PacketRelease {
    void operator()(ENetPacket* packet) const { enet_packet_destroy(packet); }
};
using OwnedPacket = std::unique_ptr<ENetPacket, PacketRelease>;

// A text stays in the packet it came in, which the event owns: no copy on the way to the game.
struct NetEvent {
    NetEventKind kind = NetEventKind::None;
    int peer = 0;
    OwnedPacket packet;
    std::string_view text;       // inside the packet
    double number = 0;
};

enum class SlotState { Free, Active, Left };

struct PeerSlot {
    SlotState state = SlotState::Free;
    ENetPeer* peer = nullptr;      // null once ENet let go of it
    size_t queuedMessages = 0;
    size_t queuedBytes = 0;
    int malformed = 0;
    bool cutOff = false;           // being disconnected for its input: what it sends is ignored
};

struct FoundGame {
    ENetAddress address{};
    std::string text;
};

struct GameSearch {
    ENetSocket socket = ENET_SOCKET_NULL;
    uint16_t port = 0;
    NetClock::time_point start;
    size_t probesSent = 0;
    std::vector<FoundGame> found;
};

struct NetworkFamily {
    std::mutex lock;
    std::condition_variable wake;      // the worker, idle, waits here for work
    std::condition_variable idle;      // the release waits here for the closing to end
    std::thread worker;
    bool started = false;
    bool stopping = false;

    NetPhase phase = NetPhase::Idle;
    NetFailure failure = NetFailure::None;
    ENetHost* host = nullptr;          // hosting, or the joining game's own end
    bool hostDone = false;             // the worker is to destroy the host
    bool unflushed = false;            // packets queued since the last flush
    uint64_t gameServices = 0;         // counts the game thread's servicing of the host (ReceiveNet)
    unsigned session = 0;              // counts hosts, joins and closes: a late look-up sees it changed
    NetClock::time_point closeStart;

    std::string identity;
    uint32_t identityHash = 0;
    std::string advert;

    bool lookupPending = false;
    std::string lookupName;
    uint16_t joinPort = 0;

    std::vector<PeerSlot> peers;       // peer number n is peers[n - 1]
    std::deque<NetEvent> events;
    size_t queuedMessages = 0;         // counts what is waiting to be read, handed-over events included
    size_t queuedBytes = 0;
    double dropped = 0;

    // The game thread's alone, read without the lock: events taken from the queue in one batch,
    // the last read of them being the current event; they leave the queue's counts at the next.
    std::vector<NetEvent> handed;
    size_t handedRead = 0;
    size_t handedTaken = 0;            // those of them already out of the counts

    GameSearch search;
};
NetworkFamily& Network();

ValueString AddressText(const ENetAddress& address);   // "a.b.c.d", or "NO_DATA"
// enet_initialize, with ENet's small blocks kept for reuse by the thread that freed them.
int InitializeEnet();
// An ENet host with the family's channels and its lower packet and waiting-data limits.
ENetHost* CreateHost(const ENetAddress* address, size_t peerCount);
// Under the lock: hands every pending ENet event to the game's queue and the peer table.
void ServiceHost(NetworkFamily& net);
// Under the lock, from the game thread: services the host until the queue holds an event, then
// takes in what ENet already holds ready, up to a batch.
void ServiceHostForGame(NetworkFamily& net);
// Under the lock: the session's peers get the disconnection (after what was sent); closing.
void BeginClose(NetworkFamily& net);
// Under the lock: the session's queue and peer table emptied for a new session.
void ResetSession(NetworkFamily& net, int peerCount);
// Under the lock: the search's replies taken in and its later probes sent; closed when over.
void ServiceSearch(NetworkFamily& net);
// The intercept of a hosting ENet host: answers search probes of the same game identity.
int AnswerProbe(ENetHost* host, ENetEvent* event);

}  // namespace kestrel
