// The network family's state, its worker thread and the handling of ENet's events: start-up,
// servicing, name look-ups, closing and the release at the end (see network_c.h).
#include <algorithm>

#include "network/network_c.h"
#include "network/wire_c.h"

namespace kestrel {

// The state is allocated once and never deleted, so it is never destroyed while the worker thread
// or a late command still uses it; every command and the worker reach it through here.
NetworkFamily& Network() {
    static NetworkFamily* state = new NetworkFamily();
    return *state;
}

namespace {

// The peer number lives in ENet's per-peer data pointer, set by AcceptPeer and OnConnect; a
// refused peer has its data cleared and reads back as 0.
int PeerNumber(const ENetPeer* peer) { return static_cast<int>(reinterpret_cast<intptr_t>(peer->data)); }

// The slot is returned only if it still holds this very ENet peer, so a number out of range (0 for
// a refused peer) or a slot since given to another peer yields null, and late events from an old
// peer touch nothing.
PeerSlot* SlotOf(NetworkFamily& net, const ENetPeer* peer) {
    int number = PeerNumber(peer);
    if (number < 1 || number > static_cast<int>(net.peers.size())) return nullptr;
    PeerSlot& slot = net.peers[number - 1];
    return slot.peer == peer ? &slot : nullptr;
}

void Queue(NetworkFamily& net, NetEvent event) { net.events.push_back(std::move(event)); }

void QueuePeerEvent(NetworkFamily& net, NetEventKind kind, int peer) {
    NetEvent event;
    event.kind = kind;
    event.peer = peer;
    Queue(net, std::move(event));
}

// Only the first call acts: it marks the slot and asks ENet for a graceful disconnect carrying
// kCutOff. Later calls, or a slot whose peer ENet already released, do nothing; unflushed makes
// the next flush send the request.
void CutOff(NetworkFamily& net, PeerSlot& slot) {
    if (slot.cutOff || !slot.peer) return;
    slot.cutOff = true;
    enet_peer_disconnect(slot.peer, kCutOff);
    net.unflushed = true;
}

// The host is not destroyed here: hostDone is set only when a host exists, and the worker destroys
// it on its next pass.
void Fail(NetworkFamily& net, NetFailure failure) {
    net.phase = NetPhase::Failed;
    net.failure = failure;
    net.hostDone = net.host != nullptr;
}

// Clearing the data first makes the refused peer's later disconnect event map to no slot, so no
// leave is queued for a peer that never joined.
void Refuse(ENetPeer* peer, uint32_t reason) {
    peer->data = nullptr;
    enet_peer_disconnect(peer, reason);
}

// The connect data carries the joiner's identity hash, passed by enet_host_connect in
// LookUpAndConnect. The lowest Free slot gives the number: with slots [Active, Left, Free] the
// newcomer is peer 3, because a Left slot stays taken until the game reads its leave.
void AcceptPeer(NetworkFamily& net, ENetPeer* peer, uint32_t identityHash) {
    if (identityHash != net.identityHash) {
        Refuse(peer, kRefusedOtherGame);
        return;
    }
    auto free = std::find_if(net.peers.begin(), net.peers.end(),
                             [](const PeerSlot& slot) { return slot.state == SlotState::Free; });
    if (free == net.peers.end()) {
        Refuse(peer, kRefusedFull);
        return;
    }
    int number = static_cast<int>(free - net.peers.begin()) + 1;
    *free = PeerSlot{SlotState::Active, peer};
    peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(number));
    enet_peer_timeout(peer, 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
    std::string welcome = EncodeWelcome();
    // The welcome goes reliably on channel 0; the joiner stays Connecting until it arrives.
    enet_peer_send(peer, 0, enet_packet_create(welcome.data(), welcome.size(), ENET_PACKET_FLAG_RELIABLE));
    net.unflushed = true;
    QueuePeerEvent(net, NetEventKind::Joined, number);
}

// While hosting, a connect is a new peer. While Connecting, it is the joiner's own link to the
// host, numbered 1 at once but not Joined before the welcome. In any other phase, Closing for one,
// the peer is turned away with kClosed.
void OnConnect(NetworkFamily& net, const ENetEvent& event) {
    if (net.phase == NetPhase::Hosting) {
        AcceptPeer(net, event.peer, event.data);
    } else if (net.phase == NetPhase::Connecting) {
        event.peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(1));
        enet_peer_timeout(event.peer, 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
    } else {
        Refuse(event.peer, kClosed);
    }
}

// The reason of a disconnection received while still connecting; a time-out, kClosed or kCutOff
// all read as no answer.
NetFailure RefusalFailure(uint32_t reason) {
    switch (reason) {
        case kRefusedFull: return NetFailure::HostFull;
        case kRefusedOtherGame: return NetFailure::OtherGame;
        default: return NetFailure::NoAnswer;
    }
}

// While connecting, every disconnection fails the join. Otherwise only an Active slot holding this
// peer gets a leave; its pointer is cleared because ENet lets go of the peer, but the slot stays
// Left until the leave is read. A joined game's only peer is the host: kClosed returns it to Idle,
// any other reason is Lost.
void OnDisconnect(NetworkFamily& net, const ENetEvent& event) {
    if (net.phase == NetPhase::Connecting) {
        Fail(net, RefusalFailure(event.data));
        return;
    }
    PeerSlot* slot = SlotOf(net, event.peer);
    if (!slot || slot->state != SlotState::Active) return;
    slot->state = SlotState::Left;
    slot->peer = nullptr;
    QueuePeerEvent(net, NetEventKind::Left, PeerNumber(event.peer));
    if (net.phase != NetPhase::Joined) return;
    if (event.data == kClosed) {
        net.phase = NetPhase::Idle;
        net.hostDone = true;
    } else {
        Fail(net, NetFailure::Lost);
    }
}

// A message joins the queue when its peer's and the queue's limits allow: an unreliable one
// over them is dropped, a reliable one cuts the peer off (it would break the order).
void OnMessage(NetworkFamily& net, PeerSlot& slot, int number, const DecodedMessage& message, OwnedPacket packet) {
    size_t bytes = message.text.size();
    // The counts are checked before adding: a peer holding 1023 queued messages may queue one
    // more, one holding 1024 may not. Only text payload counts as bytes, so numbers are bounded by
    // the message counts alone.
    bool fits = slot.queuedMessages < kMaxPeerQueuedMessages && slot.queuedBytes + bytes <= kMaxPeerQueuedBytes &&
                net.queuedMessages < kMaxQueuedMessages && net.queuedBytes + bytes <= kMaxQueuedBytes;
    if (!fits) {
        net.dropped += 1;
        if (packet->flags & ENET_PACKET_FLAG_RELIABLE) CutOff(net, slot);
        return;
    }
    // A number needs no packet, which is freed when this function returns; a text keeps its
    // packet, since event.text points into its data.
    NetEvent event{NetEventKind::Number, number, nullptr, {}, message.number};
    if (message.kind == MessageKind::Text) {
        event.kind = NetEventKind::Text;
        event.text = message.text;
        event.packet = std::move(packet);
    }
    slot.queuedMessages += 1;
    slot.queuedBytes += bytes;
    net.queuedMessages += 1;
    net.queuedBytes += bytes;
    Queue(net, std::move(event));
}

// The joining game is in once the host's welcome comes; anything else first is malformed.
void OnWelcome(NetworkFamily& net, const ENetEvent& event, const DecodedMessage& message) {
    if (message.kind != MessageKind::Welcome) {
        net.dropped += 1;
        return;
    }
    net.phase = NetPhase::Joined;
    // The host takes slot 0, matching the number 1 that OnConnect already stored in the peer's
    // data.
    net.peers[0] = PeerSlot{SlotState::Active, event.peer};
    QueuePeerEvent(net, NetEventKind::Joined, 1);
}

void OnReceive(NetworkFamily& net, const ENetEvent& event) {
    // Owning the packet from here frees it on every early return; only a queued text keeps it
    // alive.
    OwnedPacket packet(event.packet);
    bool reliable = (packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
    // Decoding comes before the phase check because a Connecting game needs the result to
    // recognise the welcome.
    DecodedMessage message = DecodeMessage(packet->data, packet->dataLength, reliable);
    if (net.phase == NetPhase::Connecting) {
        OnWelcome(net, event, message);
        return;
    }
    PeerSlot* slot = SlotOf(net, event.peer);
    bool open = net.phase == NetPhase::Hosting || net.phase == NetPhase::Joined;
    // Messages from peers that left or were cut off, or that arrive once the session is over, are
    // discarded without counting as dropped.
    if (!open || !slot || slot->state != SlotState::Active || slot->cutOff) return;
    if (message.kind == MessageKind::Text || message.kind == MessageKind::Number) {
        OnMessage(net, *slot, PeerNumber(event.peer), message, std::move(packet));
        return;
    }
    // A late welcome or an undecodable packet counts as malformed; at the eighth the sender is cut
    // off.
    net.dropped += 1;
    if (++slot->malformed >= kMalformedLimit) CutOff(net, *slot);
}

void HandleEvent(NetworkFamily& net, const ENetEvent& event) {
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: OnConnect(net, event); break;
        case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(net, event); break;
        case ENET_EVENT_TYPE_RECEIVE: OnReceive(net, event); break;
        default: break;
    }
}

// Looks the name up without the lock, then connects, unless the session changed meanwhile.
void LookUpAndConnect(NetworkFamily& net, std::unique_lock<std::mutex>& lock) {
    // Cleared first so the loop does not start the same look-up again.
    net.lookupPending = false;
    std::string name = net.lookupName;
    // Name and session are copied under the lock, since either may change while it is released.
    unsigned session = net.session;
    ENetAddress address{};
    lock.unlock();
    int found = enet_address_set_host(&address, name.c_str());
    lock.lock();
    // A host, join or close during the look-up bumps session, so the stale result is ignored;
    // stopping means the release is under way.
    if (session != net.session || net.stopping) return;
    // A resolved wildcard or broadcast address is no host to connect to.
    if (found != 0 || address.host == ENET_HOST_ANY || address.host == ENET_HOST_BROADCAST) {
        Fail(net, NetFailure::NoSuchHost);
        return;
    }
    address.port = net.joinPort;
    net.host = CreateHost(nullptr, 1);
    // The identity hash rides as connect data and is checked by the host's AcceptPeer.
    ENetPeer* peer = net.host ? enet_host_connect(net.host, &address, kNetChannels, net.identityHash) : nullptr;
    if (!peer) {
        Fail(net, NetFailure::NoAnswer);
        return;
    }
    enet_peer_timeout(peer, 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
    net.phase = NetPhase::Connecting;
    net.hostDone = false;
    // Flushing sends the connect request now rather than at the worker's next service.
    enet_host_flush(net.host);
}

// True once no peer of the host is connected or disconnecting, which lets closing end before its
// wait runs out.
bool AllPeersGone(const ENetHost* host) {
    for (size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return false;
    return true;
}

// The flush sends what is still queued before the host goes; clearing hostDone leaves the flag
// fresh for the next host.
void DestroyHost(NetworkFamily& net) {
    if (!net.host) return;
    enet_host_flush(net.host);
    enet_host_destroy(net.host);
    net.host = nullptr;
    net.hostDone = false;
}

// Closing ends when every peer has confirmed, or 1500 ms after BeginClose, whichever comes first;
// notifying idle wakes ReleaseNetwork.
void FinishClosing(NetworkFamily& net) {
    if (net.phase != NetPhase::Closing) return;
    bool waitedEnough = NetClock::now() - net.closeStart >= std::chrono::milliseconds(kCloseWaitMs);
    if (net.host && !AllPeersGone(net.host) && !waitedEnough) return;
    DestroyHost(net);
    net.phase = NetPhase::Idle;
    net.idle.notify_all();
}

// Sleeps until a datagram comes to the host or the search, or the service wait has passed.
void WaitForDatagrams(ENetSocket hostSocket, ENetSocket searchSocket) {
    ENetSocketSet readable;
    ENET_SOCKETSET_EMPTY(readable);
    // The loop calls this only with at least one socket open, so the set is never empty; a null
    // socket is left out.
    ENetSocket highest = 0;
    for (ENetSocket socket : {hostSocket, searchSocket}) {
        if (socket == ENET_SOCKET_NULL) continue;
        ENET_SOCKETSET_ADD(readable, socket);
        highest = std::max(highest, socket);
    }
    enet_socketset_select(highest, &readable, nullptr, kServiceWaitMs);
}

// The host is left to the game while it has serviced it since the worker's last look.
void WorkerLoop() {
    NetworkFamily& net = Network();
    std::unique_lock<std::mutex> lock(net.lock);
    // A change of gameServices since this snapshot means ReceiveNet serviced the host meanwhile.
    uint64_t seenGameServices = net.gameServices;
    while (!net.stopping) {
        if (net.lookupPending) {
            LookUpAndConnect(net, lock);
            continue;
        }
        bool gameServicing = net.gameServices != seenGameServices;
        seenGameServices = net.gameServices;
        if (net.host && !net.hostDone && !gameServicing) ServiceHost(net);
        // Besides the release after the worker has ended, this is the only place a host is
        // destroyed, so a socket never closes during the worker's wait.
        if (net.hostDone) DestroyHost(net);
        ServiceSearch(net);
        FinishClosing(net);
        ENetSocket hostSocket = net.host && !gameServicing ? net.host->socket : ENET_SOCKET_NULL;
        if (hostSocket == ENET_SOCKET_NULL && net.search.socket == ENET_SOCKET_NULL) {
            // With the host left to the game, the worker looks again every 2 ms whether the game
            // still services it; with no host and no search it sleeps until notified.
            if (net.host) net.wake.wait_for(lock, std::chrono::milliseconds(kGameServiceSpanMs));
            else net.wake.wait(lock);
            continue;
        }
        ENetSocket searchSocket = net.search.socket;
        // The lock is released during the wait so commands and ReceiveNet can run; the copied
        // sockets stay open because only this thread destroys them.
        lock.unlock();
        WaitForDatagrams(hostSocket, searchSocket);
        lock.lock();
    }
}

}  // namespace

ValueString AddressText(const ENetAddress& address) {
    char text[kAddressTextBytes];
    if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return ValueString("NO_DATA");
    return ValueString(text);
}

ENetHost* CreateHost(const ENetAddress* address, size_t peerCount) {
    ENetHost* host = enet_host_create(address, peerCount, kNetChannels, 0, 0);
    if (!host) return nullptr;
    // 65 KiB admits the largest reliable text, 65536 bytes, plus its one type byte.
    host->maximumPacketSize = kMaxEnetPacketBytes;
    host->maximumWaitingData = kMaxEnetWaitingBytes;
    return host;
}

void ServiceHost(NetworkFamily& net) {
    ENetEvent event;
    while (net.host && !net.hostDone && enet_host_service(net.host, &event, 0) > 0) HandleEvent(net, event);
    // enet_host_service sends queued outgoing packets itself, so nothing is left unflushed.
    net.unflushed = false;
}

// Past the first event for the game, only what ENet already holds ready is taken in, which
// costs no system call: later datagrams wait for the next call, and the acknowledgements ENet
// owes for the next flush.
void ServiceHostForGame(NetworkFamily& net) {
    // Counted so the worker sees the game servicing and keeps off the host.
    net.gameServices += 1;
    ENetEvent event;
    while (net.host && !net.hostDone) {
        // Each service call sends what was queued, so the flag is cleared before it; after the
        // break it is set, since the later calls may leave acknowledgements unsent.
        net.unflushed = false;
        if (enet_host_service(net.host, &event, 0) <= 0) return;
        HandleEvent(net, event);
        if (!net.events.empty()) break;
    }
    net.unflushed = true;
    // A non-empty dispatch queue means ENet already holds incoming commands; intake stops at 64
    // queued events.
    while (net.host && !net.hostDone && net.events.size() < kHandOverEvents &&
           !enet_list_empty(&net.host->dispatchQueue) && enet_host_service(net.host, &event, 0) > 0)
        HandleEvent(net, event);
}

// The session bump makes a pending look-up's result stale; the peer table is rebuilt with
// peerCount Free slots, and the counts are zeroed together with the queue so they keep matching
// it.
void ResetSession(NetworkFamily& net, int peerCount) {
    net.session += 1;
    net.failure = NetFailure::None;
    net.lookupPending = false;
    net.peers.assign(static_cast<size_t>(peerCount), PeerSlot{});
    net.events.clear();
    net.queuedMessages = net.queuedBytes = 0;
    net.handed.clear();
    net.handedRead = net.handedTaken = 0;
    net.dropped = 0;
}

// An empty peer table means SlotOf finds no slot, so no further event is queued. With nothing
// connected, the phase goes straight to Idle and any host is left for the worker. Otherwise each
// live peer gets disconnect_later, which ENet sends after the packets already queued, and the
// worker is woken in case it sleeps without sockets.
void BeginClose(NetworkFamily& net) {
    if (net.phase == NetPhase::Closing) return;
    ResetSession(net, 0);
    if (!net.host || net.hostDone || (net.phase != NetPhase::Hosting && net.phase != NetPhase::Joined &&
                                      net.phase != NetPhase::Connecting)) {
        net.phase = NetPhase::Idle;
        net.hostDone = net.host != nullptr;
        return;
    }
    for (size_t i = 0; i < net.host->peerCount; ++i) {
        ENetPeer& peer = net.host->peers[i];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_later(&peer, kClosed);
    }
    enet_host_flush(net.host);
    net.phase = NetPhase::Closing;
    net.closeStart = NetClock::now();
    net.wake.notify_all();
}

void FlushNetwork() {
    NetworkFamily& net = Network();
    std::lock_guard<std::mutex> lock(net.lock);
    // Called each frame; only a flag test when nothing was sent.
    if (net.unflushed && net.host && !net.hostDone) enet_host_flush(net.host);
    net.unflushed = false;
}

void StartNetwork() {
    NetworkFamily& net = Network();
    // A failed enet_initialize leaves started false, so a later call tries again and
    // ReleaseNetwork does nothing.
    if (net.started || InitializeEnet() != 0) return;
    net.started = true;
    net.stopping = false;
    net.worker = std::thread(WorkerLoop);
}

void ReleaseNetwork() {
    NetworkFamily& net = Network();
    if (!net.started) return;
    std::unique_lock<std::mutex> lock(net.lock);
    BeginClose(net);
    // Closing gets up to 2 × 1500 = 3000 ms before the worker is stopped.
    net.idle.wait_for(lock, std::chrono::milliseconds(2 * kCloseWaitMs),
                      [&net] { return net.phase != NetPhase::Closing; });
    net.stopping = true;
    net.wake.notify_all();
    // The worker needs the lock to notice stopping, so it is joined unlocked; afterwards this
    // thread alone destroys the host and the search socket.
    lock.unlock();
    net.worker.join();
    lock.lock();
    DestroyHost(net);
    if (net.search.socket != ENET_SOCKET_NULL) enet_socket_destroy(net.search.socket);
    net.search = GameSearch{};
    net.phase = NetPhase::Idle;
    net.started = false;
    lock.unlock();
    // ENet is deinitialized last, once every host and socket is gone.
    enet_deinitialize();
}

}  // namespace kestrel
