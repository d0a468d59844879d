// Network commands: texts and numbers sent to one peer or to all, and the queue of arrivals,
// joins and leaves read from the game thread.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "network/network.h"
#include "network/network_c.h"
#include "network/wire_c.h"

namespace kestrel {

namespace {

bool SessionOpen(const NetworkFamily& net) {
    return net.host && !net.hostDone && (net.phase == NetPhase::Hosting || net.phase == NetPhase::Joined);
}

bool Sendable(const PeerSlot& slot) { return slot.state == SlotState::Active && slot.peer && !slot.cutOff; }

// A message of `bytes` bytes, written into its packet by `write`, goes to the peer numbered
// `peer`, or to every connected peer for 0; false when no peer took it.
template <typename Write>
bool SendMessage(NetworkFamily& net, double peer, size_t bytes, bool reliable, Write write) {
    double number = std::trunc(peer);
    if (!SessionOpen(net) || !(number >= 0 && number <= static_cast<double>(net.peers.size()))) return false;
    ENetPacket* packet = enet_packet_create(nullptr, bytes, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return false;
    write(packet->data);
    enet_uint8 channel = reliable ? 0 : 1;
    bool sent = false;
    for (size_t i = 0; i < net.peers.size(); ++i) {
        if (number != 0 && number != static_cast<double>(i + 1)) continue;
        if (Sendable(net.peers[i]) && enet_peer_send(net.peers[i].peer, channel, packet) == 0) sent = true;
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    net.unflushed = net.unflushed || sent;
    return sent;
}

// A read event leaves the queue: its peer's counts go down, and a read leave frees the number.
void TakeEvent(NetworkFamily& net, const NetEvent& event) {
    size_t bytes = event.text.size();
    PeerSlot& slot = net.peers[event.peer - 1];
    if (event.kind == NetEventKind::Text || event.kind == NetEventKind::Number) {
        slot.queuedMessages -= 1;
        slot.queuedBytes -= bytes;
        net.queuedMessages -= 1;
        net.queuedBytes -= bytes;
    } else if (event.kind == NetEventKind::Left) {
        slot = PeerSlot{};
    }
}

// The event read last, or an empty one.
const NetEvent& CurrentEvent(const NetworkFamily& net) {
    static const NetEvent none;
    return net.handedRead > 0 ? net.handed[net.handedRead - 1] : none;
}

double ReadHandedEvent(NetworkFamily& net) { return static_cast<double>(net.handed[net.handedRead++].kind); }

// Under the lock: the handed events read so far leave the queue.
void SettleReadEvents(NetworkFamily& net) {
    for (; net.handedTaken < net.handedRead; ++net.handedTaken) TakeEvent(net, net.handed[net.handedTaken]);
}

// Under the lock: the next batch of queued events, after the host was serviced if none waited.
double HandOverEvents(NetworkFamily& net) {
    net.handed.clear();
    net.handedRead = net.handedTaken = 0;
    if (net.events.empty() && SessionOpen(net)) {
        ServiceHostForGame(net);
    } else if (net.unflushed && SessionOpen(net)) {
        enet_host_flush(net.host);
        net.unflushed = false;
    }
    if (net.events.empty()) return 0;
    size_t batch = std::min(net.events.size(), kHandOverEvents);
    std::move(net.events.begin(), net.events.begin() + batch, std::back_inserter(net.handed));
    net.events.erase(net.events.begin(), net.events.begin() + batch);
    return ReadHandedEvent(net);
}

}  // namespace

double SendNetText(double peer, const ValueString& text, double reliable) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    bool ordered = reliable != 0;
    size_t cap = ordered ? kMaxReliableTextBytes : kMaxUnreliableTextBytes;
    if (text.Length() > cap) return 0;
    std::string_view bytes(text.Buffer(), text.Length());
    return SendMessage(net, peer, TextMessageBytes(bytes.size()), ordered,
                       [bytes](uint8_t* out) { WriteText(out, bytes); }) ? 1 : 0;
}

double SendNetNumber(double peer, double number, double reliable) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    bool ordered = reliable != 0;
    return SendMessage(net, peer, kNumberMessageBytes, ordered, [number](uint8_t* out) { WriteNumber(out, number); }) ? 1 : 0;
}

// Events of a batch are read without the lock, but for a leave, which frees its peer's number
// at once; the next batch is taken under the lock.
double ReceiveNet() {
    NetworkFamily& net = Network();
    bool more = net.handedRead < net.handed.size();
    if (more && net.handed[net.handedRead].kind != NetEventKind::Left) return ReadHandedEvent(net);
    std::lock_guard<std::mutex> lock(net.lock);
    if (!more) {
        SettleReadEvents(net);
        return HandOverEvents(net);
    }
    double kind = ReadHandedEvent(net);
    SettleReadEvents(net);
    return kind;
}

// The event read last is the game thread's: no lock.
double NetEventPeer() { return CurrentEvent(Network()).peer; }

ValueString NetEventText() {
    const NetEvent& current = CurrentEvent(Network());
    if (current.kind != NetEventKind::Text) return ValueString("NO_DATA");
    return ValueString::Join(current.text.data(), static_cast<uint32_t>(current.text.size()), nullptr, 0);
}

double NetEventNumber() {
    const NetEvent& current = CurrentEvent(Network());
    return current.kind == NetEventKind::Number ? current.number : 0;
}

double NetDropped() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    return net.dropped;
}

}  // namespace kestrel
