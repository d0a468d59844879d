// Network commands: finding games on the local network. A hosting game that advertises a text
// answers search probes of its own game identity on its game port; a search broadcasts a probe
// to a port a few times over a moment and lists every host that answered, once each.
#include <algorithm>
#include <cmath>

#include "network/network.h"
#include "network/network_c.h"
#include "network/wire_c.h"

namespace kestrel {

namespace {

bool SendDatagram(ENetSocket socket, const ENetAddress& to, const std::string& bytes) {
    // ENetBuffer takes a non-const pointer; the send only reads it. Success means the whole
    // datagram went out in one send.
    ENetBuffer buffer{const_cast<char*>(bytes.data()), bytes.size()};
    return enet_socket_send(socket, &to, &buffer, 1) == static_cast<int>(bytes.size());
}

int ConnectedPeers(const NetworkFamily& net) {
    // Only Active slots count, however many slots the session has.
    return static_cast<int>(std::count_if(net.peers.begin(), net.peers.end(),
                                          [](const PeerSlot& slot) { return slot.state == SlotState::Active; }));
}

ENetSocket OpenSearchSocket() {
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return socket;
    // Non-blocking so the receive loop in ServiceSearch ends when nothing waits; broadcast so
    // probes may go to ENET_HOST_BROADCAST. If any step fails the socket is destroyed and null
    // returned.
    if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0 ||
        enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) != 0 || enet_socket_bind(socket, nullptr) != 0) {
        enet_socket_destroy(socket);
        return ENET_SOCKET_NULL;
    }
    return socket;
}

// The probes whose time has come; false when one could not be sent.
bool SendDueProbes(NetworkFamily& net) {
    GameSearch& search = net.search;
    const ENetAddress broadcast{ENET_HOST_BROADCAST, search.port};
    auto elapsed = NetClock::now() - search.start;
    // Catches up: every probe whose time has passed since the start goes now, and the loop stops
    // at the first time not yet reached. A failed send leaves probesSent unchanged, so that probe
    // is tried again on the next call.
    while (search.probesSent < std::size(kSearchProbeTimesMs) &&
           elapsed >= std::chrono::milliseconds(kSearchProbeTimesMs[search.probesSent])) {
        if (!SendDatagram(search.socket, broadcast, EncodeProbe(net.identityHash))) return false;
        search.probesSent += 1;
    }
    return true;
}

void TakeReply(NetworkFamily& net, const ENetAddress& from, const uint8_t* data, size_t size) {
    GameReply reply;
    if (!ParseReply(data, size, net.identityHash, reply)) return;
    std::vector<FoundGame>& found = net.search.found;
    // A host is known by address and port; a second reply from it is dropped and its first text
    // kept.
    bool known = std::any_of(found.begin(), found.end(), [&from](const FoundGame& game) {
        return game.address.host == from.host && game.address.port == from.port;
    });
    if (!known) found.push_back(FoundGame{from, std::move(reply.text)});
}

const FoundGame* FoundAt(const NetworkFamily& net, double index) {
    double i = std::trunc(index);
    // Found games count from 0, unlike peers; NaN and out-of-range indexes give null.
    if (!(i >= 0 && i < static_cast<double>(net.search.found.size()))) return nullptr;
    return &net.search.found[static_cast<size_t>(i)];
}

}  // namespace

int AnswerProbe(ENetHost* host, ENetEvent*) {
    NetworkFamily& net = Network();
    // Anything that is not a probe of this game's identity is returned as 0 and left to ENet.
    if (!IsProbe(host->receivedData, host->receivedDataLength, net.identityHash)) return 0;
    // With no advert the probe is still taken (1) but gets no answer; a reply carries the
    // connected count and the slot total.
    if (!net.advert.empty())
        SendDatagram(host->socket, host->receivedAddress,
                     EncodeReply(net.identityHash, ConnectedPeers(net), static_cast<int>(net.peers.size()), net.advert));
    return 1;
}

void ServiceSearch(NetworkFamily& net) {
    GameSearch& search = net.search;
    if (search.socket == ENET_SOCKET_NULL) return;
    // One byte over the longest valid reply, so an overlong datagram is not cut down to a length
    // that could pass as one.
    uint8_t datagram[kReplyHeaderBytes + kMaxAdvertBytes + 1];
    ENetBuffer buffer{datagram, sizeof datagram};
    ENetAddress from{};
    int received = 0;
    while ((received = enet_socket_receive(search.socket, &from, &buffer, 1)) > 0)
        TakeReply(net, from, datagram, static_cast<size_t>(received));
    // Its result is not checked here; an unsent probe stays due and is retried on the next call.
    SendDueProbes(net);
    // Once the window has passed the socket is closed, but the found list stays readable.
    if (NetClock::now() - search.start >= std::chrono::milliseconds(kSearchWindowMs)) {
        enet_socket_destroy(search.socket);
        search.socket = ENET_SOCKET_NULL;
    }
}

double AdvertiseGame(const ValueString& text) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    // Too long a text is refused and the previous advert kept; an empty text stops all answers.
    if (text.Length() > kMaxAdvertBytes) return 0;
    net.advert.assign(text.Buffer(), text.Length());
    return 1;
}

double FindGames(double port) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    double p = std::trunc(port);
    if (!net.started || !(p >= 1 && p <= 65535)) return 0;
    GameSearch& search = net.search;
    // A search already open keeps its socket; the restart clears the list and the probe count
    // either way.
    bool opened = search.socket == ENET_SOCKET_NULL;
    if (opened) search.socket = OpenSearchSocket();
    if (search.socket == ENET_SOCKET_NULL) return 0;
    search.port = static_cast<uint16_t>(p);
    search.start = NetClock::now();
    search.probesSent = 0;
    search.found.clear();
    if (!SendDueProbes(net)) {
        // A socket the worker has not seen yet may go at once; an older one goes at its time.
        if (opened) {
            enet_socket_destroy(search.socket);
            search.socket = ENET_SOCKET_NULL;
        }
        return 0;
    }
    // Wakes the waiting thread so it starts servicing the search.
    net.wake.notify_all();
    return 1;
}

double GamesFound() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    return static_cast<double>(net.search.found.size());
}

ValueString FoundGameAddress(double index) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    const FoundGame* game = FoundAt(net, index);
    return game ? AddressText(game->address) : ValueString("NO_DATA");
}

double FoundGamePort(double index) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    const FoundGame* game = FoundAt(net, index);
    return game ? game->address.port : -1;
}

ValueString FoundGameText(double index) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    const FoundGame* game = FoundAt(net, index);
    if (!game) return ValueString("NO_DATA");
    // Built from the stored bytes and their length, so the text is not cut at a NUL.
    return ValueString::Join(game->text.data(), static_cast<uint32_t>(game->text.size()), nullptr, 0);
}

}  // namespace kestrel
