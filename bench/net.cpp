// Network: the runtime's network commands against a plain ENet pair, two processes on
// 127.0.0.1 each way. For each round this program starts a hosting copy of itself (`net
// ours-host`, `net enet-host`), which starts a joining one (`net ours-echo PORT`, `net enet-echo
// PORT`) that answers; the hosting copy prints its figures. Each side's host is a process of its
// own, so that the plain ENet pair runs on ENet as it comes: the runtime gives ENet its own
// allocation functions, which hold for the whole process. Both poll the same way, as a game
// loop that never blocks on the network: read until nothing is there, then yield the processor
// (ENet's side with enet_host_service(host, event, 0), ours with ReceiveNet). Texts of 32 bytes
// go on the reliable, ordered channel.
//   round trip: a text sent, echoed back and read; the median of many.
//   messages: a stream of texts, the joining side acknowledging every 64th with a number and
//   the host keeping at most 512 unacknowledged (a game's own flow control: a game reading
//   once a frame stays within our queue's limits that way); messages a second until the last
//   is acknowledged.
// A game's process always runs other threads (sound, the software renderer's), and so do ours
// (the network's worker); the plain ENet side's processes get an idle thread each too, since
// glibc's allocator, which ENet calls for every packet, takes a shortcut in a process that never
// had a second thread. The same side run single-threaded is printed too. Both processes' CPU
// time while streaming is printed as well: each polls without blocking, so it counts waiting
// too, but it moves less than the clock when the machine is busy with other work.
// The sides take turns in rounds, each round with fresh processes; medians count.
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
#include "platform/clock.h"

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
constexpr double kRoundCapMs = 60000;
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

// The joining side: echoes trips, acknowledges the stream, leaves on the quit text; it prints
// its CPU time from the stream's first text to the quit text.
template <typename Link>
int Answer(Link& link) {
    long streamed = 0;
    bool quit = false;
    double streamCpuStart = 0;
    bool joined = WaitFor(link, Got::Joined);
    while (joined && !quit) {
        joined = WaitFor(link, Got::Text, [&](char first, double) {
            if (first == kTrip) link.Echo();
            if (first == kStream && streamed == 0) streamCpuStart = platform::ProcessCpuMs();
            if (first == kStream && ++streamed % kAckEvery == 0) link.SendNumber(double(streamed));
            if (first == kQuit) quit = true;
        });
    }
    if (quit) std::printf("cpu %.3f\n", platform::ProcessCpuMs() - streamCpuStart);
    std::fflush(stdout);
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
    double hostCpuMs = 0;     // while streaming
    double echoCpuMs = 0;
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
    double cpuStart = platform::ProcessCpuMs();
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
    figures.hostCpuMs = platform::ProcessCpuMs() - cpuStart;
    return true;
}

// A fresh joining process answers one round.
template <typename Link>
bool Round(Link& link, const char* echoMode, int port, Figures& figures) {
    bench::Child child({"/proc/self/exe", echoMode, std::to_string(port)});
    bool measured = child.Started() && WaitFor(link, Got::Joined) && Measure(link, figures);
    if (measured) measured = link.Send(Link::MakeText(Message(kQuit))) && WaitFor(link, Got::Left);
    if (measured) measured = std::sscanf(child.ReadLine(kChildGraceMs).c_str(), "cpu %lf", &figures.echoCpuMs) == 1;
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
const char* const kHostModes[kSides] = {"ours-host", "enet-host", "enet-alone-host"};
const char* const kEchoModes[kSides] = {"ours-echo", "enet-echo", "enet-alone-echo"};

bool RoundOurs(Figures& figures) {
    StartNetwork();
    Ours ours;
    int port = HostOurs();
    bool measured = port != 0 && Round(ours, kEchoModes[kOurs], port, figures);
    ReleaseNetwork();
    return measured;
}

bool RoundEnet(Side side, Figures& figures) {
    if (enet_initialize() != 0) return false;
    Enet enet;
    int port = HostEnet(enet);
    bool measured = port != 0 && Round(enet, kEchoModes[side], port, figures);
    enet.Forget();
    if (enet.host) enet_host_destroy(enet.host);
    enet_deinitialize();
    return measured;
}

// A hosting process: one round, its figures on a line.
int HostRound(Side side) {
    std::unique_ptr<IdleThread> idle;
    if (side == kEnet) idle = std::make_unique<IdleThread>();
    Figures figures;
    if (!(side == kOurs ? RoundOurs(figures) : RoundEnet(side, figures))) return 1;
    std::printf("figures %.4f %.1f %.4f %.4f\n", figures.tripUs, figures.messagesPerSecond, figures.hostCpuMs,
                figures.echoCpuMs);
    return 0;
}

bool RunRound(Side side, Figures& figures) {
    bench::Child host({"/proc/self/exe", kHostModes[side]});
    std::string line = host.ReadLine(kRoundCapMs);
    host.Stop(kChildGraceMs);
    return std::sscanf(line.c_str(), "figures %lf %lf %lf %lf", &figures.tripUs, &figures.messagesPerSecond,
                       &figures.hostCpuMs, &figures.echoCpuMs) == 4;
}

// Both processes' CPU time a streamed message, in microseconds.
double CpuUsPerMessage(const Figures& figures) {
    return (figures.hostCpuMs + figures.echoCpuMs) * 1000 / double(kStreamMessages);
}

int Compare() {
    std::vector<double> trips[kSides], rates[kSides], cpus[kSides];
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < kSides; ++turn) {
            Side side = Side((round + turn) % kSides);
            Figures figures;
            if (!RunRound(side, figures)) {
                std::fprintf(stderr, "round %d of %s failed\n", round, kHostModes[side]);
                return 1;
            }
            trips[side].push_back(figures.tripUs);
            rates[side].push_back(figures.messagesPerSecond);
            cpus[side].push_back(CpuUsPerMessage(figures));
        }
    }
    double trip[kSides], rate[kSides], cpu[kSides];
    for (int side = 0; side < kSides; ++side) {
        trip[side] = bench::Median(trips[side]);
        rate[side] = bench::Median(rates[side]);
        cpu[side] = bench::Median(cpus[side]);
    }
    std::printf("round trip of a %zu-byte text: ours %.1f us, enet %.1f us, enet single-threaded %.1f us "
                "(medians of %d rounds of %d)\n",
                kMessageBytes, trip[kOurs], trip[kEnet], trip[kEnetAlone], kRounds, kTrips);
    std::printf("stream of %ld texts: ours %.0f, enet %.0f, enet single-threaded %.0f messages a second\n",
                kStreamMessages, rate[kOurs], rate[kEnet], rate[kEnetAlone]);
    std::printf("cpu time a streamed message, both processes: ours %.2f us, enet %.2f us, enet single-threaded "
                "%.2f us (cpu enet/ours = %.2f)\n",
                cpu[kOurs], cpu[kEnet], cpu[kEnetAlone], cpu[kEnet] / cpu[kOurs]);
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
    for (int side = 0; side < kSides; ++side)
        if (mode == kHostModes[side] && argc == 2) return HostRound(Side(side));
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
