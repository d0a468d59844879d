// Network: the runtime's network commands against a plain ENet pair, two processes on
// 127.0.0.1 each way. This program hosts; a copy of itself joins (`net ours-echo PORT`,
// `net enet-echo PORT`) and answers. Both poll the same way, as a game loop that never blocks
// on the network: read until nothing is there, then yield the processor (ENet's side with
// enet_host_service(host, event, 0), ours with ReceiveNet). Texts of 32 bytes go on the
// reliable, ordered channel.
//   round trip: a text sent, echoed back and read; the median of many.
//   messages: a stream of texts, the joining side acknowledging every 64th with a number and
//   the host keeping at most 512 unacknowledged (a game's own flow control: a game reading
//   once a frame stays within our queue's limits that way); messages a second until the last
//   is acknowledged.
// A game's process always runs other threads (sound, the software renderer's), and so does
// this one (the network's worker); the plain ENet side's joining process gets an idle thread
// too, since glibc's allocator, which ENet calls for every packet, takes a shortcut in a
// process that never had a second thread. The same side run single-threaded is printed too.
// The sides take turns in rounds, each round with fresh joining processes; medians count.
// Last line `net: rtt ours/enet = R, msgs ours/enet = T` (R below 1 or T above 1: ours is faster).
#include <enet/enet.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "core/lifecycle_c.h"
#include "kestrel.h"
#include "network/network_lifecycle_c.h"

using namespace kestrel;

namespace {

constexpr int kRounds = 15;
constexpr int kWarmUpTrips = 50;
constexpr int kTrips = 1000;
constexpr long kStreamMessages = 64000;
constexpr long kAckEvery = 64;
constexpr long kWindow = 512;
constexpr size_t kMessageBytes = 32;
constexpr double kWaitCapMs = 10000;      // for anything a healthy run does within a second
constexpr double kChildGraceMs = 5000;
constexpr char kTrip = 'p', kStream = 's', kQuit = 'q';
constexpr const char* kIdentity = "net bench";

enum class Got { Nothing, Joined, Left, Text, Number };

std::string Message(char kind) { return std::string(1, kind) + std::string(kMessageBytes - 1, '.'); }

// Our commands, as a game uses them: its texts are values, a text read is a value. The other
// side is peer 1 in both roles (one peer at a time).
struct Ours {
    using Text = ValueString;
    static Text MakeText(const std::string& bytes) {
        return ValueString::Join(bytes.data(), uint32_t(bytes.size()), nullptr, 0);
    }
    ValueString last;
    bool Send(const Text& text) { return SendNetText(1, text, 1) == 1; }
    bool SendNumber(double number) { return SendNetNumber(1, number, 1) == 1; }
    bool Echo() { return Send(last); }
    Got Poll(char& first, double& number) {
        switch (int(ReceiveNet())) {
            case 1: return Got::Joined;
            case 2: return Got::Left;
            case 3:
                last = NetEventText();
                first = char(last.CharAt(0));
                return Got::Text;
            case 4: number = NetEventNumber(); return Got::Number;
            default: return Got::Nothing;
        }
    }
};

// Plain ENet, channel 0 reliable: a text's bytes are read in its packet, a number is 8 bytes.
struct Enet {
    using Text = std::string;
    static Text MakeText(const std::string& bytes) { return bytes; }
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ENetPacket* last = nullptr;   // the text read last, kept for an echo
    ~Enet() { Forget(); }
    void Forget() {
        if (last) enet_packet_destroy(last);
        last = nullptr;
    }
    bool Send(const void* bytes, size_t size) {
        return peer && enet_peer_send(peer, 0, enet_packet_create(bytes, size, ENET_PACKET_FLAG_RELIABLE)) == 0;
    }
    bool Send(const Text& text) { return Send(text.data(), text.size()); }
    bool SendNumber(double number) { return Send(&number, sizeof number); }
    bool Echo() { return last && Send(last->data, last->dataLength); }
    Got Poll(char& first, double& number) {
        ENetEvent event;
        if (enet_host_service(host, &event, 0) <= 0) return Got::Nothing;
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            peer = event.peer;
            return Got::Joined;
        }
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            peer = nullptr;
            return Got::Left;
        }
        if (event.type != ENET_EVENT_TYPE_RECEIVE) return Got::Nothing;
        Forget();
        if (event.packet->dataLength == sizeof number) {
            std::memcpy(&number, event.packet->data, sizeof number);
            enet_packet_destroy(event.packet);
            return Got::Number;
        }
        last = event.packet;
        first = last->dataLength ? char(last->data[0]) : 0;
        return Got::Text;
    }
};

// Polls until `wanted` comes (true) or the cap passes; texts (their first byte) and numbers
// read meanwhile are handed to `seen`.
template <typename Link, typename Seen>
bool WaitFor(Link& link, Got wanted, Seen seen) {
    double end = bench::MonotonicMs() + kWaitCapMs;
    char first = 0;
    double number = 0;
    for (;;) {
        Got got = link.Poll(first, number);
        if (got == Got::Nothing) {
            if (bench::MonotonicMs() > end) return false;
            std::this_thread::yield();
            continue;
        }
        if (got == Got::Text || got == Got::Number) seen(first, number);
        if (got == wanted) return true;
        if (got == Got::Left) return false;
    }
}

template <typename Link>
bool WaitFor(Link& link, Got wanted) {
    return WaitFor(link, wanted, [](char, double) {});
}

// The joining side: echoes trips, acknowledges the stream, leaves on the quit text.
template <typename Link>
int Answer(Link& link) {
    long streamed = 0;
    bool quit = false;
    bool joined = WaitFor(link, Got::Joined);
    while (joined && !quit) {
        joined = WaitFor(link, Got::Text, [&](char first, double) {
            if (first == kTrip) link.Echo();
            if (first == kStream && ++streamed % kAckEvery == 0) link.SendNumber(double(streamed));
            if (first == kQuit) quit = true;
        });
    }
    return quit ? 0 : 1;
}

int AnswerOurs(const char* port) {
    StartNetwork();
    SetGameIdentity(kIdentity);
    Ours ours;
    int status = JoinGame("127.0.0.1", std::atof(port)) == 1 ? Answer(ours) : 1;
    CloseNetwork();
    ReleaseNetwork();
    return status;
}

// A thread that only waits until the process ends, as a game's sound thread mostly does.
class IdleThread {
public:
    IdleThread() : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          wake_.wait(lock, [this] { return done_; });
      }) {}
    ~IdleThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

int AnswerEnet(const char* port) {
    Enet enet;
    enet.host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = enet_uint16(std::atoi(port));
    if (!enet.host || !enet_host_connect(enet.host, &address, 2, 0)) return 1;
    int status = Answer(enet);
    if (enet.peer) {
        enet_peer_disconnect_later(enet.peer, 0);
        WaitFor(enet, Got::Left);
    }
    enet.Forget();
    enet_host_destroy(enet.host);
    return status;
}

struct Figures {
    double tripUs = 0;
    double messagesPerSecond = 0;
};

// One round on a connected pair: the round trips, then the stream.
template <typename Link>
bool Measure(Link& link, Figures& figures) {
    const typename Link::Text trip = Link::MakeText(Message(kTrip)), stream = Link::MakeText(Message(kStream));
    std::vector<double> trips;
    for (int i = 0; i < kWarmUpTrips + kTrips; ++i) {
        double start = bench::MonotonicMs();
        if (!link.Send(trip) || !WaitFor(link, Got::Text)) return false;
        if (i >= kWarmUpTrips) trips.push_back((bench::MonotonicMs() - start) * 1000);
    }
    figures.tripUs = bench::Median(trips);
    long sent = 0, acknowledged = 0;
    double start = bench::MonotonicMs(), end = start + kWaitCapMs;
    char first = 0;
    double number = 0;
    while (acknowledged < kStreamMessages) {
        while (sent < kStreamMessages && sent - acknowledged < kWindow && link.Send(stream)) sent += 1;
        Got got = link.Poll(first, number);
        if (got == Got::Number) acknowledged = long(number);
        if (got == Got::Left || bench::MonotonicMs() > end) return false;
        if (got == Got::Nothing) std::this_thread::yield();
    }
    figures.messagesPerSecond = double(kStreamMessages) / ((bench::MonotonicMs() - start) / 1000);
    return true;
}

// A fresh joining process answers one round.
template <typename Link>
bool Round(Link& link, const char* echoMode, int port, Figures& figures) {
    bench::Child child({"/proc/self/exe", echoMode, std::to_string(port)});
    bool measured = child.Started() && WaitFor(link, Got::Joined) && Measure(link, figures);
    if (measured) measured = link.Send(Link::MakeText(Message(kQuit))) && WaitFor(link, Got::Left);
    child.Stop(kChildGraceMs);
    return measured;
}

int HostOurs() {
    SetGameIdentity(kIdentity);
    return HostGame(0, 1) == 1 ? int(HostPort()) : 0;
}

int HostEnet(Enet& enet) {
    ENetAddress address{ENET_HOST_ANY, 0};
    enet.host = enet_host_create(&address, 1, 2, 0, 0);
    ENetAddress bound{};
    if (!enet.host || enet_socket_get_address(enet.host->socket, &bound) != 0) return 0;
    return bound.port;
}

enum Side { kOurs, kEnet, kEnetAlone, kSides };
const char* const kEchoModes[kSides] = {"ours-echo", "enet-echo", "enet-alone-echo"};

int Compare() {
    StartNetwork();
    Ours ours;
    Enet enet;
    int oursPort = HostOurs(), enetPort = HostEnet(enet);
    if (!oursPort || !enetPort) {
        std::fprintf(stderr, "could not host on 127.0.0.1\n");
        return 1;
    }
    std::vector<double> trips[kSides], rates[kSides];
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < kSides; ++turn) {
            int side = (round + turn) % kSides;
            Figures figures;
            bool ok = side == kOurs ? Round(ours, kEchoModes[side], oursPort, figures)
                                    : Round(enet, kEchoModes[side], enetPort, figures);
            if (!ok) {
                std::fprintf(stderr, "round %d of %s failed\n", round, kEchoModes[side]);
                return 1;
            }
            trips[side].push_back(figures.tripUs);
            rates[side].push_back(figures.messagesPerSecond);
        }
    }
    enet.Forget();
    enet_host_destroy(enet.host);
    ReleaseNetwork();
    double trip[kSides], rate[kSides];
    for (int side = 0; side < kSides; ++side) {
        trip[side] = bench::Median(trips[side]);
        rate[side] = bench::Median(rates[side]);
    }
    std::printf("round trip of a %zu-byte text: ours %.1f us, enet %.1f us, enet single-threaded %.1f us "
                "(medians of %d rounds of %d)\n",
                kMessageBytes, trip[kOurs], trip[kEnet], trip[kEnetAlone], kRounds, kTrips);
    std::printf("stream of %ld texts: ours %.0f, enet %.0f, enet single-threaded %.0f messages a second\n",
                kStreamMessages, rate[kOurs], rate[kEnet], rate[kEnetAlone]);
    std::printf("single-threaded reference: rtt ours/enet = %.2f, msgs ours/enet = %.2f\n",
                trip[kOurs] / trip[kEnetAlone], rate[kOurs] / rate[kEnetAlone]);
    std::printf("net: rtt ours/enet = %.2f, msgs ours/enet = %.2f\n", trip[kOurs] / trip[kEnet],
                rate[kOurs] / rate[kEnet]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    LinkRuntimeFloors();
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == kEchoModes[kOurs] && argc == 3) return AnswerOurs(argv[2]);
    if ((mode == kEchoModes[kEnet] || mode == kEchoModes[kEnetAlone]) && argc == 3) {
        std::unique_ptr<IdleThread> idle;
        if (mode == kEchoModes[kEnet]) idle = std::make_unique<IdleThread>();
        int status = enet_initialize() == 0 ? AnswerEnet(argv[2]) : 1;
        enet_deinitialize();
        return status;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: net\n");
        return 2;
    }
    return Compare();
}
