// A game on the other end of the network tests, as a real process. It prints what happens, one
// line each, and does what the first argument says:
//   join HOST PORT IDENTITY      joins; echoes texts (reliably) and numbers (unreliably) back;
//                                obeys "!quit", "!burst N BYTES" (N reliable texts, then the
//                                end at once) and "!flood N RELIABLE" (N numbers in one go)
//   host PORT PEERS IDENTITY TEXT   hosts and advertises TEXT, echoing like join
//   find PORT IDENTITY TEXT      searches, lists what answered, joins the game advertising TEXT
//   lookup NAME                  with a window: joins NAME while presenting frames
//   rogue PORT IDENTITY          plain ENet: connects with the identity and sends malformed
//                                messages around two good ones; more of them on "!more"
//   dns-hold FLAG                a name server on 127.0.0.1:53 that answers "no such name"
//                                only once FLAG exists
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/lifecycle_c.h"
#include "core/runtime_c.h"
#include "kestrel.h"
#include "network/network_c.h"
#include "network/wire_c.h"

namespace {

using namespace kestrel;

constexpr double kReliable = 1;
constexpr double kUnreliable = 0;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

std::string EventText() {
    ValueString text = NetEventText();
    return std::string(text.Buffer(), text.Length());
}

void Burst(int count, int bytes) {
    for (int i = 0; i < count; ++i) {
        std::string text = std::to_string(i);
        text.resize(static_cast<size_t>(bytes), '.');
        SendNetText(1, ValueString::Join(text.data(), static_cast<uint32_t>(text.size()), nullptr, 0), kReliable);
    }
    Say("burst sent");
    EndProgram();
}

void Obey(const std::string& command, double peer) {
    int count = 0, value = 0;
    if (command == "!quit") {
        Say("quitting");
        EndProgram();
    } else if (std::sscanf(command.c_str(), "!burst %d %d", &count, &value) == 2) {
        Burst(count, value);
    } else if (std::sscanf(command.c_str(), "!flood %d %d", &count, &value) == 2) {
        for (int i = 1; i <= count; ++i) SendNetNumber(peer, i, value);
        Say("flood sent");
    }
}

// Echoes and obeys until the connection ends; prints joins, leaves and the end state.
[[noreturn]] void EchoLoop() {
    double lastState = -1;
    long texts = 0;
    for (;;) {
        double kind;
        while ((kind = ReceiveNet()) != 0) {
            double peer = NetEventPeer();
            if (kind == 1) Say("joined %g", peer);
            if (kind == 2) Say("left %g after %ld texts", peer, texts);
            if (kind == 4) SendNetNumber(peer, NetEventNumber(), kUnreliable);
            if (kind != 3) continue;
            std::string text = EventText();
            texts += 1;
            if (!text.empty() && text[0] == '!') Obey(text, peer);
            else SendNetText(peer, NetEventText(), kReliable);
        }
        double state = NetworkState();
        if (state != lastState) Say("state %g failure %g", state, NetworkFailure());
        lastState = state;
        if (state == 6 || state == 0) EndProgram();
        Nap();
    }
}

[[noreturn]] void Join(const char* host, const char* port, const char* identity) {
    StartNetwork();
    SetGameIdentity(identity);
    if (JoinGame(host, std::atof(port)) != 1) Say("join refused");
    EchoLoop();
}

[[noreturn]] void Host(const char* port, const char* peers, const char* identity, const char* text) {
    StartNetwork();
    SetGameIdentity(identity);
    AdvertiseGame(text);
    if (HostGame(std::atof(port), std::atof(peers)) != 1) {
        Say("cannot host");
        EndProgram();
    }
    Say("hosting %g", HostPort());
    EchoLoop();
}

[[noreturn]] void Find(const char* port, const char* identity, const char* wanted) {
    StartNetwork();
    SetGameIdentity(identity);
    if (FindGames(std::atof(port)) != 1) {
        Say("cannot search");
        EndProgram();
    }
    // The search listens for kSearchWindowMs; what it found stays listed afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSearchWindowMs + 500));
    int join = -1;
    for (int i = 0; i < GamesFound(); ++i) {
        ValueString text = FoundGameText(i);
        Say("found %s %g %s", FoundGameAddress(i).CStr(), FoundGamePort(i), text.CStr());
        if (text == wanted) join = i;
    }
    Say("found %g", GamesFound());
    if (join < 0 || JoinGame(FoundGameAddress(join), FoundGamePort(join)) != 1) EndProgram();
    EchoLoop();
}

[[noreturn]] void Lookup(const char* name) {
    Core().settings.screenWidth = 64;
    Core().settings.screenHeight = 48;
    RuntimeStartup(0, "net peer");
    SetAutoPause(0);  // the hidden window never has the focus
    JoinGame(name, 1);
    double previous = GetTimerMs(), longest = 0;
    for (long frame = 1;; ++frame) {
        ClearScreen();
        PresentFrame();
        double now = GetTimerMs();
        longest = std::max(longest, now - previous);
        previous = now;
        double state = NetworkState();
        if (frame % 10 == 0) Say("frames %ld state %g", frame, state);
        if (state == 6) {
            Say("failed %g longest frame %.1f ms", NetworkFailure(), longest);
            EndProgram();
        }
    }
}

void SendRaw(ENetPeer* peer, const std::string& bytes, bool reliable) {
    enet_peer_send(peer, reliable ? 0 : 1,
                   enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
}

void SendMalformed(ENetPeer* peer, int count) {
    const std::string malformed[] = {"X", std::string("N\1\2\3\4", 5), "", std::string(10, 'N')};
    for (int i = 0; i < count; ++i) SendRaw(peer, malformed[i % 4], i % 2 == 0);
}

int Rogue(const char* port, const char* identity) {
    enet_initialize();
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(std::atoi(port));
    enet_host_connect(host, &address, 2, GameIdentityHash(identity));
    ENetEvent event;
    for (;;) {
        if (enet_host_service(host, &event, 100) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            SendRaw(event.peer, EncodeText("before"), true);
            SendMalformed(event.peer, 3);
            SendRaw(event.peer, EncodeText("after"), true);
            Say("sent");
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            std::string text(reinterpret_cast<char*>(event.packet->data), event.packet->dataLength);
            enet_packet_destroy(event.packet);
            if (text == EncodeText("!more")) SendMalformed(event.peer, kMalformedLimit);
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            Say("disconnected %u", event.data);
            return 0;
        }
    }
}

// Answers every query with "no such name" (the question kept), once the flag file exists.
int HoldNames(const char* flag) {
    int server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Say("cannot listen");
        return 1;
    }
    Say("listening");
    for (bool told = false;;) {
        unsigned char query[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(server, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 12) continue;
        if (!told) Say("query");
        told = true;
        while (access(flag, F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        size_t end = 12;                         // the question: its name's labels, type and class
        while (end < static_cast<size_t>(n) && query[end] != 0) end += query[end] + 1u;
        end = std::min(end + 5, static_cast<size_t>(n));
        query[2] |= 0x80;                        // an answer
        query[3] = static_cast<unsigned char>((query[3] & 0xF0) | 0x80 | 3);  // recursion available, no such name
        std::memset(query + 6, 0, 6);            // no answer, authority or additional records
        sendto(server, query, end, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

}  // namespace

int main(int argc, char** argv) {
    LinkRuntimeFloors();
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "join" && argc == 5) Join(argv[2], argv[3], argv[4]);
    if (mode == "host" && argc == 6) Host(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "find" && argc == 5) Find(argv[2], argv[3], argv[4]);
    if (mode == "lookup" && argc == 3) Lookup(argv[2]);
    if (mode == "rogue" && argc == 4) return Rogue(argv[2], argv[3]);
    if (mode == "dns-hold" && argc == 3) return HoldNames(argv[2]);
    std::fprintf(stderr, "usage: see the top of net_peer.cpp\n");
    return 2;
}
