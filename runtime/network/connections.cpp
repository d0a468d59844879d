// Network commands: hosting, joining, the connection's state, closing, the game identity and
// what can be asked about a peer.
#include <cmath>
#include <cstring>

#include "network/network.h"
#include "network/network_c.h"
#include "network/wire_c.h"

namespace kestrel {

namespace {

// Hosting accepts ports 0 to this and joining 1 to this, the range an enet_uint16 holds.
constexpr double kMaxPort = 65535;
constexpr size_t kMaxHostNameBytes = 255;

// A whole number in [low, high] (truncated toward zero); false for NaN and numbers outside.
bool WholeIn(double value, double low, double high, int& out) {
    // Truncation first, so 2.9 becomes 2 and -0.5 becomes -0, which passes a low bound of 0; NaN
    // and infinities fail the negated comparison below.
    double t = std::trunc(value);
    if (!(t >= low && t <= high)) return false;
    out = static_cast<int>(t);
    return true;
}

// A session starts only once networking is started, with no host made and the phase idle or
// failed, so a second HostGame or JoinGame while one is under way returns 0.
bool CanStartSession(const NetworkFamily& net) {
    return net.started && !net.host && (net.phase == NetPhase::Idle || net.phase == NetPhase::Failed);
}

// A name or dotted address: no NUL inside, not empty, not longer than a host name may be.
bool PlausibleHostName(const ValueString& name) {
    // Length counts all bytes, strlen stops at the first NUL, so the two differ exactly when a NUL
    // is inside.
    return name.Length() > 0 && name.Length() <= kMaxHostNameBytes && std::strlen(name.CStr()) == name.Length();
}

// A peer's slot while it is connected (joined and not yet left), else null.
const PeerSlot* ConnectedSlot(const NetworkFamily& net, double peer) {
    int number = 0;
    // Peers are numbered from 1: with 4 slots, 4.7 truncates to 4 and reads net.peers[3], while 0
    // or 5 gives null.
    if (!WholeIn(peer, 1, static_cast<double>(net.peers.size()), number)) return nullptr;
    const PeerSlot& slot = net.peers[number - 1];
    return slot.state == SlotState::Active && slot.peer ? &slot : nullptr;
}

}  // namespace

double HostGame(double port, double maxPeers) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    int portNumber = 0, peerLimit = 0;
    // Port 0 is allowed here; HostPort then reports the port the socket actually bound.
    if (!CanStartSession(net) || !WholeIn(port, 0, kMaxPort, portNumber) || !WholeIn(maxPeers, 1, kMaxNetPeers, peerLimit))
        return 0;
    ENetAddress address{ENET_HOST_ANY, static_cast<enet_uint16>(portNumber)};
    ENetHost* host = CreateHost(&address, static_cast<size_t>(peerLimit + kSpareConnectSlots));
    if (!host) return 0;
    // AnswerProbe returns 1 for search probes, so those datagrams are answered here instead of
    // reaching ENet's own handling.
    host->intercept = AnswerProbe;
    ResetSession(net, peerLimit);
    net.host = host;
    net.hostDone = false;
    net.phase = NetPhase::Hosting;
    // The waiting thread picks up the new host only after every field above is set under the lock.
    net.wake.notify_all();
    return 1;
}

double HostPort() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    if (net.phase != NetPhase::Hosting || !net.host) return 0;
    ENetAddress bound{};
    // Zero means success; any failure reads as port 0, the same as not hosting.
    if (enet_socket_get_address(net.host->socket, &bound) != 0) return 0;
    return bound.port;
}

double JoinGame(const ValueString& host, double port) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    int portNumber = 0;
    if (!CanStartSession(net) || !PlausibleHostName(host) || !WholeIn(port, 1, kMaxPort, portNumber)) return 0;
    // One slot, for the host being joined; the name is only recorded here and looked up after the
    // wake, so a return of 1 means the request was taken, and NetworkState shows how it goes.
    ResetSession(net, 1);
    net.lookupName = host.CStr();
    net.joinPort = static_cast<uint16_t>(portNumber);
    net.lookupPending = true;
    net.phase = NetPhase::LookingUp;
    net.wake.notify_all();
    return 1;
}

double NetworkState() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    return static_cast<double>(net.phase);
}

double NetworkFailure() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    // The failure code is reported only while the phase is Failed, and 0 otherwise.
    return net.phase == NetPhase::Failed ? static_cast<double>(net.failure) : 0;
}

void CloseNetwork() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    if (net.started) BeginClose(net);
}

void SetGameIdentity(const ValueString& identity) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    // Buffer and Length keep any bytes after a NUL; the hash is recomputed at once because probes
    // and replies are matched by it.
    net.identity.assign(identity.Buffer(), identity.Length());
    net.identityHash = GameIdentityHash(net.identity);
}

ValueString PeerAddress(double peer) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    const PeerSlot* slot = ConnectedSlot(net, peer);
    // "NO_DATA" for a peer that is out of range or not connected, as PeerRoundTrip gives -1.
    return slot ? AddressText(slot->peer->address) : ValueString("NO_DATA");
}

double PeerRoundTrip(double peer) {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    const PeerSlot* slot = ConnectedSlot(net, peer);
    return slot ? static_cast<double>(slot->peer->roundTripTime) : -1;
}

}  // namespace kestrel
